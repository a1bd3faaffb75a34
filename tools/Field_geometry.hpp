// Small 3D vector and the signed-distance shapes the data generator builds its creature from.
// Distances are negative inside a shape; every function is 1-Lipschitz or close to it, which
// the surface extraction relies on when it skips space far from the surface.
#pragma once

#include <algorithm>
#include <cmath>

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b)
{
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double s, Vec3 a)
{
  return {s * a.x, s * a.y, s * a.z};
}
inline double dot(Vec3 a, Vec3 b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a)
{
  return std::sqrt(dot(a, a));
}
inline Vec3 lerp(Vec3 a, Vec3 b, double t)
{
  return a + t * (b - a);
}
// The same point mirrored to the other side of the plane z = 0.
inline Vec3 mirror_z(Vec3 a)
{
  return {a.x, a.y, -a.z};
}

inline double sphere_distance(Vec3 p, Vec3 centre, double radius)
{
  return length(p - centre) - radius;
}

// Ellipsoid with semi-axes r along x, y, z: the usual first-order distance estimate.
inline double ellipsoid_distance(Vec3 p, Vec3 centre, Vec3 r)
{
  Vec3 q = p - centre;
  double k0 = length({q.x / r.x, q.y / r.y, q.z / r.z});
  double k1 = length({q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)});
  if (k1 == 0)
    return -std::min({r.x, r.y, r.z});
  return k0 * (k0 - 1) / k1;
}

// Capsule from a (radius ra) to b (radius rb), the radius varying linearly along the axis.
inline double tapered_capsule_distance(Vec3 p, Vec3 a, Vec3 b, double ra, double rb)
{
  Vec3 ab = b - a;
  double h = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
  return length(p - lerp(a, b, h)) - (ra + (rb - ra) * h);
}

// Distance to the triangle a, b, c (unsigned).
inline double triangle_distance(Vec3 p, Vec3 a, Vec3 b, Vec3 c)
{
  Vec3 ab = b - a, bc = c - b, ca = a - c;
  Vec3 n = cross(ab, ca);
  Vec3 pa = p - a, pb = p - b, pc = p - c;
  bool inside =
      dot(cross(ab, n), pa) >= 0 && dot(cross(bc, n), pb) >= 0 && dot(cross(ca, n), pc) >= 0;
  if (inside)
    return std::fabs(dot(n, pa)) / length(n);
  auto edge = [](Vec3 q, Vec3 e) {
    double h = std::clamp(dot(q, e) / dot(e, e), 0.0, 1.0);
    return length(q - h * e);
  };
  return std::min({edge(pa, ab), edge(pb, bc), edge(pc, ca)});
}

// Union blended over the width k (polynomial smooth minimum).
inline double smooth_union(double a, double b, double k)
{
  double h = std::max(k - std::fabs(a - b), 0.0) / k;
  return std::min(a, b) - h * h * k * 0.25;
}

// a with b cut away, blended over the width k.
inline double smooth_subtraction(double a, double b, double k)
{
  return -smooth_union(-a, b, k);
}
