/// \file
/// A three-component vector of doubles: point, direction, normal, colour or displacement.
#pragma once

#include "Coordinate.hpp"

#include <cmath>
#include <iosfwd>

namespace quillmoor
{

/// A three-component vector of doubles: a point, direction, normal, colour or displacement.
///
/// Every length (norm and all that rests on it: normalized, area, cos_angle, equal, the plane
/// functions) is taken in single precision: the double sum of squares is rounded to a float and
/// rooted in single precision (sqrtf). All other arithmetic is in double precision. The small
/// members that the mesh loops call per vertex and per polygon are defined inline below.
class V_3D
{
public:
  /// Stored contiguously in this order, so get_pointer() can be handed to any interface that
  /// takes three consecutive doubles.
  ///@{
  Coordinate x = 0.0;
  Coordinate y = 0.0;
  Coordinate z = 0.0;
  ///@}

  V_3D() = default;
  /// The vector (x, y, z).
  V_3D(Coordinate x, Coordinate y, Coordinate z);

  int set(Coordinate* p); ///< reads p[0..2]
  /// Sets the three coordinates. Returns 0.
  ///@{
  int set(Coordinate x, Coordinate y, Coordinate z);
  int set(V_3D v);
  ///@}
  int set(int k_dim, Coordinate value); ///< k_dim must be 0, 1 or 2: not checked
  Coordinate get(int k_dim) const;      ///< k_dim must be 0, 1 or 2: not checked
  int get(Coordinate* p) const;         ///< writes p[0..2]
  /// A copy of this vector.
  V_3D get() const;
  /// Pointer to x; y and z follow.
  Coordinate* get_pointer();

  /// Checked access: any index outside 0..2 ends the program.
  ///@{
  Coordinate& operator[](int k_dim);
  Coordinate operator[](int k_dim) const;
  ///@}

  /// Adds v coordinate by coordinate.
  V_3D& operator+=(const V_3D& v);
  V_3D& operator/=(const Coordinate& s); ///< no check for s = 0

  /// The dot product, in double precision.
  Coordinate dot(V_3D o) const;
  V_3D vector_prod(V_3D o) const; ///< this × o

  Coordinate norm() const;       ///< single precision
  V_3D normalized() const;       ///< (0, 0, 1) when the length is below 1e-9
  Coordinate area(V_3D o) const; ///< half the length of this × o
  /// Cosine of the angle between the two vectors: dot / (norm · norm), lengths in single precision.
  Coordinate cos_angle(const V_3D& o) const;
  Coordinate angle(const V_3D& o) const; ///< radians, in 0..π
  /// Cosine of the angle between this vector and the plane of normal n; n must be of unit length
  /// for the result to be that cosine. Ends the program when n is null or this is parallel to n.
  Coordinate cos_angle_to_plane_with_normal(const V_3D& n) const;
  /// Signed distance from this point to the plane of normal n (any length) through p0; positive
  /// on the side n points to. Ends the program when n is null.
  Coordinate distance_to_oriented_plane(const V_3D& n, const V_3D& p0) const;
  int equal(const V_3D& o, Coordinate tolerance) const; ///< 1 when the distance is <= tolerance

  /// Componentwise partial orders: all three coordinates must satisfy the relation.
  ///@{
  bool operator<(const V_3D& o) const;
  bool operator<=(const V_3D& o) const;
  bool operator>(const V_3D& o) const;
  bool operator>=(const V_3D& o) const;
  ///@}

  /// The largest and the smallest of the three coordinates.
  ///@{
  Coordinate get_max_of_coeff() const;
  Coordinate get_min_of_coeff() const;
  ///@}
  V_3D get_max_scalar(const V_3D& o) const; ///< componentwise maxima
  V_3D get_min_scalar(const V_3D& o) const; ///< componentwise minima

  /// 0.5 · ((a − p) × (b − p)) · (c − p) with p this point: three times the signed volume,
  /// positive when the three edges form a right-handed triple.
  Coordinate tetrahedra_volume(const V_3D& a, const V_3D& b, const V_3D& c) const;
  /// Barycentric coordinates of this point in the tetrahedron a, b, c, d; not finite when the
  /// tetrahedron is flat. Returns 0.
  int get_barycenter_coordinates_tetrahedra(const V_3D& a, const V_3D& b, const V_3D& c,
                                            const V_3D& d, Coordinate* la, Coordinate* lb,
                                            Coordinate* lc, Coordinate* ld) const;
  /// 1 when all four barycentric coordinates are strictly positive (boundary points are outside).
  int is_inside_volume(const V_3D& a, const V_3D& b, const V_3D& c, const V_3D& d) const;
};

/// Coordinate-by-coordinate sum and difference, and the product with a scalar.
///@{
V_3D operator+(const V_3D& a, const V_3D& b);
V_3D operator-(const V_3D& a, const V_3D& b);
V_3D operator*(const Coordinate& s, const V_3D& v);
V_3D operator*(const V_3D& v, const Coordinate& s);
///@}
V_3D operator/(const V_3D& v, const Coordinate& s); ///< no check for s = 0

/// Equal when every coordinate differs by less than 0.0001 (strictly).
///@{
bool operator==(const V_3D& a, const V_3D& b);
bool operator!=(const V_3D& a, const V_3D& b);
///@}

/// Writes (x,y,z) with the stream's formatting, no blanks, no line end.
std::ostream& operator<<(std::ostream& out, V_3D v);

inline V_3D::V_3D(Coordinate x, Coordinate y, Coordinate z) : x(x), y(y), z(z) {}

inline V_3D& V_3D::operator+=(const V_3D& v)
{
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

inline V_3D& V_3D::operator/=(const Coordinate& s)
{
  x /= s;
  y /= s;
  z /= s;
  return *this;
}

inline Coordinate V_3D::dot(V_3D o) const
{
  return x * o.x + y * o.y + z * o.z;
}

inline V_3D V_3D::vector_prod(V_3D o) const
{
  return V_3D(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
}

// sqrtf is correctly rounded (powf(x, 0.5f) may differ in the last bit) and much cheaper.
inline Coordinate V_3D::norm() const
{
  return static_cast<Coordinate>(std::sqrt(static_cast<float>(x * x + y * y + z * z)));
}

inline V_3D operator/(const V_3D& v, const Coordinate& s)
{
  return V_3D(v.x / s, v.y / s, v.z / s);
}

inline V_3D V_3D::normalized() const
{
  Coordinate length = norm();
  if (length < 1e-9)
    return V_3D(0.0, 0.0, 1.0);
  return *this / length;
}

inline V_3D operator+(const V_3D& a, const V_3D& b)
{
  return V_3D(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline V_3D operator-(const V_3D& a, const V_3D& b)
{
  return V_3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline V_3D operator*(const Coordinate& s, const V_3D& v)
{
  return V_3D(s * v.x, s * v.y, s * v.z);
}

inline V_3D operator*(const V_3D& v, const Coordinate& s)
{
  return s * v;
}

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::V_3D;
#endif
