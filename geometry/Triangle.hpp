/// \file
/// A triangle of three points, with area, normal, barycentric, closest-point and plane queries.
#pragma once

#include "../algebra/V_3D.hpp"
#include "Segment.hpp"

#include <vector>

namespace quillmoor
{

/// A triangle of three points, with area, normal, barycentric, closest-point and plane queries.
///
/// Edge k runs from vertex k to vertex (k + 1) mod 3. The normal is (V2 - V0) × (V1 - V0):
/// counter-clockwise vertices seen from +z give (0, 0, -1), the opposite of Polygon::normal.
class Triangle
{
public:
  Triangle() = default;
  /// The triangle of the three vertices, in order.
  Triangle(const V_3D& v0, const V_3D& v1, const V_3D& v2);

  /// All three vertices back to (0, 0, 0); returns 0.
  int destroy();

  /// k_index in 0..2; any other index ends the program.
  ///@{
  V_3D operator[](int k_index);
  V_3D operator[](int k_index) const;
  ///@}
  /// Vertex k_index as operator[]; any other index ends the program.
  ///@{
  V_3D& operator()(int k_index);
  V_3D operator()(int k_index) const;
  ///@}
  /// Edge k_edge (0 to 2), from vertex k_edge to vertex (k_edge + 1) mod 3.
  Segment get_segment(int k_edge) const;

  /// The area: half the length of (V1 - V0) × (V2 - V0), in single precision.
  Coordinate area() const;
  /// Unit normal; (0, 0, 1) for a degenerate triangle.
  V_3D normal() const;

  /// Area ratios a (edge 0 side), b (edge 1), c (edge 2) of p; they sum to 1 inside the
  /// triangle. Returns -1, leaving the outputs untouched, when p lies more than 0.0001 off the
  /// plane on the normal's side; points off the other side are not rejected. Returns 0 otherwise.
  int barycentric_coordinates(const V_3D& p, Coordinate* a, Coordinate* b, Coordinate* c) const;
  /// 1 when p is inside, edges and vertices included (within 0.0001 on the sum of ratios).
  int is_vertex_inside(V_3D p) const;

  /// region: 0 the projection of p is inside and returned, 1 the nearest point is on an edge,
  /// 2 it is a vertex (within 0.00001). Edges are measured from p itself.
  V_3D closest_point(const V_3D& p, int* region) const;

  /// Intersection with the plane of normal n (any length) through p0. type: 0 no contact
  /// (empty), 1 cut (two crossing points), 2 a vertex touched (that vertex), 3 an edge in the
  /// plane (its two vertices). t0, t1, t2 receive the Segment::plane_intersection codes of the
  /// three edges.
  ///@{
  std::vector<V_3D> plane_intersection(const V_3D& n, const V_3D& p0, int* type, int* t0, int* t1,
                                       int* t2) const;
  std::vector<V_3D> plane_intersection(const V_3D& n, const V_3D& p0, int* type) const;
  ///@}

private:
  V_3D vertex[3];
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Triangle;
#endif
