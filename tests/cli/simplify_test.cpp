/*
 * Runs the simplify, lod and herd commands as separate processes and judges them by exit status,
 * printed text and the files they leave behind. Each test owns a Quillmoor_folder, writes its
 * input there, runs the command and matches the report against a regular expression or a fixed
 * first line. Where a mesh is written, it is loaded back through Mesh_object, so the reported
 * count is compared with the file itself. The herd test differs: it starts a long-running process,
 * looks at its window, and checks its scratch folder both while it runs and after it has ended.
 */
#include "mesh/Mesh_object.hpp"

#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

using quillmoor::Mesh_object;

namespace
{

// The README's torus: 96 x 48 coloured quads, 9216 triangles once fanned.
std::string torus_off()
{
  return command_output("awk -f '" QUILLMOOR_SOURCE_DIR "/tools/torus_coff.awk'");
}

Mesh_object load(const std::string& path)
{
  Mesh_object mesh;
  mesh.load_mesh_file(path);
  return mesh;
}

// Edges of one polygon only: 0 for a closed mesh.
int open_edges(const Mesh_object& m)
{
  // Each edge is stored with its smaller vertex first, so the two directions in which neighbouring
  // polygons run it become equal pairs. Triangles 0 1 2 and 0 2 3 give (0,2) twice and (0,1),
  // (1,2), (2,3), (0,3) once each: 4 open edges.
  std::vector<std::pair<int, int>> edges;
  for (int p = 0; p < m.polygon_number(); ++p)
    for (int c = 0; c < m.polygon_size(p); ++c) {
      // The remainder joins the last corner back to the first.
      const int a = m.get_index(p, c), b = m.get_index(p, (c + 1) % m.polygon_size(p));
      edges.push_back({std::min(a, b), std::max(a, b)});
    }
  std::sort(edges.begin(), edges.end());
  int open = 0;
  // After sorting, copies of an edge are adjacent, so one that differs from both neighbours occurs
  // once. The tests on i come first and keep the reads inside the vector. An edge of three or more
  // polygons is not counted.
  for (size_t i = 0; i < edges.size(); ++i)
    open +=
        (i == 0 || edges[i] != edges[i - 1]) && (i + 1 == edges.size() || edges[i] != edges[i + 1]);
  return open;
}

// The entries of a folder, but . and ..
std::vector<std::string> entries(const std::string& folder)
{
  // A folder that cannot be opened gives an empty list, just like an empty one. The names are
  // sorted because readdir promises no order, and callers compare whole lists.
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

TEST(Simplify_command, ReducesAndReportsTheCountsErrorAndTime)
{
  Quillmoor_folder folder;
  folder.write("torus.off", torus_off());
  const Run_result r = folder.run({"simplify", "torus.off", "small.obj", "--ratio", "0.1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::smatch m;
  // The whole output must match, so an extra line fails too. The matches in m point into r.out,
  // which therefore has to outlive their use.
  ASSERT_TRUE(std::regex_match(r.out, m,
                               std::regex("torus\\.off: 9216 triangles -> small\\.obj: (\\d+) "
                                          "triangles\nerror: ([0-9.e-]+) of the bounding-box "
                                          "diagonal\ntime: [0-9.]+ s\n")))
      << r.out;
  const Mesh_object small = load(folder.path("small.obj"));
  EXPECT_EQ(small.polygon_number(), std::stoi(m[1]));
  // A tenth of 9216 is 921.6, so at most 921 triangles may stay. A closed triangle mesh has an
  // even number of triangles (three per two edges), hence 920 is accepted as well.
  EXPECT_LE(small.polygon_number(), 921);
  EXPECT_GE(small.polygon_number(), 920);
  EXPECT_EQ(open_edges(small), 0);
  EXPECT_GT(std::stod(m[2]), 0);

  const Run_result json =
      folder.run({"simplify", "torus.off", "t.ply", "--triangles", "100", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  ASSERT_TRUE(std::regex_match(json.out, m,
                               std::regex("\\{\"triangles_before\": 9216, \"triangles_after\": "
                                          "(\\d+), \"error\": ([0-9.e-]+), \"seconds\": "
                                          "[0-9.]+\\}\n")))
      << json.out;
  EXPECT_EQ(load(folder.path("t.ply")).polygon_number(), std::stoi(m[1]));
  EXPECT_LE(std::stoi(m[1]), 100);

  // An error stop alone keeps more of the torus the smaller it is.
  const Run_result loose = folder.run({"simplify", "torus.off", "a.off", "--error", "0.01"});
  // Ten times less error allowed must leave strictly more triangles; the exact counts are not
  // fixed here.
  const Run_result tight = folder.run({"simplify", "torus.off", "b.off", "--error", "0.001"});
  ASSERT_EQ(loose.status, 0);
  ASSERT_EQ(tight.status, 0);
  EXPECT_LT(load(folder.path("a.off")).polygon_number(),
            load(folder.path("b.off")).polygon_number());
}

TEST(Simplify_command, LockedBoundaryStaysWhereItIs)
{
  Quillmoor_folder folder;
  // A 6 x 6 grid of quads in the plane z = 0: its 24 boundary vertices.
  std::string grid = "OFF\n49 36 0\n";
  for (int y = 0; y <= 6; ++y)
    for (int x = 0; x <= 6; ++x)
      grid += std::to_string(x) + " " + std::to_string(y) + " 0\n";
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // Rows hold 7 vertices, so a is the quad's lower left corner and a + 7 the one above it. For
      // x = 2, y = 1 the quad is 9 10 17 16.
      const int a = y * 7 + x;
      grid += "4 " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 8) +
              " " + std::to_string(a + 7) + "\n";
    }
  folder.write("grid.off", grid);
  // A target of 0 cannot be met with the boundary locked; the command goes as far as it can and
  // still ends with status 0.
  ASSERT_EQ(
      folder.run({"simplify", "grid.off", "out.off", "--triangles", "0", "--lock-boundary"}).status,
      0);
  const Mesh_object out = load(folder.path("out.off"));
  // Nothing inside is left, and every boundary vertex is.
  EXPECT_EQ(out.get_vertex_number(), 24);
  EXPECT_EQ(open_edges(out), 24);
  // The 36 quads make 72 triangles; a disc with all its 24 vertices on the boundary needs only 22.
  EXPECT_LT(out.polygon_number(), 72);
}

TEST(Lod_command, WritesEachLevelWithItsError)
{
  Quillmoor_folder folder;
  folder.write("torus.off", torus_off());
  const Run_result r = folder.run({"lod", "torus.off", "levels"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The herd's eight budgets from the input's 9216 triangles: 1.82 times fewer each.
  std::string expected_pattern;
  std::vector<std::string> files;
  // Level 0 must report an error of exactly 0. With one-digit numbers the names are built in
  // sorted order, as entries() returns them.
  for (int i = 0; i < 8; ++i) {
    files.push_back("torus_" + std::to_string(i) + ".off");
    expected_pattern += "levels/torus_" + std::to_string(i) + "\\.off: (\\d+) triangles, error " +
                        (i == 0 ? "0" : "[0-9.e-]+") + "\n";
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, std::regex(expected_pattern))) << r.out;
  EXPECT_EQ(entries(folder.path("levels")), files);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const int triangles = load(folder.path("levels/" + files[i])).polygon_number();
    EXPECT_EQ(triangles, std::stoi(m[i + 1]));
    // Level 1 gets 9216 / 1.82 = 5063.7, rounded to 5064, and level 7 gets 139. One triangle fewer
    // is allowed because a closed mesh cannot have an odd count such as 139.
    const int budget = static_cast<int>(std::lround(9216 / std::pow(1.82, i)));
    EXPECT_LE(triangles, budget);
    EXPECT_GE(triangles, budget - 1);
  }

  const Run_result listed = folder.run({"lod", "torus.off", "two", "--triangles", "1000,100"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(entries(folder.path("two")), (std::vector<std::string>{"torus_0.off", "torus_1.off"}));
  const Run_result three = folder.run({"lod", "torus.off", "three", "--levels", "3"});
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(entries(folder.path("three")).size(), 3u);
}

TEST(Simplify_command, UsageErrorsAndBadFiles)
{
  Quillmoor_folder folder;
  folder.write("torus.off", torus_off());
  folder.write("points.off", "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0\n");
  // Status 2 stands for a wrong command line, status 1 for a file that reads well but cannot be
  // simplified: points.off has vertices and no polygons.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string first_line;
  } cases[] = {
      {{"simplify", "torus.off", "out.off"},
       2,
       "quillmoor: simplify: needs --ratio, --triangles or --error"},
      {{"simplify", "torus.off", "out.off", "--ratio", "1.5"},
       2,
       "quillmoor: simplify: --ratio needs a number in (0, 1]"},
      {{"simplify", "torus.off", "out.off", "--ratio", "x"},
       2,
       "quillmoor: simplify: --ratio needs a number in (0, 1]"},
      {{"simplify", "torus.off", "out.off", "--triangles", "-4"},
       2,
       "quillmoor: simplify: --triangles needs a count of 0 or more"},
      {{"simplify", "torus.off", "out.off", "--error", "-1"},
       2,
       "quillmoor: simplify: --error needs a number of 0 or more"},
      {{"simplify", "torus.off", "--ratio", "0.5"},
       2,
       "quillmoor: simplify: needs one input and one output"},
      {{"simplify", "torus.off", "out.xyz", "--ratio", "0.5"},
       2,
       "quillmoor: out.xyz: unknown format (known: .off .obj .g .ply .stl .gltf .glb)"},
      {{"simplify", "torus.off", "out.off", "--fast"},
       2,
       "quillmoor: simplify: unknown option --fast"},
      {{"simplify", "points.off", "out.off", "--ratio", "0.5"},
       1,
       "quillmoor: points.off: Error in simplify, the mesh has no polygons"},
      {{"lod", "torus.off", "d", "--triangles", "10,20"},
       2,
       "quillmoor: lod: --triangles needs counts, not growing, separated by commas"},
      {{"lod", "torus.off", "d", "--levels", "0"},
       2,
       "quillmoor: lod: --levels needs a count of 1 or more"},
      {{"lod", "torus.off"}, 2, "quillmoor: lod: needs one input and one output folder"},
      {{"herd"}, 2, "quillmoor: herd: needs one mesh file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.first_line);
    const Run_result r = folder.run(c.arguments);
    EXPECT_EQ(r.status, c.status);
    // Only the first line is compared, so further text on standard error may follow it.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
    EXPECT_EQ(r.out, "");
  }
  // Nothing written by the failed runs.
  EXPECT_EQ(entries(folder.folder),
            (std::vector<std::string>{".stderr", ".stdin", ".stdout", "points.off", "torus.off"}));
  for (const char* command : {"simplify", "lod", "herd"}) {
    const Run_result help = folder.run({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 17 + std::string(command).size()),
              "Usage: quillmoor " + std::string(command));
  }
}

TEST(Herd_command, ShowsTheHerdOfTheMeshAndRemovesItsFolder)
{
  Quillmoor_folder folder;
  folder.write("torus.off", torus_off());
  const std::string scratch = folder.path("tmp");
  ASSERT_EQ(mkdir(scratch.c_str(), 0777), 0);
  // The command inherits this variable when it starts, so it is set before the process is made. It
  // is removed again before the first assertion in the block, which could otherwise leave it set
  // for later tests.
  setenv("TMPDIR", scratch.c_str(), 1);
  {
    Herd_process herd(folder.folder, {"herd", "torus.off"}, QUILLMOOR_BINARY);
    const std::string window = herd.find_window("win_1", 60);
    unsetenv("TMPDIR");
    ASSERT_FALSE(window.empty()) << herd.output();
    // The levels are written while it runs, and the demo draws the herd of tori in its own
    // colour (green) on the ground under the sky.
    ASSERT_EQ(entries(scratch).size(), 1u);
    EXPECT_EQ(entries(scratch + "/" + entries(scratch)[0] + "/data/meshes").size(), 9u);
    Screenshot shot;
    long green = 0;
    // The first pictures may come before the herd is drawn, so new ones are taken for up to 20
    // seconds. The count restarts with each picture, and the check below uses the last one.
    poll_until(20, [&] {
      shot = herd.screenshot(window);
      green = 0;
      for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
          // Green must lead both red and blue by more than 30: (80, 120, 85) counts, a sky-like
          // (120, 160, 230) does not.
          const unsigned char* p = shot.pixel(x, y);
          green += p[1] > p[0] + 30 && p[1] > p[2] + 30;
        }
      return green > 0.02 * shot.width * shot.height;
    });
    EXPECT_GT(green, 0.02 * shot.width * shot.height);
    const std::string output = herd.output();
    EXPECT_NE(output.find("level 0: 9216 triangles, error 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("level 7: "), std::string::npos) << output;
    herd.on_display("xdotool key --window " + window + " Q");
    // The command should end by itself after the key, since a normal exit with status 0 is checked
    // next.
    poll_until(20, [&] { return !herd.running(); });
    const int status = herd.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Looked at only once the process has ended, as the levels have to exist while it runs.
  EXPECT_TRUE(entries(scratch).empty());
}
