// Figures that describe a mesh: counts, topology, geometry and the attributes it carries.
#pragma once

#include "mesh/Mesh_object.hpp"

#include <map>
#include <string>

namespace quillmoor
{
namespace cli
{

// Everything is computed from the flat polygon list and the vertex set, so stale polygon tables
// do not matter. A polygon is the run of entries before each -1 (a last run without -1 counts
// too). A polygon with a corner outside the vertex set is invalid: it counts only in polygons,
// polygon_sizes and invalid_polygons. An edge is a pair of distinct vertices joined by a side
// of a valid polygon; a side whose two ends are the same vertex is no edge.
struct Mesh_statistics {
  int vertices = 0;
  int polygons = 0;
  long long triangles = 0;          // of the fan triangulation: corners - 2 per polygon
  std::map<int, int> polygon_sizes; // corner count -> number of polygons
  long long edges = 0;
  long long boundary_edges = 0;     // on one polygon side
  long long non_manifold_edges = 0; // on three or more polygon sides
  // Sets of valid polygons linked through shared vertices.
  int components = 0;
  int unreferenced_vertices = 0; // used by no valid polygon
  // Valid polygons with fewer than 3 corners, a vertex repeated among their corners, or an area
  // of at most 1e-12 times their squared perimeter.
  int degenerate_polygons = 0;
  int invalid_polygons = 0;
  // No boundary edge, and at least one valid polygon.
  bool closed = false;
  // No polygon side is run in the same direction by two polygons (so non-manifold edges make a
  // mesh unoriented).
  bool consistently_oriented = false;
  // Over every vertex, used or not; false (and zeros) for an empty vertex set.
  bool has_bounding_box = false;
  double box_min[3] = {0, 0, 0};
  double box_max[3] = {0, 0, 0};
  double diagonal = 0;
  // "none", "per vertex", "per polygon" or "per corner".
  std::string normals = "none";
  std::string colors = "none";
  // Size of the (u, v) pair pool; -1 without texture coordinates.
  int texture_pairs = -1;
  // Sum of the polygons' vector-area lengths (exact for planar polygons).
  double area = 0;
  // Enclosed volume, given only for closed, consistently oriented meshes; outward tells whether
  // the polygons' right-hand-rule normals point out of it.
  bool has_volume = false;
  double volume = 0;
  bool outward = false;
};

Mesh_statistics compute_statistics(const Mesh_object& mesh);

// The smallest box holding every vertex, used or not, whatever its coordinates (the mesh's own
// get_min_point and get_max_point start from seeds at 9999); false, low and high untouched,
// for an empty vertex set.
bool bounding_box(const Mesh_object& mesh, V_3D& low, V_3D& high);

} // namespace cli
} // namespace quillmoor
