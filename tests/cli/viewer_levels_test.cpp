// The viewer's levels of detail, drawn off-screen: a large mesh shows a lighter one while the
// view moves and itself at rest, both in the same place.
#include "cli/Viewer.hpp"

#include "e2e/scene_statistics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

using quillmoor::Mesh_object;
using quillmoor::cli::Picture_settings;
using quillmoor::cli::Viewer;

Screenshot shot_of(const std::vector<unsigned char>& rgb, int width, int height)
{
  Screenshot shot;
  shot.width = width;
  shot.height = height;
  shot.rgb = rgb;
  return shot;
}

Screenshot shot_of(const std::vector<unsigned char>& rgb, int side)
{
  return shot_of(rgb, side, side);
}

bool is_mesh(const unsigned char* p)
{
  return p[2] > p[0] + 20 && p[2] > p[1] && p[0] < 230;
}

TEST(Viewer_levels, MovingViewDrawsTheLighterLevel)
{
  // 300 x 700 quads, two triangles each: above the threshold.
  Mesh_object torus = Mesh_object::build_torus(1, 0.4, 300, 700);
  torus.triangulate();
  ASSERT_GT(torus.get_triangle_number(), Viewer::proxy_threshold);
  Viewer viewer(torus, "torus");
  EXPECT_GT(viewer.proxy_triangle_number(), Viewer::proxy_triangles / 4);
  EXPECT_LT(viewer.proxy_triangle_number(), Viewer::proxy_triangles * 2);
  // Made by the simplifier, which meets its budget to a triangle.
  EXPECT_LE(viewer.proxy_triangle_number(), Viewer::proxy_triangles);
  EXPECT_GE(viewer.proxy_triangle_number(), Viewer::proxy_triangles - 1);
  viewer.open_offscreen(300, 300, "");
  const Screenshot rest = shot_of(viewer.picture(), 300);
  const Screenshot moving = shot_of(viewer.picture(true), 300);
  const double at_rest = share(rest, is_mesh), in_motion = share(moving, is_mesh);
  EXPECT_GT(at_rest, 0.2);
  EXPECT_NEAR(in_motion, at_rest, 0.1 * at_rest);
  long different = 0;
  for (size_t i = 0; i < rest.rgb.size(); ++i)
    different += rest.rgb[i] != moving.rgb[i];
  EXPECT_GT(different, 0);

  // A small mesh has no lighter level: moving or not, the same picture.
  Viewer small(Mesh_object::build_torus(1, 0.4, 10, 20), "small");
  EXPECT_EQ(small.proxy_triangle_number(), 0);
  small.open_offscreen(100, 100, "");
  EXPECT_TRUE(small.picture() == small.picture(true));
}

// A single picture draws only the triangles that reach a pixel centre: the same pixels as the
// viewer drawing them all, for tiny triangles (many per pixel, colours blended), a mesh turned
// until part of it leaves the picture, and a cube of a few large ones.
TEST(Viewer_levels, SinglePictureDrawsTheSamePixels)
{
  Mesh_object torus = Mesh_object::build_torus(1, 0.4, 300, 700);
  torus.triangulate();
  Mesh_object coloured = Mesh_object::build_torus(1, 0.4, 120, 240);
  coloured.set_per_vertex_color();
  for (int v = 0; v < coloured.get_vertex_number(); ++v)
    coloured.set_per_vertex_color(v, (v % 7) / 6.0, (v % 5) / 4.0, 0.5, 0.8);
  const Mesh_object cube = Mesh_object::build_cube();
  const struct {
    const char* name;
    const Mesh_object* mesh;
    int width, height;
    double azimuth, elevation;
    bool wireframe;
  } cases[] = {
      {"torus", &torus, 120, 80, -30, 20, false},
      {"torus from the side", &torus, 97, 131, 75, 80, false},
      {"torus in wireframe", &torus, 60, 60, 10, 40, true},
      {"coloured torus", &coloured, 150, 90, 0, 30, false},
      {"cube", &cube, 64, 64, -30, 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture_settings settings;
    settings.width = c.width;
    settings.height = c.height;
    settings.azimuth = c.azimuth;
    settings.elevation = c.elevation;
    settings.wireframe = c.wireframe;
    const std::vector<unsigned char> single = Viewer::offscreen_picture(*c.mesh, settings);
    Viewer viewer(*c.mesh, c.name, false);
    viewer.open_offscreen(c.width, c.height, "");
    viewer.set_view(c.azimuth, c.elevation);
    viewer.set_wireframe(c.wireframe);
    const std::vector<unsigned char> whole = viewer.picture();
    ASSERT_EQ(single.size(), whole.size());
    EXPECT_TRUE(single == whole);
    // Not blank: the mesh is in the picture.
    EXPECT_GT(share(shot_of(single, c.width, c.height),
                    [](const unsigned char* p) { return p[0] < 250 || p[2] < 250; }),
              0.05);
  }
}

} // namespace
