// Mesh_object spatial queries, forwarded to its Point_set.
#include "mesh/Mesh_object.hpp"

namespace quillmoor
{

// Answers distance and nearest or farthest vertex queries by handing each one to point_set, with
// the query point given as a V_3D, a coordinate pointer or three numbers. The polygons play no
// part: distances are to vertices, not to the surface between them, and a vertex that no polygon
// uses takes part like the others.
V_3D Mesh_object::get_closest_vertex(const double* point) const
{
  return point_set.get_closest_vertex(point);
}
V_3D Mesh_object::get_closest_vertex(double x, double y, double z) const
{
  return point_set.get_closest_vertex(x, y, z);
}
V_3D Mesh_object::get_closest_vertex(const V_3D& point) const
{
  return point_set.get_closest_vertex(point);
}
// The count n goes on as given, so Point_set decides what happens when it exceeds the number of
// points.
std::vector<int> Mesh_object::N_closest(double* point, int n) const
{
  return point_set.N_closest(point, n);
}
std::vector<int> Mesh_object::N_closest(double x, double y, double z, int n) const
{
  return point_set.N_closest(x, y, z, n);
}
std::vector<int> Mesh_object::N_closest(const V_3D& point, int n) const
{
  return point_set.N_closest(point, n);
}
double Mesh_object::distance_to_index(const V_3D& point, int k_vertex) const
{
  return point_set.distance_to_index(point, k_vertex);
}
double Mesh_object::distance_to_index(const double* point, int k_vertex) const
{
  return point_set.distance_to_index(point, k_vertex);
}
double Mesh_object::distance_to_index(double x, double y, double z, int k_vertex) const
{
  return point_set.distance_to_index(x, y, z, k_vertex);
}
// The pointer k_vertex is handed on without being read or written here, so whether it may be null
// is up to Point_set.
double Mesh_object::get_further_distance(const V_3D& point, int* k_vertex) const
{
  return point_set.get_further_distance(point, k_vertex);
}
double Mesh_object::get_further_distance(const double* point, int* k_vertex) const
{
  return point_set.get_further_distance(point, k_vertex);
}
double Mesh_object::get_further_distance(double x, double y, double z, int* k_vertex) const
{
  return point_set.get_further_distance(x, y, z, k_vertex);
}
double Mesh_object::get_closest_distance(const V_3D& point, int* k_vertex) const
{
  return point_set.get_closest_distance(point, k_vertex);
}
double Mesh_object::get_closest_distance(const double* point, int* k_vertex) const
{
  return point_set.get_closest_distance(point, k_vertex);
}
double Mesh_object::get_closest_distance(double x, double y, double z, int* k_vertex) const
{
  return point_set.get_closest_distance(x, y, z, k_vertex);
}

} // namespace quillmoor
