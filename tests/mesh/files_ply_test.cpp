/*
 * Writes PLY files, ascii and binary, good and faulty, and checks what Mesh_object::load_mesh_file
 * makes of them. Two generators, Ply_grid and Ascii_ply, build files of chosen layouts from a few
 * switches; loaded() turns a load into a Loaded_ply that compares coordinates bit for bit, so that
 * one mesh can be demanded of several formats and thread counts. Other tests spell out small files
 * by hand and compare values, or the error message and the place of the fault. In the generators
 * header and records are written by separate code under the same switches, so the two must change
 * together.
 */
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "file_bytes.hpp"
#include "files_fixture.hpp"
#include "mesh_attributes.hpp"
#include "thread_settings.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <type_traits>

using Ply_test = Files_test;

namespace
{

const std::string square_header = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\n"
                                  "property float y\nproperty float z\n";
// The corners of the unit square in order round it, one per line, so that 0 1 2 3 is a valid face
// and 4 is the first index beyond the vertices.
const std::string square_vertices = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";

// A binary grid of columns x rows cells as a PLY file, in the layouts the reader takes in
// parts: float vertices (with normals and uchar colours), faces of uchar counts and int
// indices (or ushort and uint), two triangles per cell or, where quads says, quads (so that
// records of other sizes follow the first), with a uchar grey before or after the list.
struct Ply_grid {
  int columns = 9, rows = 7;
  // The value indexes the formats array in bytes(), so the enumerators and that array must keep
  // the same order.
  enum { little_endian, big_endian, ascii } format = little_endian;
  bool vertex_attributes = false;
  bool wide_lists = false;
  bool quads = false;
  enum { no_grey, grey_before, grey_after } face_grey = no_grey;
  // Face f's first index, when not negative, becomes bad_index.
  int bad_face = -1, bad_index = 0;

  // A row of cells has one corner more than it has cells, and so has a column: 9 x 7 cells give 10
  // * 8 = 80 vertices, numbered 0 to 79 row by row.
  int vertex_count() const { return (columns + 1) * (rows + 1); }

  // Collects the faces first, as the header must state their number ahead of the records. The
  // order and types of the properties in the header must match the put calls further down, since
  // nothing in a binary record marks where a value ends. With the default switches a vertex takes
  // 12 bytes and a triangle 1 + 3 * 4 = 13, and tests compute offsets from these sizes.
  std::string bytes() const
  {
    std::vector<std::vector<int>> faces;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        // v is the cell's corner with the lowest index and above the corner over it in the next
        // row. With 9 columns, r = 1 and c = 2 give v = 12 and above = 22, and so the triangles 12
        // 13 23 and 12 23 22.
        const int v = r * (columns + 1) + c, above = v + columns + 1;
        // One cell in three along a row becomes a quad, whose plain record has 17 bytes instead of
        // 13, so the place of face f no longer follows from f alone. The 9 x 7 cells then give 21
        // quads and 84 triangles.
        if (quads && (r + c) % 3 == 1) {
          faces.push_back({v, v + 1, above + 1, above});
        } else {
          faces.push_back({v, v + 1, above + 1});
          faces.push_back({v, above + 1, above});
        }
      }
    // Changes an index but no count and no binary record size, so offsets worked out on a grid
    // without a bad face also hold for the same grid with one. bad_face must be below the number
    // of faces.
    if (bad_face >= 0)
      faces[static_cast<std::size_t>(bad_face)][0] = bad_index;
    File_bytes b;
    const char* formats[] = {"binary_little_endian", "binary_big_endian", "ascii"};
    b.text(std::string("ply\nformat ") + formats[format] + " 1.0\nelement vertex " +
           std::to_string(vertex_count()) +
           "\nproperty float x\nproperty float y\nproperty float z\n");
    if (vertex_attributes)
      b.text("property float nx\nproperty float ny\nproperty float nz\nproperty uchar red\n"
             "property uchar green\nproperty uchar blue\n");
    b.text("element face " + std::to_string(faces.size()) + "\n");
    const std::string grey = "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    // The side on which the colour stands decides where the count lies in a binary record: at byte
    // 0, or at byte 3 behind three uchar values. With grey_after the colour itself moves with the
    // length of the list.
    if (face_grey == grey_before)
      b.text(grey);
    b.text(wide_lists ? "property list ushort uint vertex_indices\n"
                      : "property list uchar int vertex_indices\n");
    if (face_grey == grey_after)
      b.text(grey);
    b.text("end_header\n");
    // Writes one value in the grid's format. In binary the argument's type alone sets the width,
    // hence the casts at the calls. In ASCII std::to_string gives six decimals, which is exact
    // here because the coordinates are multiples of 0.25; the text and binary forms of a grid
    // therefore hold equal values, and SameMeshOnAnyThreadCount relies on that.
    auto put = [&](auto value) {
      if (format == big_endian)
        b.be(value);
      else if (format == little_endian)
        b.le(value);
      else if constexpr (std::is_floating_point_v<decltype(value)>)
        b.text(std::to_string(value) + " ");
      else
        b.text(std::to_string(+value) + " ");
    };
    auto end_record = [&] {
      if (format == ascii)
        b.text("\n");
    };
    for (int v = 0; v < vertex_count(); ++v) {
      const int c = v % (columns + 1), r = v / (columns + 1);
      put(0.5f * c);
      put(0.25f * r - 1);
      put(static_cast<float>((c * r) % 5) / 4);
      if (vertex_attributes) {
        put(0.0f);
        put(static_cast<float>(c % 2));
        put(1.0f);
        put(static_cast<std::uint8_t>(v % 256));
        put(std::uint8_t(0));
        put(std::uint8_t(255));
      }
      end_record();
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
      // The shade changes from face to face, so a colour read at a wrong offset or given to a
      // neighbouring face shows up in a comparison. It starts again at 0 with face 256.
      const auto shade = static_cast<std::uint8_t>(f % 256);
      if (face_grey == grey_before)
        put(shade), put(shade), put(shade);
      // Count and indices must have the types that the header declared under the same switch. A
      // wide triangle takes 2 + 3 * 4 = 14 bytes, or 17 with a grey.
      if (wide_lists)
        put(static_cast<std::uint16_t>(faces[f].size()));
      else
        put(static_cast<std::uint8_t>(faces[f].size()));
      for (int v : faces[f])
        if (wide_lists)
          put(static_cast<std::uint32_t>(v));
        else
          put(static_cast<std::int32_t>(v));
      if (face_grey == grey_after)
        put(shade), put(shade), put(shade);
      end_record();
    }
    return b.bytes;
  }
};

// An ASCII grid of columns x rows cells as a PLY file, in layouts writers and scanners make:
// triangles, quads and pentagons; coordinates with -0, NaN, infinity, plus signs and
// exponents; properties that are skipped, lists among them, around the ones read; elements
// before, between and after the vertices and faces; and the records one per line, or some
// split over two lines, or some two to a line (then the text after the last element has as
// many copies of the last record as there are joins, so that the body has a line for every
// record and the lines read as records).
struct Ascii_ply {
  int columns = 12, rows = 9;
  bool crlf = false;
  bool doubles = false;
  bool vertex_attributes = false; // normals, uchar colours and u v per vertex
  bool face_attributes = false;   // float colours per face, u v per corner
  bool skipped = false;           // skipped properties and elements
  bool blank_lines = false;       // blank lines, blanks and tabs around the records
  bool split_records = false;
  bool joined_records = false;
  bool without_faces = false;
  // Changes the records' values before they are written (vertex v is record v, face f record
  // vertex_count() + f, when nothing is skipped).
  std::function<void(std::vector<std::vector<std::string>>&)> edit;

  // The default 12 x 9 cells give 13 * 10 = 130 vertices, so face 0 is record 130 when nothing is
  // skipped.
  int vertex_count() const { return (columns + 1) * (rows + 1); }

  // Works the polygons out anew on each call from columns, rows and without_faces alone. Tests can
  // therefore ask a default Ascii_ply for the number or the size of faces without writing a file.
  std::vector<std::vector<int>> faces() const
  {
    std::vector<std::vector<int>> faces;
    if (without_faces)
      return faces;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const int v = r * (columns + 1) + c, above = v + columns + 1;
        if ((r + c) % 3 == 1) {
          faces.push_back({v, v + 1, above + 1, above});
        } else if ((r + c) % 5 == 2 && c + 2 <= columns) {
          // The pentagon reaches over this cell and the next, so ++c passes over the next one; c +
          // 2 <= columns keeps v + 2 in the same row. With 12 columns, r = 0 and c = 2 give the
          // faces 2 3 4 17 15 and 3 17 16, and the loop goes on at c = 4.
          faces.push_back({v, v + 1, v + 2, above + 2, above});
          ++c;
          faces.push_back({v + 1, above + 2, above + 1});
        } else {
          faces.push_back({v, v + 1, above + 1});
          faces.push_back({v, above + 1, above});
        }
      }
    return faces;
  }

  // Gives coordinate k of vertex v as text, in the form of the first test that holds. Vertex 3 has
  // -0 as its z, vertex 5 nan as its x, vertex 7 -inf as its y, and vertex 4 a plus sign on all
  // three. Vertex 28 meets two tests: its x is nan, its y and z have exponents.
  std::string coordinate(int v, int k) const
  {
    const double value = (k == 0 ? 0.37 * (v % (columns + 1)) : k == 1 ? 0.21 * v : 1.0 / (v + 3));
    if (v % 17 == 3 && k == 2)
      return "-0";
    if (v % 23 == 5 && k == 0)
      return "nan";
    if (v % 41 == 7 && k == 1)
      return "-inf";
    if (v % 13 == 4)
      return "+" + std::to_string(value);
    // The factor 1e4 is taken back by the exponent: vertex 6 has y = 0.21 * 6 = 1.26, written as
    // 12600.000000e-4.
    if (v % 11 == 6)
      return std::to_string(value * 1e4) + "e-4";
    char digits[32];
    // Nine significant digits are enough to tell any float from its neighbours and seventeen any
    // double, so the text keeps the full precision of the declared type.
    std::snprintf(digits, sizeof digits, doubles ? "%.17g" : "%.9g", value);
    return digits;
  }

  // Writes the header, gathers the records as lists of strings, lets edit change them, and lays
  // them out in lines last. The counts in the header come from vertex_count() and faces(), not
  // from the edited records, so an edit that empties a record leaves a file whose header still
  // promises it.
  std::string text() const
  {
    const std::vector<std::vector<int>> polygons = faces();
    const std::string type = doubles ? "double" : "float";
    std::string t = "ply\nformat ascii 1.0\ncomment an ASCII grid\n";
    if (skipped)
      t += "obj_info exported\nelement camera 2\nproperty float focus\nproperty list uchar "
           "float view\n";
    t += "element vertex " + std::to_string(vertex_count()) + "\n";
    if (skipped)
      t += "property int flags\n";
    t += "property " + type + " x\nproperty " + type + " y\nproperty " + type + " z\n";
    if (vertex_attributes)
      t += "property float nx\nproperty float ny\nproperty float nz\nproperty uchar red\n"
           "property uchar green\nproperty uchar blue\nproperty float u\nproperty float v\n";
    // The rings list is still a property of the vertex, as it stands before the next element line.
    // Element empty has three records but no property, so it has no values and no record is pushed
    // for it below.
    if (skipped)
      t += "property list uchar short rings\nelement empty 3\nelement edge 4\nproperty int "
           "vertex1\nproperty int vertex2\n";
    if (!without_faces)
      t += "element face " + std::to_string(polygons.size()) + "\n";
    if (skipped && !without_faces)
      t += "property uchar kind\n";
    if (!without_faces)
      t += "property list uchar int vertex_indices\n";
    if (face_attributes)
      t += "property float red\nproperty float green\nproperty float blue\nproperty list "
           "uchar float texcoord\n";
    if (skipped)
      t += "element material 1\nproperty uchar shine\n";
    t += "end_header\n";
    std::vector<std::vector<std::string>> records;
    // Two camera records: 1.5 with a list of two values, then 2.5 with a list of length 0. They
    // come before the vertices and so move vertex v to record v + 2.
    if (skipped)
      records = {{"1.5", "2", "0", "1"}, {"2.5", "0"}};
    for (int v = 0; v < vertex_count(); ++v) {
      std::vector<std::string> r;
      if (skipped)
        r.push_back(std::to_string(v % 3));
      for (int k = 0; k < 3; ++k)
        r.push_back(coordinate(v, k));
      if (vertex_attributes)
        r.insert(r.end(), {"0", "0.6", "0.8", std::to_string(v % 256), "7", "255",
                           std::to_string(0.01 * v), "0.5"});
      // The list holds 0 to 3 values depending on the vertex, so vertex records differ in length:
      // vertex 3 ends in 3 0 -1 -2, vertex 4 in a single 0.
      if (skipped) {
        r.push_back(std::to_string(v % 4));
        for (int k = 0; k < v % 4; ++k)
          r.push_back(std::to_string(-k));
      }
      records.push_back(r);
    }
    if (skipped)
      for (int e = 0; e < 4; ++e)
        records.push_back({std::to_string(e), std::to_string(e + 1)});
    for (std::size_t f = 0; f < polygons.size(); ++f) {
      std::vector<std::string> r;
      if (skipped)
        r.push_back(std::to_string(f % 7));
      r.push_back(std::to_string(polygons[f].size()));
      for (int v : polygons[f])
        r.push_back(std::to_string(v));
      if (face_attributes) {
        r.insert(r.end(), {std::to_string(0.001 * f), "1", "0.25"});
        // The length counts values, not pairs: 6 for a triangle, 10 for a pentagon. Without
        // skipped properties it stands at position 1 + n + 3 of the record of a face with n
        // corners, behind the count, the indices and the colour.
        r.push_back(std::to_string(2 * polygons[f].size()));
        for (int v : polygons[f])
          r.push_back(std::to_string(0.1 * v)), r.push_back(std::to_string(f % 9));
      }
      records.push_back(r);
    }
    if (skipped)
      records.push_back({"9"});
    if (edit)
      edit(records);
    const std::string line_end = crlf ? "\r\n" : "\n";
    int copies = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      // The disturbances have periods of 7, 5 and 3 records and so meet in changing combinations.
      // Record 2 has a line of blanks and an empty line before it, record 1 begins with a tab and
      // blanks, and record 0 has two blanks before its line end.
      if (blank_lines && i % 7 == 2)
        t += " \t" + line_end + line_end;
      if (blank_lines && i % 5 == 1)
        t += "\t  ";
      for (std::size_t k = 0; k < records[i].size(); ++k) {
        t += records[i][k];
        // Split records break the line after their first value, and joined ones run on into
        // the next record.
        const bool split = split_records && i % 9 == 4 && k == 0;
        t += split ? line_end : k + 1 < records[i].size() ? " " : "";
      }
      // The last record has no successor to run on into. Records 7 and 8 share a line, and since 8
      // is not joined in its turn, joining never puts more than two records on a line.
      const bool joined = joined_records && i % 9 == 7 && i + 1 < records.size();
      t += joined ? " " : blank_lines && i % 3 == 0 ? "  " + line_end : line_end;
      if (joined)
        copies += 1;
    }
    // With vertices only, the 130 records have 14 joins and fill 116 lines; 14 copies bring the
    // body back to 130 lines. A count of lines alone then does not show that records and lines are
    // out of step, and the copies lie beyond the last element, where they must not change the
    // mesh.
    for (int k = 0; k < copies; ++k) {
      for (const std::string& value : records.back())
        t += value + " ";
      t += line_end;
    }
    if (skipped)
      t += "text after the last element" + line_end;
    return t;
  }
};

// What a load gives, coordinates as bits.
struct Loaded_ply {
  // Kept as bit patterns because the ASCII grids contain nan and -0. Compared as doubles, a nan
  // would differ from itself and make equal loads unequal, while 0 and -0 would pass as the same.
  std::vector<std::uint64_t> coordinates;
  Polygons polygons;
  Attributes attributes;
  bool operator==(const Loaded_ply& o) const
  {
    return coordinates == o.coordinates && polygons == o.polygons &&
           attributes.normal_type == o.attributes.normal_type &&
           attributes.color_type == o.attributes.color_type &&
           attributes.texture_type == o.attributes.texture_type &&
           attributes.normals == o.attributes.normals && attributes.colors == o.attributes.colors &&
           attributes.pairs == o.attributes.pairs;
  }
};

// Loads into a new mesh, so nothing of an earlier load can enter the result, and copies out what
// the comparisons need.
Loaded_ply loaded(const std::string& file)
{
  Mesh_object mesh;
  mesh.load_mesh_file(file);
  Loaded_ply l{{}, polygons_of(mesh.connectivity), attributes_of(mesh)};
  for (double x : coordinates_of(mesh.point_set)) {
    std::uint64_t bits;
    // memcpy takes over the eight bytes unchanged; a cast to an integer would convert the value
    // instead and turn 0.5 into 0.
    std::memcpy(&bits, &x, sizeof bits);
    l.coordinates.push_back(bits);
  }
  return l;
}

// A file of more than 1 MiB, which is cut into parts by its size alone, loads alike on one
// thread and on eight.
void expect_same_with_parts_by_size(const std::string& file)
{
  // Guards the premise of the check: if a grid is made smaller, the helper fails here instead of
  // passing on a file that its size no longer causes to be cut. ASSERT_GT leaves this function
  // alone, and the calling test goes on.
  ASSERT_GT(std::filesystem::file_size(file), std::uintmax_t(1) << 20);
  Thread_pool::set_threads(1);
  const Loaded_ply one = loaded(file);
  Thread_pool::set_threads(8);
  const Loaded_ply eight = loaded(file);
  Thread_pool::set_threads(0);
  EXPECT_TRUE(one == eight);
}

} // namespace

// Compares small files of unusual layout with values written out by hand. Coordinates are listed
// three to a vertex, colours four to a vertex or polygon, with an alpha of 1 where the file gives
// none, and texture coordinates in pairs.
TEST_F(Ply_test, OddFilesLoad)
{
  // A binary big-endian file of mixed scalar types: an element before the vertices with a
  // list, vertices of double x, float y, short z and an unknown uint property, faces with a
  // char count and uint indices then a uchar colour, and an edge element at the end.
  File_bytes big;
  big.text("ply\nformat binary_big_endian 1.0\ncomment mixed\nobj_info scanner 7\n"
           "element material 1\nproperty list uchar float ambient\nproperty uchar shine\n"
           "element vertex 4\nproperty double x\nproperty float y\nproperty short z\n"
           "property uint confidence\n"
           "element face 1\nproperty char vertex_count_ignored\n"
           "property list char uint vertex_indices\nproperty uchar red\nproperty uchar green\n"
           "property uchar blue\n"
           "element edge 1\nproperty int vertex1\nproperty int vertex2\nend_header\n");
  // The material record: a list of length 2, its two floats, then shine. It has to be stepped over
  // by its actual length, because a miscount would shift all the vertices behind it.
  big.be<std::uint8_t>(2).be(0.5f).be(0.25f).be<std::uint8_t>(9);
  const double xs[] = {0.1, 1.0, 1.0, 0.0};
  const float ys[] = {0, 0, 1, 1};
  // A record takes 8 + 4 + 2 + 4 = 18 bytes, the last four being the property to skip. z is -v, so
  // a short read as unsigned would give 65533 instead of -3 for vertex 3.
  for (int v = 0; v < 4; ++v)
    big.be(xs[v]).be(ys[v]).be<std::int16_t>(static_cast<std::int16_t>(-v)).be<std::uint32_t>(7);
  // The 5 belongs to the scalar property ahead of the list, and the 4 is the list's length. Taking
  // the first for the length would ask for five indices.
  big.be<std::int8_t>(5).be<std::int8_t>(4);
  for (std::uint32_t v : {0u, 1u, 2u, 3u})
    big.be(v);
  // Expected as 1, 0, 0.2 and an alpha of 1: a uchar colour is divided by 255, and 51 / 255 is
  // 0.2.
  big.be<std::uint8_t>(255).be<std::uint8_t>(0).be<std::uint8_t>(51);
  big.be<std::int32_t>(0).be<std::int32_t>(1);

  // The same square little-endian, header lines ending in CRLF, with per-vertex uchar
  // colours called diffuse_*, s t texture coordinates and a vertex_index list of int8.
  File_bytes little;
  little.text("ply\r\nformat binary_little_endian 1.0\r\nelement vertex 4\r\nproperty float x\r\n"
              "property float y\r\nproperty float z\r\nproperty uchar diffuse_red\r\n"
              "property uchar diffuse_green\r\nproperty uchar diffuse_blue\r\n"
              "property float s\r\nproperty float t\r\nelement face 1\r\n"
              "property list uchar int8 vertex_index\r\nend_header\r\n");
  // Vertex 2, for example, is written as 1 1 0 with the colour 102 0 255 and s t of 0.5 0.5, and
  // its red is expected as 102 / 255 = 0.4.
  for (int v = 0; v < 4; ++v)
    little.le(static_cast<float>(v == 1 || v == 2))
        .le(static_cast<float>(v >= 2))
        .le(0.0f)
        .le<std::uint8_t>(static_cast<std::uint8_t>(51 * v))
        .le<std::uint8_t>(0)
        .le<std::uint8_t>(255)
        .le(0.25f * v)
        .le(1.0f - 0.25f * v);
  little.le<std::uint8_t>(4);
  for (std::int8_t v : {0, 1, 2, 3})
    little.le(v);

  // In the fourth case vertex 0 has its z on the next line, which also holds vertices 1 and 2, so
  // a record ends with its last value and not with its line. Its long first number must give
  // exactly the double 0.1, which a detour through float would miss.
  const struct {
    const char* name;
    std::string text;
    std::vector<double> coordinates;
    Polygons polygons;
    std::vector<double> vertex_colours, polygon_colours, pairs;
  } cases[] = {
      {"big-endian, mixed types, skipped elements",
       big.bytes,
       {0.1, 0, 0, 1, 0, -1, 1, 1, -2, 0, 1, -3},
       {{0, 1, 2, 3}},
       {},
       {1, 0, 0.2, 1},
       {}},
      {"little-endian, CRLF header, diffuse colours, s t",
       little.bytes,
       {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
       {{0, 1, 2, 3}},
       {0, 0, 1, 1, 0.2, 0, 1, 1, 0.4, 0, 1, 1, 0.6, 0, 1, 1},
       {},
       {0, 1, 0.25, 0.75, 0.5, 0.5, 0.75, 0.25}},
      {"ascii with CRLF lines, blank lines, float colours with alpha and a plus sign",
       "ply\r\nformat ascii 1.0\r\n\r\nelement vertex 3\r\nproperty float x\r\nproperty float "
       "y\r\nproperty float z\r\nproperty float red\r\nproperty float green\r\nproperty float "
       "blue\r\nproperty float alpha\r\nelement face 1\r\nproperty list uchar int "
       "vertex_indices\r\nend_header\r\n0 0 0 0.5 0.25 1 0.5\r\n+1 0 0 0 0 0 1\r\n0 1 0 1 1 1 "
       "0\r\n3 0 1 2\r\n",
       {0, 0, 0, 1, 0, 0, 0, 1, 0},
       {{0, 1, 2}},
       {0.5, 0.25, 1, 0.5, 0, 0, 0, 1, 1, 1, 1, 0},
       {},
       {}},
      {"ascii values across lines, faces given as texcoord lists, doubles in full",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\nproperty double y\n"
       "property double z\nelement face 1\nproperty list uchar uint vertex_indices\n"
       "property list uchar float texcoord\nend_header\n0.1000000000000000055511151231257827 0\n"
       "0 1 0 0 0 1 0\n3 2 1 0 6 0 0 0.5 0 1 1\n",
       {0.1, 0, 0, 1, 0, 0, 0, 1, 0},
       {{2, 1, 0}},
       {},
       {},
       {0, 0, 0.5, 0, 1, 1}},
      {"a point cloud",
       square_header + "end_header\n" + square_vertices,
       {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
       {},
       {},
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh;
    ASSERT_EQ(mesh.load_mesh_file(write("odd.ply", c.text)), 0);
    EXPECT_EQ(polygons_of(mesh.connectivity), c.polygons);
    EXPECT_EQ(coordinates_of(mesh.point_set), c.coordinates);
    // 1 stands for colours per vertex, 2 for colours per polygon and -1 for none. The colours
    // themselves are compared below only under the matching type, so it is this check that catches
    // missing ones.
    EXPECT_EQ(mesh.color_type(), !c.vertex_colours.empty()    ? 1
                                 : !c.polygon_colours.empty() ? 2
                                                              : -1);
    if (mesh.color_type() == 1) {
      EXPECT_EQ(attributes_of(mesh).colors, c.vertex_colours);
    }
    if (mesh.color_type() == 2) {
      EXPECT_EQ(attributes_of(mesh).colors, c.polygon_colours);
    }
    // 0 is expected both for s t per vertex and for a texcoord list per corner, -1 where the file
    // has neither.
    EXPECT_EQ(mesh.texture_type(), c.pairs.empty() ? -1 : 0);
    if (mesh.texture_type() == 0) {
      EXPECT_EQ(attributes_of(mesh).pairs, c.pairs);
    }
  }
}

// Some exporters wrote a bare line of text into the header (Blender 2.4: "Created by
// Blender ..."): skipped with a warning, while a misspelt keyword is still a fault.
TEST_F(Ply_test, HeaderLinesWithoutAKeywordAreSkipped)
{
  // The stray lines are the third and the eighth of the header, counted from 1 as in the warnings.
  // One begins with a capital letter, the other with a digit, and one stands between the vertex
  // properties and end_header, so skipping must leave the vertex element intact.
  const std::string text = "ply\nformat ascii 1.0\nCreated by Blender 2.49 - www.blender.org, "
                           "source file: ''\nelement vertex 4\nproperty float x\n"
                           "property float y\nproperty float z\n2nd line: 4 vertices\n"
                           "end_header\n" +
                           square_vertices;
  const std::string file = write("wuson.ply", text);
  // The collector is made before the load, and its lines are compared as a whole: a third warning
  // or another order fails the test too.
  Collected_warnings warnings;
  Mesh_object mesh;
  ASSERT_EQ(mesh.load_mesh_file(file), 0);
  EXPECT_EQ(coordinates_of(mesh.point_set),
            (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
  EXPECT_EQ(
      warnings.lines,
      (std::vector<std::string>{
          "Warning: PLY file " + file + ": header line 3 begins with no keyword; skipped\n",
          "Warning: PLY file " + file + ": header line 8 begins with no keyword; skipped\n"}));
}

// Values out of range load as the nearest limit instead of failing. 1e50 is too large for the
// float x and becomes infinity, -1e400 does the same with the other sign for the double y, and
// 1e-60 is too small for a float and becomes 0. The int z stops at the limits of 64 bits, not of
// 32: the largest 64-bit integer, rounded to 2^63 as a double, and -2^63.
TEST_F(Ply_test, AsciiValuesBeyondTheirTypeSaturate)
{
  const std::string file =
      write("far.ply", "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\n"
                       "property double y\nproperty int z\nend_header\n"
                       "1e50 -1e400 99999999999999999999\n1e-60 4 -99999999999999999999\n");
  Mesh_object mesh;
  mesh.load_mesh_file(file);
  EXPECT_EQ(coordinates_of(mesh.point_set),
            (std::vector<double>{HUGE_VAL, -HUGE_VAL, 9223372036854775807.0, 0, 4,
                                 -9223372036854775808.0}));
}

TEST_F(Ply_test, VertexNormalsAndPolygonNormals)
{
  // This header ends inside the vertex element, so what is appended next decides whose normals
  // follow: nx, ny and nz directly behind it belong to the vertices, behind the face element to
  // the polygon.
  const std::string normals_header = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                     "property float y\nproperty float z\n";
  const std::string face = "element face 1\nproperty list uchar int vertex_indices\n";
  Mesh_object mesh;
  mesh.load_mesh_file(write("n.ply", normals_header +
                                         "property float nx\nproperty float ny\nproperty "
                                         "float nz\n" +
                                         face +
                                         "end_header\n0 0 0 0 0 1\n1 0 0 0 1 0\n0 1 0 1 "
                                         "0 0\n3 0 1 2\n"));
  // Type 2 means normals per vertex, three values for each, and type 1 further down means normals
  // per polygon.
  EXPECT_EQ(mesh.normal_type(), 2);
  EXPECT_EQ(attributes_of(mesh).normals, (std::vector<double>{0, 0, 1, 0, 1, 0, 1, 0, 0}));

  // Loads into the same mesh on purpose: the second file must replace the vertex normals of the
  // first, or normal_type() would not change from 2 to 1.
  mesh.load_mesh_file(write("f.ply", normals_header + face +
                                         "property double nx\nproperty double ny\nproperty "
                                         "double nz\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 "
                                         "0 0 -1\n"));
  EXPECT_EQ(mesh.normal_type(), 1);
  EXPECT_EQ(mesh.get_polygon_normal(0), V_3D(0, 0, -1));
}

// Pairs faulty files with the exact message expected, %s standing for the path. Messages count
// header lines from 1 but records and faces from 0. Several header cases stop right behind the
// faulty line, without end_header, so the fault has to be reported at that line and not at the end
// of the header.
TEST_F(Ply_test, LoadFailures)
{
  const std::string face = "element face 1\nproperty list uchar int vertex_indices\n";
  File_bytes truncated;
  truncated.text("ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty float x\n"
                 "property float y\nproperty float z\nend_header\n");
  // Four floats are 16 of the 24 bytes due: vertex 0 is whole and vertex 1 has its x only, hence a
  // fault in record 1. The case without vertex data cuts these same 16 bytes off again, so its
  // number must follow a change here.
  truncated.le(1.0f).le(2.0f).le(3.0f).le(4.0f);
  File_bytes long_list;
  long_list.text("ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                 "property float y\nproperty float z\nelement face 1\n"
                 "property list uint int vertex_indices\nend_header\n");
  for (int k = 0; k < 9; ++k)
    long_list.le(0.0f);
  // The length does not fit a signed 32-bit integer and, read as one, would be negative. The
  // expected message is that the data end, so the length must keep its unsigned value and be held
  // against the 12 bytes that follow.
  long_list.le<std::uint32_t>(4000000000u).le(0).le(1).le(2);

  // Binary faces of the usual layout: uchar lengths and int indices.
  File_bytes binary_faces;
  binary_faces.text("ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                    "property float y\nproperty float z\nelement face 2\n"
                    "property list uchar int vertex_indices\nend_header\n");
  for (int k = 0; k < 9; ++k)
    binary_faces.le(0.0f);
  binary_faces.le<std::uint8_t>(3).le(0).le(1).le(2);
  // Both variants extend binary_faces, whose face 0 is valid, so the fault lies in face 1. Here
  // the index 3 is the first beyond vertices 0 to 2; in faces_cut the third index is missing.
  File_bytes index_beyond = binary_faces;
  index_beyond.le<std::uint8_t>(3).le(0).le(3).le(2);
  File_bytes faces_cut = binary_faces;
  faces_cut.le<std::uint8_t>(3).le(0).le(1);

  // Two entries need a second look. The negative list length sits in an edge element, so lists are
  // checked even in an element that the mesh does not use. Four texture values for three corners
  // are wrong because a corner takes two, which makes six.
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"binary faces cut short", faces_cut.bytes,
       "ERROR in PLY file %s: the data end inside element face record 1\n"},
      {"binary face beyond the vertices", index_beyond.bytes,
       "ERROR in PLY file %s: face 1 uses vertex 3 but the file has 3 vertices\n"},
      {"no ply line", "format ascii 1.0\n",
       "ERROR in PLY file %s: it does not begin with a ply line\n"},
      {"empty file", "", "ERROR in PLY file %s: it does not begin with a ply line\n"},
      {"unknown format", "ply\nformat binary 1.0\n",
       "ERROR in PLY file %s: header line 2 is an unknown format line\n"},
      {"no format line", "ply\nelement vertex 0\nend_header\n",
       "ERROR in PLY file %s: the header has no format line\n"},
      {"not a PLY type", "ply\nformat ascii 1.0\nelement vertex 1\nproperty real x\n",
       "ERROR in PLY file %s: header line 4: real is not a PLY type\n"},
      {"list of an unknown type",
       "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar index vertex_indices\n",
       "ERROR in PLY file %s: header line 4: index is not a PLY type\n"},
      {"list length of a floating type",
       "ply\nformat ascii 1.0\nelement face 1\nproperty list float int vertex_indices\n",
       "ERROR in PLY file %s: header line 4 has a list length of a floating type\n"},
      {"property before any element", "ply\nformat ascii 1.0\nproperty float x\n",
       "ERROR in PLY file %s: header line 3 is not a PLY header line\n"},
      {"negative count", "ply\nformat ascii 1.0\nelement vertex -3\n",
       "ERROR in PLY file %s: header line 3 is not a PLY header line\n"},
      {"unknown keyword", "ply\nformat ascii 1.0\nelemnt vertex 3\n",
       "ERROR in PLY file %s: header line 3 is not a PLY header line\n"},
      {"binary in the header", "ply\nformat ascii 1.0\nelement vert\x01x 3\n",
       "ERROR in PLY file %s: header line 3 is not text\n"},
      {"no end_header", square_header, "ERROR in PLY file %s: the header has no end_header line\n"},
      {"no vertex element", "ply\nformat ascii 1.0\nend_header\n",
       "ERROR in PLY file %s: the header declares no vertex element\n"},
      {"no z",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "end_header\n0 0\n",
       "ERROR in PLY file %s: element vertex has no x, y and z\n"},
      {"faces without vertex indices",
       square_header + "element face 1\nproperty uchar red\nend_header\n" + square_vertices + "3\n",
       "ERROR in PLY file %s: element face has no vertex_indices list\n"},
      {"floating vertex indices",
       square_header + "element face 1\nproperty list uchar float vertex_indices\nend_header\n",
       "ERROR in PLY file %s: the vertex indices of element face are of a floating type\n"},
      {"more vertices than the data", truncated.bytes,
       "ERROR in PLY file %s: the data end inside element vertex record 1\n"},
      {"no vertex data", truncated.bytes.substr(0, truncated.bytes.size() - 16),
       "ERROR in PLY file %s: the data end inside element vertex record 0\n"},
      {"ascii faces missing", square_header + face + "end_header\n" + square_vertices,
       "ERROR in PLY file %s: the data end inside element face record 0\n"},
      {"a list longer than the data", long_list.bytes,
       "ERROR in PLY file %s: the data end inside element face record 0\n"},
      {"a face of two corners", square_header + face + "end_header\n" + square_vertices + "2 0 1\n",
       "ERROR in PLY file %s: face 0 has 2 corners\n"},
      {"a face of no corners", square_header + face + "end_header\n" + square_vertices + "0\n",
       "ERROR in PLY file %s: face 0 has 0 corners\n"},
      {"an index outside the vertices",
       square_header + face + "end_header\n" + square_vertices + "3 0 1 4\n",
       "ERROR in PLY file %s: face 0 uses vertex 4 but the file has 4 vertices\n"},
      {"a negative index", square_header + face + "end_header\n" + square_vertices + "3 0 -1 2\n",
       "ERROR in PLY file %s: face 0 uses vertex -1 but the file has 4 vertices\n"},
      {"a word among the values", square_header + "end_header\n0 0 0\n1 zero 0\n",
       "ERROR in PLY file %s: a value in element vertex record 1 is not a number\n"},
      {"a fraction as an index",
       square_header + face + "end_header\n" + square_vertices + "3 0 1.5 2\n",
       "ERROR in PLY file %s: a value in element face record 0 is not a number\n"},
      {"a negative list length",
       square_header + "element edge 1\nproperty list char int ends\nend_header\n" +
           square_vertices + "-1\n",
       "ERROR in PLY file %s: a list in element edge record 0 has a negative length\n"},
      {"texture coordinates not matching the corners",
       square_header + face + "property list uchar float texcoord\nend_header\n" + square_vertices +
           "3 0 1 2 4 0 0 1 1\n",
       "ERROR in PLY file %s: face 0 has 4 texture coordinates for 3 corners\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("bad.ply", c.text);
    EXPECT_FAILS_WITH(Mesh_object().load_mesh_file(file), with_path(c.message, file));
  }
  // No file is written under this name. The message differs from those above, as here the file
  // cannot be read at all.
  const std::string missing = path("missing.ply");
  EXPECT_FAILS_WITH(Mesh_object().load_mesh_file(missing),
                    with_path("ERROR loading %s in load_mesh_file\n", missing));
}

// A fault in the body keeps its line and tells its place: the line of an ASCII body, the byte
// offset in a binary file, and what was wrong there; the same on every thread count, also in a
// body large enough to be read in parts.
TEST_F(Ply_test, BodyFaultsTellTheirPlace)
{
  const std::string face = "element face 1\nproperty list uchar int vertex_indices\n";
  const std::string binary_header =
      "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
      "property float y\nproperty float z\n";
  // The extra list behind the indices adds a second variable part to the face record: 13 bytes for
  // count and indices, then 4 for the extra length, with that list empty.
  const std::string faces_header = binary_header + "element face 2\n"
                                                   "property list uchar int vertex_indices\n"
                                                   "property list uint uchar extra\nend_header\n";
  File_bytes vertices;
  for (int k = 0; k < 9; ++k)
    vertices.le(0.0f);
  // The offsets of face 1's record and of its second index.
  const std::size_t face_1 = faces_header.size() + vertices.bytes.size() + 13 + 4;
  File_bytes faces;
  faces.text(faces_header).text(vertices.bytes);
  // Face 0 in full, 13 + 4 bytes. The variants below append face 1, so their offsets can be given
  // relative to face_1.
  faces.le<std::uint8_t>(3).le(0).le(1).le(2).le<std::uint32_t>(0);
  File_bytes index_beyond = faces;
  // The second index is the bad one. It stands at face_1 + 5, behind the count of 1 byte and the
  // first index of 4, and that is the byte expected in the message.
  index_beyond.le<std::uint8_t>(3).le(0).le(3).le(2).le<std::uint32_t>(0);
  File_bytes faces_cut = faces;
  faces_cut.le<std::uint8_t>(3).le(0).le(1);
  File_bytes long_list = faces;
  // The faulty length stands at face_1 + 13, behind the count and three indices. The place named
  // is the start of the length, while the bytes left are those after it: the 4 of the final int.
  long_list.le<std::uint8_t>(3).le(0).le(1).le(2).le<std::uint32_t>(4000000000u).le(0);
  File_bytes vertices_cut;
  // 26 bytes are two vertices of 12 and half a float. The place expected is where that float
  // begins, 2 bytes before the end, and not the end itself.
  vertices_cut.text(binary_header + "end_header\n").text(vertices.bytes.substr(0, 26));

  // A grid read in parts, face 100000's first index beyond the vertices.
  Ply_grid grid;
  // 250 x 250 cells give 251 * 251 = 63001 vertices and 125000 triangles, so the index 70000 is
  // beyond the vertices.
  grid.columns = 250;
  grid.rows = 250;
  grid.bad_face = 100000;
  grid.bad_index = 70000;
  const std::string grid_bytes = grid.bytes();
  // Counted back from the end, which spares the header and the vertices: the records of faces
  // 100000 to 124999 take 13 bytes each, and the 1 steps over the count to the first index.
  const std::size_t grid_index = grid_bytes.size() - 13 * (125000 - 100000) + 1;

  const struct {
    const char* name;
    std::string text;
    const char* line;  // the printed line, %s the path
    std::string place; // Failure_place::text(), %s the path
  } cases[] = {
      {"an ascii word among the values", square_header + "end_header\n0 0 0\n1 zero 0\n",
       "ERROR in PLY file %s: a value in element vertex record 1 is not a number\n",
       "%s:9: expected a number, found 'zero'"},
      {"an ascii fraction as an index",
       square_header + face + "end_header\n" + square_vertices + "3 0 1.5 2\n",
       "ERROR in PLY file %s: a value in element face record 0 is not a number\n",
       "%s:14: unexpected '1.5'"},
      {"ascii faces missing", square_header + face + "end_header\n" + square_vertices,
       "ERROR in PLY file %s: the data end inside element face record 0\n",
       "%s:13: the text ends where more is due"},
      {"an ascii index outside the vertices",
       square_header + face + "end_header\n" + square_vertices + "\n3 0 1\n 4\n",
       "ERROR in PLY file %s: face 0 uses vertex 4 but the file has 4 vertices\n",
       "%s:16: face 0 names vertex 4 of 4"},
      {"an ascii face of two corners",
       square_header + face + "end_header\n" + square_vertices + "2 0 1\n",
       "ERROR in PLY file %s: face 0 has 2 corners\n", "%s:14: 2 corners, a face needs 3 or more"},
      {"an ascii negative list length",
       square_header + "element edge 1\nproperty list char int ends\nend_header\n" +
           square_vertices + "-1\n",
       "ERROR in PLY file %s: a list in element edge record 0 has a negative length\n",
       "%s:14: a list length of -1"},
      {"ascii texture coordinates not matching the corners",
       square_header + face + "property list uchar float texcoord\nend_header\n" + square_vertices +
           "3 0 1 2 4 0 0 1 1\n",
       "ERROR in PLY file %s: face 0 has 4 texture coordinates for 3 corners\n",
       "%s:15: a texcoord list of 4 values for 3 corners, not 6"},
      {"binary vertices cut short", vertices_cut.bytes,
       "ERROR in PLY file %s: the data end inside element vertex record 2\n",
       "%s: byte " + std::to_string(vertices_cut.bytes.size() - 2) +
           ": the next float takes 4 bytes, 2 left"},
      {"a binary face beyond the vertices", index_beyond.bytes,
       "ERROR in PLY file %s: face 1 uses vertex 3 but the file has 3 vertices\n",
       "%s: byte " + std::to_string(face_1 + 5) + ": face 1 names vertex 3 of 3"},
      {"binary faces cut short", faces_cut.bytes,
       "ERROR in PLY file %s: the data end inside element face record 1\n",
       "%s: byte " + std::to_string(faces_cut.bytes.size()) +
           ": the next int takes 4 bytes, 0 left"},
      {"a binary list longer than the data", long_list.bytes,
       "ERROR in PLY file %s: the data end inside element face record 1\n",
       "%s: byte " + std::to_string(face_1 + 13) +
           ": a list of 4000000000 values with 4 bytes left"},
      {"a binary face beyond the vertices, read in parts", grid_bytes,
       "ERROR in PLY file %s: face 100000 uses vertex 70000 but the file has 63001 vertices\n",
       "%s: byte " + std::to_string(grid_index) + ": face 100000 names vertex 70000 of 63001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("bad.ply", c.text);
    EXPECT_FAILS_WITH(Mesh_object().load_mesh_file(file), with_path(c.line, file));
    on_compared_thread_counts([&] {
      EXPECT_TRUE(throws_failure_at([&] { Mesh_object().load_mesh_file(file); },
                                    with_path(c.line, file), with_path(c.place, file)));
    });
  }
}

TEST_F(Ply_test, HugeCountsAreRefusedWithoutAllocation)
{
  // Counts far beyond what the data hold: the reader must reach the end of the data and say
  // so, not size arrays from the counts first (the sanitizer build caps allocations).
  const std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\n"
                             "property double x\nproperty double y\nproperty double z\n"
                             "element face 2000000000\nproperty list uchar int vertex_indices\n"
                             "end_header\n";
  // 48 bytes are two vertices of three doubles, so the data run out at record 2. Arrays sized from
  // the header would need 2000000000 * 24 bytes, or 48 GB, for the vertices alone.
  const std::string file = write("huge.ply", header + std::string(48, '\0'));
  EXPECT_FAILS_WITH(
      Mesh_object().load_mesh_file(file),
      with_path("ERROR in PLY file %s: the data end inside element vertex record 2\n", file));
  // This count is above 2147483647, the largest 32-bit int, while the 2000000000 above is below
  // it. The file has no data either, yet the message must be about the count, so that check has to
  // come before the reading of records.
  const std::string beyond =
      write("beyond.ply", "ply\nformat ascii 1.0\nelement vertex 3000000000\nproperty float x\n"
                          "property float y\nproperty float z\nend_header\n");
  EXPECT_FAILS_WITH(
      Mesh_object().load_mesh_file(beyond),
      with_path("ERROR in PLY file %s: element vertex has more records than a mesh holds\n",
                beyond));
}

TEST_F(Ply_test, SameMeshOnAnyThreadCount)
{
  Ply_grid plain;
  Ply_grid big_endian_attributes;
  big_endian_attributes.format = Ply_grid::big_endian;
  big_endian_attributes.vertex_attributes = true;
  Ply_grid mixed_sizes;
  mixed_sizes.quads = true;
  Ply_grid grey_before;
  grey_before.face_grey = Ply_grid::grey_before;
  grey_before.wide_lists = true;
  Ply_grid quads_grey_after;
  quads_grey_after.quads = true;
  quads_grey_after.face_grey = Ply_grid::grey_after;
  quads_grey_after.format = Ply_grid::big_endian;
  // More than 1 MiB, so that it is also cut into parts by its size alone.
  Ply_grid large;
  large.columns = 300;
  large.rows = 200;
  large.quads = true;
  large.vertex_attributes = true;
  const struct {
    const char* name;
    Ply_grid grid;
  } cases[] = {
      {"triangles", plain},
      {"big-endian, vertex normals and colours", big_endian_attributes},
      {"triangles and quads", mixed_sizes},
      {"a face colour before ushort lists of uint", grey_before},
      {"big-endian triangles and quads, a face colour after the list", quads_grey_after},
      {"large", large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The binary records are read in parts, the same file in ASCII one value at a time.
    Ply_grid in_ascii = c.grid;
    in_ascii.format = Ply_grid::ascii;
    const std::string file = write("grid.ply", c.grid.bytes());
    const std::string ascii_file = write("ascii.ply", in_ascii.bytes());
    // The reference is the ASCII form read on one thread, and the binary form must match it there
    // before both are loaded under the compared thread counts. The inner block confines single to
    // the reference loads.
    Loaded_ply expected;
    {
      Thread_settings single(1);
      expected = loaded(ascii_file);
      EXPECT_TRUE(loaded(file) == expected);
    }
    // Two empty results would compare equal, so the reference must contain faces for the
    // comparisons to mean anything.
    EXPECT_FALSE(expected.polygons.empty());
    on_compared_thread_counts([&] {
      EXPECT_TRUE(loaded(file) == expected);
      EXPECT_TRUE(loaded(ascii_file) == expected);
    });
  }
  // The vertices alone put this file over 1 MiB: 301 * 201 = 60501 records of 27 bytes, 12 for the
  // position, 12 for the normal and 3 for the colour, make 1633527 bytes.
  expect_same_with_parts_by_size(write("large.ply", large.bytes()));
}

TEST_F(Ply_test, AsciiLayoutsGiveTheSameMeshOnAnyThreadCount)
{
  // Starts from the default grid and applies the switches that a case names, so an entry in the
  // table shows just what differs from the plain layout.
  auto layout = [](auto change) {
    Ascii_ply ply;
    change(ply);
    return ply;
  };
  // More than 1 MiB, so that it is also cut into parts by its size alone.
  Ascii_ply large;
  large.columns = 200;
  large.rows = 150;
  large.vertex_attributes = true;
  large.face_attributes = true;
  const struct {
    const char* name;
    Ascii_ply ply;
  } cases[] = {
      {"plain", Ascii_ply()},
      {"CRLF, doubles", layout([](Ascii_ply& p) { p.crlf = true, p.doubles = true; })},
      {"vertex normals, colours and texture coordinates",
       layout([](Ascii_ply& p) { p.vertex_attributes = true; })},
      {"face colours, texture coordinates per corner",
       layout([](Ascii_ply& p) { p.face_attributes = true; })},
      {"skipped properties and elements", layout([](Ascii_ply& p) { p.skipped = true; })},
      {"blank lines, blanks and tabs", layout([](Ascii_ply& p) { p.blank_lines = true; })},
      {"records split over lines", layout([](Ascii_ply& p) { p.split_records = true; })},
      {"records joined on one line", layout([](Ascii_ply& p) { p.joined_records = true; })},
      {"vertices only, records joined on one line",
       layout([](Ascii_ply& p) { p.joined_records = p.without_faces = true; })},
      {"records split and joined, skipped elements",
       layout([](Ascii_ply& p) { p.split_records = p.joined_records = p.skipped = true; })},
      {"everything at once", layout([](Ascii_ply& p) {
         p.crlf = p.vertex_attributes = p.skipped = p.blank_lines = true;
       })},
      {"large", large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("grid.ply", c.ply.text());
    Loaded_ply expected;
    {
      Thread_settings single(1);
      expected = loaded(file);
    }
    // There is no second format to check the reference against here, so at least its size is held
    // against the generator: 390 coordinates for the default 130 vertices. This also catches a
    // reader that takes a line for a record in the joined layouts and loses some.
    ASSERT_EQ(expected.coordinates.size(), 3 * static_cast<std::size_t>(c.ply.vertex_count()));
    ASSERT_EQ(expected.polygons.size(), c.ply.faces().size());
    on_compared_thread_counts([&] { EXPECT_TRUE(loaded(file) == expected); });
  }
  expect_same_with_parts_by_size(write("large.ply", large.text()));
}

// Puts one or two faults into the records of a default grid and expects the message for the one
// that stands first in the file, whichever thread comes upon a fault first.
TEST_F(Ply_test, TheFirstFaultInAnAsciiFileIsReported)
{
  using Records = std::vector<std::vector<std::string>>;
  const int vertices = Ascii_ply().vertex_count();
  const int faces = static_cast<int>(Ascii_ply().faces().size());
  // Turns a face number into a record number. This holds because the cases leave skipped off, so
  // the vertices are the only records before the faces.
  auto face = [&](int f) { return static_cast<std::size_t>(vertices + f); };
  auto beyond = [&](int f, int v) {
    return "ERROR in PLY file %s: face " + std::to_string(f) + " uses vertex " + std::to_string(v) +
           " but the file has " + std::to_string(vertices) + " vertices\n";
  };
  const std::string not_a_number = "ERROR in PLY file %s: a value in element vertex record ";
  const struct {
    const char* name;
    std::function<void(Records&)> edit;
    bool face_attributes;
    std::string message;
  } cases[] = {
      {"early", [](Records& r) { r[2][1] = "zero"; }, false, not_a_number + "2 is not a number\n"},
      {"late", [&](Records& r) { r[face(faces - 1)][3] = std::to_string(vertices); }, false,
       beyond(faces - 1, vertices)},
      {"in two parts, the first a face of two corners",
       [&](Records& r) {
         // Face 10 now names two corners only, and the index 999 further on is beyond the 130
         // vertices. Both are faults, but the face nearer the start must be the one reported.
         r[face(10)] = {"2", "0", "1"};
         r[face(faces - 5)][1] = "999";
       },
       false, "ERROR in PLY file %s: face 10 has 2 corners\n"},
      {"in two parts, the first a vertex",
       [&](Records& r) {
         // The face is spoilt before the vertex here, but position in the file decides: vertex
         // record 100 comes before all the faces, so its 1x must be reported.
         r[face(3)][2] = "-1";
         r[100][2] = "1x";
       },
       false, not_a_number + "100 is not a number\n"},
      {"the data end, a blank line for the last face", [&](Records& r) { r.back() = {}; }, false,
       "ERROR in PLY file %s: the data end inside element face record " +
           std::to_string(faces - 1) + "\n"},
      {"texture coordinates for fewer corners",
       [&](Records& r) {
         std::vector<std::string>& record = r[face(7)];
         // The position of the texcoord length: one count, the corners and three colour values
         // come before it. Face 7 is a triangle, so this is value 7 of the record, and 2 replaces
         // the 6 that three corners need. The negative index in face 50 comes later and must not
         // be reported.
         record[Ascii_ply().faces()[7].size() + 4] = "2";
         r[face(50)][1] = "-3";
       },
       true,
       "ERROR in PLY file %s: face 7 has 2 texture coordinates for " +
           std::to_string(Ascii_ply().faces()[7].size()) + " corners\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ascii_ply ply;
    ply.edit = c.edit;
    ply.face_attributes = c.face_attributes;
    const std::string file = write("bad.ply", ply.text());
    on_compared_thread_counts(
        [&] { EXPECT_FAILS_WITH(Mesh_object().load_mesh_file(file), with_path(c.message, file)); });
  }
}

TEST_F(Ply_test, TheFirstFaultInTheFileIsReported)
{
  // 9 x 7 cells: 126 triangles, or 105 faces with quads, over 80 vertices.
  auto grid = [](bool quads, int bad_face, int bad_index) {
    Ply_grid g;
    g.quads = quads;
    g.bad_face = bad_face;
    g.bad_index = bad_index;
    return g.bytes();
  };
  auto beyond = [](int face, int v) {
    return "ERROR in PLY file %s: face " + std::to_string(face) + " uses vertex " +
           std::to_string(v) + " but the file has 80 vertices\n";
  };
  // A grid's bytes with the record of face f changed: its count set to n.
  auto with_count = [](std::string bytes, std::size_t face_data, int f, int n) {
    // Overwrites the count byte and leaves the data behind it alone, so from the next record on
    // the reader would be out of step: a count of 2 uses 9 of the 13 bytes. What follows such a
    // face is no longer meaningful, and the message must come from this face or an earlier one.
    bytes[face_data + 13 * static_cast<std::size_t>(f)] = static_cast<char>(n);
    return bytes;
  };
  const std::string triangles = grid(false, -1, 0);
  // Where the face data begin, found from the end as 126 triangles of 13 bytes each. It also
  // serves the grids with a bad index, which have the same layout, but not those with quads.
  const std::size_t face_data = triangles.size() - 126 * 13;
  const std::string short_count = "ERROR in PLY file %s: face 90 has 2 corners\n";
  // The last face shows the order within a record. With a count of 4 it wants 17 bytes where 13
  // are left, which by itself is an early end of the data; if its first index is also 200, that
  // index is read before the data run out and is the fault to report.
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"early", grid(false, 1, 80), beyond(1, 80)},
      {"late", grid(false, 125, -3), beyond(125, -3)},
      {"after faces of other sizes", grid(true, 100, 1000), beyond(100, 1000)},
      {"before a face of two corners", with_count(grid(false, 40, 99), face_data, 90, 2),
       beyond(40, 99)},
      {"a face of two corners first", with_count(grid(false, 100, 99), face_data, 90, 2),
       short_count},
      {"a face of four corners, then the data end", with_count(triangles, face_data, 125, 4),
       "ERROR in PLY file %s: the data end inside element face record 125\n"},
      {"a face beyond the vertices at the end of the data",
       with_count(grid(false, 125, 200), face_data, 125, 4), beyond(125, 200)},
      {"the data end inside a count", triangles.substr(0, triangles.size() - 13),
       "ERROR in PLY file %s: the data end inside element face record 125\n"},
  };
  for (const auto& c : cases)
    expect_load_failure(c.name, write("bad.ply", c.bytes), c.message);
}
