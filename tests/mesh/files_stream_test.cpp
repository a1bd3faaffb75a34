// Mesh_stream_reader and Mesh_stream_writer through convert_mesh_stream: byte for byte the
// files that load_mesh_file and save_mesh_file make of the same input, for every format pair,
// with buffers small enough that block boundaries fall inside records; and the readers'
// failures, with no output left behind.
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Mesh_stream.hpp"

#include "files_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using quillmoor::convert_mesh_stream;
using quillmoor::Mesh_block;
using quillmoor::Mesh_object;
using quillmoor::Mesh_stream_reader;

namespace
{

// A grid of n by n vertices with coordinates that are not round in binary, of triangles and
// every fifth cell a quad.
struct Grid {
  // Coordinates flat, three doubles per vertex, so vertex v starts at 3 * v. Each one is rounded
  // to float before it is stored, so a file of floats can carry it without loss.
  std::vector<double> xyz;
  // Corner lists with vertex numbers from 0. Faces are stored row by row, an order obj_text
  // depends on.
  std::vector<std::vector<int>> faces;

  explicit Grid(int n)
  {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // The casts drop the digits a float cannot hold. Without them a file of floats and a file
        // of text would not describe the same grid.
        xyz.push_back(static_cast<float>(i * 0.1 + j * 0.013));
        xyz.push_back(static_cast<float>(j * 0.7 - i * 0.0031));
        xyz.push_back(static_cast<float>(((i * 7 + j * 13) % 17) * 0.37 - 3));
      }
    for (int i = 0; i + 1 < n; ++i)
      for (int j = 0; j + 1 < n; ++j) {
        // Vertex at row i, column j. With n = 3, cell (0, 1) has a = 1 and gives the triangles {1,
        // 2, 5} and {1, 5, 4}; cell (0, 0) gives the quad {0, 1, 4, 3}. The triangles are the fan
        // of the quad the cell would have been, with the same winding.
        const int a = i * n + j;
        if ((i + j) % 5 == 0) {
          faces.push_back({a, a + 1, a + n + 1, a + n});
        } else {
          faces.push_back({a, a + 1, a + n + 1});
          faces.push_back({a, a + n + 1, a + n});
        }
      }
  }
  int vertices() const { return static_cast<int>(xyz.size() / 3); }
  std::string coordinates(int v, const char* separator = " ") const
  {
    // Nine significant digits are enough to read a float back exactly. Three such numbers of at
    // most 15 or so characters leave ample room in 96 for the short separators used here.
    char text[96];
    snprintf(text, sizeof text, "%.9g%s%.9g%s%.9g", xyz[3 * v], separator, xyz[3 * v + 1],
             separator, xyz[3 * v + 2]);
    return text;
  }
};

std::string face_line(const std::vector<int>& face, int base)
{
  // Each number has a space before it, so the result can directly follow a corner count or a
  // keyword: {4, 5, 9} with base 0 gives " 4 5 9".
  std::string line;
  for (int v : face)
    line += " " + std::to_string(v + base);
  return line;
}

// OFF with comments, blank lines, extra columns and a count line of its own.
std::string off_text(const Grid& g)
{
  std::string text = "# a grid\nOFF\n# counts\n" + std::to_string(g.vertices()) + " " +
                     std::to_string(g.faces.size()) + " 0\n";
  // The first test wins: vertex 0 and vertex 391, divisible by both 17 and 23, get the indented
  // line with tabs and an extra column. Vertex 23 gets a comment and a blank line before it. The
  // remaining ones are plain.
  for (int v = 0; v < g.vertices(); ++v)
    text += v % 17 == 0   ? "  " + g.coordinates(v, "\t ") + "  extra\n"
            : v % 23 == 0 ? "# vertex\n\n" + g.coordinates(v) + "\n"
                          : g.coordinates(v) + "\n";
  // The parentheses matter: without them the conditional would take in the rest of the line, and
  // the faces at f % 31 == 0 would lose their numbers.
  for (std::size_t f = 0; f < g.faces.size(); ++f)
    text += (f % 31 == 0 ? "\n# face\n" : "") + std::to_string(g.faces[f].size()) +
            face_line(g.faces[f], 0) + "\n";
  return text;
}

// COFF whose vertices have r g b, and every third alpha too.
std::string coff_text(const Grid& g)
{
  std::string text =
      "COFF\n" + std::to_string(g.vertices()) + " " + std::to_string(g.faces.size()) + " 0\n";
  // Red runs through k / 255 for k from 0 to 255: vertex 7 has 259 % 256 = 3, so 0.011765. Vertex
  // lines therefore have six or seven numbers, and the column count cannot be taken from the first
  // line alone.
  for (int v = 0; v < g.vertices(); ++v)
    text += g.coordinates(v) + " " + std::to_string((v * 37) % 256 / 255.0) + " 0.5 " +
            (v % 3 == 0 ? "0.25 0.75\n" : "1\n");
  for (const std::vector<int>& face : g.faces)
    text += std::to_string(face.size()) + face_line(face, 0) + "\n";
  return text;
}

// NOFF: x y z and a normal on each vertex line, which the readers pass over.
std::string noff_text(const Grid& g)
{
  std::string text =
      "NOFF\n" + std::to_string(g.vertices()) + " " + std::to_string(g.faces.size()) + " 0\n";
  for (int v = 0; v < g.vertices(); ++v)
    text += g.coordinates(v) + " 0 0 1\n";
  for (const std::vector<int>& face : g.faces)
    text += std::to_string(face.size()) + face_line(face, 0) + "\n";
  return text;
}

// ASCII PLY whose face element comes before the vertex element.
std::string faces_first_ply_text(const Grid& g)
{
  // The body follows the order of the header's elements, so the faces must be written first. Their
  // corners name vertices whose coordinates come later in the file.
  std::string text = "ply\nformat ascii 1.0\nelement face " + std::to_string(g.faces.size()) +
                     "\nproperty list uchar int vertex_indices\nelement vertex " +
                     std::to_string(g.vertices()) +
                     "\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
  for (const std::vector<int>& face : g.faces)
    text += std::to_string(face.size()) + face_line(face, 0) + "\n";
  for (int v = 0; v < g.vertices(); ++v)
    text += g.coordinates(v) + "\n";
  return text;
}

// OBJ with faces before the v lines they use, negative numbers, v/t corners, a v record over
// two lines, comments and other records.
std::string obj_text(const Grid& g)
{
  // The first half of the vertices is written before the faces, the rest after the middle face, so
  // the faces just before that point use vertices still to come.
  const int half = g.vertices() / 2;
  std::string text = "# a grid\no grid\n";
  for (int v = 0; v < half; ++v)
    text += "v " + g.coordinates(v) + "\n";
  for (std::size_t f = 0; f < g.faces.size(); ++f) {
    const std::vector<int>& face = g.faces[f];
    std::string line = "f";
    // Only a face wholly in the first half may use negative numbers, as those count back from the
    // vertices already written and cannot name a later one.
    const bool before = *std::max_element(face.begin(), face.end()) < half;
    // With half vertices written, v - half is the right relative number: for half = 288, vertex
    // 287 becomes -1 and vertex 0 becomes -288. This needs every such face to come before the
    // second half is written, which the row order of the faces gives for the grid sizes used here.
    // The v/t corners name texture numbers although no vt record is written.
    for (int v : face)
      line += " " + (f % 3 == 0 && before ? std::to_string(v - half)
                     : f % 5 == 0         ? std::to_string(v + 1) + "/" + std::to_string(v + 1)
                                          : std::to_string(v + 1));
    text += line + (f % 7 == 0 ? "  # corner list\n" : "\n");
    // The second half goes in after the middle face. In every eleventh record the separator is a
    // line break, so y and z stand on lines of their own without a backslash.
    if (f == g.faces.size() / 2)
      for (int v = half; v < g.vertices(); ++v)
        text +=
            v % 11 == 0 ? "v  " + g.coordinates(v, "\n  ") + "\n" : "v " + g.coordinates(v) + "\n";
  }
  return text + "s off\n";
}

template <typename T> void put(std::string& out, T value, bool big)
{
  // The bytes are copied in the host's order, so the output has the order asked for on a
  // little-endian host: the int 7 gives 07 00 00 00, or 00 00 00 07 when big. The type of the
  // argument sets the width, so callers cast or use a suffix to match the property declared in the
  // header.
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof raw);
  if (big)
    std::reverse(raw, raw + sizeof raw);
  out.append(raw, sizeof raw);
}

// PLY with an element before the vertices, normals and uchar colours with some alpha below
// 255, faces with a property after the corners; positions as double when asked.
std::string ply_text(const Grid& g, const std::string& format, bool doubles)
{
  const bool ascii = format == "ascii";
  const bool big = format == "binary_big_endian";
  // Doubles change the declared type in both kinds of file, but only the binary branch writes
  // other values for them.
  const char* position = doubles ? "double" : "float";
  std::string text = "ply\nformat " + format +
                     " 1.0\ncomment a grid\nelement other 2\nproperty float q\n"
                     "property list uchar int w\nelement vertex " +
                     std::to_string(g.vertices()) + "\n";
  for (const char* name : {"x", "y", "z"})
    text += std::string("property ") + position + " " + name + "\n";
  text += "property float nx\nproperty float ny\nproperty float nz\nproperty uchar red\n"
          "property uchar green\nproperty uchar blue\nproperty uchar alpha\nelement face " +
          std::to_string(g.faces.size()) +
          "\nproperty list uchar int vertex_indices\nproperty float quality\nend_header\n";
  if (ascii) {
    // The two rows of the element other differ in length, a list of two and an empty list, so a
    // reader can pass them only by reading each list count. In binary they take 13 and 5 bytes.
    text += "1.5 2 7 8\n2.5 0\n";
    for (int v = 0; v < g.vertices(); ++v)
      text += g.coordinates(v) + " 0 0.6 0.8 " + std::to_string(v % 256) + " 2 3 " +
              (v % 9 == 0 ? "128" : "255") + "\n";
    for (const std::vector<int>& face : g.faces)
      text += std::to_string(face.size()) + face_line(face, 0) + " 0.5\n";
    return text;
  }
  // The same two rows as in the ASCII branch, field by field: q as float, the list count as one
  // byte, then the entries as ints.
  put(text, 1.5f, big);
  put(text, std::uint8_t(2), big);
  put(text, 7, big);
  put(text, 8, big);
  put(text, 2.5f, big);
  put(text, std::uint8_t(0), big);
  for (int v = 0; v < g.vertices(); ++v) {
    // The 1e-12 is kept by a double at these sizes but is far below the spacing of floats near
    // most of the coordinates, so the file really holds values that floats cannot.
    for (int k = 0; k < 3; ++k)
      doubles ? put(text, g.xyz[3 * v + k] + 1e-12, big)
              : put(text, static_cast<float>(g.xyz[3 * v + k]), big);
    for (float n : {0.0f, 0.6f, 0.8f})
      put(text, n, big);
    // The int list is narrowed to one byte each to match the uchar properties. A vertex row is
    // then 28 bytes with float positions and 40 with doubles.
    for (int c : {v % 256, 2, 3, v % 9 == 0 ? 128 : 255})
      put(text, static_cast<std::uint8_t>(c), big);
  }
  for (const std::vector<int>& face : g.faces) {
    // One count byte, the corners as ints, then the float quality: 17 bytes for a triangle and 21
    // for a quad, so face rows have no fixed size.
    put(text, static_cast<std::uint8_t>(face.size()), big);
    for (int v : face)
      put(text, v, big);
    put(text, 0.5f, big);
  }
  return text;
}

// ASCII STL of two solids, keywords in both cases, quads as facets of four corners.
std::string stl_ascii_text(const Grid& g)
{
  std::string text = "solid first part\n";
  for (std::size_t f = 0; f < g.faces.size(); ++f) {
    // The first solid is closed and the second opened between two facets, so both have faces.
    if (f == g.faces.size() / 2)
      text += "endsolid first part\nSOLID second\n";
    // Odd facets are in lower case and indented, even ones in capitals from the first column. The
    // vertex and closing lines below follow the same test.
    text += f % 2 ? "  facet normal 0 0 1\n    outer loop\n" : "FACET NORMAL 0 0 1\nOUTER LOOP\n";
    for (int v : g.faces[f])
      text += (f % 2 ? "      vertex " : "VERTEX ") + g.coordinates(v) + "\n";
    text += f % 2 ? "    endloop\n  endfacet\n" : "ENDLOOP\nENDFACET\n";
  }
  return text + "endsolid\n";
}

// Binary STL of the fan triangles, with -0 beside 0 in one corner.
std::string stl_binary_text(const Grid& g)
{
  std::vector<int> triangles;
  // Splits each face into a fan around its first corner: {0, 1, 4, 3} gives 0, 1, 4 and 0, 4, 3.
  // The facets of a binary STL have exactly three corners.
  for (const std::vector<int>& face : g.faces)
    for (std::size_t j = 2; j < face.size(); ++j)
      triangles.insert(triangles.end(), {face[0], face[j - 1], face[j]});
  // The 80 header bytes are filled with x, so the file does not begin with the word solid that
  // opens an ASCII STL. The triangle count follows as four bytes.
  std::string text(80, 'x');
  put(text, static_cast<std::uint32_t>(triangles.size() / 3), false);
  for (std::size_t t = 0; t < triangles.size(); t += 3) {
    for (float n : {0.0f, 0.0f, 1.0f})
      put(text, n, false);
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) {
        const float value = static_cast<float>(g.xyz[3 * triangles[t + c] + k]);
        // t == 3 is the second triangle. It shares vertex 0, whose x and y are 0, with the first,
        // so the same corner appears once with 0 and once with -0. The two compare equal but
        // differ in their bits.
        put(text, t == 3 && value == 0 ? -0.0f : value, false);
      }
    // The two attribute bytes, which bring each record to 50: 12 for the normal, 36 for the
    // corners and these.
    text.append(2, '\0');
  }
  return text;
}

// The extension in name selects the format when the file is loaded. text is a plain function
// pointer, so a lambda in the table must not capture.
struct Input {
  const char* name;
  std::string (*text)(const Grid&);
};

const Input inputs[] = {
    {"grid.off", off_text},
    {"colours.off", coff_text},
    {"normals.off", noff_text},
    {"grid.obj", obj_text},
    {"ascii.ply", [](const Grid& g) { return ply_text(g, "ascii", false); }},
    {"little.ply", [](const Grid& g) { return ply_text(g, "binary_little_endian", false); }},
    {"big.ply", [](const Grid& g) { return ply_text(g, "binary_big_endian", true); }},
    {"faces_first.ply", faces_first_ply_text},
    {"ascii.stl", stl_ascii_text},
    {"binary.stl", stl_binary_text},
};

struct Output {
  const char* name;
  bool ascii;
};

const Output outputs[] = {{"out.off", false},      {"out.obj", false}, {"out.ply", false},
                          {"ascii_out.ply", true}, {"out.stl", false}, {"ascii_out.stl", true}};

class Stream_test : public Files_test
{
protected:
  // Every input converted to the outputs through the stream with buffers of block bytes: the
  // bytes that the load and save of a mesh write.
  void expect_identical(int n, std::size_t block, const std::vector<Output>& to)
  {
    // Each input is loaded once and that mesh is saved to every output, so a save must leave the
    // mesh as it was.
    const Grid grid(n);
    for (const Input& input : inputs) {
      const std::string in = write(input.name, input.text(grid));
      Mesh_object mesh;
      mesh.load_mesh_file(in);
      for (const Output& output : to) {
        SCOPED_TRACE(std::string(input.name) + " to " + output.name);
        const std::string expected = path(std::string("memory_") + output.name);
        mesh.save_mesh_file(expected, output.ascii);
        const std::string streamed = path(output.name);
        convert_mesh_stream(in, streamed, output.ascii, block);
        const std::string bytes = read(streamed);
        // Guards the comparison below, which two empty files would pass. A failure here returns
        // from this helper, so the inputs after it are not tried.
        ASSERT_GT(bytes.size(), 100u);
        // Compared as a bool so that a mismatch does not print both files, which can be megabytes
        // long.
        EXPECT_TRUE(bytes == read(expected)) << "differs from the in-memory save";
      }
    }
  }
};

TEST_F(Stream_test, EveryFormatPairAsTheInMemorySaveWithTinyBlocks)
{
  // Seven bytes are fewer than many of the numbers written as text and than the three floats of a
  // position, so boundaries fall inside single values as well as inside records.
  expect_identical(24, 7, std::vector<Output>(std::begin(outputs), std::end(outputs)));
}

TEST_F(Stream_test, FilesOfMegabytesAsTheInMemorySave)
{
  // Files of 0.6 to 4 MB read 4093 bytes at a time: hundreds of blocks, each ending inside a
  // record; to PLY (a survey pass first) and to OBJ (none).
  expect_identical(250, 4093, {{"out.ply", false}, {"out.obj", false}});
}

TEST_F(Stream_test, BlocksComeInFileOrderAndRewindReadsThemAgain)
{
  const Grid grid(40);
  const std::string in = write("grid.obj", obj_text(grid));
  Mesh_stream_reader reader(100);
  reader.open(in);
  // The second pass must give the same data as the first, which shows that rewind resets the
  // vertex and the polygon reading alike.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<double> xyz;
    std::vector<int> index;
    Mesh_block block;
    int blocks = 0;
    // Vertices are read to their end before the polygons. In this file they lie on both sides of
    // the first half of the faces, so this loop has to get past faces. The same block goes into
    // each call, so a call must replace its contents rather than add to them.
    while (reader.read_vertices(block)) {
      xyz.insert(xyz.end(), block.positions.begin(), block.positions.end());
      EXPECT_TRUE(block.index.empty());
      ++blocks;
    }
    // Makes sure the file was really read in many pieces; a reader that took it whole would pass
    // the comparisons below.
    EXPECT_GT(blocks, 100);
    while (reader.read_polygons(block))
      index.insert(index.end(), block.index.begin(), block.index.end());
    Mesh_object mesh;
    mesh.load_mesh_file(in);
    EXPECT_EQ(xyz, mesh.point_set.get_vertex_vector());
    // The corners of all blocks joined equal the index of the loaded mesh, so they are numbered
    // over the whole file and not within a block.
    EXPECT_EQ(index, std::vector<int>(mesh.get_index(), mesh.get_index() + mesh.size_index()));
    reader.rewind();
  }
}

// A bad record well inside a file: the stream fails with load_mesh_file's line, and neither the
// output nor a temporary file is left.
TEST_F(Stream_test, BadFilesFailWithTheLoadersLineAndLeaveNoOutput)
{
  const Grid grid(60);
  const std::string off = off_text(grid), obj = obj_text(grid), stl = stl_ascii_text(grid);
  const std::string ply = ply_text(grid, "ascii", false);
  const std::string binary_ply = ply_text(grid, "binary_little_endian", false);
  const std::string binary_stl = stl_binary_text(grid);
  // Changes the first match at or after the given position and gives an empty string when there is
  // none. The loop below asserts that no text is empty, so a generator that no longer writes the
  // pattern is noticed instead of a good file being tested.
  auto replace = [](std::string text, const std::string& from, const std::string& to,
                    std::size_t after) {
    const std::size_t at = text.find(from, after);
    return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
  };
  const std::size_t middle_off = off.size() / 2;
  // The first line end past a fifth of the file, still among the vertex lines, so the short record
  // lands there and not among the faces.
  const std::size_t vertex_half = off.find("\n", off.size() / 5);
  const struct {
    const char* name;
    const char* file;
    std::string text;
  } cases[] = {
      {"OFF vertex line short of a number", "a.off", replace(off, "\n", "\n1 2\n", vertex_half)},
      {"OFF face of a vertex beyond the count", "b.off",
       replace(off, "\n3 ", "\n3 9999 ", middle_off)},
      {"OFF face of two corners", "c.off", replace(off, "\n3 ", "\n2 ", middle_off)},
      {"OFF face of a negative vertex", "f.off", replace(off, "\n3 ", "\n3 -1 ", middle_off)},
      {"OFF faces fewer than counted", "d.off", off.substr(0, off.rfind("\n3 "))},
      {"OFF face line of a word", "e.off", replace(off, "\n3 ", "\nthree ", middle_off)},
      {"OBJ v line short of a number", "a.obj",
       replace(obj, "\nv ", "\nv 1 2 x\n", obj.size() / 3)},
      {"OBJ face of a vertex beyond the file", "b.obj",
       replace(obj, "\nf ", "\nf 1 2 99999\n", obj.size() / 2)},
      {"OBJ face of vertex 0", "c.obj", replace(obj, "\nf ", "\nf 0 1 2\n", obj.size() / 2)},
      {"OBJ corner naming a normal the file lacks", "d.obj",
       replace(obj, "\nf ", "\nf 1//1 2//1 3//1\n", obj.size() / 2)},
      {"OBJ vn record short of a number", "e.obj",
       replace(obj, "\nf ", "\nvn 1 2 x\nf ", obj.size() / 2)},
      {"OBJ texture pair 0", "f.obj",
       replace(obj, "\nf ", "\nvt 0.5 0.5\nf 1/0 2/1 3/1\n", obj.size() / 2)},
      {"PLY ascii value not a number", "a.ply", replace(ply, "\n3 ", "\n3 1 x ", ply.size() / 2)},
      {"PLY ascii vertex beyond the count", "b.ply",
       replace(ply, "\n3 ", "\n3 1 2 99999 ", ply.size() / 2)},
      {"PLY binary body cut short", "c.ply", binary_ply.substr(0, binary_ply.size() * 3 / 4)},
      {"PLY face of two corners", "d.ply", replace(ply, "\n3 ", "\n2 ", ply.size() / 2)},
      {"PLY header longer than a block with no end", "e.ply",
       "ply\nformat ascii 1.0\n" + std::string(3000, '#').replace(0, 8, "comment ") +
           "\nelement vertex 3"},
      {"STL ascii keyword missing", "a.stl", replace(stl, "endloop", "endlop", stl.size() / 2)},
      {"STL ascii file cut short", "b.stl", stl.substr(0, stl.size() / 2)},
      {"STL binary body cut short", "c.stl",
       binary_stl.substr(0, 84 + 50 * 10) + std::string(200, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.empty());
    const std::string in = write(c.file, c.text);
    // Loading a bad file ends the process, so it runs in a child. What the child printed is the
    // text expected of the stream, so no message is spelled out here.
    const Child_result loaded = run_in_child([&] { Mesh_object().load_mesh_file(in); });
    ASSERT_EQ(loaded.status, 255);
    // The two outputs differ in when writing can begin: PLY has a survey pass over the input
    // first, OBJ has none, so there the bad record may be met with output already begun.
    for (const char* out : {"out.ply", "out.obj"}) {
      // Counted after the input is written, so that the input itself does not upset the
      // comparison. A partial output or a leftover temporary file would raise the number.
      const long before = entries();
      EXPECT_FAILS_WITH(convert_mesh_stream(in, path(out), false, 997), loaded.output);
      EXPECT_EQ(entries(), before);
    }
  }
}

namespace
{

// The warnings load_mesh_file of in gives.
std::vector<std::string> load_warnings(const std::string& in)
{
  // Must be declared before the load, so that it is there when the warnings are given.
  Collected_warnings warnings;
  Mesh_object().load_mesh_file(in);
  return warnings.lines;
}

// The warnings the conversion of in to out gives, read in blocks of 5 bytes.
std::vector<std::string> stream_warnings(const std::string& in, const std::string& out)
{
  Collected_warnings warnings;
  convert_mesh_stream(in, out, false, 5);
  return warnings.lines;
}

} // namespace

TEST_F(Stream_test, WarningsOfPolygonsThatRepeatAVertexAsTheLoaders)
{
  // The quad 0 1 1 2 names vertex 1 twice, while the triangle 1 3 2 is sound.
  const std::string in = write("repeat.off", "OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n"
                                             "4 0 1 1 2\n3 1 3 2\n");
  const std::vector<std::string> loaded = load_warnings(in);
  const std::vector<std::string> streamed = stream_warnings(in, path("out.off"));
  // Without a warning from the loader, two empty lists would compare equal and the test would show
  // nothing.
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ(streamed, loaded);
}

// The PLY header is read by the loader's rules, also in blocks that end within its lines: a bare
// line of text (as old Blender exporters wrote) is skipped with the loader's warning.
TEST_F(Stream_test, PlyHeaderLinesWithoutAKeywordAsTheLoaders)
{
  const std::string in =
      write("bare.ply", "ply\nformat ascii 1.0\nCreated by Blender 2.49\nelement vertex 3\n"
                        "property float x\nproperty float y\nproperty float z\nelement face 1\n"
                        "property list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n"
                        "0 1 0\n3 0 1 2\n");
  const std::vector<std::string> loaded = load_warnings(in);
  const std::vector<std::string> streamed = stream_warnings(in, path("out.off"));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(streamed, loaded);
  // Reads the result back to check that skipping the bare line cost nothing else: the elements
  // declared after it still give three vertices and one polygon.
  Mesh_object out;
  out.load_mesh_file(path("out.off"));
  EXPECT_EQ(out.get_vertex_number(), 3);
  EXPECT_EQ(out.polygon_number(), 1);
}

TEST_F(Stream_test, FilesItCannotTake)
{
  // A sound input for the last case, so that the failure there can only come from the output path.
  // The a.g of the first case is never written: its extension has to be refused before the file is
  // looked for.
  const std::string off = write("a.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  expect_failures({
      {"input of another extension",
       [&] { convert_mesh_stream(path("a.g"), path("b.off"), false); },
       with_path("ERROR in Mesh_stream_reader, %s has none of the extensions .off .obj .ply .stl\n",
                 path("a.g"))},
      {"missing input", [&] { convert_mesh_stream(path("none.off"), path("b.off"), false); },
       with_path("ERROR loading %s in load_mesh_file\n", path("none.off"))},
      {"output in a folder that does not exist",
       [&] { convert_mesh_stream(off, path("none/b.off"), false); },
       with_path("ERROR saving %s in save_mesh_file in Mesh [NO_NAME]\n", path("none/b.off"))},
  });
}

} // namespace
