/*
 * Pins what the info command reports, as text and as JSON, for meshes small enough to check by
 * hand. Golden reports are compared whole once the load time is masked; the other tests look for
 * fragments that cover file order, formats, attributes, point clouds, PLY properties, named pipes
 * and coordinate precision. Each test writes its input to its own Quillmoor_folder, or feeds it
 * through standard input or a pipe, then runs the program and searches its output. Many fragments
 * span neighbouring fields or lines, so moving a field in the report breaks them as surely as
 * changing its value.
 */
#include "fifo_writer.hpp"
#include "meshes.hpp"
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{

// The text from each start marker to the next end marker, replaced by "*".
std::string masked(std::string text, const std::string& start, const std::string& end)
{
  // The start marker stays in the text, so the search resumes one character after it; resuming at
  // the marker itself would find it again without end.
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
    const size_t from = at + start.size();
    // The end marker is kept: "load_seconds":0.01} becomes "load_seconds":*}. If no end marker
    // follows, the count is far too large and replace cuts it to the rest of the text.
    text.replace(from, text.find(end, from) - from, "*");
  }
  return text;
}

// The load time is the one figure that changes from run to run.
std::string without_load_time(const std::string& text)
{
  // One pass serves the text report and the other the JSON; on the other kind of report each finds
  // nothing to change. The spaces belong to the marker, so a shifted column leaves the time
  // unmasked and the golden comparison fails.
  return masked(masked(text, "  load time              ", "\n"), "\"load_seconds\":", "}");
}

// One mesh with both of its expected reports. The name is at once the file written, the first line
// of the text report and the "file" value in the JSON, so it has to be changed in all of these
// together.
struct Golden {
  const char* name;
  const char* mesh;
  const char* text; // the lines after the format line and before the load time
  // The whole line with its line break, the load time already replaced by *.
  const char* json;
};

// The figures can be checked by hand. In fin.off three triangles have 9 sides: 6 boundary edges
// and one edge shared by all three make 7 edges, and the area is 3 times 0.5. In open_grid.off 16
// sides are 8 boundary edges plus 4 inner ones used twice, so 12 edges. The two tetrahedra have 24
// sides in pairs, again 12. Unreferenced vertices count as vertices but not as components. A mesh
// that is not closed has no volume: "-" in the text, null in the JSON.
const Golden goldens[] = {
    {"closed_cube.off", closed_cube,
     "  vertices               8\n"
     "  polygons               6\n"
     "  polygon sizes          4: 6\n"
     "  triangles              12\n"
     "  edges                  12\n"
     "  boundary edges         0\n"
     "  non-manifold edges     0\n"
     "  components             1\n"
     "  unreferenced vertices  0\n"
     "  degenerate polygons    0\n"
     "  closed                 yes\n"
     "  consistently oriented  yes\n"
     "  bounding box           (0, 0, 0) to (1, 1, 1)\n"
     "  diagonal               1.73205081\n"
     "  normals                none\n"
     "  colours                none\n"
     "  texture coordinates    none\n"
     "  area                   6\n"
     "  volume                 1 (normals point outwards)\n",
     "{\"file\":\"closed_cube.off\",\"format\":\"OFF\",\"vertices\":8,\"polygons\":6,"
     "\"polygon_sizes\":{\"4\":6},\"triangles\":12,\"invalid_polygons\":0,\"edges\":12,"
     "\"boundary_edges\":0,\"non_manifold_edges\":0,\"components\":1,"
     "\"unreferenced_vertices\":0,\"degenerate_polygons\":0,\"closed\":true,"
     "\"consistently_oriented\":true,\"bounding_box\":{\"min\":[0, 0, 0],\"max\":[1, 1, 1]},"
     "\"diagonal\":1.73205081,\"normals\":\"none\",\"colors\":\"none\",\"texture_pairs\":-1,"
     "\"area\":6,\"volume\":1,\"normals_outward\":true,\"load_seconds\":*}\n"},
    {"open_grid.off", open_grid,
     "  vertices               9\n"
     "  polygons               4\n"
     "  polygon sizes          4: 4\n"
     "  triangles              8\n"
     "  edges                  12\n"
     "  boundary edges         8\n"
     "  non-manifold edges     0\n"
     "  components             1\n"
     "  unreferenced vertices  0\n"
     "  degenerate polygons    0\n"
     "  closed                 no\n"
     "  consistently oriented  yes\n"
     "  bounding box           (0, 0, 0) to (2, 2, 0)\n"
     "  diagonal               2.82842712\n"
     "  normals                none\n"
     "  colours                none\n"
     "  texture coordinates    none\n"
     "  area                   4\n"
     "  volume                 - (not closed)\n",
     "{\"file\":\"open_grid.off\",\"format\":\"OFF\",\"vertices\":9,\"polygons\":4,"
     "\"polygon_sizes\":{\"4\":4},\"triangles\":8,\"invalid_polygons\":0,\"edges\":12,"
     "\"boundary_edges\":8,\"non_manifold_edges\":0,\"components\":1,"
     "\"unreferenced_vertices\":0,\"degenerate_polygons\":0,\"closed\":false,"
     "\"consistently_oriented\":true,\"bounding_box\":{\"min\":[0, 0, 0],\"max\":[2, 2, 0]},"
     "\"diagonal\":2.82842712,\"normals\":\"none\",\"colors\":\"none\",\"texture_pairs\":-1,"
     "\"area\":4,\"volume\":null,\"normals_outward\":null,\"load_seconds\":*}\n"},
    {"fin.off", fin,
     "  vertices               5\n"
     "  polygons               3\n"
     "  polygon sizes          3: 3\n"
     "  triangles              3\n"
     "  edges                  7\n"
     "  boundary edges         6\n"
     "  non-manifold edges     1\n"
     "  components             1\n"
     "  unreferenced vertices  0\n"
     "  degenerate polygons    0\n"
     "  closed                 no\n"
     "  consistently oriented  no\n"
     "  bounding box           (0, -1, 0) to (1, 1, 1)\n"
     "  diagonal               2.44948974\n"
     "  normals                none\n"
     "  colours                none\n"
     "  texture coordinates    none\n"
     "  area                   1.5\n"
     "  volume                 - (not closed)\n",
     "{\"file\":\"fin.off\",\"format\":\"OFF\",\"vertices\":5,\"polygons\":3,"
     "\"polygon_sizes\":{\"3\":3},\"triangles\":3,\"invalid_polygons\":0,\"edges\":7,"
     "\"boundary_edges\":6,\"non_manifold_edges\":1,\"components\":1,"
     "\"unreferenced_vertices\":0,\"degenerate_polygons\":0,\"closed\":false,"
     "\"consistently_oriented\":false,\"bounding_box\":{\"min\":[0, -1, 0],\"max\":[1, 1, 1]},"
     "\"diagonal\":2.44948974,\"normals\":\"none\",\"colors\":\"none\",\"texture_pairs\":-1,"
     "\"area\":1.5,\"volume\":null,\"normals_outward\":null,\"load_seconds\":*}\n"},
    {"loose_vertices.off", loose_vertices,
     "  vertices               5\n"
     "  polygons               1\n"
     "  polygon sizes          3: 1\n"
     "  triangles              1\n"
     "  edges                  3\n"
     "  boundary edges         3\n"
     "  non-manifold edges     0\n"
     "  components             1\n"
     "  unreferenced vertices  2\n"
     "  degenerate polygons    0\n"
     "  closed                 no\n"
     "  consistently oriented  yes\n"
     "  bounding box           (-1, -1, -1) to (5, 5, 5)\n"
     "  diagonal               10.3923048\n"
     "  normals                none\n"
     "  colours                none\n"
     "  texture coordinates    none\n"
     "  area                   0.5\n"
     "  volume                 - (not closed)\n",
     "{\"file\":\"loose_vertices.off\",\"format\":\"OFF\",\"vertices\":5,\"polygons\":1,"
     "\"polygon_sizes\":{\"3\":1},\"triangles\":1,\"invalid_polygons\":0,\"edges\":3,"
     "\"boundary_edges\":3,\"non_manifold_edges\":0,\"components\":1,"
     "\"unreferenced_vertices\":2,\"degenerate_polygons\":0,\"closed\":false,"
     "\"consistently_oriented\":true,\"bounding_box\":{\"min\":[-1, -1, -1],\"max\":[5, 5, 5]},"
     "\"diagonal\":10.3923048,\"normals\":\"none\",\"colors\":\"none\",\"texture_pairs\":-1,"
     "\"area\":0.5,\"volume\":null,\"normals_outward\":null,\"load_seconds\":*}\n"},
    {"two_tetrahedra.off", two_tetrahedra,
     "  vertices               8\n"
     "  polygons               8\n"
     "  polygon sizes          3: 8\n"
     "  triangles              8\n"
     "  edges                  12\n"
     "  boundary edges         0\n"
     "  non-manifold edges     0\n"
     "  components             2\n"
     "  unreferenced vertices  0\n"
     "  degenerate polygons    0\n"
     "  closed                 yes\n"
     "  consistently oriented  yes\n"
     "  bounding box           (0, 0, 0) to (4, 1, 1)\n"
     "  diagonal               4.24264069\n"
     "  normals                none\n"
     "  colours                none\n"
     "  texture coordinates    none\n"
     "  area                   4.73205081\n"
     "  volume                 0.333333333 (normals point outwards)\n",
     "{\"file\":\"two_tetrahedra.off\",\"format\":\"OFF\",\"vertices\":8,\"polygons\":8,"
     "\"polygon_sizes\":{\"3\":8},\"triangles\":8,\"invalid_polygons\":0,\"edges\":12,"
     "\"boundary_edges\":0,\"non_manifold_edges\":0,\"components\":2,"
     "\"unreferenced_vertices\":0,\"degenerate_polygons\":0,\"closed\":true,"
     "\"consistently_oriented\":true,\"bounding_box\":{\"min\":[0, 0, 0],\"max\":[4, 1, 1]},"
     "\"diagonal\":4.24264069,\"normals\":\"none\",\"colors\":\"none\",\"texture_pairs\":-1,"
     "\"area\":4.73205081,\"volume\":0.333333333,\"normals_outward\":true,"
     "\"load_seconds\":*}\n"},
};

TEST(Info, GoldenTextAndJson)
{
  Quillmoor_folder folder;
  // All meshes share one folder, so their names must differ.
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.name);
    folder.write(g.name, g.mesh);
    const Run_result text = folder.run({"info", g.name});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    // The table leaves out the lines that are alike for every mesh, and they are added here. The
    // format is fixed as OFF, so a golden of another format would need a field for it.
    EXPECT_EQ(without_load_time(text.out), std::string(g.name) +
                                               "\n  format                 OFF\n" + g.text +
                                               "  load time              *\n");
    const Run_result json = folder.run({"info", "--json", g.name});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(without_load_time(json.out), g.json);
  }
}

TEST(Info, SeveralFilesInOrderAndStandardInput)
{
  Quillmoor_folder folder;
  folder.write("a.off", closed_cube);
  folder.write("b.off", open_grid);
  // The names are neither sorted nor grouped, so a report that reorders files or moves standard
  // input to an end would fail. The mesh fin is what "-" reads.
  const Run_result json = folder.run({"info", "--json", "b.off", "-", "a.off"}, fin);
  EXPECT_EQ(json.status, 0);
  std::vector<std::string> files, vertices;
  // These two pieces enclose the file name. For b.off the head takes 9 characters, the name ends
  // at 14, and the 28 characters of the middle put the vertex count at 42.
  const std::string head = "{\"file\":\"", middle = "\",\"format\":\"OFF\",\"vertices\":";
  std::istringstream lines(json.out);
  for (std::string line; std::getline(lines, line);) {
    // {"file":"NAME","format":"OFF","vertices":N,...}
    const size_t name_end = line.find('"', head.size());
    // A line of another shape ends the test at once, because the positions cut out below would
    // mean nothing in it. On a line shorter than the head the search above simply gives npos, and
    // this check then fails.
    ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
    ASSERT_EQ(line.compare(name_end, middle.size(), middle), 0) << line;
    const size_t count = name_end + middle.size();
    files.push_back(line.substr(head.size(), name_end - head.size()));
    // The count runs up to the next comma and is kept as text, so it is compared with "9", "5" and
    // "8".
    vertices.push_back(line.substr(count, line.find(',', count) - count));
  }
  EXPECT_EQ(files, (std::vector<std::string>{"b.off", "-", "a.off"}));
  EXPECT_EQ(vertices, (std::vector<std::string>{"9", "5", "8"}));

  // Text reports are separated by an empty line.
  const Run_result text = folder.run({"info", "a.off", "b.off"});
  // The load time closes a report, directly after the volume; the empty line checked next
  // therefore follows its "ms" and comes before the name of the next file.
  EXPECT_NE(text.out.find(" (normals point outwards)\n  load time "), std::string::npos);
  EXPECT_NE(text.out.find(" ms\n\nb.off\n  format "), std::string::npos) << text.out;
}

TEST(Info, FormatsAndAttributes)
{
  Quillmoor_folder folder;
  // The cube as COFF with a colour on every vertex line, as OBJ with texture coordinates on
  // every face, and as a G file.
  std::string coff = "COFF\n8 6 0\n";
  // The corner order matters: the six faces below refer to these by index from 0, the bottom
  // square first and then the top one.
  const char* corners[] = {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"};
  for (const char* c : corners)
    coff += std::string(c) + " 1 0 0 1\n";
  coff += "4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n4 3 0 4 7\n";
  folder.write("cube.coff.off", coff);
  // In each "1/1" the first number is the vertex and the second the texture pair, so the face has
  // four pairs, the texture_pairs value expected below.
  folder.write("square.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                             "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
  folder.write("square.g", "# a square\n4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n");
  // A COFF keyword after another word, as the reader finds it; a binary STL of one facet
  // followed by a few bytes the count leaves out.
  folder.write("tri.off",
               "tri COFF\n3 1 0\n0 0 0 1 0 0 1\n1 0 0 0 1 0 1\n0 1 0 0 0 1 1\n3 0 1 2\n");
  // A binary STL has an 80-byte header, a 4-byte count and 50 bytes for each facet, so one facet
  // ends at byte 134; the 8 bytes of "trailing" lie beyond what the count covers. The header is
  // filled with spaces and so does not begin with "solid", the opening word of an ASCII STL.
  std::string stl(80, ' ');
  // The normal comes first, then the three corners, each as x, y, z.
  const float facet[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  // The length 4 is needed because a string built from the bare literal would stop at its first
  // zero byte. The count is written low byte first, as STL has it, while the floats are copied in
  // the byte order of the machine, so the two agree on a little-endian one.
  stl += std::string("\1\0\0\0", 4) + std::string(reinterpret_cast<const char*>(facet), 48) +
         std::string(2, '\0') + "trailing";
  folder.write("tail.stl", stl);
  // An OFF file under another format's extension is read as OFF.
  folder.write("bunny.obj", coff);
  struct Case {
    const char* file;
    const char* format;
    const char* attributes;
    // A std::string and not a char pointer like the fields above: the binary STL contains zero
    // bytes, and a pointer would lose everything after the first.
    std::string input = ""; // standard input, for the file "-"
  } cases[] = {
      {"tri.off", "COFF", "\"normals\":\"none\",\"colors\":\"per vertex\",\"texture_pairs\":-1"},
      {"tail.stl", "STL binary", "\"vertices\":3,\"polygons\":1"},
      {"bunny.obj", "COFF", "\"vertices\":8,\"polygons\":6"},
      {"-", "STL binary", "\"vertices\":3,\"polygons\":1", stl},
      {"cube.coff.off", "COFF",
       "\"normals\":\"none\",\"colors\":\"per vertex\",\"texture_pairs\":-1"},
      {"square.obj", "OBJ", "\"normals\":\"none\",\"colors\":\"none\",\"texture_pairs\":4"},
      {"square.g", "G", "\"normals\":\"none\",\"colors\":\"none\",\"texture_pairs\":-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Run_result r = folder.run({"info", "--json", c.file}, c.input);
    EXPECT_EQ(r.status, 0);
    // The quotes on both sides make the match exact, so "OFF" would not pass for "COFF".
    EXPECT_NE(r.out.find(std::string("\"format\":\"") + c.format + "\""), std::string::npos)
        << r.out;
    // The fragment holds neighbouring fields and so pins their order too. A texture_pairs of -1
    // stands for no texture coordinates, as in the goldens.
    EXPECT_NE(r.out.find(c.attributes), std::string::npos) << r.out;
  }
}

// A file of vertices alone says so under its counts; a mesh with polygons does not.
TEST(Info, PointCloudLine)
{
  Quillmoor_folder folder;
  folder.write("cloud.off", "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0\n");
  folder.write("cube.off", closed_cube);
  const Run_result cloud = folder.run({"info", "cloud.off"});
  EXPECT_EQ(cloud.status, 0);
  // The text searched for spans three lines, which fixes the place of the new line between the
  // polygon count and the polygon sizes.
  EXPECT_NE(cloud.out.find("  polygons               0\n  point cloud: 3 vertices, no polygons\n"
                           "  polygon sizes"),
            std::string::npos)
      << cloud.out;
  // npos is the wanted result here: the phrase must not appear at all.
  EXPECT_EQ(folder.run({"info", "cube.off"}).out.find("point cloud"), std::string::npos);
}

// The PLY properties no attribute takes are listed after the attributes, with their types.
TEST(Info, PlyPropertiesAreListed)
{
  Quillmoor_folder folder;
  // In the data, "0 0 0 0.5 1" is a position, a quality and a label; "3 0 1 2 -4" is a list of
  // three indices and a segment; "2 0.25 0.75" is a camera view of two numbers.
  folder.write("scan.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                           "property float y\nproperty float z\nproperty float quality\n"
                           "property uchar label\nelement face 1\n"
                           "property list uchar int vertex_indices\nproperty int segment\n"
                           "element camera 1\nproperty list uchar double view\nend_header\n"
                           "0 0 0 0.5 1\n1 0 0 1 2\n0 1 0 2 3\n3 0 1 2 -4\n2 0.25 0.75\n");
  const Run_result text = folder.run({"info", "scan.ply"});
  EXPECT_EQ(text.status, 0);
  // The coordinates and vertex_indices are used for the mesh itself, which leaves four of the
  // eight properties. A list shows both of its types, that of the count and that of the items.
  EXPECT_NE(text.out.find("  texture coordinates    none\n"
                          "  PLY properties         4\n"
                          "    vertex quality: float\n"
                          "    vertex label: uchar\n"
                          "    face segment: int\n"
                          "    camera view: list uchar double\n"
                          "  area"),
            std::string::npos)
      << text.out;
  const Run_result json = folder.run({"info", "--json", "scan.ply"});
  EXPECT_EQ(json.status, 0);
  // The array sits between texture_pairs and area. In the goldens those two fields are neighbours,
  // so the key is left out when there is nothing to list.
  EXPECT_NE(json.out.find("\"texture_pairs\":-1,\"properties\":["
                          "{\"element\":\"vertex\",\"name\":\"quality\",\"type\":\"float\"},"
                          "{\"element\":\"vertex\",\"name\":\"label\",\"type\":\"uchar\"},"
                          "{\"element\":\"face\",\"name\":\"segment\",\"type\":\"int\"},"
                          "{\"element\":\"camera\",\"name\":\"view\",\"type\":"
                          "\"list uchar double\"}],\"area\""),
            std::string::npos)
      << json.out;
}

} // namespace

namespace
{

// info reads a named pipe once, as the load does, and opens it no more after the load.
TEST(Info, NamedPipesAreReadOnce)
{
  Quillmoor_folder folder;
  // Every mesh here has three vertices, because the check below uses that number for all of them.
  const struct {
    const char* file;
    const char* text;
    const char* format;
  } cases[] = {
      {"x.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n", "OBJ"},
      {"x.off", "COFF\n3 1 0\n0 0 0 1 0 0 1\n1 0 0 0 1 0 1\n0 1 0 0 0 1 1\n3 0 1 2\n", "COFF"},
      {"x.stl",
       "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
       "endloop\nendfacet\nendsolid t\n",
       "STL ascii"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The writer is set up before the program starts and lives until the end of the round, so it
    // outlasts the run that reads from it.
    Fifo_writer pipe(folder.path(c.file), c.text);
    // ASSERT stops the test here, since opening a pipe for reading waits for a writer and the run
    // could hang without one.
    ASSERT_TRUE(pipe.ready());
    const Run_result r = folder.run({"info", "--json", c.file});
    EXPECT_EQ(r.status, 0) << r.err;
    // What has been read from a pipe is gone, so a second pass for the format or the counts would
    // not see the text again. Finding both side by side shows that one reading served them.
    EXPECT_NE(r.out.find(std::string("\"format\":\"") + c.format + "\",\"vertices\":3,"),
              std::string::npos)
        << r.out;
  }
}

} // namespace

// --exact reads the coordinates as doubles: the bounding box of a georeferenced triangle keeps
// its decimals, which floats round away.
TEST(Info, ExactReadsTheDecimalsAsDoubles)
{
  Quillmoor_folder folder;
  // Between 4194304 and 8388608 neighbouring floats lie 0.5 apart, so 4512345.678901 becomes
  // 4512345.5 and 5412345.123456789 becomes 5412345. Even -0.1 shows its float error, as
  // -0.100000001.
  folder.write("geo.off", "OFF\n3 1 0\n4512345.678901 5412345.123456789 -0.1\n"
                          "4512346.678901 5412345.123456789 -0.1\n"
                          "4512345.678901 5412346.123456789 -0.1\n3 0 1 2\n");
  // The report prints nine significant digits, so with --exact the box shows 4512345.68 and not
  // every decimal of the file. That is still enough to tell the two readings apart.
  const struct {
    std::vector<std::string> arguments;
    const char* box;
  } cases[] = {{{"info", "--json", "geo.off"},
                "\"bounding_box\":{\"min\":[4512345.5, 5412345, -0.100000001],\"max\":[4512346.5, "
                "5412346, -0.100000001]}"},
               {{"info", "--json", "--exact", "geo.off"},
                "\"bounding_box\":{\"min\":[4512345.68, 5412345.12, -0.1],\"max\":[4512346.68, "
                "5412346.12, -0.1]}"}};
  for (const auto& c : cases) {
    // The third argument is "geo.off" in one row and "--exact" in the other, which tells the
    // traces apart; each row needs at least three.
    SCOPED_TRACE(c.arguments[2]);
    const Run_result r = folder.run(c.arguments);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.box), std::string::npos) << r.out;
  }
  EXPECT_NE(folder.run({"info", "--help"}).out.find("  --exact "), std::string::npos);
}
