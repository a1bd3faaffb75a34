// V_3D members not inlined in the header: angles, areas, planes, volumes, order, streaming.
#include "algebra/V_3D.hpp"

#include "common/fail.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <type_traits>

namespace quillmoor
{

// The indexed accessors step from &x to y and z, and get_pointer() hands out the same address;
// padding or a further data member would make them read the wrong values.
static_assert(std::is_standard_layout<V_3D>::value && sizeof(V_3D) == 3 * sizeof(Coordinate),
              "V_3D must be exactly three contiguous doubles");

int V_3D::set(Coordinate* p)
{
  return set(p[0], p[1], p[2]);
}

int V_3D::set(Coordinate x_, Coordinate y_, Coordinate z_)
{
  x = x_;
  y = y_;
  z = z_;
  return 0;
}

int V_3D::set(V_3D v)
{
  *this = v;
  return 0;
}

int V_3D::set(int k_dim, Coordinate value)
{
  get_pointer()[k_dim] = value;
  return 0;
}

Coordinate V_3D::get(int k_dim) const
{
  return (&x)[k_dim];
}

int V_3D::get(Coordinate* p) const
{
  p[0] = x;
  p[1] = y;
  p[2] = z;
  return 0;
}

V_3D V_3D::get() const
{
  return *this;
}

Coordinate* V_3D::get_pointer()
{
  return &x;
}

Coordinate& V_3D::operator[](int k_dim)
{
  // As unsigned, a negative index is larger than 2, so this single test covers both ends.
  if (static_cast<unsigned>(k_dim) > 2)
    quill_fail("error in operator [] in V_3d, index [%d] not correct\n", k_dim);
  return get_pointer()[k_dim];
}

Coordinate V_3D::operator[](int k_dim) const
{
  if (static_cast<unsigned>(k_dim) > 2)
    quill_fail("error in operator [] in V_3d, index [%d] not correct\n", k_dim);
  return get(k_dim);
}

Coordinate V_3D::area(V_3D o) const
{
  return 0.5 * vector_prod(o).norm();
}

// Each vector is divided by its own length before the dot product. A zero vector gives 0/0, so the
// result is NaN.
Coordinate V_3D::cos_angle(const V_3D& o) const
{
  return (o / o.norm()).dot(*this / norm());
}

// The single-precision lengths let the cosine of (anti)parallel vectors stray just past ±1,
// where acos would give NaN: it is clamped first.
Coordinate V_3D::angle(const V_3D& o) const
{
  return std::acos(std::clamp(cos_angle(o), -1.0, 1.0));
}

Coordinate V_3D::cos_angle_to_plane_with_normal(const V_3D& n) const
{
  if (n.norm() <= 1e-6)
    quill_fail("Error in angle_to_plane_with_normal in V_3D, normal has norm=0\n");
  // Subtracting the part of u along n leaves its projection onto the plane, and the cosine is
  // taken between u and that projection. For (1, 0, 1) and n = (0, 0, 1), u is about (0.707, 0,
  // 0.707), the projection (0.707, 0, 0), and the result 0.5 / 0.707 ≈ 0.707, that is 45 degrees.
  V_3D u = *this / norm();
  V_3D projected = u - u.dot(n) * n;
  Coordinate length = projected.norm();
  // A vector along n projects to nothing, and the division below would be by zero.
  if (length < 1e-5)
    quill_fail("Error in angle_to_plane_with_normal in V_3D, projected_normal has norm=0\n");
  return u.dot(projected) / length;
}

Coordinate V_3D::distance_to_oriented_plane(const V_3D& n, const V_3D& p0) const
{
  Coordinate length = n.norm();
  if (length < 1e-6)
    quill_fail("Error n is null in distance to oriented_plane in V_3D...\n");
  // Dividing n by its length makes the result a true distance: for n = (0, 0, 2), p0 at the origin
  // and the point (0, 0, 5) it is 5, not 10.
  return (*this - p0).dot(n / length);
}

int V_3D::equal(const V_3D& o, Coordinate tolerance) const
{
  return (*this - o).norm() <= tolerance ? 1 : 0;
}

// Two vectors can be unordered: (1, 5, 0) and (2, 3, 1) satisfy none of the four relations. So !(a
// < b) does not imply a >= b, and this operator does not meet the ordering requirements of
// std::sort or std::map.
bool V_3D::operator<(const V_3D& o) const
{
  return x < o.x && y < o.y && z < o.z;
}

bool V_3D::operator<=(const V_3D& o) const
{
  return x <= o.x && y <= o.y && z <= o.z;
}

bool V_3D::operator>(const V_3D& o) const
{
  return x > o.x && y > o.y && z > o.z;
}

bool V_3D::operator>=(const V_3D& o) const
{
  return x >= o.x && y >= o.y && z >= o.z;
}

Coordinate V_3D::get_max_of_coeff() const
{
  return std::max({x, y, z});
}

Coordinate V_3D::get_min_of_coeff() const
{
  return std::min({x, y, z});
}

// Applied in turn over a set of points, this and get_min_scalar yield the opposite corners of
// their axis-aligned bounding box.
V_3D V_3D::get_max_scalar(const V_3D& o) const
{
  return V_3D(std::max(x, o.x), std::max(y, o.y), std::max(z, o.z));
}

V_3D V_3D::get_min_scalar(const V_3D& o) const
{
  return V_3D(std::min(x, o.x), std::min(y, o.y), std::min(z, o.z));
}

// From the origin with a, b, c the unit x, y and z vectors the result is 0.5; exchanging a and b
// gives −0.5.
Coordinate V_3D::tetrahedra_volume(const V_3D& a, const V_3D& b, const V_3D& c) const
{
  return 0.5 * (a - *this).vector_prod(b - *this).dot(c - *this);
}

int V_3D::get_barycenter_coordinates_tetrahedra(const V_3D& a, const V_3D& b, const V_3D& c,
                                                const V_3D& d, Coordinate* la, Coordinate* lb,
                                                Coordinate* lc, Coordinate* ld) const
{
  // Each coordinate is the value with this point put in place of one corner, divided by that of
  // the whole tetrahedron. The constant factor and the orientation sign cancel in the quotient, so
  // the corners may come in either orientation.
  Coordinate volume = a.tetrahedra_volume(b, c, d);
  *la = tetrahedra_volume(b, c, d) / volume;
  *lb = a.tetrahedra_volume(*this, c, d) / volume;
  *lc = a.tetrahedra_volume(b, *this, d) / volume;
  *ld = a.tetrahedra_volume(b, c, *this) / volume;
  return 0;
}

int V_3D::is_inside_volume(const V_3D& a, const V_3D& b, const V_3D& c, const V_3D& d) const
{
  Coordinate la, lb, lc, ld;
  get_barycenter_coordinates_tetrahedra(a, b, c, d, &la, &lb, &lc, &ld);
  return la > 0 && lb > 0 && lc > 0 && ld > 0 ? 1 : 0;
}

// Closeness is not transitive: x values 0, 0.00008 and 0.00016 match pairwise in sequence, yet the
// first and last differ.
bool operator==(const V_3D& a, const V_3D& b)
{
  return std::fabs(a.x - b.x) < 0.0001 && std::fabs(a.y - b.y) < 0.0001 &&
         std::fabs(a.z - b.z) < 0.0001;
}

bool operator!=(const V_3D& a, const V_3D& b)
{
  // A NaN coordinate makes == false and therefore != true, which differs from the Matrix
  // operators.
  return !(a == b);
}

std::ostream& operator<<(std::ostream& out, V_3D v)
{
  return out << "(" << v.x << "," << v.y << "," << v.z << ")";
}

} // namespace quillmoor
