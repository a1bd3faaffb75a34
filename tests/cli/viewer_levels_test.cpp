// The viewer's levels of detail, drawn off-screen: a large mesh shows a lighter one while the
// view moves and itself at rest, both in the same place.
#include "cli/Viewer.hpp"

#include "e2e/scene_statistics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

using quillmoor::Mesh_object;
using quillmoor::cli::Viewer;

Screenshot shot_of(const std::vector<unsigned char>& rgb, int side)
{
  Screenshot shot;
  shot.width = shot.height = side;
  shot.rgb = rgb;
  return shot;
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

} // namespace
