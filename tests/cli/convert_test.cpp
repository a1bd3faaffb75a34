#include "mesh/Mesh_object.hpp"
#include "mesh/io/Mesh_formats.hpp"

#include "meshes.hpp"
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using quillmoor::Mesh_object;

namespace
{

const std::vector<std::string> formats = quillmoor::Mesh_formats::names();

Mesh_object load(const std::string& path)
{
  Mesh_object mesh;
  mesh.load_mesh_file(path);
  return mesh;
}

// Same counts, and every polygon with the same corner positions in the same order: STL files
// number their vertices in the order the facets first use them.
void expect_same_mesh(const Mesh_object& a, const Mesh_object& b)
{
  // The counts are asserted before the loops because a's counts also index b. A failed assertion
  // leaves this helper only, not the calling test.
  ASSERT_EQ(a.get_vertex_number(), b.get_vertex_number());
  ASSERT_EQ(a.polygon_number(), b.polygon_number());
  for (int p = 0; p < a.polygon_number(); ++p) {
    ASSERT_EQ(a.polygon_size(p), b.polygon_size(p)) << "polygon " << p;
    // Equality is exact, without a tolerance, so a coordinate has to come back with the very value
    // it had when the original was loaded.
    for (int c = 0; c < a.polygon_size(p); ++c)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a.get_vertex(p, c, k), b.get_vertex(p, c, k))
            << "polygon " << p << " corner " << c;
  }
}

// Triangles (STL holds nothing else) with coordinates that are not round in binary.
std::string odd_mesh()
{
  // All six vertices belong to a triangle. STL stores facets alone, so an unused vertex would be
  // lost there and the vertex counts would differ.
  return "OFF\n6 4 0\n0.1 0.2 0.3\n1.7 -0.25 3.125\n2.5 0.75 -1e-3\n"
         "0.333333 1.5 2\n1.25 1.5 9.75\n2.5 1.5 -7\n"
         "3 0 1 4\n3 0 4 3\n3 1 2 5\n3 1 5 4\n";
}

TEST(Convert, EveryFormatPairKeepsCountsPositionsAndPolygons)
{
  Quillmoor_folder folder;
  folder.write("mesh.off", odd_mesh());
  const Mesh_object original = load(folder.path("mesh.off"));
  for (const std::string& from : formats) {
    const std::string source = "source." + from;
    ASSERT_EQ(folder.run({"convert", "mesh.off", source}).status, 0);
    for (const std::string& to : formats)
      for (const char* encoding : {"--binary", "--ascii"}) {
        const bool encoded = !quillmoor::Mesh_formats::by_name(to)->encodings.empty();
        if (!encoded && std::string(encoding) == "--ascii")
          continue;
        SCOPED_TRACE(from + " -> " + to + " " + (encoded ? encoding : ""));
        const std::string target = "target_from_" + from + "." + to;
        std::vector<std::string> words = {"convert", source, target};
        if (encoded)
          words.push_back(encoding);
        const Run_result r = folder.run(words);
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_EQ(r.out, "");
        expect_same_mesh(load(folder.path(target)), original);
      }
  }
}

TEST(Convert, AttributesTheTargetHolds)
{
  Quillmoor_folder folder;
  std::string coff = "COFF\n8 6 0\n";
  for (const char* c : {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"})
    coff += std::string(c) + " 0.25 0.5 0.75 1\n";
  coff += "4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n4 3 0 4 7\n";
  folder.write("cube.off", coff);
  struct Case {
    std::vector<std::string> arguments;
    const char* target;
    const char* attributes;
  } cases[] = {
      {{"convert", "cube.off", "colours.ply"},
       "colours.ply",
       "\"normals\":\"none\",\"colors\":\"per vertex\""},
      {{"convert", "cube.off", "colours.off"},
       "colours.off",
       "\"normals\":\"none\",\"colors\":\"per vertex\""},
      {{"convert", "cube.off", "normals.ply", "--normals", "vertex"},
       "normals.ply",
       "\"normals\":\"per vertex\",\"colors\":\"per vertex\""},
      {{"convert", "cube.off", "plain.g"}, "plain.g", "\"normals\":\"none\",\"colors\":\"none\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(folder.run(c.arguments).status, 0);
    // info reads the written file, so the attributes are those it holds and not what convert had
    // in memory. The G file reports no colours although cube.off has them.
    const Run_result r = folder.run({"info", "--json", c.target});
    EXPECT_NE(r.out.find(c.attributes), std::string::npos) << r.out;
  }
}

TEST(Convert, StandardInputAndOutput)
{
  Quillmoor_folder folder;
  folder.write("grid.off", odd_mesh());
  const Mesh_object original = load(folder.path("grid.off"));
  for (const std::string& format : formats) {
    SCOPED_TRACE(format);
    ASSERT_EQ(folder.run({"convert", "grid.off", std::string("grid.") + format}).status, 0);
    // Standard input is told by its content; standard output takes --to.
    const Run_result r = folder.run({"convert", "-", "-", "--to", format},
                                    folder.read(std::string("grid.") + format));
    EXPECT_EQ(r.status, 0) << r.err;
    folder.write(std::string("piped.") + format, r.out);
    expect_same_mesh(load(folder.path(std::string("piped.") + format)), original);
  }
}

TEST(Convert, Options)
{
  Quillmoor_folder folder;
  folder.write("cube.off", closed_cube);
  folder.write("grid.off", open_grid);

  ASSERT_EQ(folder.run({"convert", "cube.off", "triangles.obj", "--triangulate"}).status, 0);
  const Mesh_object triangles = load(folder.path("triangles.obj"));
  // Six quads give two triangles apiece, and cutting them adds no vertex.
  EXPECT_EQ(triangles.polygon_number(), 12);
  EXPECT_EQ(triangles.get_vertex_number(), 8);
  for (int p = 0; p < 12; ++p)
    EXPECT_EQ(triangles.polygon_size(p), 3);

  // The grid spans (0, 0, 0) to (2, 2, 0): centred and halved.
  ASSERT_EQ(folder.run({"convert", "--unitize", "grid.off", "unit.off"}).status, 0);
  const Mesh_object unit = load(folder.path("unit.off"));
  EXPECT_EQ(unit.get_min_point(), quillmoor::V_3D(-0.5, -0.5, 0));
  EXPECT_EQ(unit.get_max_point(), quillmoor::V_3D(0.5, 0.5, 0));

  // The inputs one after the other, the second's polygons renumbered past the first's vertices.
  ASSERT_EQ(folder.run({"convert", "--merge", "cube.off", "grid.off", "cube.off", "all.g"}).status,
            0);
  const Mesh_object all = load(folder.path("all.g"));
  EXPECT_EQ(all.get_vertex_number(), 8 + 9 + 8);
  EXPECT_EQ(all.polygon_number(), 6 + 4 + 6);
  // Polygon 6 is the grid's first, 0 1 4 3 moved up by the cube's 8 vertices; polygon 10 opens the
  // second cube, 0 3 2 1 moved up by 8 + 9 = 17.
  EXPECT_EQ(all.get_index_of_polygon(6), (std::vector<int>{8, 9, 12, 11}));
  EXPECT_EQ(all.get_index_of_polygon(10), (std::vector<int>{17, 20, 19, 18}));

  // Normals are computed before saving; the specified writers keep positions and polygons.
  for (const char* kind : {"vertex", "polygon", "corner", "corner=10"}) {
    SCOPED_TRACE(kind);
    const Run_result r = folder.run({"convert", "cube.off", "normals.off", "--normals", kind});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_same_mesh(load(folder.path("normals.off")), load(folder.path("cube.off")));
  }
}

} // namespace

namespace
{

// The folder's entries whose names begin with prefix.
std::vector<std::string> entries_beginning(const Quillmoor_folder& folder,
                                           const std::string& prefix)
{
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder.folder)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0)
      found.push_back(name);
  }
  return found;
}

} // namespace

// G output goes through the library's atomic writer, with the fewest digits that read back
// exactly: a symbolic link keeps pointing at the file it names, a file of any other name is
// left alone, and the longest names a folder allows are written.
TEST(Convert, GFilesWrittenWholeWithExactNumbers)
{
  Quillmoor_folder folder;
  folder.write("tiny.off", "OFF\n3 1 0\n0 0 0\n1e-10 1 0.1\n0 1 123456.7\n3 0 1 2\n");
  ASSERT_EQ(folder.run({"convert", "tiny.off", "tiny.g"}).status, 0);
  EXPECT_EQ(folder.read("tiny.g"), "# NO_NAME\n3 1\n0 0 0\n1e-10 1 0.1\n0 1 123456.7\n3 0 1 2 \n");
  const Mesh_object back = load(folder.path("tiny.g"));
  EXPECT_EQ(back.get_vertex(1, 0), double(1e-10f));

  folder.write("target.g", "old\n");
  folder.write("link.g.part", "a file of the user's\n");
  ASSERT_EQ(symlink("target.g", folder.path("link.g").c_str()), 0);
  const Run_result linked = folder.run({"convert", "tiny.off", "link.g"});
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path("link.g")));
  EXPECT_EQ(folder.read("target.g"), folder.read("tiny.g"));
  EXPECT_EQ(folder.read("link.g.part"), "a file of the user's\n");

  const std::string longest = std::string(253, 'g') + ".g";
  const Run_result long_name = folder.run({"convert", "tiny.off", longest});
  EXPECT_EQ(long_name.status, 0) << long_name.err;
  EXPECT_EQ(folder.read(longest), folder.read("tiny.g"));
  EXPECT_EQ(entries_beginning(folder, "ggg").size(), 1u);

  // A save that fails says why.
  const Run_result nowhere = folder.run({"convert", "tiny.off", "no/such.g"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err,
            "quillmoor: no/such.g: cannot write no/such.g: No such file or directory\n");
  const Run_result nowhere_off = folder.run({"convert", "tiny.off", "no/such.off"});
  EXPECT_EQ(nowhere_off.status, 1);
  EXPECT_EQ(nowhere_off.err, "quillmoor: no/such.off: ERROR saving no/such.off in save_mesh_file "
                             "in Mesh [NO_NAME]: No such file or directory\n");
}

// Standard output is written as the mesh is, with no temporary copy (none can be made here).
TEST(Convert, StandardOutputWrittenStraight)
{
  Quillmoor_folder folder;
  folder.write("grid.off", odd_mesh());
  for (const std::string& format : formats) {
    SCOPED_TRACE(format);
    ASSERT_EQ(folder.run({"convert", "grid.off", std::string("grid.") + format}).status, 0);
    if (format == "gltf") {
      // The buffer goes inside the JSON (there is no folder for a .bin): the same mesh.
      EXPECT_EQ(command_output(
                    "cd '" + folder.folder + "' && TMPDIR=/nonexistent " + QUILLMOOR_BINARY +
                    " convert grid.off - --to gltf > piped.gltf && " + QUILLMOOR_BINARY +
                    " convert piped.gltf piped.off && " + QUILLMOOR_BINARY +
                    " convert grid.gltf grid_gltf.off && " +
                    "cmp piped.off grid_gltf.off && test ! -e 'standard output.bin' && echo same"),
                "same\n");
      continue;
    }
    EXPECT_EQ(command_output("cd '" + folder.folder + "' && TMPDIR=/nonexistent " +
                             QUILLMOOR_BINARY + " convert grid.off - --to " + format +
                             " 2>&1 | cmp - grid." + format + " && echo same"),
              "same\n");
  }
}

// A save ended by SIGINT, SIGTERM or SIGHUP leaves neither its temporary file nor the target,
// and the command ends by the signal.
TEST(Convert, InterruptedSaveLeavesNoTemporaryFile)
{
  Quillmoor_folder folder;
  Mesh_object::build_torus(1, 0.4, 600, 1000).save_mesh_file(folder.path("big.off"));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      const pid_t pid = spawn({QUILLMOOR_BINARY, "convert", "big.off", "out.obj"}, [&] {
        if (chdir(folder.folder.c_str()) != 0)
          _exit(127);
      });
      // Waits for the temporary file beside the target, then interrupts.
      bool ended = false;
      while (!ended && entries_beginning(folder, "out.obj.").empty())
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
      if (ended) {
        std::filesystem::remove(folder.path("out.obj"));
        continue;
      }
      kill(pid, signal);
      int wstatus = 0;
      ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
      EXPECT_EQ(entries_beginning(folder, "out.obj."), std::vector<std::string>());
      // The signal may come after the rename: the save was complete then.
      if (std::filesystem::exists(folder.path("out.obj"))) {
        std::filesystem::remove(folder.path("out.obj"));
        continue;
      }
      caught = true;
      EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal) << wstatus;
    }
    EXPECT_TRUE(caught) << "every save ended before it could be interrupted";
  }
}

namespace
{

// A ring as one polygon: the outer circle of 32 sides, a slit in, the inner circle back, and
// the slit out (66 corners).
std::string ring_off()
{
  std::ostringstream off;
  off.precision(17);
  off << "OFF\n66 1 0\n";
  for (const double radius : {1.0, 0.6})
    for (int k = 0; k <= 32; ++k) {
      const int step = radius == 1.0 ? k : 32 - k;
      off << radius * std::cos(M_PI * (step % 32) / 16) << " "
          << radius * std::sin(M_PI * (step % 32) / 16) << " 0\n";
    }
  off << "66";
  for (int k = 0; k < 66; ++k)
    off << " " << k;
  off << "\n";
  return off.str();
}

// The value of the key in a JSON line of info.
double json_number(const std::string& line, const std::string& key)
{
  const size_t at = line.find("\"" + key + "\":");
  return at == std::string::npos ? NAN : std::stod(line.substr(at + key.size() + 3));
}

} // namespace

// A concave polygon keeps its area through the STL output and --triangulate, as info reports
// it.
TEST(Convert, ConcavePolygonsKeepTheirArea)
{
  Quillmoor_folder folder;
  folder.write("ring.off", ring_off());
  ASSERT_EQ(folder.run({"convert", "ring.off", "ring.stl"}).status, 0);
  ASSERT_EQ(folder.run({"convert", "ring.off", "cut.off", "--triangulate"}).status, 0);
  const double area = json_number(folder.run({"info", "--json", "ring.off"}).out, "area");
  // Coordinates are kept in single precision, and printed with 9 digits.
  EXPECT_NEAR(area, 16 * std::sin(M_PI / 16) * (1 - 0.36), 1e-6);
  for (const char* file : {"ring.stl", "cut.off"}) {
    SCOPED_TRACE(file);
    const std::string line = folder.run({"info", "--json", file}).out;
    EXPECT_NEAR(json_number(line, "area"), area, 1e-6);
    EXPECT_NE(line.find("\"polygons\":64,"), std::string::npos) << line;
  }
}

// --exact reads the decimals as doubles and writes the digits they need: a georeferenced mesh
// goes OFF -> PLY -> OBJ -> OFF unchanged; without it the coordinates keep float digits.
TEST(Convert, ExactKeepsEveryDigitThroughEveryTextFormat)
{
  Quillmoor_folder folder;
  const std::string exact = "OFF\n3 1 0\n4512345.678901 5412345.123456789 -0.1\n"
                            "1e-300 0.10000000149011612 273.15\n1 2 3\n3 0 1 2\n";
  folder.write("geo.off", exact);
  const std::vector<std::vector<std::string>> steps = {
      {"convert", "--exact", "geo.off", "geo.ply", "--ascii"},
      {"convert", "--exact", "geo.ply", "geo.obj"},
      {"convert", "geo.obj", "back.off", "--exact"},
      {"convert", "--exact", "geo.off", "binary.ply"},
      {"convert", "--exact", "binary.ply", "binary.off"}};
  for (const std::vector<std::string>& step : steps) {
    SCOPED_TRACE(step[2] + " to " + step[3]);
    const Run_result r = folder.run(step);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(folder.read("back.off"), exact);
  EXPECT_EQ(folder.read("binary.off"), exact);
  ASSERT_EQ(folder.run({"convert", "geo.off", "single.off"}).status, 0);
  EXPECT_EQ(folder.read("single.off"),
            "OFF\n3 1 0\n4512345.5 5412345 -0.1\n0 0.1 273.15\n1 2 3\n3 0 1 2\n");

  const Run_result refused = folder.run({"convert", "--exact", "geo.off", "out.ply", "--stream"});
  EXPECT_EQ(refused.status, 2);
  const std::string line = "quillmoor: convert: --exact does not apply to --stream\n";
  EXPECT_EQ(refused.err.substr(0, line.size()), line);
  EXPECT_NE(folder.run({"convert", "--help"}).out.find("  --exact "), std::string::npos);
}
