/// \file
/// A four-component vector of doubles for homogeneous coordinates.
#pragma once

#include "Coordinate.hpp"

#include <iosfwd>

namespace quillmoor
{

/// A four-component vector of doubles, x, y, z, w, for homogeneous coordinates; equality is a
/// distance test, unlike V_3D's per-coordinate one.
class V_4D
{
public:
  /// Stored contiguously in this order.
  ///@{
  Coordinate x = 0.0;
  Coordinate y = 0.0;
  Coordinate z = 0.0;
  Coordinate w = 0.0;
  ///@}

  V_4D() = default;
  /// The vector (x, y, z, w).
  V_4D(Coordinate x, Coordinate y, Coordinate z, Coordinate w);

  /// All four coordinates become 0. Returns 0.
  int set_zero();
  int set_3d_zero(); ///< the homogeneous origin (0, 0, 0, 1)

  /// Checked access, 0..3 for x, y, z, w; any other index ends the program.
  ///@{
  Coordinate& operator()(int k_dim);
  Coordinate operator()(int k_dim) const;
  ///@}
  /// The same checked access as operator().
  ///@{
  Coordinate& operator[](int k_dim);
  Coordinate operator[](int k_dim) const;
  ///@}

  /// Adds v coordinate by coordinate.
  V_4D& operator+=(const V_4D& v);
  V_4D& operator/=(const Coordinate& s); ///< no check for s = 0

  /// True when the Euclidean distance in four dimensions (double precision) is <= tolerance.
  ///@{
  bool equal(const V_4D& o, Coordinate tolerance) const;
  bool equal(const V_4D& o) const; ///< tolerance 0.00001
  ///@}
};

/// Coordinate-by-coordinate sum and difference, and the product with a scalar.
///@{
V_4D operator+(const V_4D& a, const V_4D& b);
V_4D operator-(const V_4D& a, const V_4D& b);
V_4D operator*(const Coordinate& s, const V_4D& v);
V_4D operator*(const V_4D& v, const Coordinate& s);
///@}
V_4D operator/(const V_4D& v, const Coordinate& s); ///< no check for s = 0

/// Distance at most 0.00001, unlike the per-coordinate test of V_3D.
///@{
bool operator==(const V_4D& a, const V_4D& b);
bool operator!=(const V_4D& a, const V_4D& b);
///@}

/// Writes (x,y,z,w) with the stream's formatting, no blanks, no line end.
std::ostream& operator<<(std::ostream& out, V_4D v);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::V_4D;
#endif
