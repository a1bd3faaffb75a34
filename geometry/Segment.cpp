// Segment: length, direction, closest points, distances and plane intersection.
#include "geometry/Segment.hpp"

#include "common/fail.hpp"

#include <cmath>
#include <ostream>
#include <utility>

namespace quillmoor
{

namespace
{

bool is_end_index(int k_index)
{
  // A negative index becomes a large unsigned value, so one comparison accepts 0 and 1 and nothing
  // else.
  return static_cast<unsigned>(k_index) <= 1u;
}

} // namespace

Segment::Segment(const V_3D& start, const V_3D& last) : start(start), last(last) {}

// The ends are taken by value, so a segment can be given its own ends in exchanged order without
// the first assignment spoiling the second.
int Segment::set(V_3D start_point, V_3D last_point)
{
  start = start_point;
  last = last_point;
  return 0;
}

int Segment::destroy()
{
  return set(V_3D(), V_3D());
}

V_3D Segment::operator[](int k_index)
{
  // The cast selects the const overload; without it this operator would call itself without end.
  // It returns a copy, so only operator() can change an end.
  return std::as_const(*this)[k_index];
}

V_3D Segment::operator[](int k_index) const
{
  if (!is_end_index(k_index))
    quill_warn("Error in Segment[%d], index must be 0 or 1\n", k_index);
  return k_index == 0 ? start : last;
}

V_3D& Segment::operator()(int k_index)
{
  if (!is_end_index(k_index))
    quill_warn("Error in Segment(%d), index must be 0 or 1\n", k_index);
  return k_index == 0 ? start : last;
}

V_3D Segment::operator()(int k_index) const
{
  if (!is_end_index(k_index))
    quill_warn("Error in Segment(%d), index must be 0 or 1\n", k_index);
  return k_index == 0 ? start : last;
}

int Segment::flip()
{
  V_3D old_start = start;
  start = last;
  last = old_start;
  return 0;
}

Coordinate Segment::length() const
{
  return (last - start).norm();
}

V_3D Segment::unit_vector() const
{
  return (last - start).normalized();
}

V_3D Segment::closest_point(const V_3D& p) const
{
  V_3D e = unit_vector();
  // As e has unit length, t is the distance along the segment and can be compared with length().
  // For (0,0,0) to (1,1,0) and p = (1,0,0), t is about 0.707 and the result is (0.5,0.5,0). With
  // zero length, each branch gives the same point.
  Coordinate t = (p - start).dot(e);
  if (t < 0)
    return start;
  if (t > length())
    return last;
  return start + t * e;
}

Coordinate Segment::distance_to_point(const V_3D& p) const
{
  return (p - closest_point(p)).norm();
}

Segment Segment::closest_to_segment(const Segment& other) const
{
  const V_3D& a0 = start;
  const V_3D& a1 = last;
  const V_3D& b0 = other.start;
  const V_3D& b1 = other.last;
  V_3D u = a1 - a0;
  V_3D v = b1 - b0;
  V_3D w = b0 - a0;
  Coordinate uu = u.dot(u);
  Coordinate uv = u.dot(v);
  Coordinate vv = v.dot(v);
  Coordinate wu = w.dot(u);
  Coordinate wv = w.dot(v);

  // The square of u.v is taken in single precision, as the lengths are.
  Coordinate d = powf(static_cast<float>(uv), 2.0f) - uu * vv;
  if (std::fabs(d) < 0.00001)
    quill_fail("Error in closest_point_in_segment, lines are almost parallel\n");

  // s and t place the feet of the common perpendicular on the two supporting lines. For
  // (0,0,0)-(2,0,0) and (1,-1,1)-(1,1,1), d is -16 and both are 0.5, so the feet are (1,0,0) and
  // (1,0,1).
  Coordinate s = (uv * wv - vv * wu) / d;
  Coordinate t = (uu * wv - uv * wu) / d;
  V_3D pa = a0 + s * u;
  V_3D pb = b0 + t * v;
  // This equals s times uu, so the range 0 to uu tests that s lies between 0 and 1, ends included.
  Coordinate along_a = (pa - a0).dot(u);
  Coordinate along_b = (pb - b0).dot(v);
  bool pa_valid = along_a >= 0 && along_a <= uu;
  bool pb_valid = along_b >= 0 && along_b <= vv;
  if (pa_valid && pb_valid)
    return Segment(pa, pb);

  // Candidates in visiting order; a projection off its segment is skipped. Equal
  // distances keep the first pair.
  const V_3D* mine[3] = {&a0, &a1, pa_valid ? &pa : nullptr};
  const V_3D* theirs[3] = {&b0, &b1, pb_valid ? &pb : nullptr};
  Coordinate best = 99999.99;
  Segment result;
  for (const V_3D* m : mine) {
    if (!m)
      continue;
    for (const V_3D* o : theirs) {
      if (!o)
        continue;
      Coordinate dist = (*o - *m).norm();
      if (dist < best) {
        best = dist;
        result.set(*m, *o);
      }
    }
  }
  return result;
}

Coordinate Segment::distance_to_segment(const Segment& other) const
{
  return closest_to_segment(other).length();
}

V_3D Segment::plane_intersection(const V_3D& n, const V_3D& p0, int* code) const
{
  V_3D u = last - start;
  // e and offset both scale with the length of n, so t does not depend on it; the absolute bounds
  // of 0.0001 below do.
  Coordinate e = u.dot(n);
  Coordinate offset = n.dot(p0 - start);
  if (std::fabs(e) < 0.0001) {
    *code = std::fabs(offset) < 0.0001 ? 3 : 0;
    return V_3D(-1, -1, -1);
  }
  // For (1,0,0)-(1,1,0) with n = (1,1,0) and p0 = (0.75,0.75,0), e is 1 and offset 0.5, so the
  // crossing is (1,0.5,0) with code 1.
  Coordinate t = offset / e;
  V_3D a = start + t * u;
  if (t < 0 || t > 1)
    *code = 0;
  else if ((a - start).norm() < 0.0001 || (a - last).norm() < 0.0001)
    *code = 2;
  else
    *code = 1;
  return a;
}

std::ostream& operator<<(std::ostream& os, const Segment& s)
{
  return os << "[" << s.get_start() << " ; " << s.get_last() << "]";
}

} // namespace quillmoor
