// Mesh_object polygon editing: Connectivity forwarders, polygons to and from geometry, merging.
#include "mesh/Mesh_object.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"
#include "geometry/Polygon.hpp"

namespace quillmoor
{

// Changes polygons in place through connectivity, and carries whole polygons or meshes between
// coordinates and the two parts of the mesh: the points in point_set and the indices naming them
// in connectivity. On the adding paths the points go in at the end, so existing numbers stay
// valid. None of this code touches v_parameter, so normals built earlier must be built again after
// a change of shape.
int Mesh_object::flip_polygon()
{
  return connectivity.flip_polygon();
}
int Mesh_object::flip_polygon(int k_polygon)
{
  return connectivity.flip_polygon(k_polygon);
}
int Mesh_object::set_index(int k_polygon, int k_index, int value)
{
  return connectivity.set_index(k_polygon, k_index, value);
}
int Mesh_object::set_polygon(int k_polygon, const std::vector<int>& polygon)
{
  return connectivity.set_polygon(k_polygon, polygon);
}
int Mesh_object::find_polygon(const std::vector<int>& polygon) const
{
  return connectivity.find_polygon(polygon);
}

// Each corner becomes a new point even if an equal one exists. With 10 points present, a triangle
// adds points 10, 11 and 12 and the entries 10 11 12 -1.
int Mesh_object::add_polygon_direct(const Polygon& polygon)
{
  for (int k = 0; k < polygon.size(); ++k) {
    point_set.add_vertex(polygon[k]);
    connectivity.add_index(point_set.size() - 1);
  }
  // The -1 closes the polygon; without it the indices of the next one would run on from these.
  connectivity.add_index(-1);
  return 0;
}

std::vector<int> Mesh_object::add_unique_polygon(const Polygon& polygon)
{
  const double tolerance = 0.00001;
  // The vertices added on the way go again when add_polygon refuses the polygon.
  const int vertices_before = point_set.size();
  // Cutting back to the old size is enough, because new points go at the end and reused ones lie
  // below it.
  Rollback_on_failure drop_vertices([&] { point_set.resize(vertices_before); });
  std::vector<int> corners;
  for (int k = 0; k < polygon.size(); ++k) {
    const V_3D point = polygon[k];
    // The search also sees points added by earlier corners of this polygon, so two corners within
    // the tolerance can get the same number.
    int k_vertex = point_set.exist(point, tolerance);
    if (k_vertex == -1) {
      point_set.add_vertex(point);
      k_vertex = point_set.size() - 1;
    }
    corners.push_back(k_vertex);
  }
  connectivity.add_polygon(corners);
  return corners;
}

Polygon Mesh_object::get_polygon(int k_polygon) const
{
  if (k_polygon < 0 || k_polygon >= polygon_number())
    quill_fail("Error in get_polygon(%d) in Mesh_object, size=%d\n", k_polygon, polygon_number());
  std::vector<V_3D> points;
  for (int k_vertex : connectivity.get_index_of_polygon(k_polygon))
    points.push_back(point_set(k_vertex));
  return Polygon(points);
}

Mesh_object& Mesh_object::operator+=(const Mesh_object& other)
{
  // Counted before appending, so that a mesh can be merged into itself.
  // The polygons are gathered first, so that one that add_polygon refuses leaves this mesh as
  // it was.
  const int base = point_set.size();
  const int other_polygons = other.polygon_number();
  Connectivity added;
  for (int k_polygon = 0; k_polygon < other_polygons; ++k_polygon)
    added.add_polygon(int_vector(other.connectivity.get_index_of_polygon(k_polygon)) + base);
  point_set.add_vertex(other.point_set);
  // These indices are already shifted and closed by their -1, so they are copied as they stand.
  // With 8 points here before the merge, polygon 0 1 2 of other arrives as 8 9 10.
  const int* entry = added.get_index();
  for (int i = 0; i < added.size_index(); ++i)
    connectivity.add_index(entry[i]);
  return *this;
}

Mesh_object operator+(const Mesh_object& a, const Mesh_object& b)
{
  Mesh_object sum(a);
  sum += b;
  return sum;
}

Mesh_object operator+(const Mesh_object& mesh, const V_3D& offset)
{
  // Only coordinates move; the point numbers stay, so the polygons need no change.
  Mesh_object moved(mesh);
  for (int k_vertex = 0; k_vertex < moved.point_set.size(); ++k_vertex)
    moved.point_set.set_vertex(k_vertex, moved.point_set(k_vertex) + offset);
  return moved;
}

} // namespace quillmoor
