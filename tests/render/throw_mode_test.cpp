// The throwing failure mode in the drawing classes: the exception carries exactly the line the
// default mode prints, no half-built array or display list is left behind, and the objects go
// on working. Also the warnings of these classes, routed to a host's handler.
#include "render/Drawable_mesh.hpp"
#include "render/OpenGL_drawer.hpp"
#include "render/Texture.hpp"

#include "failure.hpp"
#include "gl_capture.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// A triangle and a square side by side, in the scene square; tables built.
Mesh_object triangle_and_square()
{
  Mesh_object mesh;
  // Two vertices per step with x outermost: x = 0 gives 0 to 3, x = 0.5 gives 4 to 7, and the one
  // after the loops is 8.
  for (double x : {0.0, 0.5})
    for (double y : {0.0, 0.4}) {
      mesh.add_vertex(x, y, 0);
      mesh.add_vertex(x + 0.4, y, 0);
    }
  mesh.add_vertex(0.9, 0.9, 0);
  mesh.add_polygon(0, 1, 4);
  mesh.add_polygon(1, 2, 3, 4);
  mesh.build_connectivity_index();
  mesh.set_name("pair");
  return mesh;
}

using Throw_mode_gl = Gl_scene;

} // namespace

TEST(ThrowModeDrawable, FailedBuildLeavesNoArraysAndTheNextBuildWorks)
{
  // Texture pairs for the first polygon only: the flattening fails at the second.
  Mesh_object mapped = triangle_and_square();
  for (int t = 0; t < 3; ++t)
    mapped.add_intermediate_texture(0.1 * t, 0.2);
  // The texture index ends each polygon with -1, as the polygon index does, so it holds 0, 1, 2,
  // -1: size 4. The second polygon's first corner sits at index 4, after 0, 1, 4, -1, hence the
  // k_index(4) and size(4) expected below.
  mapped.add_polygon_texture({0, 1, 2});

  Drawable_mesh d;
  // A good build first fills the arrays, so finding them empty later shows that the failed build
  // dropped them.
  d.build_drawable(triangle_and_square());
  EXPECT_THROWS_FAILURE(d.build_drawable(mapped), "Error in get_intermediate_texture, k_index(4) "
                                                  "is wrong size(4)\n");
  EXPECT_TRUE(d.point_set.empty());
  EXPECT_TRUE(d.texture.empty());
  EXPECT_TRUE(d.connectivity_triangles.empty());
  EXPECT_EQ(d.get_texture_number(), -1);
  EXPECT_THROWS_FAILURE(d.polygon_size(0), "ERROR in Drawable_mesh in polygon_size(k_polygon=0), "
                                           "polygon number is 0\n");

  EXPECT_EQ(d.build_drawable(triangle_and_square()), 0);
  // Stored per corner, not per shared vertex: 3 + 4 corners with three coordinates each make 21
  // values.
  EXPECT_EQ(d.point_set.size(), 3u * 7);
  EXPECT_EQ(d.triangle_number(), 1);
  EXPECT_EQ(d.quad_number(), 1);
}

TEST_F(Throw_mode_gl, RegistryErrorsLeaveTheListsAsTheyWere)
{
  OpenGL_drawer drawer;
  const int first = drawer.add_draw_list(triangle_and_square());
  EXPECT_THROWS_FAILURE(drawer.draw_in_list(1),
                        "Error in OpenGL_drawer in draw_in_list(1), size of draw_list = 1\n");
  EXPECT_THROWS_FAILURE(drawer.set_draw_list(-2, triangle_and_square()),
                        "Error in set_draw_list(-2,mesh)\n");
  EXPECT_EQ(drawer.draw_list, std::vector<int>{first});
  // The refused call took no list name: Mesa hands out the next free name, which the refused
  // call would otherwise have taken.
  const int second = drawer.add_draw_list(triangle_and_square());
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(drawer.draw_list, (std::vector<int>{first, second}));
  EXPECT_EQ(drawer.draw_in_list(0), 0);
  EXPECT_EQ(drawer.draw_in_list(1), 0);
}

TEST(ThrowModeTexture, FailedLoadsLeaveNoPictureAndCloseTheFile)
{
  // mkdtemp writes the final name over the X's, so this must be a writable array, not a pointer to
  // a literal.
  char folder[] = "/tmp/quillmoor_throw_mode_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  const std::string good = dir + "/good.ppm";
  std::ofstream(good) << "P3\n2 1\n255\n1 2 3 4 5 6\n";
  const struct {
    const char* name;
    const char* text; // null: no such file
    const char* message;
  } cases[] = {
      {"no file", nullptr, "ERROR read file %s\n"},
      {"P5", "P5\n1 1\n255\n", "Error reading file %s, can only read P3 and P6 types\n"},
      {"bad size", "P3\n2 -1\n255\n", "Error in file %s, cannot read size\n"},
      {"data too short", "P3\n2 1\n255\n1 2 3 4 5\n", "Error reading value in file %s\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/bad.ppm";
    // Clears the previous case's file, so a case with null text really finds none; removing an
    // absent file is no error.
    std::filesystem::remove(path);
    if (c.text != nullptr)
      std::ofstream(path) << c.text;
    std::string expected = c.message;
    expected.replace(expected.find("%s"), 2, path);
    Texture t;
    // Loading a good picture first makes the checks below prove that a failed load discards the
    // old one.
    t.load_ppm_picture(good);
    EXPECT_THROWS_FAILURE(t.load_ppm_picture(path), expected);
    EXPECT_EQ(t.get_data(), nullptr);
    EXPECT_EQ(t.get_Nx(), -1);
    EXPECT_EQ(t.get_Ny(), -1);
    EXPECT_EQ(t.get_depth(), 0);
    EXPECT_EQ(t.load_picture(good), 0);
    EXPECT_EQ(t.get_Nx(), 2);
    // Pixels take four bytes in memory though the file gives three values, so byte 4 is the first
    // value of the second pixel: 4 from 1 2 3 4 5 6.
    EXPECT_EQ(t.get_data()[4], 4);
  }
  std::filesystem::remove_all(dir);
}

TEST(ThrowModeTexture, ErrorsWithoutAPicture)
{
  Texture t;
  float rgb[3];
  EXPECT_THROWS_FAILURE(t.get_linear_texel(0, 0, rgb),
                        "ERROR NO PICTURE in texture interpolation\n");
  EXPECT_THROWS_FAILURE(t.get_nearest_texel(0, 0, rgb), "");
  EXPECT_THROWS_FAILURE(t.export_ppm("/nonexistent/never"), "");
  EXPECT_EQ(t.get_data(), nullptr);
  EXPECT_EQ(t.destroy(), 0);
}

TEST_F(Throw_mode_gl, RenderWarningsReachTheHandlerAndNothingIsPrinted)
{
  OpenGL_drawer drawer;
  // Filling position 1 leaves position 0 in range but without a valid list, so draw_in_list(0)
  // warns and returns instead of throwing the range error.
  drawer.set_draw_list(1, triangle_and_square());
  char folder[] = "/tmp/quillmoor_throw_mode_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string picture = std::string(folder) + "/one.ppm";
  std::ofstream(picture) << "P3\n1 1\n255\n1 2 3\n";
  Texture t;
  // export_ppm throws when there is no picture, so one must be loaded to reach the warning about
  // the file it cannot create. The pixels stay in memory, so the folder can go at once.
  t.load_ppm_picture(picture);
  std::filesystem::remove_all(folder);
  std::vector<std::string> lines;
  int results = 0;
  const std::string printed = output_of([&] {
    Collected_warnings warnings;
    results += drawer.draw_in_list(0);
    results += t.export_ppm("/nonexistent/folder/sky");
    results += t.load_picture("sky.bmp");
    // Copied out here because the collector ends with the lambda.
    lines = warnings.lines;
  });
  EXPECT_EQ(printed, "");
  // Each of the three calls answers -1; the list below also fixes the order of their warnings.
  EXPECT_EQ(results, -3);
  EXPECT_EQ(lines, (std::vector<std::string>{"Invalid draw list in draw_in_list(0)\n",
                                             "ERROR CANNOT CREATE /nonexistent/folder/sky.ppm\n",
                                             "WARNING NO known format for sky.bmp\n"}));
}
