/*
 * Checks how OFF text is read and written, and what saving does to the target path. The load tests
 * build small texts around a cube or a triangle and compare coordinates and zero-based polygons,
 * through a whole mesh or through Point_set and Connectivity on their own. Loads from pipes run in
 * a child process, with a second process as the writer, and are judged by output and exit status.
 * The save tests look at the text, the file mode, symbolic links, pipes and what a failed save
 * leaves behind, counting the folder's entries to find stray temporary files.
 */
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Off_test = Files_test;

namespace
{

// Three numbers for a vertex, in the order of the vertex lines in cube_off; a change there must be
// made here too.
const std::vector<double> cube_coordinates = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                              0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
// The face lines of cube_off without their leading corner count. OFF indices start at 0, so they
// appear here unchanged.
const Polygons cube_faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

// The cube as an OFF file: the head up to and with the count line, then each vertex line
// followed by vertex_tail, each face line followed by face_tail, and gap between the parts
// and after every second line of a part.
std::string cube_off(const std::string& head, const std::string& vertex_tail = "",
                     const std::string& face_tail = "", const std::string& gap = "")
{
  const char* vertices[] = {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"};
  const char* faces[] = {"4 0 3 2 1", "4 4 5 6 7", "4 0 1 5 4",
                         "4 1 2 6 5", "4 2 3 7 6", "4 3 0 4 7"};
  // The first gap stands right after the count line, before any vertex.
  std::string text = head + gap;
  // An odd i closes a pair of lines, so gap follows vertices 1, 3, 5 and 7. A tail of \r goes
  // before the line feed and so makes CRLF line ends.
  for (int i = 0; i < 8; ++i)
    text += vertices[i] + vertex_tail + "\n" + (i % 2 ? gap : "");
  // With the gap already added after vertex 7, two gaps in a row separate the vertices from the
  // faces.
  text += gap;
  for (int i = 0; i < 6; ++i)
    text += faces[i] + face_tail + "\n" + (i % 2 ? gap : "");
  return text;
}

// "Www Mmm dd hh:mm:ss yyyy\n", the day padded with a blank.
bool asctime_form(const std::string& date)
{
  // A stands for an upper case letter, a for a lower case one, 9 for a digit and _ for a blank or
  // a digit; other characters stand for themselves. The day 1 is written as two blanks and 1 after
  // the month: the first blank matches itself, the second matches _ and the 1 matches 9.
  const std::string pattern = "Aaa Aaa _9 99:99:99 9999\n";
  // Equal lengths keep date[i] in range in the loop below.
  if (date.size() != pattern.size())
    return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = date[i];
    const bool ok = pattern[i] == 'A'   ? std::isupper(c)
                    : pattern[i] == 'a' ? std::islower(c)
                    : pattern[i] == '9' ? std::isdigit(c)
                    : pattern[i] == '_' ? c == ' ' || std::isdigit(c)
                                        : c == pattern[i];
    if (!ok)
      return false;
  }
  return true;
}

// body, for a child to run, with its files limited to limit bytes (File_size_limit).
std::function<void()> with_file_limit(rlim_t limit, std::function<void()> body,
                                      bool ignore_signal = true)
{
  // The function returned runs after this call has ended, so it holds copies of limit, body and
  // ignore_signal. What body itself refers to must still exist when it runs.
  return [=] {
    // Declared before the call, so that it is alive for as long as body runs.
    File_size_limit small(limit, ignore_signal);
    body();
  };
}

} // namespace

TEST_F(Off_test, CubeVariantsLoadTheSameMesh)
{
  // The edge count is 12 in one text and 0 in others with the same result, so it has no bearing on
  // the mesh. The tails add colours, normals or further numbers to lines whose first values stay
  // those of the plain cube.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"comment line, keyword line, count line", cube_off("# cube\nOFF\n8 6 12\n")},
      {"keyword on the count line", cube_off("OFF 8 6 0\n")},
      {"COFF colours ignored", cube_off("COFF\n8 6 0\n", " 0.5 0.25 1 1")},
      {"NOFF normals ignored", cube_off("NOFF\n8 6 0\n", " 0 0 -1")},
      {"4OFF has three columns", cube_off("4OFF\n8 6 0\n")},
      {"comment lines between vertices and faces",
       cube_off("OFF\n8 6 0\n", "", "", "# between\n  # indented\n")},
      {"blank lines everywhere", cube_off("OFF\n8 6 0\n", "", "", "\n \t\n")},
      {"values after a face's indices", cube_off("OFF\n8 6 0\n", "", " 255 0 0")},
      {"CRLF line ends", cube_off("OFF\r\n8 6 0\r\n", "\r", "\r")},
      {"comments before the counts", cube_off("OFF # counts below\n# V F E\n8 6 0\n")},
      {"keyword words inside comments", cube_off("# made from a COFF file\n#NOFF\nOFF\n8 6 0\n")},
      {"trailer after the faces", cube_off("OFF\n8 6 0\n") + "EOF Mesh Geometry x [OK]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh;
    // A load resets the name, as the check for NO_NAME below expects.
    mesh.set_name("old");
    EXPECT_EQ(mesh.load_off_file(write("cube.off", c.text)), 0);
    EXPECT_EQ(mesh.get_name(), "NO_NAME");
    EXPECT_EQ(coordinates_of(mesh.point_set), cube_coordinates);
    EXPECT_EQ(polygons_of(mesh.connectivity), cube_faces);
    // A polygon of n corners counts as n - 2 triangles, so six quads give 12.
    EXPECT_EQ(mesh.get_triangle_number(), 12);
  }
}

TEST_F(Off_test, CoordinatesAreSinglePrecisionAndReadersRefill)
{
  const std::string file = write("tri.off", "OFF\n3 1 0\n0.1 -2.5e1 7\n1 0 0\n0 1 0\n3 0 1 2\n");
  Point_set set;
  // Both readers start with something to lose: the old point and the old quad must be replaced,
  // not added to.
  set.add_vertex(5, 5, 5);
  Connectivity connectivity;
  connectivity.add_polygon(0, 1, 2, 3);
  EXPECT_EQ(set.load_off_file(file.c_str()), 0);
  EXPECT_EQ(connectivity.load_off_file(file.c_str()), 0);
  // -2.5e1 is read as -25, and 0.1 as the nearest single precision value.
  EXPECT_EQ(coordinates_of(set), (std::vector<double>{0.1f, -25, 7, 1, 0, 0, 0, 1, 0}));
  // 0.1f is about 0.1000000015, so the two differ once widened to double; equality would mean that
  // the reader kept double precision.
  EXPECT_NE(set[0], 0.1);
  EXPECT_EQ(polygons_of(connectivity), (Polygons{{0, 1, 2}}));
}

// A vertex record is one data line: its first three numbers (six in the NOFF and COFF
// columns) are the vertex, the rest of the line is dropped; the vertex and polygon passes
// find the records at the same lines. Lines and comments may be of any length, and a file
// without faces is a point cloud.
TEST_F(Off_test, RecordsAreLines)
{
  // The line starts with its corner count, and the loop adds the indices 0 to 99999.
  std::string big_face = "100000";
  std::string big_vertices;
  for (int i = 0; i < 100000; ++i) {
    big_face += " " + std::to_string(i);
    // Vertex i lies at (i, 0, 0), which gives the indices of the big face 100000 vertices to refer
    // to.
    big_vertices += std::to_string(i) + " 0 0\n";
  }
  // The counts may spread over lines: 3, then 1 0 on the next line, still means three vertices and
  // one face. Vertex records may not, and numbers beyond those needed are dropped with their line.
  // A COFF line is complete with six numbers, so 1 0 0 1 1 1 passes without a seventh. 0x1p1 is 2
  // and 0.5e1 is 5.
  const struct {
    const char* name;
    std::string text;
    std::vector<double> coordinates;
    Polygons polygons;
  } cases[] = {
      {"numbers after a vertex",
       "OFF\n3 1 0\n0 0 0 9\n1 0 0 9\n0 1 0 9\n3 0 1 2\n",
       {0, 0, 0, 1, 0, 0, 0, 1, 0},
       {{0, 1, 2}}},
      {"numbers after a COFF colour",
       "COFF\n3 1 0\n0 0 0 1 1 1 1 7\n1 0 0 1 1 1\n0 1 0 1 1 1 1\n3 0 1 2\n",
       {0, 0, 0, 1, 0, 0, 0, 1, 0},
       {{0, 1, 2}}},
      {"comment and blank lines between vertex lines",
       "OFF\n3 1 0\n\n0 0 0 # first\n   # indented\n\t\n1 0 0\n#\n0 1 0\n3 0 1 2\n",
       {0, 0, 0, 1, 0, 0, 0, 1, 0},
       {{0, 1, 2}}},
      {"count line holding V alone",
       "OFF\n3\n1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       {0, 0, 0, 1, 0, 0, 0, 1, 0},
       {{0, 1, 2}}},
      {"comment of 3000 characters",
       "# " + std::string(3000, 'c') + "\nOFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       {0, 0, 0, 1, 0, 0, 0, 1, 0},
       {{0, 1, 2}}},
      {"face line of 3000 characters",
       "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2" + std::string(2994, ' ') + "\n",
       {0, 0, 0, 1, 0, 0, 0, 1, 0},
       {{0, 1, 2}}},
      {"vertex lines of a hexadecimal number, two blanks, an exponent, a CRLF line end",
       "OFF\n3 1 0\n0 0 0x1p1\n0x1p1  0 0\r\n0 1 0.5e1 9\n3 0 1 2\n",
       {0, 0, 2, 2, 0, 0, 0, 1, 5},
       {{0, 1, 2}}},
      {"indices after a tab and blanks, of eight digits, and at the text's end",
       "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0  1\t00000002 # comment\n3 2 1 0",
       {0, 0, 0, 1, 0, 0, 0, 1, 0},
       {{0, 1, 2}, {2, 1, 0}}},
      {"no faces", "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0\n", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {}},
      {"no vertices and no faces", "OFF\n0 0 0\n", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("records.off", c.text);
    Mesh_object mesh;
    EXPECT_EQ(mesh.load_off_file(file), 0);
    EXPECT_EQ(coordinates_of(mesh.point_set), c.coordinates);
    EXPECT_EQ(polygons_of(mesh.connectivity), c.polygons);
    // The vertex reader by itself must find the same records as the load of the whole mesh.
    Point_set set;
    EXPECT_EQ(set.load_off_file(file), 0);
    EXPECT_EQ(coordinates_of(set), c.coordinates);
    // In the text without faces three points are loaded, yet the connectivity counts no vertices,
    // since that number comes from the polygons and not from the points.
    if (c.polygons.empty()) {
      EXPECT_EQ(mesh.get_triangle_number(), 0);
      EXPECT_EQ(mesh.connectivity.vertex_number(), 0);
    }
  }

  // One face of 100,000 corners on one line.
  Mesh_object mesh;
  // Vertex and face counts are both met exactly, by 100000 short lines and one very long one.
  EXPECT_EQ(
      mesh.load_off_file(write("big.off", "OFF\n100000 1 0\n" + big_vertices + big_face + "\n")),
      0);
  ASSERT_EQ(mesh.polygon_number(), 1);
  EXPECT_EQ(mesh.polygon_size(0), 100000);
  // 100000 corners less 2.
  EXPECT_EQ(mesh.get_triangle_number(), 99998);

  // Read line by line, the face line of this file is its third vertex.
  Point_set set;
  // The first line gives one vertex and loses its second triple, 0 1 0 is the second vertex, and 3
  // 0 1 2 gives 3, 0, 1 as the third. A load of the whole mesh fails on the same text, because no
  // line is left for the face.
  EXPECT_EQ(set.load_off_file(write("two.off", "OFF\n3 1 0\n0 0 0 1 0 0\n0 1 0\n3 0 1 2\n")), 0);
  EXPECT_EQ(coordinates_of(set), (std::vector<double>{0, 0, 0, 0, 1, 0, 3, 0, 1}));
}

// A mesh load reads its file once: from a pipe too, whose text can be read only once.
TEST_F(Off_test, MeshLoadsReadTheirFileOnce)
{
  const struct {
    const char* name;
    // Ends the pipe's name, for the rows that go through load_mesh_file.
    const char* extension;
    std::string text;
    // What the loader returns is dropped; the counts printed by the child show whether the load
    // worked.
    std::function<void(Mesh_object&, const std::string&)> load;
  } cases[] = {
      {"OFF", "", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       [](Mesh_object& m, const std::string& f) { m.load_off_file(f); }},
      {"G", "", "3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       [](Mesh_object& m, const std::string& f) { m.load_g_file(f); }},
      {"OBJ", "", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       [](Mesh_object& m, const std::string& f) { m.load_obj_file(f); }},
      // PLY and STL files larger than a pipe holds: the writer is still writing when the
      // load begins.
      {"PLY", ".ply",
       "ply\nformat ascii 1.0\ncomment " + std::string(200000, 'c') +
           "\nelement vertex 3\nproperty float x\nproperty float y\n"
           "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       [](Mesh_object& m, const std::string& f) { m.load_mesh_file(f); }},
      {"STL", ".stl",
       "solid " + std::string(200000, 't') +
           "\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
           "endloop\nendfacet\nendsolid t\n",
       [](Mesh_object& m, const std::string& f) { m.load_mesh_file(f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pipe = path(std::string("pipe") + c.extension);
    // Opening a named pipe for writing waits until some process opens it for reading, so writer
    // and loader have to be separate processes.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
      // Blocks until the loader opens its end.
      const int out = open(pipe.c_str(), O_WRONLY);
      const ssize_t length = static_cast<ssize_t>(c.text.size());
      // _exit leaves without running exit handlers or flushing the stdio buffers copied from the
      // test process. Status 0 means that the one write call took the entire text.
      _exit(out >= 0 && ::write(out, c.text.data(), c.text.size()) == length ? 0 : 1);
    }
    // The load has a process to itself, so the alarm set inside ends that child and not the test
    // program.
    Child_result r = run_in_child([&] {
      // A load that opened the pipe a second time would wait here for a writer forever.
      alarm(10);
      Mesh_object mesh;
      c.load(mesh, pipe);
      // The counts are the child's result, as its mesh cannot be seen from the parent process.
      printf("%d %d\n", mesh.get_vertex_number(), mesh.polygon_number());
    });
    int status = 0;
    // Collects the writer, which would otherwise remain as a zombie, and fetches the status
    // checked next.
    waitpid(writer, &status, 0);
    // If the loader closed the pipe before the end of the text, the writer would be killed by
    // SIGPIPE or its write would fail; the first breaks WIFEXITED, the second the status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer lost its reader";
    EXPECT_TRUE(r.exited && r.status == 0) << "signal " << r.signal;
    EXPECT_EQ(r.output, "3 1\n");
    // Three rows have an empty extension and share one pipe name, and mkfifo fails on a name that
    // exists.
    std::filesystem::remove(pipe);
  }
}

TEST_F(Off_test, LoadFailures)
{
  // Announces three vertices and one face and ends after the vertices, so a row has just its face
  // line to add.
  const std::string triangle_head = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n";
  // One character more would not matter: 2048 is already refused, both here as a coordinate and
  // below as a count or an index padded with zeros.
  const std::string long_token(2048, '7');
  // The whole load reads the vertices before the polygons, so with a fault that both readers would
  // report, Point_set's message is the one seen. A negative face count shows it: the same count
  // given to Connectivity alone brings up the message about polygons.
  const File_call mesh = [](const std::string& f) { Mesh_object().load_off_file(f); };
  const File_call points = [](const std::string& f) { Point_set().load_off_file(f); };
  const File_call polygons = [](const std::string& f) { Connectivity().load_off_file(f); };
  // A negative vertex count is taken as 0, so the face 3 0 1 2 is the first fault, with vertex 0
  // of 0 vertices. A negative corner count likewise ends as a polygon of size 0. Indices start at
  // 0, which makes 3 the first one beyond three vertices. Two vertices on one line leave the face
  // line to serve as the third vertex, and the polygon reader then finds no face.
  expect_read_failures({
      {"vertex reader, no file", nullptr, "", mesh,
       "ERROR loading %s in load_off_file in Point_set\n"},
      {"polygon reader, no file", nullptr, "", polygons,
       "ERROR loading %s in load_off_file in Connectivity\n"},
      {"vertex reader, a folder", ".", "", points,
       "ERROR loading %s in load_off_file in Point_set\n"},
      {"no keyword", "a.off", "3 1 0\n0 0 0\n", mesh,
       "ERROR file %s is not off file (in Point_set)\n"},
      {"no keyword, polygon reader", "a.off", "# OFF\n", polygons,
       "ERROR file %s is not off file (in Connectivity)\n"},
      {"word where a vertex is due", "a.off", "OFF\n2 1 0\n0 0 0\nx 1 1\n", mesh,
       "ERROR loading %s in Point_set\n"},
      {"too few vertices", "a.off", "OFF\n3 1 0\n0 0 0\n", mesh, "ERROR loading %s in Point_set\n"},
      {"huge vertex count", "a.off", "OFF\n99999999999 1 0\n0 0 0\n", mesh,
       "ERROR loading %s in Point_set\n"},
      {"negative vertex count", "a.off", "OFF\n-3 1 0\n3 0 1 2\n", mesh,
       "ERROR in load_off_file %s in Connectivity, polygon 0 uses vertex 0 but the file has 0 "
       "vertices\n"},
      {"negative face count", "a.off", "OFF\n3 -1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", mesh,
       "ERROR loading %s in Point_set\n"},
      {"negative face count, polygon reader", "a.off", "OFF\n3 -1 0\n0 0 0\n1 0 0\n0 1 0\n",
       polygons, "ERROR loading polygons in load_off_file %s in Connectivity\n"},
      {"token of 2048 characters", "a.off", "OFF\n1 1 0\n" + long_token + " 0 0\n", points,
       "ERROR loading %s in Point_set\n"},
      {"too few vertex lines", "a.off", "OFF\n3 1 0\n0 0 0\n\n# c\n", polygons,
       "ERROR loading polygons in load_off_file %s in Connectivity\n"},
      {"word where a face is due", "a.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\nface\n",
       polygons, "ERROR loading polygons in load_off_file %s in Connectivity\n"},
      {"too few faces", "a.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", mesh,
       "ERROR loading polygons in load_off_file %s in Connectivity\n"},
      {"huge face count", "a.off", "OFF\n3 2147483647 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", mesh,
       "ERROR loading polygons in load_off_file %s in Connectivity\n"},
      {"face line shorter than its count", "a.off", triangle_head + "3 0 1\n3 0 1 2\n", mesh,
       "ERROR loading polygons in load_off_file %s in Connectivity\n"},
      {"huge corner count", "a.off", triangle_head + "2147483647 0 1 2\n", mesh,
       "ERROR loading polygons in load_off_file %s in Connectivity\n"},
      {"index of 2048 digits", "a.off", triangle_head + "3 0 1 " + std::string(2047, '0') + "2\n",
       mesh, "ERROR loading polygons in load_off_file %s in Connectivity\n"},
      {"vertex count of 2048 digits", "a.off", "OFF\n" + std::string(2047, '0') + "3 1 0\n", points,
       "ERROR loading %s in Point_set\n"},
      {"vertex line of two numbers", "a.off", "OFF\n3 1 0\n0 0 0\n1 0\n0 1 0\n3 0 1 2\n", points,
       "ERROR loading %s in Point_set\n"},
      {"COFF vertex line of four numbers", "a.off",
       "COFF\n3 1 0\n0 0 0 1 1 1 1\n1 0 0 1\n0 1 0 1 1 1 1\n3 0 1 2\n", points,
       "ERROR loading %s in Point_set\n"},
      {"a vertex line holding two vertices", "a.off", "OFF\n3 1 0\n0 0 0 1 0 0\n0 1 0\n3 0 1 2\n",
       mesh, "ERROR loading polygons in load_off_file %s in Connectivity\n"},
      {"vertex index beyond the file's vertices", "a.off", triangle_head + "3 0 1 3\n", mesh,
       "ERROR in load_off_file %s in Connectivity, polygon 0 uses vertex 3 but the file has 3 "
       "vertices\n"},
      {"vertex index beyond the file's vertices before a comment", "a.off",
       triangle_head + "3 0 3 1\n# end\n", mesh,
       "ERROR in load_off_file %s in Connectivity, polygon 0 uses vertex 3 but the file has 3 "
       "vertices\n"},
      {"negative vertex index", "a.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 -1 2\n",
       mesh,
       "ERROR in load_off_file %s in Connectivity, polygon 1 uses vertex -1 but the file has 3 "
       "vertices\n"},
      {"two corners", "a.off", triangle_head + "2 0 1\n", mesh,
       "Error polygon size [2] in add_polygon<3\n"},
      {"negative corner count", "a.off", triangle_head + "-5 0 1 2\n", mesh,
       "Error polygon size [0] in add_polygon<3\n"},
      {"faces that use vertex 0 alone", "a.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 0 0\n",
       polygons,
       "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
       "same=degenerated polygon [0]\n"
       "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
       "same=degenerated polygon [0]\n"
       "Error in build_one_ring, max_index=0\n"},
  });
}

TEST_F(Off_test, SaveWritesTheWholeFileAndLoadsBack)
{
  Mesh_object mesh;
  mesh.add_vertex(1.5, -2, 0.1);
  // A large value with endless decimals: nine of them are written, and the loaded value is the
  // nearest single precision number, 333333.34375.
  mesh.add_vertex(1e6 / 3, 0, 0);
  mesh.add_vertex(0, 1, 0);
  mesh.add_vertex(1, 1, 0);
  mesh.add_polygon(0, 1, 3, 2);
  mesh.add_polygon(2, 3, 0);
  mesh.build_connectivity_index();
  mesh.set_name("quad");
  const std::string file = path("saved.off");
  EXPECT_EQ(mesh.save_off_file(file.c_str()), 0);

  const std::string text = read(file);
  // The header repeats the path as it was passed to the save.
  const std::string expected_head = "# Geometrical Mesh [quad] in [" + file + "]\n";
  // substr throws when its start lies beyond the text, so a file shorter than the head must end
  // the test here.
  ASSERT_EQ(text.substr(0, expected_head.size()), expected_head);
  // The date in the form of asctime: "Thu Jan  1 00:00:00 1970\n".
  const std::string date_head = "# Mesh Exported on ";
  const std::string rest = text.substr(expected_head.size());
  ASSERT_EQ(rest.substr(0, date_head.size()), date_head);
  EXPECT_TRUE(asctime_form(rest.substr(date_head.size(), 25))) << rest.substr(0, 60);
  // The 25 skipped characters are the 24 of the date and its line feed. The count line gives the
  // edges as 0, and each face line starts with its corner count and ends with a blank.
  EXPECT_EQ(rest.substr(date_head.size() + 25),
            "#\n# N_vertices [4]\n# N_polygons [2]\n#\nOFF\n4 2 0\n"
            "1.500000000 -2.000000000 0.100000000\n"
            "333333.333333333 0.000000000 0.000000000\n"
            "0.000000000 1.000000000 0.000000000\n"
            "1.000000000 1.000000000 0.000000000\n"
            "4 0 1 3 2 \n3 2 3 0 \n"
            "EOF Mesh Geometry " +
                file + " [OK]\n");
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // umask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // The mode is that of a newly created ordinary file: with a mask of 022 it is 0644. A temporary
  // file made with mode 0600 and renamed as it is would fail here.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

  Mesh_object back;
  EXPECT_EQ(back.load_off_file(file), 0);
  EXPECT_EQ(polygons_of(back.connectivity), polygons_of(mesh.connectivity));
  ASSERT_EQ(back.get_vertex_number(), 4);
  // The mesh in memory kept double precision, so its values are narrowed to match those read from
  // the file.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(back.point_set[i], static_cast<float>(mesh.point_set[i]));
}

TEST_F(Off_test, WritersAppendTheirLines)
{
  Point_set set;
  set.add_vertex(1.5, -2, 0);
  Connectivity square;
  square.add_polygon(0, 1, 2, 3);
  // The earlier line must survive all three calls, which add to the end of the file.
  const std::string file = write("lines", "kept\n");
  EXPECT_EQ(set.write_off_type(file), 0);
  // The G writer gives the same vertex line as the OFF writer, so that line appears twice in the
  // expected text.
  EXPECT_EQ(set.write_g_type(file.c_str()), 0);
  EXPECT_EQ(square.write_off_type(file.c_str()), 0);
  EXPECT_EQ(read(file), "kept\n1.500000000 -2.000000000 0.000000000\n"
                        "1.500000000 -2.000000000 0.000000000\n4 0 1 2 3 \n");
}

// Writing fails when the file cannot be opened (no such folder) or when its data cannot be
// written (a full device, a file size limit).
TEST_F(Off_test, WriteFailures)
{
  Mesh_object mesh = Mesh_object::build_cube();
  mesh.set_name("box");
  const std::string nowhere = path("no/such.off");
  // A missing folder or a folder as target fails on opening, with a message of loading; /dev/full
  // opens and refuses the data, which is reported on closing. The G writer reports under the name
  // write_off_type. Only the saves name the mesh, box; the vertex and face writers called alone
  // name just their class.
  expect_write_failures({
      {"vertices, no folder", nowhere, [&](auto& f) { mesh.point_set.write_off_type(f); },
       "ERROR loading %s in write_off_type in Point_set\n"},
      {"vertices, full device", "/dev/full", [&](auto& f) { mesh.point_set.write_off_type(f); },
       "ERROR closing %s in write_off_type in Point_set\n"},
      {"G vertices, full device", "/dev/full", [&](auto& f) { mesh.point_set.write_g_type(f); },
       "ERROR closing %s in write_off_type in Point_set\n"},
      {"faces, no folder", nowhere, [&](auto& f) { mesh.connectivity.write_off_type(f); },
       "ERROR loading %s in write_off_type in Connectivity\n"},
      {"faces, full device", "/dev/full", [&](auto& f) { mesh.connectivity.write_off_type(f); },
       "ERROR closing %s in write_off_type in Connectivity\n"},
      {"save, no folder", nowhere, [&](auto& f) { mesh.save_off_file(f); },
       "ERROR loading %s in save_off_file in Mesh [box]\n"},
      {"save, a folder", folder, [&](auto& f) { mesh.save_off_file(f); },
       "ERROR loading %s in save_off_file in Mesh [box]\n"},
      {"save, size limit", path("limited.off"),
       [&](auto& f) { with_file_limit(100, [&] { mesh.save_off_file(f); })(); },
       "ERROR closing %s in write_off_file in Mesh [box]\n"},
      {"save, size limit, its signal not ignored", path("limited.off"),
       [&](auto& f) {
         // By default a process that writes past its file size limit is ended by SIGXFSZ. The same
         // message as in the row before shows that the save copes with the signal itself and does
         // not depend on the caller ignoring it.
         with_file_limit(
             100, [&] { mesh.save_off_file(f); }, false)();
       },
       "ERROR closing %s in write_off_file in Mesh [box]\n"},
      {"vertices, size limit, its signal not ignored", path("limited.off"),
       [&](auto& f) {
         // The vertex writer must cope with the signal too when no save is around it.
         with_file_limit(
             100, [&] { mesh.point_set.write_off_type(f); }, false)();
       },
       "ERROR closing %s in write_off_type in Point_set\n"},
  });
}

// A save that fails part way leaves the earlier file as it was, and no temporary file.
TEST_F(Off_test, FailedSaveKeepsTheEarlierFile)
{
  Mesh_object mesh = Mesh_object::build_cube();
  const std::string file = write("kept.off", "the earlier file\n");
  // With the signal ignored the write just returns an error; at its default the signal would end
  // the process before the save could report or tidy up.
  for (bool ignore_signal : {true, false}) {
    SCOPED_TRACE(ignore_signal ? "SIGXFSZ ignored" : "SIGXFSZ at its default");
    // The last pair of brackets runs the limited save on the spot, as the statement whose failure
    // is checked.
    EXPECT_FAILS_WITH(with_file_limit(
                          300, [&] { mesh.save_off_file(file); }, ignore_signal)(),
                      "ERROR closing " + file + " in write_off_file in Mesh [NO_NAME]\n");
    EXPECT_EQ(read(file), "the earlier file\n");
    // Just kept.off: what the save had written so far is gone.
    EXPECT_EQ(entries(), 1);
  }
  EXPECT_EQ(mesh.save_off_file(file), 0);
  // The earlier text has no OFF keyword and could not be loaded, so this proves that the new mesh
  // took its place.
  EXPECT_EQ(Mesh_object().load_off_file(file), 0);
  EXPECT_EQ(entries(), 1);

  // Saving through a symbolic link replaces the file it names and keeps the link.
  const std::string link = path("link.off");
  // The link points to the file saved above, and both lie in the same folder.
  std::filesystem::create_symlink(file, link);
  EXPECT_EQ(mesh.save_off_file(link), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // Read through the real name, to see that the target was replaced, while the header holds the
  // link's path, the one given to the save.
  EXPECT_EQ(read(file).find("# Geometrical Mesh [NO_NAME] in [" + link + "]\n"), 0u);
  // The file and its link.
  EXPECT_EQ(entries(), 2);

  // A name as long as a folder allows.
  const std::string longest = path(std::string(251, 'n') + ".off");
  // 251 letters and .off make 255 characters, the longest name common Linux file systems take. A
  // temporary name formed by adding to this one could not be created.
  EXPECT_EQ(mesh.save_off_file(longest), 0);
  EXPECT_EQ(Mesh_object().load_off_file(longest), 0);
  EXPECT_EQ(entries(), 3);
}

// Anything but a regular file is written in place, not replaced: a pipe stays a pipe and
// its reader gets the file.
TEST_F(Off_test, SaveIntoAPipeWritesInPlace)
{
  const std::string pipe = path("pipe.off");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // O_NONBLOCK lets the reading end open with no writer present. It has to come first: the save
  // would otherwise wait for a reader that this same process opens later.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Nobody reads during the save, so the text must fit into the pipe's buffer, which the small
  // cube does.
  EXPECT_EQ(Mesh_object::build_cube().save_off_file(pipe), 0);
  char text[4096];
  // The bytes wait in the pipe because its reading end has stayed open. One read is enough, as
  // only the first line is compared.
  const ssize_t got = ::read(reader, text, sizeof text);
  close(reader);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(got))
                .find("# Geometrical Mesh [NO_NAME] in [" + pipe + "]\n"),
            0u);
  // A save that renamed a temporary file over the path would have left a regular file here.
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(entries(), 1);
}
