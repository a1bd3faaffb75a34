/// \file
/// A straight segment between two points, with closest-point, distance and plane queries.
#pragma once

#include "../algebra/V_3D.hpp"

#include <iosfwd>

namespace quillmoor
{

/// A straight segment from start to last, with closest-point, distance and plane queries; lengths
/// in single precision, as every length of V_3D.
class Segment
{
public:
  Segment() = default;
  /// The segment from start to last.
  Segment(const V_3D& start, const V_3D& last);

  /// Replaces both ends. Returns 0.
  int set(V_3D start, V_3D last);
  /// Both ends back to (0, 0, 0); returns 0.
  int destroy();

  /// The first and the second end.
  ///@{
  const V_3D& get_start() const { return start; }
  const V_3D& get_last() const { return last; }
  ///@}

  /// Index 0 is start, any other index is last; an index other than 0 or 1 prints a
  /// warning and the call goes on with last.
  ///@{
  V_3D operator[](int k_index);
  V_3D operator[](int k_index) const;
  ///@}
  /// End k_index as operator[]: 0 start, any other index last (with a warning for one other than
  /// 1).
  ///@{
  V_3D& operator()(int k_index);
  V_3D operator()(int k_index) const;
  ///@}

  /// Exchanges the ends; returns 0.
  int flip();

  /// Single-precision length, as every length of V_3D.
  Coordinate length() const;
  /// Direction from start to last; (0, 0, 1) for a zero-length segment.
  V_3D unit_vector() const;

  /// The point of the segment nearest to p (an end when the projection of p falls outside).
  V_3D closest_point(const V_3D& p) const;
  /// The distance from p to closest_point(p).
  Coordinate distance_to_point(const V_3D& p) const;

  /// The segment from the chosen point on this segment (start) to the chosen point on
  /// other (last). Nearly parallel supporting lines (an absolute bound on the
  /// determinant, so very short segments count too) end the program.
  Segment closest_to_segment(const Segment& other) const;
  /// The length of closest_to_segment(other); nearly parallel segments end the program as there.
  Coordinate distance_to_segment(const Segment& other) const;

  /// Crossing with the plane of normal n (any length) through p0. code: 0 no crossing,
  /// 1 strictly between the ends, 2 at an end (within 0.0001), 3 lying in the plane.
  /// Returns the crossing of the supporting line, or (-1, -1, -1) when parallel.
  V_3D plane_intersection(const V_3D& n, const V_3D& p0, int* code) const;

private:
  V_3D start;
  V_3D last;
};

/// Writes [start ; last] with both ends in the V_3D form, no line end.
std::ostream& operator<<(std::ostream& os, const Segment& s);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Segment;
#endif
