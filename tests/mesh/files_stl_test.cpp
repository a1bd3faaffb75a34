/*
 * Checks how STL files are read, welded into shared vertices, refused and written, with file texts
 * built in memory and saved through the fixture. The helpers make the same facets as a binary body
 * or as ASCII text in several layouts, and a plain one-corner-at-a-time weld gives the result a
 * load must match bit for bit. Small hand-written squares cover odd but readable files, and
 * damaged ones pin the exact message. Line numbers in the expected messages follow from the seven
 * lines that a facet takes in the ASCII texts, so a change to those layouts must be carried into
 * the messages too.
 */
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "file_bytes.hpp"
#include "files_fixture.hpp"
#include "thread_settings.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

using Stl_test = Files_test;

namespace
{

// Binary facets after the given 80-byte header, with the facet count given. Their stored
// normals are wrong on purpose (they are not read), their attribute words not 0.
std::string binary_stl(const std::vector<std::array<float, 9>>& facets, std::string header,
                       std::uint32_t count)
{
  // The count is written as given and not checked against facets.size(), so a test can make a
  // header that promises more or fewer facets than follow.
  File_bytes b;
  // Pads a short header with blanks and cuts a long one, so that the count stands at byte 80 and
  // the first facet at byte 84.
  header.resize(80, ' ');
  b.text(header).le(count);
  for (const auto& facet : facets) {
    b.le(9.0f).le(9.0f).le(9.0f);
    for (float value : facet)
      b.le(value);
    // The type is spelled out because the literal alone is an int: a facet must take 12 bytes of
    // normal, 36 of corners and 2 here, 50 in all.
    b.le<std::uint16_t>(0xBEEF);
  }
  return b.bytes;
}

// Two triangles of the unit square sharing the edge 0-2, one corner written as -0.
std::string binary_square(const std::string& header, std::uint32_t count)
{
  // The -0 stands in the second facet's first corner, which must still weld to vertex 0 of the
  // first facet, written as 0.
  return binary_stl({{0, 0, 0, 1, 0, 0, 1, 1, 0}, {-0.0f, 0, 0, 1, 1, 0, 0, 1, 0}}, header, count);
}

// The two facets are kept apart from their solid lines so that tests can put endsolid and solid
// lines between them. Each takes seven lines, which the line numbers in LoadFailures count on.
const std::string first_facet = "  facet normal 0 0 1\n    outer loop\n"
                                "      vertex 0 0 0\n      vertex 1 0 0\n      vertex 1 1 0\n"
                                "    endloop\n  endfacet\n";
const std::string second_facet = "  facet normal 0 0 1\n    outer loop\n"
                                 "      vertex 0 0 0\n      vertex 1 1 0\n      vertex 0 1 0\n"
                                 "    endloop\n  endfacet\n";
// Must stay below the two facets: constants of one source file are initialized in the order they
// are defined, and this one copies their text.
const std::string ascii_square =
    "solid square\n" + first_facet + second_facet + "endsolid square\n";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  // The search goes on behind the inserted text. Turning "\n" into "\r\n" would otherwise find the
  // same line end again and never finish. An empty from would not finish either.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

std::string upper_case(std::string text)
{
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which it is
  // undefined. Exponents and nan change case along with the keywords.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Facets of a grid of columns x rows cells, two triangles each, whose corners repeat their
// positions: some zeros written as -0, a few corners NaN, some facets degenerate.
std::vector<std::array<float, 9>> grid_facets(int columns, int rows)
{
  std::vector<std::array<float, 9>> facets;
  auto corner = [&](int c, int r, float* xyz) {
    // Corners of different cells can share a position too. In row 0, column 8 gives (-0, -1, 2)
    // and column 14 gives (0, -1, 2), which must weld although their bits differ.
    xyz[0] = (c + r) % 4 == 0 ? -0.0f : 0.5f * static_cast<float>(c % 7);
    xyz[1] = 0.25f * static_cast<float>(r) - 1;
    // A NaN corner, such as column 3 of row 1, comes up in several facets and must become a new
    // vertex each time.
    xyz[2] = (c * r) % 11 == 3 ? std::nanf("") : static_cast<float>(c % 3);
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      std::array<float, 9> a, b;
      corner(c, r, &a[0]);
      corner(c + 1, r, &a[3]);
      // Where (c * r) % 13 is 5, as at c = 5 and r = 1, the third corner is the one above the
      // first instead of the diagonal one, so the cell's two triangles share another edge.
      corner((c * r) % 13 == 5 ? c : c + 1, r + 1, &a[6]);
      corner(c, r, &b[0]);
      corner(c + 1, r + 1, &b[3]);
      corner(c, r + 1, &b[6]);
      facets.push_back(a);
      facets.push_back(b);
    }
  return facets;
}

// The layout of an ASCII file: indented lines, blank lines between facets, and a new solid
// (whose name holds the word facet) every 40 facets.
struct Ascii_layout {
  // Puts blanks and a tab before each line of a facet, and also after the last number of each
  // vertex line.
  bool indented = false;
  bool blank_lines = false;
  bool solids = false;
};

// Line 1 holds the solid, facet f (when nothing else is laid out) lines 2 + 7 f to 8 + 7 f:
// facet normal, outer loop, three vertex lines, endloop, endfacet.
std::string ascii_stl(const std::vector<std::array<float, 9>>& facets, Ascii_layout layout = {})
{
  std::string text = "solid grid\n";
  auto number = [](float value) {
    // std::to_string writes six decimals, which is exact for the grid's values, all multiples of
    // 0.25. The text therefore reads back to the same floats, and welded() on the facets holds for
    // the ASCII forms too.
    return std::isnan(value)                   ? std::string("nan")
           : std::signbit(value) && value == 0 ? "-0"
                                               : std::to_string(value);
  };
  const std::string in = layout.indented ? " \t " : "";
  for (std::size_t f = 0; f < facets.size(); ++f) {
    // The first new solid comes before facet 39, the next before facet 79. The word facet in its
    // name must be taken as part of the name and not as the start of a facet.
    if (layout.solids && f % 40 == 39)
      text += "endsolid grid\nsolid part facet " + std::to_string(f) + "\n";
    if (layout.blank_lines && f % 3 == 1)
      text += "\n" + in + "\n";
    text += in + "facet normal 0 0 1\n" + in + "outer loop\n";
    for (int c = 0; c < 3; ++c)
      text += in + "vertex " + number(facets[f][3 * c]) + " " + number(facets[f][3 * c + 1]) + " " +
              number(facets[f][3 * c + 2]) + in + "\n";
    text += in + "endloop\n" + in + "endfacet\n";
  }
  return text + "endsolid grid\n";
}

// The text with line number line (from 1) replaced.
std::string with_line(const std::string& text, int line, const std::string& replacement)
{
  // Start ends up behind the line end number line - 1. The replaced line's own line end is kept,
  // so an empty replacement leaves a blank line and later lines keep their numbers; a replacement
  // holding a line end moves them down by one. The line must end in a line end, or substr throws.
  std::size_t start = 0;
  for (int l = 1; l < line; ++l)
    start = text.find('\n', start) + 1;
  return text.substr(0, start) + replacement + text.substr(text.find('\n', start));
}

// A load's coordinates as bits and its polygons.
using Welded = std::pair<std::vector<std::uint64_t>, Polygons>;

std::vector<std::uint64_t> bits_of(const std::vector<double>& values)
{
  // Bits are compared because NaN differs from itself as a double, which would make every grid
  // unequal, and because 0 and -0 are equal as doubles but must be told apart here.
  std::vector<std::uint64_t> bits(values.size());
  std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
  return bits;
}

Welded loaded(const std::string& file)
{
  Mesh_object mesh;
  mesh.load_mesh_file(file);
  return {bits_of(coordinates_of(mesh.point_set)), polygons_of(mesh.connectivity)};
}

// The facets welded one corner after the other: a corner takes the vertex of the first corner
// at the same position (compared as floats), NaN positions none.
Welded welded(const std::vector<std::array<float, 9>>& facets)
{
  // NaN keys are never inserted, since they have no place in the map's order and would upset later
  // searches.
  std::map<std::array<float, 3>, int> vertices;
  std::vector<double> coordinates;
  Polygons polygons;
  for (const auto& facet : facets) {
    polygons.emplace_back();
    for (int c = 0; c < 3; ++c) {
      const std::array<float, 3> xyz = {facet[3 * c], facet[3 * c + 1], facet[3 * c + 2]};
      const bool nan = std::isnan(xyz[0]) || std::isnan(xyz[1]) || std::isnan(xyz[2]);
      // Adding 0 turns -0 into 0, so both give one key.
      const std::array<float, 3> key = {xyz[0] + 0.0f, xyz[1] + 0.0f, xyz[2] + 0.0f};
      const auto found = vertices.find(key);
      // The number the corner gets if it starts a new vertex: with 12 coordinates stored, that is
      // vertex 4.
      int v = static_cast<int>(coordinates.size() / 3);
      if (!nan && found != vertices.end())
        v = found->second;
      else {
        if (!nan)
          vertices.emplace(key, v);
        // Stores the corner as it was read and not its key, so a vertex first met as -0 keeps that
        // sign, and the load must keep it as well.
        coordinates.insert(coordinates.end(), xyz.begin(), xyz.end());
      }
      polygons.back().push_back(v);
    }
  }
  return {bits_of(coordinates), polygons};
}

} // namespace

TEST_F(Stl_test, SameWeldOnAnyThreadCount)
{
  // 17 x 9 cells give 306 facets; the large grid has 28800, whose binary file takes 84 + 28800 *
  // 50 = 1440084 bytes.
  const auto small = grid_facets(17, 9);
  // More than 1 MiB, and more corners than one table of the welder takes.
  const auto large = grid_facets(160, 90);
  const struct {
    const char* name;
    std::string text;
    Welded expected;
  } cases[] = {
      {"binary", binary_stl(small, "", static_cast<std::uint32_t>(small.size())), welded(small)},
      {"ascii", ascii_stl(small), welded(small)},
      {"ascii, CRLF", replaced(ascii_stl(small), "\n", "\r\n"), welded(small)},
      {"ascii, upper case, indented", upper_case(ascii_stl(small, {true, false, false})),
       welded(small)},
      {"ascii, blank lines", ascii_stl(small, {false, true, false}), welded(small)},
      {"ascii, several solids", ascii_stl(small, {true, true, true}), welded(small)},
      {"large ascii, several solids", ascii_stl(large, {false, false, true}), welded(large)},
      {"large binary", binary_stl(large, "", static_cast<std::uint32_t>(large.size())),
       welded(large)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("grid.stl", c.text);
    on_compared_thread_counts([&] { EXPECT_TRUE(loaded(file) == c.expected); });
    Thread_pool::set_threads(8);
    EXPECT_TRUE(loaded(file) == c.expected);
    // Ends the case with the setting at 0, so that the 8 is not carried into the next one.
    Thread_pool::set_threads(0);
  }
}

TEST_F(Stl_test, OddFilesLoadWelded)
{
  // Compared as doubles, so a -0 in a file passes as 0. The case beyond single precision relies on
  // this list as well: 1e-60 and 1e-50 become 0 as floats but would stay nonzero as doubles.
  const std::vector<double> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const Polygons two_triangles = {{0, 1, 2}, {0, 2, 3}};
  const struct {
    const char* name;
    std::string text;
    Polygons polygons;
  } cases[] = {
      {"binary", binary_square("exported", 2), two_triangles},
      {"binary beginning with solid", binary_square("solid square", 2), two_triangles},
      {"binary with bytes after the facets", binary_square("exported", 2) + "padding",
       two_triangles},
      {"binary beginning with solid, bytes after the facets",
       binary_square("solid square", 2) + "padding", two_triangles},
      {"ascii", ascii_square, two_triangles},
      {"ascii with CRLF line ends", replaced(ascii_square, "\n", "\r\n"), two_triangles},
      {"ascii in upper case", upper_case(ascii_square), two_triangles},
      {"two solids, the second without a name",
       "solid a\n" + first_facet + "endsolid a\nsolid\n" + second_facet + "endsolid\n",
       two_triangles},
      {"numbers beyond single precision",
       "solid far\nfacet normal 0 0 0\nouter loop\nvertex 1e-60 0 0\nvertex 1 0 0\n"
       "vertex 1 1 1e-50\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n",
       {{0, 1, 2, 3}}},
      {"a facet of four corners, numbers in exponent form",
       "solid quad\nfacet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 1e0 0 0\n"
       "vertex 1 1 0\nvertex 0 1.0E+00 -0\nendloop\nendfacet\nendsolid\n",
       {{0, 1, 2, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("odd.stl", c.text);
    Mesh_object mesh;
    ASSERT_EQ(mesh.load_mesh_file(file), 0);
    EXPECT_EQ(coordinates_of(mesh.point_set), square);
    EXPECT_EQ(polygons_of(mesh.connectivity), c.polygons);
    // These files give a normal with every facet, yet the mesh must show no sign of them.
    EXPECT_EQ(mesh.normal_type(), -1);
  }
}

TEST_F(Stl_test, LoadFailures)
{
  const std::string facet_start = "solid s\nfacet normal 0 0 1\nouter loop\n";
  const struct {
    const char* name;
    std::string text;
    // %s stands for the path of the file. Facets in the binary messages are numbered from 0: with
    // two whole facets and a count of 3, the body ends within facet 2.
    const char* message;
  } cases[] = {
      {"binary body cut short", binary_square("exported", 3),
       "ERROR in STL file %s: the binary body ends within facet 2 of 3\n"},
      {"binary body cut short, beginning with solid", binary_square("solid square", 3),
       "ERROR in STL file %s: the binary body ends within facet 2 of 3\n"},
      {"a count of one facet before two", binary_square("exported", 1),
       "ERROR in STL file %s: the facet count is 1 but 100 bytes follow the header, 2 whole "
       "facets\n"},
      {"a count of none before two facets", binary_square("solid square", 0),
       "ERROR in STL file %s: the facet count is 0 but 100 bytes follow the header, 2 whole "
       "facets\n"},
      {"short and not ascii", "not an STL file",
       "ERROR in STL file %s: neither an ASCII file (solid ...) nor a binary one (84 + 50 n "
       "bytes)\n"},
      {"empty", "",
       "ERROR in STL file %s: neither an ASCII file (solid ...) nor a binary one (84 "
       "+ 50 n bytes)\n"},
      {"no endsolid", facet_start + "vertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendloop\nendfacet\n",
       "ERROR in STL file %s: the file ends where endsolid is expected\n"},
      {"a word for a number", facet_start + "vertex 0 0 0\nvertex 1 zero 0\n",
       "ERROR in STL file %s: line 5: a number expected\n"},
      {"two corners", facet_start + "vertex 0 0 0\nvertex 1 0 0\nendloop\n",
       "ERROR in STL file %s: line 6: a third vertex expected\n"},
      {"no loop", "solid s\nfacet normal 0 0 1\nvertex 0 0 0\n",
       "ERROR in STL file %s: line 3: outer expected\n"},
      {"a stray word", "solid s\nfacets\n",
       "ERROR in STL file %s: line 2: facet or endsolid expected\n"},
      {"a facet after an endsolid line",
       "solid s\n" + first_facet + "endsolid s\n" + second_facet + "endsolid s\n",
       "ERROR in STL file %s: line 10: solid expected\n"},
      {"no endfacet", facet_start + "vertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendloop\nendsolid\n",
       "ERROR in STL file %s: line 8: endfacet expected\n"},
  };
  for (const auto& c : cases)
    expect_load_failure(c.name, write("bad.stl", c.text), c.message);
}

// Less than a facet after the counted facets is read past with a warning; a body that matches
// its count gives none.
TEST_F(Stl_test, BytesAfterTheFacetsAreReported)
{
  // 49 bytes is the most that can follow with only a warning. One more would make a whole facet,
  // which LoadFailures expects to be refused as a wrong count.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;
  } cases[] = {
      {"exact", binary_square("exported", 2), {}},
      {"seven bytes more",
       binary_square("exported", 2) + "padding",
       {"Warning: 7 bytes after the 2 facets of %s are not read\n"}},
      {"49 bytes more",
       binary_square("solid x", 2) + std::string(49, '\0'),
       {"Warning: 49 bytes after the 2 facets of %s are not read\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("tail.stl", c.text);
    // Stands before the load so that it is in place when the warnings are given.
    Collected_warnings warnings;
    Mesh_object mesh;
    mesh.load_mesh_file(file);
    EXPECT_EQ(mesh.polygon_number(), 2);
    std::vector<std::string> expected;
    for (const std::string& line : c.warnings)
      expected.push_back(with_path(line, file));
    EXPECT_EQ(warnings.lines, expected);
  }
}

TEST_F(Stl_test, TheFirstFaultInAnAsciiFileIsReported)
{
  const auto facets = grid_facets(17, 9);
  const std::string grid = ascii_stl(facets);
  const int last = static_cast<int>(facets.size()) - 1;
  auto line_of = [](int facet, int line) { return 2 + 7 * facet + line; };
  auto at = [](int line, const char* expected) {
    return "ERROR in STL file %s: line " + std::to_string(line) + ": " + expected + " expected\n";
  };
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"early", with_line(grid, line_of(3, 3), "vertex 1 zero 0"), at(line_of(3, 3), "a number")},
      {"late", with_line(grid, line_of(last, 5), "endlop"),
       at(line_of(last, 5), "vertex or endloop")},
      {"in two parts",
       with_line(with_line(grid, line_of(last - 2, 2), "vertex 0 0 x"), line_of(20, 1),
                 "outer lop"),
       at(line_of(20, 1), "loop")},
      {"a facet after an endsolid line",
       with_line(grid, line_of(30, 0), "endsolid grid\nfacet normal 0 0 1"),
       at(line_of(30, 1), "solid")},
      {"a facet of two corners before an endsolid line",
       with_line(with_line(grid, line_of(last - 30, 0), "endsolid grid\nfacet normal 0 0 1"),
                 line_of(100, 4), ""),
       at(line_of(100, 5), "a third vertex")}, // at the endloop after the emptied line
      {"no endsolid", grid.substr(0, grid.size() - std::string("endsolid grid\n").size()),
       "ERROR in STL file %s: the file ends where endsolid is expected\n"},
  };
  for (const auto& c : cases)
    expect_load_failure(c.name, write("bad.stl", c.text), c.message);
}

TEST_F(Stl_test, SavesTrianglesWithTheirNormals)
{
  // One polygon of four corners, since the format written here holds triangles: it must come out
  // as 0 1 2 and 0 2 3, both with the normal of the square.
  Mesh_object mesh;
  for (const auto& p : std::vector<V_3D>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}})
    mesh.add_vertex(p);
  mesh.add_polygon(0, 1, 2, 3);
  mesh.build_connectivity_index();
  // The blank must be written as an underscore, on the solid line and the endsolid line alike.
  mesh.set_name("a square");
  const std::string ascii = path("square.stl");
  mesh.save_mesh_file(ascii, true);
  EXPECT_EQ(read(ascii), "solid a_square\n"
                         "  facet normal 0 0 1\n    outer loop\n"
                         "      vertex 0 0 0\n      vertex 2 0 0\n      vertex 2 2 0\n"
                         "    endloop\n  endfacet\n"
                         "  facet normal 0 0 1\n    outer loop\n"
                         "      vertex 0 0 0\n      vertex 2 2 0\n      vertex 0 2 0\n"
                         "    endloop\n  endfacet\n"
                         "endsolid a_square\n");
  const std::string binary = path("square_binary.stl");
  mesh.save_mesh_file(binary);
  const std::string bytes = read(binary);
  ASSERT_EQ(bytes.size(), 84u + 2 * 50);
  // A binary header that began with solid could be taken for an ASCII file by readers that go by
  // the first word.
  EXPECT_NE(bytes.substr(0, 5), "solid");
  float normal[3];
  // Byte 134 is where the second facet begins, with its normal first. The bytes are copied out
  // because a float may not be read in place from a char buffer at any offset.
  std::memcpy(normal, bytes.data() + 84 + 50, sizeof normal);
  EXPECT_EQ(std::vector<float>(normal, normal + 3), (std::vector<float>{0, 0, 1}));
  Mesh_object loaded;
  loaded.load_mesh_file(binary);
  // The square comes back as two triangles over four vertices: the six stored corners are welded
  // again, and the four-cornered polygon is not restored.
  EXPECT_EQ(polygons_of(loaded.connectivity), (Polygons{{0, 1, 2}, {0, 2, 3}}));
  EXPECT_EQ(entries(), 2);
}
