// Where in a file the command places the warnings and the mesh-building faults of a load: the
// first warning of each kind with the line (or byte offset) it was met on and their count, and a
// fault's "FILE:LINE: REASON" under its line, on one thread and on several.
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

const std::string degenerate =
    "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
    "same=degenerated polygon ";

// A binary PLY file of a triangle, its header with the extra lines header_lines after the
// format line.
std::string binary_ply(const std::string& header_lines)
{
  std::string text = "ply\nformat binary_little_endian 1.0\n" + header_lines +
                     "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                     "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  text.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
  text += '\3';
  const std::int32_t corners[3] = {0, 1, 2};
  text.append(reinterpret_cast<const char*>(corners), sizeof corners);
  return text;
}

// A binary STL file of facets triangles side by side, with tail bytes after them.
std::string binary_stl(std::uint32_t facets, std::size_t tail)
{
  std::string text(80, 'h');
  text.append(reinterpret_cast<const char*>(&facets), 4);
  for (std::uint32_t f = 0; f < facets; ++f) {
    const float x = static_cast<float>(f);
    const float record[12] = {0, 0, 1, x, 0, 0, x + 1, 0, 0, x, 1, 0};
    text.append(reinterpret_cast<const char*>(record), sizeof record);
    text.append(2, '\0');
  }
  text.append(tail, '\0');
  return text;
}

// Warnings: the first of each kind with where it was met, and how many more there were.
TEST(WarningPlaces, TheFirstWarningOfEachKindNamesItsLineOrByte)
{
  const std::string ply_ascii_body = "element vertex 3\nproperty float x\nproperty float y\n"
                                     "property float z\nelement face 1\n"
                                     "property list uchar int vertex_indices\nend_header\n"
                                     "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  struct Case {
    const char* file;
    std::string text;
    std::string err;
  } cases[] = {
      // Comments and blank lines between the faces count as lines.
      {"a.off", "OFF\n3 3 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n# c\n\n3 0 1 1\n4 0 2 2 2\n",
       "quillmoor: a.off:9: " + degenerate + "[1] (and 2 more warnings)\n"},
      {"one.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n  3 2 2 0\n",
       "quillmoor: one.off:7: " + degenerate + "[2]\n"},
      // Texture and normal lines, comments and a face whose corners go on after a line end.
      {"a.obj",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n# c\nf 1 2 3\nf 1/1/1 2/1/1 3/1/1\n\n"
       "f 3 1\n1\nf 2 2 3\n",
       "quillmoor: a.obj:10: " + degenerate + "[0] (and 1 more warnings)\n"},
      {"a.g", "3 3\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 1 2\n3 0 2 2\n",
       "quillmoor: a.g:7: " + degenerate + "[2]\n"},
      {"lines.obj", "v 0 0 0\nv 1 0 0\nf 1 2 1\nl 1 2\nl 1\nl 1 9\n",
       "quillmoor: lines.obj:3: " + degenerate +
           "[0]\nquillmoor: lines.obj:5: Warning in load_mesh_file, lines.obj: 2 polyline "
           "records (l) without two vertices of the file left out\n"},
      {"a.ply",
       "ply\nformat ascii 1.0\nCreated by Blender 2.49\ncomment x\nMade by hand\n" + ply_ascii_body,
       "quillmoor: a.ply:3: Warning: PLY file a.ply: header line 3 begins with no keyword; "
       "skipped (and 1 more warnings)\n"},
      {"b.ply", binary_ply("comment x\nCreated by Blender 2.49\n"),
       "quillmoor: b.ply:4: Warning: PLY file b.ply: header line 4 begins with no keyword; "
       "skipped\n"},
      {"a.stl", binary_stl(2, 10),
       "quillmoor: a.stl: byte 184: Warning: 10 bytes after the 2 facets of a.stl are not "
       "read\n"},
  };
  Quillmoor_folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    folder.write(c.file, c.text);
    const Run_result r = folder.run({"info", c.file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
}

// Faults met while the polygons are built: the line under the library's, with the polygon's
// line and what is wrong with it.
TEST(WarningPlaces, MeshBuildingFaultsNameTheirPolygonsLine)
{
  struct Case {
    const char* file;
    const char* text;
    const char* err;
  } cases[] = {
      {"short.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n# c\n2 0 1\n",
       "quillmoor: short.off: Error polygon size [2] in add_polygon<3\n"
       "quillmoor: short.off:8: polygon 1 has 2 corners\n"},
      {"far.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n\n3 0 1 40\n",
       "quillmoor: far.off: ERROR in load_off_file far.off in Connectivity, polygon 1 uses vertex "
       "40 but the file has 3 vertices\n"
       "quillmoor: far.off:8: polygon 1 names vertex 40 of 3\n"},
      {"short.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nvt 0 0\nf 1/1 2/1\n",
       "quillmoor: short.obj: Error polygon size [2] in add_polygon<3\n"
       "quillmoor: short.obj:6: polygon 1 has 2 corners\n"},
      {"far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n",
       "quillmoor: far.obj: ERROR in load_obj_file far.obj in Connectivity, polygon 1 uses vertex "
       "9 but the file has 3 vertices\n"
       "quillmoor: far.obj:5: polygon 1 names vertex 9 of 3\n"},
      {"short.g", "3 2\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n2 0 2\n",
       "quillmoor: short.g: Error polygon size [2] in add_polygon<3\n"
       "quillmoor: short.g:6: polygon 1 has 2 corners\n"},
  };
  Quillmoor_folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    folder.write(c.file, c.text);
    const Run_result r = folder.run({"info", c.file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

// Files large enough to be read in parts: the same first line and count on one thread as on
// several, the repeats in later parts.
TEST(WarningPlaces, LinesAreTheSameOnOneThreadAndOnSeveral)
{
  constexpr int faces = 200000;
  // Faces (from 0) that repeat a corner, and a face with too few corners for the fault case.
  const int repeated[] = {150000, 180000, 199999};
  std::string off = "OFF\n100 " + std::to_string(faces) + " 0\n", obj;
  for (int v = 0; v < 100; ++v) {
    off += "0.5 0.25 0.125\n";
    obj += "v 0.5 0.25 0.125\n";
  }
  std::string off_short = off, obj_short = obj;
  for (int f = 0; f < faces; ++f) {
    const bool bad = std::find(std::begin(repeated), std::end(repeated), f) != std::end(repeated);
    off += bad ? "3 10 11 11\n" : "3 10 11 12\n";
    obj += bad ? "f 11 12 12\n" : "f 11 12 13\n";
    off_short += f == 170000 ? "2 10 11\n" : "3 10 11 12\n";
    obj_short += f == 170000 ? "f 11 12\n" : "f 11 12 13\n";
  }
  Quillmoor_folder folder;
  folder.write("big.off", off);
  folder.write("big.obj", obj);
  folder.write("short.off", off_short);
  folder.write("short.obj", obj_short);
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    setenv("QUILLMOOR_THREADS", threads, 1);
    const Run_result r = folder.run({"info", "big.off", "big.obj"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "quillmoor: big.off:150103: " + degenerate + "[11] (and 2 more warnings)\n" +
                         "quillmoor: big.obj:150101: " + degenerate +
                         "[11] (and 2 more warnings)\n");
    const Run_result s = folder.run({"info", "short.off", "short.obj"});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err, "quillmoor: short.off: Error polygon size [2] in add_polygon<3\n"
                     "quillmoor: short.off:170103: polygon 170000 has 2 corners\n"
                     "quillmoor: short.obj: Error polygon size [2] in add_polygon<3\n"
                     "quillmoor: short.obj:170101: polygon 170000 has 2 corners\n");
  }
  unsetenv("QUILLMOOR_THREADS");
}

} // namespace
