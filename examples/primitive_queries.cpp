// Builds primitives and queries them: the torus vertex closest to a point, the point of a
// triangle closest to another, and a square clipped by a plane.
#include <quillmoor/geometry/Polygon.hpp>
#include <quillmoor/geometry/Triangle.hpp>
#include <quillmoor/mesh/Mesh_object.hpp>

#include <cstdio>
#include <vector>

using quillmoor::Mesh_object;
using quillmoor::Polygon;
using quillmoor::Triangle;
using quillmoor::V_3D;

static void print_point(const char* label, const V_3D& p)
{
  std::printf("%s(%g, %g, %g)\n", label, p.x, p.y, p.z);
}

int main()
{
  // Centre-circle radius 2 and tube radius 0.5 around the z axis, 16 by 32 vertices.
  const Mesh_object torus = Mesh_object::build_torus(2.0, 0.5, 16, 32);
  int closest = -1;
  const double distance = torus.get_closest_distance(V_3D(3, 0, 0.2), &closest);
  std::printf("torus of %d vertices and %d polygons: vertex %d is closest to (3, 0, 0.2), at %g\n",
              torus.vertex_number(), torus.polygon_number(), closest, distance);
  print_point("  that vertex: ", torus.get_vertex_v3d(closest));

  // region: 0 inside the triangle, 1 on an edge, 2 at a vertex.
  const Triangle triangle(V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(0, 1, 0));
  int region = -1;
  const V_3D on_triangle = triangle.closest_point(V_3D(1, 1, 1), &region);
  print_point("closest point of the triangle to (1, 1, 1): ", on_triangle);
  std::printf("  region %d\n", region);

  // Keeps the side of the plane that its normal points to: here x + y > 1.5.
  Polygon square(V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(1, 1, 0), V_3D(0, 1, 0));
  int type = -1;
  const std::vector<V_3D> clipped =
      square.half_space_intersection(V_3D(1, 1, 0), V_3D(0.75, 0.75, 0), &type);
  std::printf("the unit square clipped to x + y > 1.5 (type %d):\n", type);
  for (const V_3D& corner : clipped)
    print_point("  ", corner);
  return 0;
}
