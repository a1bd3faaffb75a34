#include "app/skybox.hpp"

#include "app/scene_state.hpp"

#include "shared_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The faces made from the unit square with one texture pair per corner, (u, v) = (x, y).
class Skybox_faces : public Temporary_folder_test
{
protected:
  void SetUp() override
  {
    Temporary_folder_test::SetUp();
    if (HasFatalFailure())
      return;
    const std::string quad = write("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                               "f 1/1 2/2 3/3 4/4\n");
    ASSERT_EQ(build_skybox_faces(quad.c_str()), 0);
  }
};

struct Face {
  const char* name;
  Mesh_object* mesh;
  V_3D low, high;
};

} // namespace

TEST_F(Skybox_faces, WallsCeilingAndGroundTileAroundTheOrigin)
{
  const double h = 115, bottom = -0.12, top = 11.88;
  const Face faces[] = {
      {"forward", &skybox_forward, {-h, bottom, h}, {h, top, h}},
      {"backward", &skybox_backward, {-h, bottom, -h}, {h, top, -h}},
      {"right", &skybox_right, {h, bottom, -h}, {h, top, h}},
      {"left", &skybox_left, {-h, bottom, -h}, {-h, top, h}},
      {"up", &skybox_up, {-h, top, -h}, {h, top, h}},
      {"down", &skybox_down, {-h, bottom, -h}, {h, bottom, h}},
  };
  for (const Face& f : faces) {
    SCOPED_TRACE(f.name);
    const Mesh_object& m = *f.mesh;
    ASSERT_EQ(m.polygon_number(), 1);
    ASSERT_EQ(m.polygon_size(0), 4);
    const V_3D low = m.get_min_point(), high = m.get_max_point();
    EXPECT_NEAR(low.x, f.low.x, 1e-3);
    EXPECT_NEAR(low.y, f.low.y, 1e-3);
    EXPECT_NEAR(low.z, f.low.z, 1e-3);
    EXPECT_NEAR(high.x, f.high.x, 1e-3);
    EXPECT_NEAR(high.y, f.high.y, 1e-3);
    EXPECT_NEAR(high.z, f.high.z, 1e-3);

    EXPECT_EQ(m.texture_type(), 0);
    EXPECT_EQ(m.get_texture_number(), -1) << "pictures are uploaded by load_skybox only";
    ASSERT_EQ(m.color_type(), 1);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      double r = 0, g = 0, b = 0, a = 0;
      m.get_per_vertex_color(0, k, &r, &g, &b, &a);
      EXPECT_EQ(r, 0.8);
      EXPECT_EQ(g, 0.8);
      EXPECT_EQ(b, 0.8);
      EXPECT_EQ(a, 1.0);
    }
  }
}

TEST_F(Skybox_faces, WallPicturesStandUprightWithTheirEdgesAtTheCorners)
{
  // Going round the box anticlockwise seen from above, left, forward and right run from u = 0
  // to u = 1 and meet edge to edge; the backward wall runs the other way, so its picture is the
  // one seen mirrored from inside. v runs from the bottom up on every wall.
  const struct {
    const char* name;
    Mesh_object* mesh;
    V_3D u0, u1; // where the edges u = 0 and u = 1 stand, y left out
  } walls[] = {
      {"left", &skybox_left, {-115, 0, -115}, {-115, 0, 115}},
      {"forward", &skybox_forward, {-115, 0, 115}, {115, 0, 115}},
      {"right", &skybox_right, {115, 0, 115}, {115, 0, -115}},
      {"backward", &skybox_backward, {-115, 0, -115}, {115, 0, -115}},
  };
  for (const auto& w : walls) {
    SCOPED_TRACE(w.name);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      double u = -1, v = -1;
      w.mesh->get_intermediate_texture(0, k, &u, &v);
      const V_3D p = w.mesh->get_vertex_v3d(0, k);
      EXPECT_NEAR(p.y, -0.12 + 12 * v, 1e-3);
      const V_3D end = u == 0 ? w.u0 : w.u1;
      EXPECT_NEAR(p.x, end.x, 1e-3);
      EXPECT_NEAR(p.z, end.z, 1e-3);
    }
  }
}
