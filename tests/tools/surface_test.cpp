#include "mesh/processing/Simplification.hpp"
#include "tools/Tetra_surface.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const double pi = 3.14159265358979323846;

double sphere(Vec3 p)
{
  return length(p) - 1;
}

// Torus about the y axis: ring radius 1, tube radius 0.35.
double torus(Vec3 p)
{
  return std::hypot(std::hypot(p.x, p.z) - 1, p.y) - 0.35;
}

double two_spheres(Vec3 p)
{
  return std::min(sphere_distance(p, {-1.5, 0, 0}, 1), sphere_distance(p, {1.5, 0, 0}, 1));
}

// A square sheet 2 wide and 0.1 thick: its two sides lie closer together than most edges of
// a coarse mesh of it.
double sheet(Vec3 p)
{
  Vec3 q = {std::fabs(p.x) - 1, std::fabs(p.y) - 0.05, std::fabs(p.z) - 1};
  Vec3 outside = {std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0)};
  return length(outside) + std::min(std::max({q.x, q.y, q.z}), 0.0);
}

// A closed shape given by its distance field, with its bounding box and what a sound mesh of
// it must show.
struct Shape {
  const char* what;
  double (*field)(Vec3);
  Vec3 lo, hi;
  int components, genus;
  double volume;
};

const Shape ball = {"sphere", sphere, {-1, -1, -1}, {1, 1, 1}, 1, 0, 4 * pi / 3};
const Shape ring = {"torus", torus, {-1.35, -0.35, -1.35},   {1.35, 0.35, 1.35},
                    1,       1,     2 * pi* pi * 0.35 * 0.35};
const Shape pair = {"two spheres", two_spheres, {-2.5, -1, -1}, {2.5, 1, 1}, 2, 0, 8 * pi / 3};
const Shape thin_sheet = {"thin sheet", sheet, {-1, -0.05, -1}, {1, 0.05, 1}, 1, 0, 2 * 2 * 0.1};

// The extracted surface reduced by the library's simplify to at most target triangles.
Triangle_mesh reduce_to(const Triangle_mesh& surface, int target)
{
  Mesh_object mesh;
  for (const Vec3& p : surface.vertices)
    mesh.add_vertex(p.x, p.y, p.z);
  for (size_t t = 0; t < surface.triangles.size(); t += 3)
    mesh.add_polygon(surface.triangles[t], surface.triangles[t + 1], surface.triangles[t + 2]);
  mesh.build_connectivity_index();
  Simplify_options options;
  options.target_triangles = target;
  const Mesh_object reduced = simplify(mesh, options).mesh;
  Triangle_mesh out;
  for (int v = 0; v < reduced.get_vertex_number(); ++v)
    out.vertices.push_back(
        {reduced.get_vertex(v, 0), reduced.get_vertex(v, 1), reduced.get_vertex(v, 2)});
  for (int t = 0; t < reduced.polygon_number(); ++t)
    for (int c = 0; c < 3; ++c)
      out.triangles.push_back(reduced.get_index(t, c));
  return out;
}

} // namespace

TEST(Tetra_surface, ClosedOutwardSurfacesOfTheRightShape)
{
  for (const Shape& c : {ball, ring, pair}) {
    SCOPED_TRACE(c.what);
    Triangle_mesh m = extract_tetra_surface(c.field, c.lo, c.hi, 0.05);
    Mesh_report r = check_mesh(m);
    EXPECT_TRUE(r.sound());
    EXPECT_EQ(r.components, c.components);
    EXPECT_EQ(r.genus(), c.genus);
    EXPECT_NEAR(r.volume, c.volume, 0.02 * c.volume);
    double worst = 0;
    for (Vec3 p : m.vertices)
      worst = std::max(worst, std::fabs(c.field(p)));
    EXPECT_LT(worst, 0.01);
  }
}

TEST(Simplified_surface, ReducesToTheTargetAndStaysClosed)
{
  const struct {
    Shape shape;
    int target;
  } cases[] = {{ball, 100}, {ring, 200}, {thin_sheet, 40}};
  for (const auto& [c, target] : cases) {
    SCOPED_TRACE(c.what);
    const Triangle_mesh surface = extract_tetra_surface(c.field, c.lo, c.hi, 0.04);
    int before = surface.triangle_number();
    Triangle_mesh m = reduce_to(surface, target);
    EXPECT_EQ(m.triangle_number(), target);
    Mesh_report r = check_mesh(m);
    EXPECT_TRUE(r.sound());
    EXPECT_EQ(r.genus(), c.genus);
    EXPECT_EQ(r.vertices, target / 2 + 2 - 2 * c.genus);
    EXPECT_NEAR(r.volume, c.volume, 0.15 * c.volume);
    EXPECT_GT(before, 20 * target);
  }
}

TEST(Simplified_surface, StopsAtTheSmallestClosedMesh)
{
  // No collapse may leave a vertex with fewer than three neighbours: a sphere ends as a
  // tetrahedron, a torus keeps its hole.
  Mesh_report r =
      check_mesh(reduce_to(extract_tetra_surface(ball.field, ball.lo, ball.hi, 0.1), 0));
  EXPECT_EQ(r.triangles, 4);
  EXPECT_TRUE(r.sound());
  EXPECT_EQ(r.vertices, 4);

  Mesh_report t =
      check_mesh(reduce_to(extract_tetra_surface(ring.field, ring.lo, ring.hi, 0.1), 0));
  EXPECT_GT(t.triangles, 4);
  EXPECT_TRUE(t.sound());
  EXPECT_EQ(t.genus(), 1);
}
