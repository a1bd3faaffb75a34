// Mesh files read on several threads: the same meshes, tables and messages as on one.
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"
#include "thread_settings.hpp"

#include <memory>
#include <string>
#include <vector>

namespace
{

// What a load gives: coordinates, polygons and every derived table.
struct Loaded {
  std::vector<double> coordinates;
  std::vector<int> index, sizes, access, triangles;
  Polygons one_ring, polygon_ring;
  // The tables are compared in order, so two loads that found the same neighbours in a different
  // order are not equal.
  bool operator==(const Loaded& o) const
  {
    return coordinates == o.coordinates && index == o.index && sizes == o.sizes &&
           access == o.access && triangles == o.triangles && one_ring == o.one_ring &&
           polygon_ring == o.polygon_ring;
  }
};

Loaded loaded(const Mesh_object& mesh)
{
  const Connectivity& c = mesh.connectivity;
  // The values go to the members in the order they are declared. Those left as {} here, sizes,
  // access and the two rings, are filled by the loops below, so a new table has to be added in the
  // struct, in this list and in operator==.
  Loaded l{coordinates_of(mesh.point_set),
           std::vector<int>(c.get_index(), c.get_index() + c.size_index()),
           {},
           {},
           std::vector<int>(c.get_index_triangulated(),
                            c.get_index_triangulated() + 3 * c.get_triangle_number()),
           {},
           {}};
  for (int k = 0; k < c.polygon_number(); ++k) {
    l.sizes.push_back(c.polygon_size(k));
    l.access.push_back(c.get_polygon_access(k));
  }
  for (int v = 0; v < c.vertex_number(); ++v) {
    l.one_ring.push_back(c.get_one_ring(v).get_vector());
    l.polygon_ring.push_back(c.get_polygon_ring(v).get_vector());
  }
  return l;
}

enum class Format { off, g, obj };

// The format is passed in because the file names do not tell it: the tests call their files mesh,
// large or bad.off whatever format is in them.
void load(Mesh_object& mesh, Format format, const std::string& file)
{
  if (format == Format::off)
    mesh.load_off_file(file);
  else if (format == Format::g)
    mesh.load_g_file(file);
  else
    mesh.load_obj_file(file);
}

// A grid of columns x rows quads as an OBJ file, each quad one face or two triangles, with
// corners of the given form (v, v/t, v/t/n or v//n; a vt and a vn line after each v line).
// With extras: comments, blank lines, a group line, relative numbers, faces whose last corner
// stands on the next line, and a v line after the faces used by a last face.
std::string obj_text(int columns, int rows, const std::string& form, const std::string& line_end,
                     bool extras)
{
  // v/t and v/t/n contain /t, while v//n has only the n, so it gets vn lines but no vt lines.
  const bool pairs = form.find("/t") != std::string::npos;
  const bool normals = form.find("n") != std::string::npos;
  std::string text = "# grid" + line_end;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      // Column 2 of row 3 becomes v 2 3.25 -6e-1, so each line has a whole number, a decimal and
      // an exponent to read.
      text += "v " + std::to_string(c) + " " + std::to_string(r) + ".25 -" +
              std::to_string((c * r) % 7) + "e-1" + line_end;
      if (pairs)
        text += "vt 0." + std::to_string(c) + " 0." + std::to_string(r) + line_end;
      if (normals)
        text += "vn 0 " + std::to_string(c % 2) + " 1" + line_end;
      if (extras && c == 1)
        text += "# row " + std::to_string(r) + line_end + line_end;
    }
  const int vertex_count = (rows + 1) * (columns + 1);
  text += "g grid" + line_end;
  auto corner = [&](int v, bool relative) {
    // v counts from 0. With 99 vertices the last one, v = 98, is written as 99 or as -1, and the
    // first as 1 or -99. The same number serves for t and n, since in those forms each v line has
    // its own vt or vn line.
    const std::string number = relative ? std::to_string(v - vertex_count) : std::to_string(v + 1);
    if (form == "v/t")
      return number + "/" + number;
    if (form == "v/t/n")
      return number + "/" + number + "/" + number;
    if (form == "v//n")
      return number + "//" + number;
    return number;
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int v = r * (columns + 1) + c, above = v + columns + 1;
      // The periods 4 and 5 share no factor with the 3 below, so relative numbers and broken lines
      // meet quads as well as pairs of triangles.
      const bool relative = extras && (r + c) % 4 == 1;
      const std::string run_on = extras && (r + c) % 5 == 2 ? line_end : " ";
      if ((r + c) % 3 == 0) {
        text += "f " + corner(v, relative) + " " + corner(v + 1, relative) + " " +
                corner(above + 1, relative) + run_on + corner(above, relative) + line_end;
      } else {
        text += "f " + corner(v, relative) + " " + corner(v + 1, relative) + run_on +
                corner(above + 1, relative) + line_end;
        text += "  f\t" + corner(v, relative) + " " + corner(above + 1, relative) + " " +
                corner(above, relative) + " # a comment" + line_end;
      }
      if (extras && c == 2)
        text += "# between faces f 1 2 3" + line_end + "   " + line_end + "usemtl m" + line_end;
    }
  // Here -1 is the vertex just added and not the last one of the grid: a relative number counts
  // back from the v lines up to its face, even when the text is read in parts.
  if (extras)
    text += "v 9 9 9" + line_end + "f -1 1 2" + line_end;
  return text;
}

// A grid of columns x rows quads, each face m corners of the quad fan (m = 3: two triangles).
std::string grid_text(Format format, int columns, int rows, const std::string& line_end,
                      bool comments)
{
  std::string vertices, faces;
  int face_count = 0;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      vertices += std::to_string(c) + " " + std::to_string(r) + ".25 -" +
                  std::to_string((c * r) % 7) + "e-1" + line_end;
      if (comments && c == 1)
        vertices += "# row " + std::to_string(r) + line_end + line_end;
    }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int v = r * (columns + 1) + c, above = v + columns + 1;
      // A quad counts as one face and a pair of triangles as two. In the pairs, the words behind
      // the third corner must be skipped, and the blanks in front and the tab must change nothing.
      if ((r + c) % 3 == 0) {
        faces += "4 " + std::to_string(v) + " " + std::to_string(v + 1) + " " +
                 std::to_string(above + 1) + " " + std::to_string(above) + line_end;
        ++face_count;
      } else {
        faces += "3 " + std::to_string(v) + " " + std::to_string(v + 1) + " " +
                 std::to_string(above + 1) + " trailing words" + line_end;
        faces += "  3\t" + std::to_string(v) + " " + std::to_string(above + 1) + " " +
                 std::to_string(above) + line_end;
        face_count += 2;
      }
      if (comments && c == 2)
        faces += "# between faces 1 2 3" + line_end + "   " + line_end;
    }
  const int vertex_count = (rows + 1) * (columns + 1);
  // A G file starts with the counts, without a word in front. The head is made last, when the
  // faces have been counted; comment and blank lines are not in the counts.
  std::string head = format == Format::off ? "OFF" + line_end : "";
  return head + std::to_string(vertex_count) + " " + std::to_string(face_count) + " 0" + line_end +
         vertices + faces;
}

// Pentagons and a fan of many triangles around vertex 0, with repeated corners (warned).
std::string fan_text()
{
  // The 44 faces are 38 triangles around vertex 0, 4 pentagons and the two faces with repeated
  // corners, so a change to a loop has to change this number.
  std::string text = "OFF\n40 44 0\n";
  for (int i = 0; i < 40; ++i)
    text += std::to_string(i % 5) + " " + std::to_string(i / 5) + " 0.5\n";
  for (int i = 1; i < 39; ++i)
    text += "3 0 " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  for (int i = 0; i < 4; ++i)
    text += "5 " + std::to_string(i) + " " + std::to_string(i + 5) + " " + std::to_string(i + 10) +
            " " + std::to_string(i + 15) + " " + std::to_string(i + 20) + "\n";
  // 3 7 7 9 repeats a neighbouring corner, while 4 1 2 1 2 repeats corners that are not
  // neighbours.
  text += "3 7 7 9\n4 1 2 1 2\n";
  return text;
}

// A strip of triangles over short vertex lines and then long ones (the first 64 KiB of the
// block tell too short a block), with a comment line among the faces.
std::string strip_text(int short_lines, int long_lines)
{
  const int vertices = short_lines + long_lines;
  std::string text =
      "OFF\n" + std::to_string(vertices) + " " + std::to_string(vertices - 2) + " 0\n";
  // A short line has 6 characters, so the 12000 of the test fill 72000 bytes, more than 64 KiB;
  // the long lines have about 90 each.
  for (int i = 0; i < vertices; ++i)
    text += i < short_lines ? std::to_string(i % 10) + " 1 2\n"
                            : std::to_string(i) + ".000000000000000000001 -0.25000000000000000 " +
                                  std::string(40, '0') + "7\n";
  for (int i = 0; i + 2 < vertices; ++i) {
    text +=
        "3 " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    if (i == vertices / 2)
      text += "# half way\n";
  }
  return text;
}

class Threads_test : public Files_test
{
};

} // namespace

TEST_F(Threads_test, LoadsAreTheSameOnAnyThreadCount)
{
  // In the NOFF case each vertex line has six numbers, of which three are the position. In the
  // interleaved OBJ case f -1 -2 -3 follows the fourth vertex and means 4, 3, 2, and the face
  // broken over two lines, -1 1 2 -2, follows the fifth and means 5, 1, 2, 4.
  const struct {
    const char* name;
    Format format;
    std::string text;
  } cases[] = {
      {"grid", Format::off, grid_text(Format::off, 12, 9, "\n", false)},
      {"grid with comments and blank lines", Format::off,
       grid_text(Format::off, 7, 11, "\n", true)},
      {"grid with CRLF line ends", Format::off, grid_text(Format::off, 9, 6, "\r\n", true)},
      {"G grid", Format::g, grid_text(Format::g, 10, 10, "\n", true)},
      {"fan, pentagons, repeated corners", Format::off, fan_text()},
      {"vertex lines longer after the first 64 KiB", Format::off, strip_text(12000, 9000)},
      {"NOFF columns", Format::off,
       "NOFF\n4 2 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n1 1 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n3 0 2 3\n"},
      {"OBJ grid", Format::obj, obj_text(12, 9, "v", "\n", false)},
      {"OBJ v/t/n corners with comments, blank lines, relative numbers and run-on faces",
       Format::obj, obj_text(8, 10, "v/t/n", "\n", true)},
      {"OBJ v/t corners with CRLF line ends", Format::obj, obj_text(9, 6, "v/t", "\r\n", true)},
      {"OBJ v//n corners", Format::obj, obj_text(7, 7, "v//n", "\n", true)},
      {"OBJ vertices and faces interleaved, repeated corners, an f without corners", Format::obj,
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 1 1 0\nf -1 -2 -3\nf 2 2 4 4\nf\n\n"
       "#/\nv 2 2 0\nf -1 1\n2 -2\nf 1 1 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("mesh", c.text);
    Loaded expected;
    std::string expected_output;
    {
      // The load on one thread gives the expected result. The block ends this setting before other
      // counts are tried.
      Thread_settings single(1);
      Mesh_object mesh;
      load(mesh, c.format, file);
      expected = loaded(mesh);
      // The load is repeated in a child process to catch what it prints, such as the warnings for
      // repeated corners.
      expected_output = run_in_child([&] {
                          Mesh_object again;
                          load(again, c.format, file);
                        }).output;
    }
    // Two empty meshes would also be equal, so this makes sure that something was loaded.
    EXPECT_GT(expected.index.size(), 0u);
    // The polygon pass of a mesh load starts where its vertex pass ended; alone, it passes
    // over the vertex lines itself.
    {
      Connectivity alone;
      if (c.format == Format::off)
        alone.load_off_file(file);
      else if (c.format == Format::g)
        alone.load_g_file(file);
      else
        alone.load_obj_file(file);
      EXPECT_EQ(std::vector<int>(alone.get_index(), alone.get_index() + alone.size_index()),
                expected.index);
    }
    for (int threads : compared_thread_counts) {
      SCOPED_TRACE(threads);
      Thread_settings settings(threads);
      Mesh_object mesh;
      load(mesh, c.format, file);
      EXPECT_TRUE(loaded(mesh) == expected);
      EXPECT_EQ(run_in_child([&] {
                  Mesh_object again;
                  load(again, c.format, file);
                }).output,
                expected_output);
    }
  }
}

TEST_F(Threads_test, LargeFilesAreTheSameOnAnyThreadCount)
{
  // More than 1 MiB of text: cut into parts by its size alone.
  const struct {
    Format format;
    std::string text;
  } cases[] = {{Format::off, grid_text(Format::off, 200, 150, "\n", true)},
               {Format::obj, obj_text(200, 150, "v/t/n", "\n", true)}};
  for (const auto& c : cases) {
    const std::string file = write("large", c.text);
    ASSERT_GT(read(file).size(), std::size_t(1) << 20);
    Thread_pool::set_threads(1);
    Mesh_object one;
    load(one, c.format, file);
    Thread_pool::set_threads(8);
    Mesh_object eight;
    load(eight, c.format, file);
    Thread_pool::set_threads(0);
    EXPECT_TRUE(loaded(one) == loaded(eight));
    // The grid has 201 * 151 = 30351 vertices; the OBJ text adds one more behind its faces, so the
    // number may be larger.
    EXPECT_GE(one.get_vertex_number(), 201 * 151);
  }
}

TEST_F(Threads_test, TheFirstFaultInTheFileIsReported)
{
  const std::string grid = grid_text(Format::off, 6, 5, "\n", false);
  // The grid's text with its line n (from 0) replaced.
  auto with_line = [&](std::string text, int n, const std::string& line) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i)
      start = text.find('\n', start) + 1;
    return text.replace(start, text.find('\n', start) - start, line);
  };
  const int lines = 2 + 42 + 46; // head, vertices, faces
  const std::string points = "ERROR loading %s in Point_set\n";
  const std::string polygons = "ERROR loading polygons in load_off_file %s in Connectivity\n";
  // Both 3 3 3 4 in the OFF text and f 4 4 5 in the OBJ text repeat vertex 3, counted from 0, so
  // they share this warning.
  const std::string repeated = "Error polygon given in add_polygon in Connectivity is not correct, "
                               "two index are the same=degenerated polygon [3]\n";
  auto beyond = [](int polygon) {
    return "ERROR in load_off_file %s in Connectivity, polygon " + std::to_string(polygon) +
           " uses vertex 99 but the file has 42 vertices\n";
  };
  const std::string obj = obj_text(6, 5, "v/t/n", "\n", false);
  const int obj_lines = 1 + 3 * 42 + 1 + 46; // comment, v vt vn, group, faces
  const std::string obj_points = "Error reading vertices in load_obj_file in Point_set\n";
  const std::string obj_polygons = "Error reading connectivity in %s\n";
  // The vertex is named as the file writes it: 99 counts from 1 here and from 0 in the OFF
  // message.
  auto obj_beyond = [](int polygon) {
    return "ERROR in load_obj_file %s in Connectivity, polygon " + std::to_string(polygon) +
           " uses vertex 99 but the file has 42 vertices\n";
  };
  // With several faults the one nearest the start of the file is expected, so a thread that meets
  // a later one must not speak first. Warnings for faces ahead of the fault still come out, before
  // its message. A number of 2100 digits is too long for the scanner, and the ordinary message for
  // bad faces is expected for it.
  const struct {
    const char* name;
    std::string text;
    std::string message;
    Format format = Format::off;
  } cases[] = {
      {"bad vertex line early", with_line(grid, 3, "1 2"), points},
      {"bad vertex line late", with_line(grid, 43, "x y z"), points},
      {"bad vertex lines early and late", with_line(with_line(grid, 5, "1"), 40, "#\n1"), points},
      {"bad vertex line before a bad face", with_line(with_line(grid, 30, "1"), 60, "3 0 1 99"),
       points},
      {"face beyond the vertices early", with_line(grid, 44, "3 0 1 99"), beyond(0)},
      {"face beyond the vertices late", with_line(grid, lines - 1, "3 0 99 1"), beyond(45)},
      {"faults early and late", with_line(with_line(grid, 50, "3 0 99 1"), lines - 2, "word"),
       beyond(6)},
      {"faults late and later", with_line(with_line(grid, 80, "word"), lines - 1, "3 0 1 99"),
       polygons},
      {"short face line", with_line(grid, 70, "3 0 1"), polygons},
      {"corner count beyond its line", with_line(grid, 70, "2147483647 0 1 2"), polygons},
      {"two-corner face after warnings", with_line(with_line(grid, 46, "3 3 3 4"), 75, "2 0 1"),
       repeated + "Error polygon size [2] in add_polygon<3\n"},
      {"text ends before the faces", grid.substr(0, grid.size() - 30), polygons},
      {"long number late", with_line(grid, lines - 3, "3 0 1 " + std::string(2100, '1')), polygons},
      {"warned face before a long corner count",
       with_line(grid, 60, "3 3 3 4\n" + std::string(2100, '1') + " 0 1 2"), repeated + polygons},
      {"OBJ warned face before a bad face", with_line(obj, 140, "f 4 4 5\nf //1 //2 //3"),
       repeated + obj_polygons, Format::obj},
      {"OBJ bad v line early", with_line(obj, 4, "v 1 2"), obj_points, Format::obj},
      {"OBJ bad v line late", with_line(obj, 3 * 42 - 2, "v 1 x 2"), obj_points, Format::obj},
      {"OBJ bad v lines early and late", with_line(with_line(obj, 7, "v 1"), 120, "v"), obj_points,
       Format::obj},
      {"OBJ bad v line before a bad face",
       with_line(with_line(obj, 60, "v 1"), obj_lines - 3, "f 1 2 99"), obj_points, Format::obj},
      {"OBJ face beyond the vertices early", with_line(obj, 128, "f 1 2 99"), obj_beyond(0),
       Format::obj},
      {"OBJ face beyond the vertices late", with_line(obj, obj_lines - 1, "f 99/1/1 1 2"),
       obj_beyond(45), Format::obj},
      {"OBJ faults early and late",
       with_line(with_line(obj, 134, "f 1 99 2"), obj_lines - 2, "f 0 1 2"), obj_beyond(6),
       Format::obj},
      {"OBJ faults late and later",
       with_line(with_line(obj, 150, "f 1 -50 2"), obj_lines - 1, "f 1 2 99"), obj_polygons,
       Format::obj},
      {"OBJ two-corner face after warnings",
       with_line(with_line(obj, 130, "f 4 4 5"), 160, "f 1 2"),
       repeated + "Error polygon size [2] in add_polygon<3\n", Format::obj},
      {"OBJ f without corners, blank lines and a line beginning with //",
       with_line(obj, 140, "f" + std::string(600, '\n') + "#// no number"), obj_polygons,
       Format::obj},
      {"OBJ long number late", with_line(obj, obj_lines - 3, "f 1 2 " + std::string(2100, '1')),
       obj_polygons, Format::obj},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("bad.off", c.text);
    for (int threads : compared_thread_counts) {
      SCOPED_TRACE(threads);
      Thread_settings settings(threads);
      // The mesh is made inside the statement, so each run starts with an empty one.
      EXPECT_FAILS_WITH(load(*std::make_unique<Mesh_object>(), c.format, file),
                        with_path(c.message, file));
    }
  }
}

TEST_F(Threads_test, FacesAfterTheLastCountedAreNotRead)
{
  // Only the faces the count line announces are read: a bad record after them is no fault,
  // also when it is in the part of the text that holds the last face.
  const std::string blank(50, '\n');
  // The count line announces two faces, 3 0 1 2 and 3 0 2 3. The three records behind them would
  // be faults if read: a vertex beyond the 4, a word, and a face one corner short. The 50 newlines
  // spread the records, so a cut can fall between them.
  const std::string text = "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n" + blank +
                           "3 0 2 3\n3 0 1 99\nword\n" + blank + "3 0 1\n";
  const std::string file = write("extra.off", text);
  // Each count from 1 to 8 is tried, as the places where the text is cut may change with it.
  for (int threads = 1; threads <= 8; ++threads) {
    SCOPED_TRACE(threads);
    Thread_settings settings(threads);
    Mesh_object mesh;
    mesh.load_off_file(file);
    EXPECT_EQ(polygons_of(mesh.connectivity), (Polygons{{0, 1, 2}, {0, 2, 3}}));
  }
}
