#include "cli/picture_files.hpp"
#include "mesh/Mesh_object.hpp"

#include "e2e/scene_statistics.hpp"
#include "meshes.hpp"
#include "pictures.hpp"
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{

bool is_background(const unsigned char* p)
{
  return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

// The mesh's own colour, lit: bluish grey, bluer than it is red.
bool is_mesh(const unsigned char* p)
{
  return p[2] > p[0] + 20 && p[2] > p[1] && p[0] < 230;
}

// Share of the pixels of the square of side 2 * half around (x, y) in the class.
template <typename Class> double share_around(const Screenshot& s, int x, int y, int half, Class c)
{
  int count = 0, all = 0;
  for (int v = y - half; v < y + half; ++v)
    for (int u = x - half; u < x + half; ++u, ++all)
      count += c(s.pixel(u, v));
  return double(count) / all;
}

double changed_share(const Screenshot& a, const Screenshot& b)
{
  long changed = 0;
  for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
    changed += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  return double(changed) / (a.rgb.size() / 3);
}

TEST(View, ScreenshotShowsTheFittedMesh)
{
  Quillmoor_folder folder;
  folder.write("cube.off", closed_cube);
  folder.write("far.off", std::string("OFF\n4 1 0\n1000 1000 50\n1010 1000 50\n1010 1010 50\n"
                                      "1000 1010 50\n4 0 1 2 3\n"));
  // Beyond the 9999 that the mesh's own box starts from.
  folder.write("farther.off", std::string("OFF\n4 1 0\n50000 50000 0\n50010 50000 0\n"
                                          "50010 50010 0\n50000 50010 0\n4 0 1 2 3\n"));
  for (const char* file : {"cube.off", "far.off", "farther.off"}) {
    SCOPED_TRACE(file);
    const Run_result ppm = folder.run({"view", file, "--screenshot", "shot.ppm"});
    ASSERT_EQ(ppm.status, 0) << ppm.err << ppm.out;
    EXPECT_EQ(ppm.out, "");
    const Screenshot shot = read_ppm(folder.read("shot.ppm"));
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 800);
    // Wherever and however large the mesh is, it covers the centre and leaves the corners.
    EXPECT_GT(share_around(shot, 400, 400, 40, is_mesh), 0.95);
    for (int x : {20, 780})
      for (int y : {20, 780})
        EXPECT_EQ(share_around(shot, x, y, 20, is_background), 1.0) << x << ", " << y;
    const double covered = share(shot, is_mesh);
    EXPECT_GT(covered, 0.1);
    EXPECT_LT(covered, 0.8);

    // The PNG holds the same picture.
    ASSERT_EQ(folder.run({"view", file, "--screenshot", "shot.png"}).status, 0);
    const Screenshot png =
        read_ppm(command_output("convert '" + folder.path("shot.png") + "' -depth 8 ppm:-"));
    EXPECT_EQ(png.width, 800);
    EXPECT_TRUE(png.rgb == shot.rgb);
  }
  const Run_result unwritable = folder.run({"view", "cube.off", "--screenshot", "no/such.png"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.err, "quillmoor: cannot write no/such.png\n");
}

// A concave polygon is drawn as its own shape: an L in one polygon, whose fan from its first
// corner would cover the notch, looks as the L made of two rectangles does.
TEST(View, ConcavePolygonsKeepTheirShape)
{
  Quillmoor_folder folder;
  folder.write("one.off", "OFF\n6 1 0\n2 1 0\n1 1 0\n1 2 0\n0 2 0\n0 0 0\n2 0 0\n"
                          "6 0 1 2 3 4 5\n");
  folder.write("two.off", "OFF\n7 2 0\n2 1 0\n1 1 0\n1 2 0\n0 2 0\n0 0 0\n2 0 0\n0 1 0\n"
                          "4 4 5 0 6\n4 6 1 2 3\n");
  Screenshot shots[2];
  for (int k = 0; k < 2; ++k) {
    const std::string file = k == 0 ? "one.off" : "two.off";
    ASSERT_EQ(folder.run({"view", file, "--screenshot", "shot.ppm"}).status, 0);
    shots[k] = read_ppm(folder.read("shot.ppm"));
    ASSERT_EQ(shots[k].width, 800);
  }
  // The same pixels covered (their shade follows the normals, which the library takes from a
  // polygon's first corners).
  int covered = 0, differ = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool one = !is_background(shots[0].pixel(x, y)),
                 two = !is_background(shots[1].pixel(x, y));
      covered += two;
      differ += one != two;
    }
  EXPECT_GT(covered, 800 * 800 / 10);
  EXPECT_LT(differ, covered / 500);
}

// The real program in a window on a display of its own, driven by the mouse and keys.
TEST(View, DragTurnsWireframeShowsLinesAndQuits)
{
  Quillmoor_folder folder;
  folder.write("cube.off", closed_cube);
  Herd_process viewer(folder.folder, {"view", "cube.off"}, QUILLMOOR_BINARY);
  const std::string window = viewer.find_window("quillmoor: cube.off");
  ASSERT_FALSE(window.empty()) << viewer.output();
  viewer.on_display("xdotool windowmove " + window + " 0 0");
  Screenshot first;
  ASSERT_TRUE(poll_until(30, [&] {
    first = viewer.screenshot(window);
    return first.width == 800 && share_around(first, 400, 400, 40, is_mesh) > 0.95;
  }));
  EXPECT_NE(viewer.output().find("left drag turns"), std::string::npos) << viewer.output();

  viewer.on_display("xdotool mousemove 300 400 mousedown 1 mousemove 350 420 mousemove 420 440 "
                    "mousemove 500 460 mouseup 1");
  Screenshot turned;
  EXPECT_TRUE(poll_until(20,
                         [&] {
                           turned = viewer.screenshot(window);
                           return changed_share(first, turned) > 0.05;
                         }))
      << "changed " << changed_share(first, turned);

  // Filled, the cube's colour covers most of its outline; as lines, little of it does.
  const double filled = share(turned, is_mesh);
  viewer.on_display("xdotool windowfocus " + window + " key W");
  Screenshot lines;
  EXPECT_TRUE(poll_until(20,
                         [&] {
                           lines = viewer.screenshot(window);
                           return share(lines, is_mesh) < filled / 4;
                         }))
      << "filled " << filled << ", lines " << share(lines, is_mesh);
  EXPECT_GT(share(lines, is_mesh), 0.001);

  // P writes the picture shown, overlay and all, into the working folder.
  viewer.on_display("xdotool windowfocus " + window + " key P");
  EXPECT_TRUE(poll_until(20, [&] {
    return viewer.output().find("wrote quillmoor_screenshot_1.png\n") != std::string::npos;
  })) << viewer.output();
  const Screenshot written = read_ppm(
      command_output("convert '" + folder.path("quillmoor_screenshot_1.png") + "' -depth 8 ppm:-"));
  ASSERT_EQ(written.width, 800);
  EXPECT_GT(share(written, is_background), 0.5);
  EXPECT_GT(share(written, is_mesh), 0.001);
  EXPECT_GT(share(written, is_text), 0.0005); // the overlay

  viewer.on_display("xdotool windowfocus " + window + " key Q");
  EXPECT_TRUE(poll_until(20, [&] { return !viewer.running(); }));
  const int status = viewer.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace

// A strip of three squares facing the camera, each with a material: two with pictures (PNG,
// relative to the glTF file), one with a base colour only. The viewer draws each picture on
// its own squares; --texture puts one picture on all of them.
TEST(View, MaterialPicturesAndColoursAreDrawn)
{
  Quillmoor_folder folder;
  auto solid = [&](const std::string& name, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 8 * 8; ++i)
      rgb.insert(rgb.end(), {r, g, b});
    ASSERT_TRUE(quillmoor::cli::write_picture(folder.path(name), 8, 8, rgb));
  };
  solid("red.png", 230, 20, 20);
  solid("green.png", 20, 230, 20);
  Mesh_object strip;
  for (int x = 0; x <= 3; ++x)
    for (int y = 0; y <= 1; ++y)
      strip.add_vertex(x, y, 0.0);
  strip.set_intermediate_texture();
  strip.add_intermediate_texture(0, 0);
  strip.add_intermediate_texture(1, 0);
  strip.add_intermediate_texture(1, 1);
  strip.add_intermediate_texture(0, 1);
  for (int s = 0; s < 3; ++s) {
    strip.add_polygon(std::vector<int>{2 * s, 2 * s + 2, 2 * s + 3, 2 * s + 1});
    strip.add_polygon_texture({0, 1, 2, 3});
  }
  strip.build_connectivity_index();
  strip.materials = {{"red", {1, 1, 1, 1}, folder.path("red.png")},
                     {"green", {1, 1, 1, 1}, folder.path("green.png")},
                     {"blue", {0.1, 0.1, 0.9, 1}, ""}};
  strip.polygon_materials = {0, 1, 2};
  strip.save_mesh_file(folder.path("strip.glb"));

  auto reddish = [](const unsigned char* p) { return p[0] > 120 && p[1] < 60 && p[2] < 60; };
  auto greenish = [](const unsigned char* p) { return p[1] > 120 && p[0] < 60 && p[2] < 60; };
  auto bluish = [](const unsigned char* p) { return p[2] > 120 && p[0] < 60 && p[1] < 60; };
  const Run_result run = folder.run({"view", "strip.glb", "--screenshot", "shot.ppm"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Screenshot shot = read_ppm(folder.read("shot.ppm"));
  for (auto in_class : {+reddish, +greenish, +bluish})
    EXPECT_GT(share(shot, in_class), 0.03);

  ASSERT_EQ(
      folder.run({"view", "strip.glb", "--texture", "green.png", "--screenshot", "one.ppm"}).status,
      0);
  const Screenshot one = read_ppm(folder.read("one.ppm"));
  EXPECT_GT(share(one, greenish), 3 * share(shot, greenish) - 0.02);
  EXPECT_EQ(share(one, reddish), 0);

  // A picture that is missing is reported; the rest is drawn.
  command_output("rm '" + folder.path("red.png") + "'");
  const Run_result missing = folder.run({"view", "strip.glb", "--screenshot", "shot.ppm"});
  ASSERT_EQ(missing.status, 0);
  // The glTF file names it beside itself, as the command (run in the folder) opens it.
  EXPECT_EQ(missing.err,
            "quillmoor: the picture red.png of material red cannot be opened; it is not shown\n");
}
