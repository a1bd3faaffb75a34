/// \file
/// A four-component vector of doubles for homogeneous coordinates.
#pragma once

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
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 0.0;
  ///@}

  V_4D() = default;
  /// The vector (x, y, z, w).
  V_4D(double x, double y, double z, double w);

  /// All four coordinates become 0. Returns 0.
  int set_zero();
  int set_3d_zero(); ///< the homogeneous origin (0, 0, 0, 1)

  /// Checked access, 0..3 for x, y, z, w; any other index ends the program.
  ///@{
  double& operator()(int k_dim);
  double operator()(int k_dim) const;
  ///@}
  /// The same checked access as operator().
  ///@{
  double& operator[](int k_dim);
  double operator[](int k_dim) const;
  ///@}

  /// Adds v coordinate by coordinate.
  V_4D& operator+=(const V_4D& v);
  V_4D& operator/=(const double& s); ///< no check for s = 0

  /// True when the Euclidean distance in four dimensions (double precision) is <= tolerance.
  ///@{
  bool equal(const V_4D& o, double tolerance) const;
  bool equal(const V_4D& o) const; ///< tolerance 0.00001
  ///@}
};

/// Coordinate-by-coordinate sum and difference, and the product with a scalar.
///@{
V_4D operator+(const V_4D& a, const V_4D& b);
V_4D operator-(const V_4D& a, const V_4D& b);
V_4D operator*(const double& s, const V_4D& v);
V_4D operator*(const V_4D& v, const double& s);
///@}
V_4D operator/(const V_4D& v, const double& s); ///< no check for s = 0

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
