// Mesh_object builders of standard shapes: cube, icosahedron, parametric sphere, torus.
#include "mesh/Mesh_object.hpp"

#include "common/rounded_pi.hpp"

#include <cmath>

namespace quillmoor
{

// Builds standard shapes by adding vertices to point_set, then polygons that name them by number,
// and closes with build_all_index once the polygon list is complete. set_cube refills the object
// it is called on; the other builders fill a local mesh and return it. Vertex numbers follow the
// order of adding, so every face table or index formula depends on the vertex order beside it.
int Mesh_object::set_cube()
{
  destroy();
  const double corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (const double* point : corner)
    point_set.add_vertex(point);
  connectivity.add_polygon(0, 1, 2, 3);
  connectivity.add_polygon(0, 3, 7, 4);
  connectivity.add_polygon(4, 7, 6, 5);
  connectivity.add_polygon(2, 1, 5, 6);
  connectivity.add_polygon(0, 4, 5, 1);
  connectivity.add_polygon(3, 2, 6, 7);
  connectivity.build_all_index();
  return 0;
}

Mesh_object Mesh_object::build_cube()
{
  Mesh_object mesh;
  // The numbering differs from set_cube: (1, 1, 0) is vertex 4 here and vertex 2 there, so the two
  // face lists cannot be exchanged.
  const double corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                               {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  for (const double* point : corner)
    mesh.point_set.add_vertex(point);
  mesh.connectivity.add_polygon(0, 1, 4, 2);
  mesh.connectivity.add_polygon(1, 5, 7, 4);
  mesh.connectivity.add_polygon(3, 6, 7, 5);
  mesh.connectivity.add_polygon(2, 6, 3, 0);
  mesh.connectivity.add_polygon(2, 4, 7, 6);
  mesh.connectivity.add_polygon(0, 3, 5, 1);
  mesh.connectivity.build_all_index();
  return mesh;
}

Mesh_object Mesh_object::build_torus(double R, double r, int n, int m)
{
  Mesh_object mesh;
  for (int u = 0; u < n; ++u) {
    const double theta = (static_cast<double>(u) / n) * 2 * rounded_pi;
    const double c = R + r * cos(theta);
    const int w = (u + 1) % n;
    for (int j = 0; j < m; ++j) {
      const double phi = (static_cast<double>(j) / m) * 2 * rounded_pi;
      mesh.point_set.add_vertex(c * cos(phi), c * sin(phi), r * sin(theta));
      const int next = (j + 1) % m;
      // With m = 3, u = 0 and j = 2, next wraps to 0 and the quad is 2, 0, 3, 5. Ring w may not be
      // added yet; its numbers hold once the loops end.
      mesh.connectivity.add_polygon(u * m + j, u * m + next, w * m + next, w * m + j);
    }
  }
  mesh.connectivity.build_all_index();
  return mesh;
}

Mesh_object Mesh_object::build_parametric_sphere(int n, int m)
{
  Mesh_object mesh;
  for (int i = 0; i < n; ++i) {
    // Dividing by n + 1 keeps the rings off the poles: n = 3 gives 45, 90 and 135 degrees.
    const double theta = (static_cast<double>(i + 1) / (n + 1)) * rounded_pi;
    for (int j = 0; j < m; ++j) {
      const double phi = (static_cast<double>(j) / m) * (2 * rounded_pi);
      mesh.point_set.add_vertex(sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta));
      if (i < n - 1) {
        const int next = (j + 1) % m;
        mesh.connectivity.add_polygon(i * m + j, i * m + next, (i + 1) * m + next, (i + 1) * m + j);
      }
    }
  }
  // The poles come after the n * m ring vertices, north first: n = 3 and m = 4 give them 12 and
  // 13.
  const int north = n * m;
  const int south = n * m + 1;
  mesh.point_set.add_vertex(0, 0, 1);
  mesh.point_set.add_vertex(0, 0, -1);
  for (int j = 0; j < m; ++j) {
    const int a = (j + 1) % m;
    mesh.connectivity.add_polygon(north, j, a);
    mesh.connectivity.add_polygon(south, (n - 1) * m + j, (n - 1) * m + a);
  }
  mesh.connectivity.build_all_index();
  return mesh;
}

Mesh_object Mesh_object::build_icosahedron()
{
  Mesh_object mesh;
  // The golden ratio and the scale to the unit sphere, both from single-precision roots.
  const double t = (1 + static_cast<double>(sqrtf(5.0f))) / 2;
  const double k = 1 / static_cast<double>(sqrtf(static_cast<float>(t * t + 1)));
  const double corner[12][3] = {{t, 1, 0}, {-t, 1, 0}, {t, -1, 0}, {-t, -1, 0},
                                {1, 0, t}, {1, 0, -t}, {-1, 0, t}, {-1, 0, -t},
                                {0, t, 1}, {0, -t, 1}, {0, t, -1}, {0, -t, -1}};
  for (const double* point : corner)
    mesh.point_set.add_vertex(point);
  // Each corner holds one 0, one 1 and one t up to sign, so all share the length sqrt(t * t + 1),
  // about 1.902, and one factor fits them all.
  mesh.point_set.scale(k);
  const int triangle[20][3] = {{0, 8, 4},  {0, 5, 10}, {2, 4, 9},  {2, 11, 5}, {1, 6, 8},
                               {1, 10, 7}, {3, 9, 6},  {3, 7, 11}, {0, 10, 8}, {1, 8, 10},
                               {2, 9, 11}, {3, 11, 9}, {4, 2, 0},  {5, 0, 2},  {6, 1, 3},
                               {7, 3, 1},  {8, 6, 4},  {9, 4, 6},  {10, 5, 7}, {11, 7, 5}};
  for (const int* c : triangle)
    mesh.connectivity.add_polygon(c[0], c[1], c[2]);
  mesh.connectivity.build_all_index();
  return mesh;
}

} // namespace quillmoor
