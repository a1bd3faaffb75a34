/*
 * Checks the ready-made cube, torus, sphere and icosahedron meshes: element counts, vertex
 * positions, corner orders and which way the faces wind. Winding is tested through
 * build_normal_per_polygon, which has to run before the normals are read; the dot product of a
 * normal with a known direction then tells the side it points to. The cubes face inwards, the
 * torus and icosahedron outwards, and the sphere inwards except for the triangles at its north
 * pole.
 */
#include "mesh/Mesh_object.hpp"

#include "shared_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

V_3D centroid(const Mesh_object& mesh, int k_polygon)
{
  V_3D sum;
  const int n = mesh.polygon_size(k_polygon);
  for (int k = 0; k < n; ++k)
    sum += mesh.get_vertex_v3d(k_polygon, k);
  return sum / n;
}

// Starts from a named triangle with tables and normals, so the later checks for the name NO_NAME,
// normal type -1 and an empty v_parameter show that the member set_cube replaces earlier contents
// instead of adding to them.
Mesh_object set_cube()
{
  Mesh_object mesh;
  mesh.set_name("cube");
  mesh.add_vertex(5, 5, 5);
  mesh.add_vertex(6, 5, 5);
  mesh.add_vertex(5, 6, 5);
  mesh.add_polygon(0, 1, 2);
  mesh.build_connectivity_index();
  mesh.build_normal_per_polygon();
  EXPECT_EQ(mesh.set_cube(), 0);
  return mesh;
}

TEST(MeshObjectBuilders, CountsAndExactFirstAndLastElements)
{
  struct Case {
    const char* name;
    Mesh_object mesh;
    int vertices, polygons;
    V_3D first_vertex, last_vertex;
    std::vector<int> first_polygon, last_polygon;
  };
  // A torus of n by m has n * m vertices and as many quads. A sphere of n rings by m has n * m + 2
  // vertices, (n - 1) * m quads and 2 * m pole triangles: 2 x 4 gives 10 vertices and 4 + 8 = 12
  // polygons.
  const Case cases[] = {
      {"set_cube", set_cube(), 8, 6, V_3D(0, 0, 0), V_3D(0, 1, 1), {0, 1, 2, 3}, {3, 2, 6, 7}},
      {"build_cube",
       Mesh_object::build_cube(),
       8,
       6,
       V_3D(0, 0, 0),
       V_3D(1, 1, 1),
       {0, 1, 4, 2},
       {0, 3, 5, 1}},
      {"torus",
       Mesh_object::build_torus(2, 0.5, 4, 4),
       16,
       16,
       V_3D(2.5, 0, 0),
       V_3D(0, -2, -0.5),
       {0, 1, 5, 4},
       {15, 12, 0, 3}},
      {"sphere 2 x 4",
       Mesh_object::build_parametric_sphere(2, 4),
       10,
       12,
       V_3D(0.866025, 0, 0.500001),
       V_3D(0, 0, -1),
       {0, 1, 5, 4},
       {9, 7, 4}},
      {"sphere 1 x 4",
       Mesh_object::build_parametric_sphere(1, 4),
       6,
       8,
       V_3D(1, 0, 0),
       V_3D(0, 0, -1),
       {4, 0, 1},
       {5, 3, 0}},
      {"icosahedron",
       Mesh_object::build_icosahedron(),
       12,
       20,
       V_3D(0.850651, 0.525731, 0),
       V_3D(0, -0.850651, -0.525731),
       {0, 8, 4},
       {11, 7, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh_object& mesh = c.mesh;
    EXPECT_EQ(mesh.vertex_number(), c.vertices);
    EXPECT_EQ(mesh.polygon_number(), c.polygons);
    EXPECT_EQ(mesh.get_name(), "NO_NAME");
    EXPECT_EQ(mesh.normal_type(), -1);
    EXPECT_TRUE(mesh.v_parameter.empty());
    expect_near(mesh.get_vertex_v3d(0), c.first_vertex, 2e-6);
    // The last vertex needs the looser bound: with pi as 3.14159, three quarter turns fall about
    // 4e-6 radians short, which the torus radius of 2 turns into an error of about 8e-6.
    expect_near(mesh.get_vertex_v3d(c.vertices - 1), c.last_vertex, 2e-5);
    EXPECT_EQ(mesh.get_index_of_polygon(0), c.first_polygon);
    EXPECT_EQ(mesh.get_index_of_polygon(c.polygons - 1), c.last_polygon);
    // Tables are built: the fan triangulation covers every polygon.
    int triangles = 0;
    for (int p = 0; p < c.polygons; ++p)
      triangles += mesh.polygon_size(p) - 2;
    EXPECT_EQ(mesh.get_triangle_number(), triangles);
  }
}

TEST(MeshObjectBuilders, TorusAndSphereDetails)
{
  const Mesh_object torus = Mesh_object::build_torus(2, 0.5, 4, 4);
  // pi is 3.14159: a quarter turn of the tube leaves cos slightly above 0.
  expect_near(torus.get_vertex_v3d(4), V_3D(2.0000007, 0, 0.5), 1e-7);
  // cos(1.570795) is about 1.33e-6, and half of that puts x at about 2.00000066. A more exact pi
  // would fail this check.
  EXPECT_GT(torus.get_vertex_v3d(4).x, 2.0000006);

  const Mesh_object sphere = Mesh_object::build_parametric_sphere(2, 4);
  expect_near(sphere.get_vertex_v3d(8), V_3D(0, 0, 1), 0);
  // Ring 0 carries the quads, then the pole triangles alternate north and south.
  EXPECT_EQ(sphere.get_index_of_polygon(3), (std::vector<int>{3, 0, 4, 7}));
  // Both kinds of pole triangle follow their ring in the same direction, so seen from outside the
  // north ones wind opposite to the south ones.
  EXPECT_EQ(sphere.get_index_of_polygon(4), (std::vector<int>{8, 0, 1}));
  EXPECT_EQ(sphere.get_index_of_polygon(5), (std::vector<int>{9, 4, 5}));
  // The rings sit at 60 and 120 degrees from the pole.
  EXPECT_NEAR(sphere.get_vertex_v3d(5).z, -0.5, 1e-5);
  expect_near(sphere.get_vertex_v3d(5), V_3D(0, 0.866025, -0.5), 1e-5);
}

TEST(MeshObjectBuilders, CubeNormalsPointInwards)
{
  struct Case {
    const char* name;
    Mesh_object mesh;
    V_3D normal[6];
  };
  const Case cases[] = {
      {"set_cube",
       set_cube(),
       {V_3D(0, 0, 1), V_3D(1, 0, 0), V_3D(0, 0, -1), V_3D(-1, 0, 0), V_3D(0, 1, 0),
        V_3D(0, -1, 0)}},
      {"build_cube",
       Mesh_object::build_cube(),
       {V_3D(0, 0, 1), V_3D(-1, 0, 0), V_3D(0, 0, -1), V_3D(1, 0, 0), V_3D(0, -1, 0),
        V_3D(0, 1, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh = c.mesh;
    mesh.build_normal_per_polygon();
    for (int p = 0; p < 6; ++p) {
      SCOPED_TRACE(p);
      expect_near(mesh.get_polygon_normal(p), c.normal[p], 1e-9);
      // Inwards: towards the cube's centre from the face.
      EXPECT_GT(mesh.get_polygon_normal(p).dot(V_3D(0.5, 0.5, 0.5) - centroid(mesh, p)), 0);
    }
  }
}

TEST(MeshObjectBuilders, TorusNormalsPointAwayFromTheCentreCircle)
{
  const int n = 6, m = 8;
  Mesh_object torus = Mesh_object::build_torus(3, 1, n, m);
  torus.build_normal_per_polygon();
  for (int u = 0; u < n; ++u)
    for (int j = 0; j < m; ++j) {
      // Outward surface normal in the middle of the quad.
      const double theta = (u + 0.5) / n * 2 * M_PI, phi = (j + 0.5) / m * 2 * M_PI;
      const V_3D outward(cos(theta) * cos(phi), cos(theta) * sin(phi), sin(theta));
      // Polygon u * m + j is quad j of tube step u, so u = 1, j = 2 is polygon 10. The quads are
      // flat and only approximate the surface, so the bound is 0.7, about 45 degrees, and not 1.
      EXPECT_GT(torus.get_polygon_normal(u * m + j).dot(outward), 0.7) << u << " " << j;
    }
}

TEST(MeshObjectBuilders, SphereNormalsInwardsExceptAtTheNorthPole)
{
  const int n = 3, m = 6;
  Mesh_object sphere = Mesh_object::build_parametric_sphere(n, m);
  sphere.build_normal_per_polygon();
  int outward = 0;
  for (int p = 0; p < sphere.polygon_number(); ++p) {
    // The sphere is centred on the origin, so the centroid itself serves as the outward direction.
    const double side = sphere.get_polygon_normal(p).dot(centroid(sphere, p));
    // Vertex n * m = 18 is the north pole and comes first in its triangles.
    const bool north = sphere.polygon_size(p) == 3 && sphere.get_index(p, 0) == n * m;
    EXPECT_EQ(side > 0, north) << p;
    outward += side > 0;
  }
  EXPECT_EQ(outward, m);
}

TEST(MeshObjectBuilders, IcosahedronIsClosedAndOutwards)
{
  Mesh_object ico = Mesh_object::build_icosahedron();
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(ico.get_vertex_v3d(i).norm(), 1, 1e-6);
    EXPECT_EQ(ico.get_polygon_ring(i).size(), 5) << i;
  }
  // Single-precision constants: t = 1.6180340051651, k = 1 / sqrtf(t * t + 1).
  const double t = 1.6180340051651;
  // The square root has to be taken in single precision here too: its rounding is far larger than
  // the 1e-12 allowed below.
  const double k = 1 / static_cast<double>(sqrtf(static_cast<float>(t * t + 1)));
  EXPECT_NEAR(ico.get_vertex_v3d(0).x, t * k, 1e-12);
  EXPECT_NEAR(ico.get_vertex_v3d(0).y, k, 1e-12);

  // Counts each triangle side by direction. On a closed surface with consistent winding, a side
  // occurs once in each direction, so the 60 directed sides pair up into 30 edges.
  std::map<std::pair<int, int>, int> directed;
  for (int p = 0; p < 20; ++p)
    for (int c = 0; c < 3; ++c)
      ++directed[{ico.get_index(p, c), ico.get_index(p, (c + 1) % 3)}];
  int edges = 0;
  for (const auto& edge : directed) {
    EXPECT_EQ(edge.second, 1);
    EXPECT_EQ(directed.count({edge.first.second, edge.first.first}), 1u);
    edges += edge.first.first < edge.first.second;
  }
  EXPECT_EQ(edges, 30);

  ico.build_normal_per_polygon();
  // The dot product is the distance of the face plane from the origin, about 0.795 for an
  // icosahedron with unit vertices.
  for (int p = 0; p < 20; ++p)
    EXPECT_GT(ico.get_polygon_normal(p).dot(centroid(ico, p)), 0.7) << p;
}

} // namespace
