// The demo's generated data (build/data), read with the library's own readers.
#include "app/scene_state.hpp"
#include "app/skybox.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/Mesh_object_loader.hpp"
#include "render/Texture.hpp"
#include "tools/Scenery_pictures.hpp"
#include "tools/Triangle_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

const std::string data = std::string(QUILLMOOR_BUILD_DIR) + "/data";

Vec3 vec(const V_3D& v)
{
  return {v.x, v.y, v.z};
}

Triangle_mesh triangles_of(const Mesh_object& m)
{
  Triangle_mesh t;
  for (int v = 0; v < m.vertex_number(); ++v)
    t.vertices.push_back(vec(m.get_vertex_v3d(v)));
  for (int p = 0; p < m.polygon_number(); ++p) {
    EXPECT_EQ(m.polygon_size(p), 3);
    for (int k = 0; k < 3; ++k)
      t.triangles.push_back(m.get_index(p, k));
  }
  return t;
}

// Mean colour difference between pixel runs of two pictures, in byte units: the run of a
// starts at (ax, ay) and steps by (adx, ady), likewise for b.
double run_difference(Texture& a, int ax, int ay, int adx, int ady, Texture& b, int bx, int by,
                      int bdx, int bdy, int count)
{
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = a.get_data() + 4 * ((ay + i * ady) * a.get_Nx() + ax + i * adx);
    const unsigned char* q = b.get_data() + 4 * ((by + i * bdy) * b.get_Nx() + bx + i * bdx);
    for (int k = 0; k < 3; ++k)
      sum += std::abs(p[k] - q[k]);
  }
  return sum / (3.0 * count);
}

// Mean difference between neighbouring columns (or rows) across the whole picture.
double column_step(Texture& t)
{
  double sum = 0;
  for (int x = 0; x + 1 < t.get_Nx(); ++x)
    sum += run_difference(t, x, 0, 0, 1, t, x + 1, 0, 0, 1, t.get_Ny());
  return sum / (t.get_Nx() - 1);
}
double row_step(Texture& t)
{
  double sum = 0;
  for (int y = 0; y + 1 < t.get_Ny(); ++y)
    sum += run_difference(t, 0, y, 1, 0, t, 0, y + 1, 1, 0, t.get_Nx());
  return sum / (t.get_Ny() - 1);
}

class Pictures : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (const char* name : {"XN", "ZN", "XP", "ZP", "YP", "YN"})
      ASSERT_EQ(picture[name].load_picture(data + "/textures/" + name + ".ppm"), 0) << name;
  }
  std::map<std::string, Texture> picture;
};

} // namespace

TEST(Data_files, DragonLevelsAreClosedUprightAndHalveTheirTriangles)
{
  int previous = 0;
  for (int level = 0; level < 8; ++level) {
    SCOPED_TRACE(level);
    Mesh_object m;
    m.load_off_file(data + "/meshes/dragon_" + std::to_string(level) + ".off");
    int count = m.polygon_number();
    if (level == 0) {
      EXPECT_GE(count, 8000);
      EXPECT_LE(count, 40000);
    } else {
      EXPECT_NEAR(static_cast<double>(previous) / count, 2.0, 0.2);
    }
    if (level == 7) {
      EXPECT_GE(count, 150);
      EXPECT_LE(count, 700);
    }
    previous = count;

    Mesh_report r = check_mesh(triangles_of(m));
    EXPECT_TRUE(r.sound()) << r.open_edges << " open, " << r.repeated_edges << " repeated, "
                           << r.pinched_vertices << " pinched";
    EXPECT_EQ(r.components, 1);

    // The library's polygon normals face out: the flux of the position through the surface,
    // three times the volume, is positive.
    m.build_normal_per_polygon();
    double flux = 0;
    for (int p = 0; p < count; ++p) {
      Vec3 a = vec(m.get_vertex_v3d(p, 0)), b = vec(m.get_vertex_v3d(p, 1)),
           c = vec(m.get_vertex_v3d(p, 2));
      double area = 0.5 * length(cross(b - a, c - a));
      flux += area * dot(vec(m.get_polygon_normal(p)), (1.0 / 3) * (a + b + c));
    }
    EXPECT_NEAR(flux, 3 * r.volume, 0.05 * 3 * r.volume);
    EXPECT_GT(flux, 0);

    // Upright: the heavy body sits in the lower half, the thin wings above it. Head first
    // along -x: the front end stands higher than the tail end.
    double low = r.lo.y, high = r.hi.y, length_x = r.hi.x - r.lo.x;
    Vec3 centroid{};
    double volume = 0;
    double front = 0, back = 0;
    int n_front = 0, n_back = 0;
    for (int p = 0; p < count; ++p) {
      Vec3 a = vec(m.get_vertex_v3d(p, 0)), b = vec(m.get_vertex_v3d(p, 1)),
           c = vec(m.get_vertex_v3d(p, 2));
      double v = dot(a, cross(b, c)) / 6;
      centroid = centroid + (v / 4) * (a + b + c);
      volume += v;
    }
    centroid = (1 / volume) * centroid;
    for (int v = 0; v < m.vertex_number(); ++v) {
      Vec3 q = vec(m.get_vertex_v3d(v));
      if (q.x < r.lo.x + 0.15 * length_x) {
        front += q.y;
        ++n_front;
      } else if (q.x > r.hi.x - 0.15 * length_x) {
        back += q.y;
        ++n_back;
      }
    }
    EXPECT_LT(centroid.y, low + 0.5 * (high - low));
    EXPECT_GT(front / n_front, back / n_back + 0.2 * (high - low));
    EXPECT_NEAR(low, 0, 0.01 * (high - low));
  }
}

TEST(Data_files, TexturedQuadIsTheUnitSquareWithItsOwnCorners)
{
  Mesh_object quad;
  std::string path = data + "/meshes/textured_quad.obj";
  quad.load_obj_file(path);
  Mesh_object_loader().load_obj_texture(path.c_str(), &quad);
  ASSERT_EQ(quad.vertex_number(), 4);
  ASSERT_EQ(quad.polygon_number(), 1);
  ASSERT_EQ(quad.polygon_size(0), 4);
  EXPECT_EQ(quad.get_texture_polygon_number(), 1);
  double area = 0;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    V_3D p = quad.get_vertex_v3d(0, k), q = quad.get_vertex_v3d(0, (k + 1) % 4);
    double u = -1, v = -1;
    EXPECT_EQ(quad.get_intermediate_texture(0, k, &u, &v), 0);
    EXPECT_EQ(p.x, u);
    EXPECT_EQ(p.y, v);
    EXPECT_EQ(p.z, 0);
    EXPECT_TRUE(p.x == 0 || p.x == 1);
    EXPECT_TRUE(p.y == 0 || p.y == 1);
    area += 0.5 * (p.x * q.y - q.x * p.y);
  }
  EXPECT_EQ(area, 1); // the whole square, counter-clockwise seen from +z
}

TEST(Data_files, FacePlacesMatchTheSkyboxBuiltFromTheQuad)
{
  // The demo's skybox faces built from the generated quad, each named after the picture
  // load_skybox gives it. A corner with texture pair (s, v) is drawn with texture coordinate
  // (s, 1 - v), so it shows the picture's point u = s, t = 1 - v.
  ASSERT_EQ(build_skybox_faces((data + "/meshes/textured_quad.obj").c_str()), 0);
  const std::map<std::string, const Mesh_object*> face = {{"XN", &skybox_forward},
                                                          {"ZP", &skybox_left},
                                                          {"ZN", &skybox_right},
                                                          {"XP", &skybox_backward},
                                                          {"YP", &skybox_up}};
  for (const Sky_face& f : skybox_faces()) {
    SCOPED_TRACE(f.name);
    const Mesh_object& m = *face.at(f.name);
    ASSERT_EQ(m.get_texture_polygon_number(), 1);
    for (int k = 0; k < 4; ++k) {
      double s = 0, v = 0;
      EXPECT_EQ(m.get_intermediate_texture(0, k, &s, &v), 0);
      Vec3 expected = vec(m.get_vertex_v3d(0, k));
      Vec3 got = f.point(s, 1 - v);
      EXPECT_LT(length(got - expected), 0.01) << k;
    }
  }
}

TEST_F(Pictures, SizesAndDepth)
{
  for (auto& [name, t] : picture) {
    SCOPED_TRACE(name);
    EXPECT_EQ(t.get_depth(), 4);
    EXPECT_GT(t.get_Nx(), 0);
    EXPECT_LE(t.get_Nx() * t.get_Ny(), 512 * 512);
  }
  EXPECT_EQ(picture["YN"].get_Nx(), picture["YN"].get_Ny());
  EXPECT_EQ(picture["YP"].get_Nx(), picture["YP"].get_Ny());
  for (const char* wall : {"ZN", "XP", "ZP"}) {
    EXPECT_EQ(picture[wall].get_Nx(), picture["XN"].get_Nx());
    EXPECT_EQ(picture[wall].get_Ny(), picture["XN"].get_Ny());
  }
}

TEST_F(Pictures, WallsMeetEachOtherAndTheCeilingWithoutSeams)
{
  Texture &xn = picture["XN"], &zn = picture["ZN"], &xp = picture["XP"], &zp = picture["ZP"];
  int w = xn.get_Nx(), h = xn.get_Ny();
  double step = (column_step(xn) + column_step(zn) + column_step(xp) + column_step(zp)) / 4;
  // Around the viewer: XN left to right, ZN left to right, XP right to left, ZP left to right.
  struct Seam {
    const char* what;
    Texture &a, &b;
    int a_column, b_column;
  } seams[] = {
      {"XN to ZN", xn, zn, w - 1, 0},
      {"ZN to XP", zn, xp, w - 1, w - 1},
      {"XP to ZP", xp, zp, 0, 0},
      {"ZP to XN", zp, xn, w - 1, 0},
  };
  for (const Seam& s : seams) {
    SCOPED_TRACE(s.what);
    double across = run_difference(s.a, s.a_column, 0, 0, 1, s.b, s.b_column, 0, 0, 1, h);
    EXPECT_LT(across, 2 * step + 1);
    // The other end of b would not match: the check tells the ends apart.
    double wrong = run_difference(s.a, s.a_column, 0, 0, 1, s.b, w - 1 - s.b_column, 0, 0, 1, h);
    EXPECT_GT(wrong, 2 * across);
  }

  // Top row of each wall against the ceiling pixels at the same places.
  Texture& yp = picture["YP"];
  int n = yp.get_Nx();
  double ceiling_step = (row_step(yp) + column_step(yp)) / 2;
  for (const Sky_face& f : skybox_faces()) {
    if (std::string(f.name) == "YP")
      continue;
    SCOPED_TRACE(f.name);
    Texture& wall = picture[f.name];
    double sum = 0;
    for (int x = 0; x < w; ++x) {
      Vec3 p = f.point((x + 0.5) / w, 0.5 / h);
      int cx = std::clamp(static_cast<int>((p.x / 230 + 0.5) * n), 0, n - 1);
      int cy = std::clamp(static_cast<int>((0.5 - p.z / 230) * n), 0, n - 1);
      sum += run_difference(wall, x, 0, 0, 0, yp, cx, cy, 0, 0, 1);
    }
    EXPECT_LT(sum / w, 2 * ceiling_step + 2);
  }
}

TEST_F(Pictures, GroundTilesAndMeetsTheWalls)
{
  Texture& g = picture["YN"];
  int n = g.get_Nx();
  EXPECT_LT(run_difference(g, n - 1, 0, 0, 1, g, 0, 0, 0, 1, n), 2 * column_step(g) + 1);
  EXPECT_LT(run_difference(g, 0, n - 1, 1, 0, g, 0, 0, 1, 0, n), 2 * row_step(g) + 1);

  // The bottom row of the walls, where they stand on the ground, has the ground's mean colour.
  double ground[3] = {0, 0, 0};
  for (int k = 0; k < 4 * n * n; ++k)
    if (k % 4 < 3)
      ground[k % 4] += g.get_data()[k] / double(n * n);
  for (const char* name : {"XN", "ZN", "XP", "ZP"}) {
    SCOPED_TRACE(name);
    Texture& wall = picture[name];
    int w = wall.get_Nx(), bottom = wall.get_Ny() - 1;
    for (int c = 0; c < 3; ++c) {
      double mean = 0;
      for (int x = 0; x < w; ++x)
        mean += wall.get_data()[4 * (bottom * w + x) + c] / double(w);
      EXPECT_NEAR(mean, ground[c], 8);
    }
  }
}
