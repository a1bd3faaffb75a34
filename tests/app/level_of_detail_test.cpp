#include "app/model_loading.hpp"
#include "app/scene_drawing.hpp"
#include "app/scene_state.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(Level_of_detail, DepthBandsOfTwoUnitsFromTheEyePlane)
{
  init_threshold_distance();
  // The eye looks down -z: depth is -z.
  const struct {
    double eye_z;
    int level;
  } cases[] = {
      {0.999, 0}, {0.5, 0}, {1e-9, 0}, {0, 1},      {-1.999, 1}, {-2, 2},
      {-3.5, 2},  {-4, 3},  {-6, 4},   {-9.999, 5}, {-10, 6},    {-11.999, 6},
      {-12, 7},   {-50, 7}, {-1e9, 7}, {1, -1},     {1.5, -1},   {400, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.eye_z);
    EXPECT_EQ(level_of_detail(c.eye_z), c.level);
  }
}

TEST(Level_of_detail, FileNamesCountFromZeroWithoutPadding)
{
  EXPECT_EQ(level_file_name(0), "data/meshes/dragon_0.off");
  EXPECT_EQ(level_file_name(7), "data/meshes/dragon_7.off");
  EXPECT_EQ(level_file_name(12), "data/meshes/dragon_12.off");
}

using Level_mesh = Temporary_folder_test;

TEST_F(Level_mesh, ScaledTurnedStandingInThePositiveOctantWithNormalsAndGreen)
{
  // A tetrahedron spanning x in [-1, 1], y in [0.5, 2], z in [-0.25, 0.75]: vertex 0 is the
  // only one at x = 1, vertex 2 the only one at y = 2.
  const std::string path = write("tetra.off", "OFF\n4 4 0\n"
                                              "1 0.5 0.25\n"
                                              "-1 0.5 -0.25\n"
                                              "0 2 0\n"
                                              "0 0.5 0.75\n"
                                              "3 0 1 2\n3 0 3 1\n3 1 3 2\n3 0 2 3\n");
  Mesh_object level;
  level.set_name("old name");
  ASSERT_EQ(load_level_mesh(path, level), 0);

  EXPECT_EQ(level.get_name(), path);
  ASSERT_EQ(level.vertex_number(), 4);
  ASSERT_EQ(level.polygon_number(), 4);
  const V_3D low = level.get_min_point(), high = level.get_max_point();
  for (double v : {low.x, low.y, low.z})
    EXPECT_NEAR(v, 0, 1e-9);
  // Scaled by 11 before the half turn about y, which maps (x, y, z) to (-x, y, -z).
  EXPECT_NEAR(high.x, 22, 1e-4);
  EXPECT_NEAR(high.y, 16.5, 1e-9);
  EXPECT_NEAR(high.z, 11, 1e-4);
  const V_3D first = level.get_vertex_v3d(0);
  EXPECT_NEAR(first.x, 0, 1e-4) << "x = 1 turns into the smallest x";
  EXPECT_NEAR(first.y, 0, 1e-9);
  EXPECT_NEAR(first.z, 11 * (0.75 - 0.25), 1e-4);

  EXPECT_EQ(level.normal_type(), 2);
  // Normals of the turned mesh: the top vertex 2 points up, and vertex 0, at x = 1 before the
  // turn, now points towards -x.
  EXPECT_GT(level.get_vertex_normal(2).y, 0.5);
  EXPECT_LT(level.get_vertex_normal(0).x, -0.3);
  ASSERT_EQ(level.color_type(), 1);
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    double r = 0, g = 0, b = 0, a = 0;
    level.get_per_vertex_color(v, &r, &g, &b, &a);
    EXPECT_DOUBLE_EQ(r, 0.1);
    EXPECT_DOUBLE_EQ(g, 0.4);
    EXPECT_DOUBLE_EQ(b, 0.2);
    EXPECT_DOUBLE_EQ(a, 1.0);
  }
}

TEST_F(Level_mesh, MissingFileEndsWithTheReadersMessage)
{
  const std::string path = folder + "/dragon_3.off";
  Mesh_object level;
  EXPECT_FAILS_WITH(load_level_mesh(path, level),
                    "ERROR loading " + path + " in load_off_file in Point_set\n");
}
