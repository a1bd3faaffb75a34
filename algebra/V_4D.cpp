// V_4D: arithmetic, comparison and streaming of 4-component vectors.
#include "algebra/V_4D.hpp"

#include "common/fail.hpp"

#include <cmath>
#include <ostream>
#include <type_traits>

namespace quillmoor
{

// The index operators reach y, z and w by stepping from &x, which requires the four members to be
// adjacent and without padding.
static_assert(std::is_standard_layout<V_4D>::value && sizeof(V_4D) == 4 * sizeof(Coordinate),
              "V_4D must be exactly four contiguous doubles");

V_4D::V_4D(Coordinate x, Coordinate y, Coordinate z, Coordinate w) : x(x), y(y), z(z), w(w) {}

int V_4D::set_zero()
{
  x = y = z = w = 0.0;
  return 0;
}

// Gives the origin in homogeneous form: w = 1 lets a 4 × 4 product add its translation, whereas
// set_zero() leaves w = 0, which cancels it.
int V_4D::set_3d_zero()
{
  x = y = z = 0.0;
  w = 1.0;
  return 0;
}

namespace
{

int checked_call_index(int k_dim)
{
  // A negative index becomes a large unsigned value and fails the same test as one above 3.
  if (static_cast<unsigned>(k_dim) > 3)
    quill_fail("Error in V_4D(%d), index must be between [0,3]\n", k_dim);
  return k_dim;
}

// Applies the same range as checked_call_index; the message differs, showing whether () or []
// received the bad index.
int checked_subscript_index(int k_dim)
{
  if (static_cast<unsigned>(k_dim) > 3)
    quill_fail("Error in V_4D[%d], index must be between [0,3]\n", k_dim);
  return k_dim;
}

} // namespace

Coordinate& V_4D::operator()(int k_dim)
{
  // The check runs before the address is formed, so an index that fails it is reported and not
  // used.
  return (&x)[checked_call_index(k_dim)];
}

Coordinate V_4D::operator()(int k_dim) const
{
  return (&x)[checked_call_index(k_dim)];
}

Coordinate& V_4D::operator[](int k_dim)
{
  return (&x)[checked_subscript_index(k_dim)];
}

Coordinate V_4D::operator[](int k_dim) const
{
  return (&x)[checked_subscript_index(k_dim)];
}

V_4D& V_4D::operator+=(const V_4D& v)
{
  x += v.x;
  y += v.y;
  z += v.z;
  w += v.w;
  return *this;
}

// w is divided like the other three components, so this is plain vector scaling.
V_4D& V_4D::operator/=(const Coordinate& s)
{
  x /= s;
  y /= s;
  z /= s;
  w /= s;
  return *this;
}

bool V_4D::equal(const V_4D& o, Coordinate tolerance) const
{
  V_4D d = *this - o;
  // The length is computed in double precision, unlike V_3D::norm(), so small tolerances are not
  // blurred by rounding to float. A NaN component makes the comparison false.
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w) <= tolerance;
}

bool V_4D::equal(const V_4D& o) const
{
  // The bound applies to the whole distance, not to each component: four differences of 0.000006
  // give 0.000012, so the vectors count as different.
  return equal(o, 0.00001);
}

V_4D operator+(const V_4D& a, const V_4D& b)
{
  return V_4D(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

V_4D operator-(const V_4D& a, const V_4D& b)
{
  return V_4D(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

V_4D operator*(const Coordinate& s, const V_4D& v)
{
  return V_4D(s * v.x, s * v.y, s * v.z, s * v.w);
}

V_4D operator*(const V_4D& v, const Coordinate& s)
{
  return s * v;
}

V_4D operator/(const V_4D& v, const Coordinate& s)
{
  return V_4D(v.x / s, v.y / s, v.z / s, v.w / s);
}

bool operator==(const V_4D& a, const V_4D& b)
{
  return a.equal(b);
}

// Being the exact negation of ==, it is true when a component is NaN, even for a vector compared
// with itself.
bool operator!=(const V_4D& a, const V_4D& b)
{
  return !(a == b);
}

std::ostream& operator<<(std::ostream& out, V_4D v)
{
  return out << "(" << v.x << "," << v.y << "," << v.z << "," << v.w << ")";
}

} // namespace quillmoor
