// Figures that describe a mesh: counts, topology, geometry and the attributes it carries.
#pragma once

#include "../Mesh_object.hpp"

#include <map>
#include <string>

namespace quillmoor
{

/// The figures of a mesh that compute_statistics() gives.
///
/// Everything is computed from the flat polygon list and the vertex set, so stale polygon tables
/// do not matter. A polygon is the run of entries before each -1 (a last run without -1 counts
/// too). A polygon with a corner outside the vertex set is invalid: it counts only in polygons,
/// polygon_sizes and invalid_polygons. An edge is a pair of distinct vertices joined by a side
/// of a valid polygon; a side whose two ends are the same vertex is no edge.
struct Mesh_statistics {
  /// Vertices of the vertex set.
  int vertices = 0;
  /// Polygons of the flat polygon list, valid or not.
  int polygons = 0;
  /// Corners - 2 per polygon, as every triangulation has.
  long long triangles = 0;
  /// Corner count -> number of polygons.
  std::map<int, int> polygon_sizes;
  /// Edges of the valid polygons.
  long long edges = 0;
  /// Edges on one polygon side.
  long long boundary_edges = 0;
  /// Edges on three or more polygon sides.
  long long non_manifold_edges = 0;
  /// Sets of valid polygons linked through shared vertices.
  int components = 0;
  /// Vertices used by no valid polygon.
  int unreferenced_vertices = 0;
  /// Valid polygons with fewer than 3 corners, a vertex repeated among their corners, or an area
  /// (that of their triangles) of at most 1e-12 times their squared perimeter.
  int degenerate_polygons = 0;
  /// Polygons with a corner outside the vertex set.
  int invalid_polygons = 0;
  /// No boundary edge, and at least one valid polygon.
  bool closed = false;
  /// No polygon side is run in the same direction by two polygons (so non-manifold edges make a
  /// mesh unoriented).
  bool consistently_oriented = false;
  /// Whether box_min, box_max and diagonal hold the box over every vertex, used or not; false
  /// (and zeros) for an empty vertex set.
  bool has_bounding_box = false;
  /// Lowest corner of the bounding box.
  double box_min[3] = {0, 0, 0};
  /// Highest corner of the bounding box.
  double box_max[3] = {0, 0, 0};
  /// Length of the bounding box's diagonal.
  double diagonal = 0;
  /// "none", "per vertex", "per polygon" or "per corner".
  std::string normals = "none";
  /// "none", "per vertex", "per polygon" or "per corner".
  std::string colors = "none";
  /// Size of the (u, v) pair pool; -1 without texture coordinates.
  int texture_pairs = -1;
  /// Sum of the areas of the polygons' triangles (Polygon_triangulation, as the STL export and
  /// the viewer have them: the polygon's own area when it is planar, concave or not).
  double area = 0;
  /// Whether volume and outward are given: only for closed, consistently oriented meshes.
  bool has_volume = false;
  /// Enclosed volume.
  double volume = 0;
  /// Whether the polygons' right-hand-rule normals point out of the enclosed volume.
  bool outward = false;
};

/// The figures of the mesh (see Mesh_statistics).
Mesh_statistics compute_statistics(const Mesh_object& mesh);

/// The smallest box holding every vertex, used or not, whatever its coordinates (the mesh's own
/// get_min_point and get_max_point start from seeds at 9999); false, low and high untouched,
/// for an empty vertex set.
bool bounding_box(const Mesh_object& mesh, V_3D& low, V_3D& high);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::bounding_box;
using quillmoor::compute_statistics;
using quillmoor::Mesh_statistics;
#endif
