/// \file
/// A closed polygon given by its vertices in order, with triangulation, subdivision and
/// closest-point, plane and half-space queries.
#pragma once

#include "../algebra/V_3D.hpp"
#include "Segment.hpp"
#include "Triangle.hpp"

#include <iosfwd>
#include <vector>

namespace quillmoor
{

/// A closed polygon given by its vertices in order, with triangulation, subdivision and closest-
/// point, plane and half-space queries.
///
/// Edge k runs from vertex k to vertex (k + 1) mod N. The polygon is assumed planar and simple
/// (nothing checks either); the fan triangulation is correct for convex polygons only. The
/// normal follows the right-hand rule on the vertex order, opposite to Triangle::normal.
class Polygon
{
public:
  Polygon() = default;
  /// Fewer than 3 vertices end the program.
  ///@{
  Polygon(const std::vector<V_3D>& vertices);
  Polygon(const V_3D& v0, const V_3D& v1, const V_3D& v2);
  Polygon(const V_3D& v0, const V_3D& v1, const V_3D& v2, const V_3D& v3);
  ///@}

  /// Replaces the vertices; fewer than 3 end the program. Returns 0.
  ///@{
  int set_polygon(const std::vector<V_3D>& vertices);
  int set_polygon(const V_3D& v0, const V_3D& v1, const V_3D& v2);
  int set_polygon(const V_3D& v0, const V_3D& v1, const V_3D& v2, const V_3D& v3);
  ///@}
  /// Appends without any size limit, so a polygon of fewer than 3 vertices can be built.
  ///@{
  int add_vertex(const V_3D& v);
  int add_vertex(Coordinate x, Coordinate y, Coordinate z);
  int add_vertex(const std::vector<V_3D>& vertices);
  ///@}
  /// Removes every vertex. Returns 0.
  int destroy();

  /// The number of vertices N.
  int size() const { return static_cast<int>(vertex.size()); }
  /// k_index in 0..size() - 1; any other index ends the program.
  ///@{
  V_3D& operator[](int k_index);
  V_3D operator[](int k_index) const;
  ///@}
  /// Vertex k_index, as operator[]; any other index ends the program.
  ///@{
  V_3D& operator()(int k_index);
  V_3D operator()(int k_index) const;
  ///@}
  /// Edge k_index, from vertex k_index to vertex (k_index + 1) mod N.
  Segment get_segment(int k_index) const;
  /// The polygon must have exactly 3 vertices.
  Triangle to_triangle() const;
  /// (V1 - V0) × (V2 - V0) made unit; needs at least 3 vertices, only the first three count.
  V_3D normal() const;

  /// The N - 2 fan triangles (V0, V(i+1), V(i+2)); needs at least 3 vertices.
  ///@{
  std::vector<Polygon> triangulate() const;
  std::vector<Triangle> get_triangulation() const;
  ///@}
  /// N corner triangles (Vk, Mk, M(k-1)) with Mk the midpoint of edge k, then the polygon of
  /// the midpoints.
  std::vector<Polygon> subdivide_mid_edge() const;
  /// N quadrilaterals (Vk, Mk, B, M(k-1)) around the barycentre B.
  std::vector<Polygon> subdivide_barycenter_mid_edge() const;

  /// region: 0 the projection of p onto the plane is inside and returned, 1 the nearest point
  /// is on an edge, 2 it is a vertex (within 0.00001). Edges are measured from the projection;
  /// when all are 9999.9 or farther the answer is (0, 0, 0). Needs at least 3 vertices.
  ///@{
  V_3D closest_point(const V_3D& p, int* region) const;
  V_3D closest_point(const V_3D& p) const;
  ///@}
  /// The distance from p to closest_point(p).
  Coordinate shortest_distance_to_point(const V_3D& p) const;

  /// Contact of the outline with the plane of normal n (any length) through p0. type: 0 none
  /// (empty), 1 cut (two crossing points), 2 vertices touched only (one vertex), 3 an edge in
  /// the plane (its two vertices). codes receives one Segment::plane_intersection code per edge.
  ///@{
  std::vector<V_3D> plane_intersection(const V_3D& n, const V_3D& p0, int* type,
                                       std::vector<int>* codes) const;
  std::vector<V_3D> plane_intersection(const V_3D& n, const V_3D& p0, int* type) const;
  ///@}

  /// The polygon clipped to the side (x - p0) · n > 0, in the polygon's orientation. type:
  /// 1 clipped, 0 kept whole (all vertices), 2 discarded (the single point (-1, -1, -1)); when
  /// the plane does not cut the outline the side is judged by V0 alone.
  std::vector<V_3D> half_space_intersection(const V_3D& n, const V_3D& p0, int* type);

private:
  std::vector<V_3D> vertex;
};

/// One vertex per line in the V_3D form, flushing after each.
std::ostream& operator<<(std::ostream& os, const Polygon& polygon);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Polygon;
#endif
