// Point_set: storage, access, bounds, editing and the transforms without a Matrix.
#include "mesh/Point_set.hpp"

#include "common/fail.hpp"

#include <cmath>
#include <ostream>

namespace quillmoor
{

// Edits, measures and moves a flat array of doubles whose length must stay a multiple of 3, since
// size() ends the process otherwise; bulk input is therefore tested before it is stored. Searches
// by coordinates go through exist(), and the centred transforms build on the bounding box, which
// is scanned afresh on each call. Edits that add or remove vertices invalidate pointers into the
// array.
int Point_set::resize(int n)
{
  if (n < 0)
    quill_fail("Error in resize in Point_set, n (%d) is negative\n", n);
  vertex.resize(3 * static_cast<size_t>(n), 0.0);
  return 0;
}

int Point_set::destroy()
{
  // clear() leaves the capacity in place, so refilling up to the former size needs no new
  // allocation.
  vertex.clear();
  return 0;
}

// Overwrites existing vertices only: each triple passes the range check of the single-vertex form,
// so resize() has to come first. With n of 0 or less nothing is written.
int Point_set::set_vertex(int v, int n, double* xyz)
{
  for (int i = 0; i < n; ++i)
    set_vertex(v + i, xyz + 3 * static_cast<size_t>(i));
  return 0;
}

int Point_set::set_vertex(const Point_set& other)
{
  vertex = other.vertex;
  return 0;
}

int Point_set::set_vertex(std::vector<double>&& xyz)
{
  if (xyz.size() % 3 != 0)
    quill_fail("Error in set_vertex in Point_set, size of xyz is not multiple of 3 (%zu)\n",
               xyz.size());
  vertex = std::move(xyz);
  return 0;
}

// xyz must not point into this set's own array, because insert() may move the storage it is
// reading from. With n of 0 or less nothing is added.
int Point_set::add_vertex(int n, double* xyz)
{
  if (n > 0)
    vertex.insert(vertex.end(), xyz, xyz + 3 * static_cast<size_t>(n));
  return 0;
}

int Point_set::add_vertex(const std::vector<double>& to_add)
{
  if (to_add.size() % 3 != 0)
    quill_fail("Error in add_vertex in Point_set, size of to_add is not multiple of 3 (%d)\n",
               static_cast<int>(to_add.size()));
  vertex.insert(vertex.end(), to_add.begin(), to_add.end());
  return 0;
}

int Point_set::add_vertex(const std::vector<V_3D>& to_add)
{
  vertex.reserve(vertex.size() + 3 * to_add.size());
  for (const V_3D& point : to_add)
    add_vertex(point);
  return 0;
}

int Point_set::add_vertex(const Point_set& other)
{
  std::vector<double> copy = other.vertex;
  vertex.insert(vertex.end(), copy.begin(), copy.end());
  return 0;
}

// Scans from vertex 0 and stops at the first match, so the cost grows with the size of the set,
// and filling a set through add_unique() takes quadratic time.
int Point_set::exist(const V_3D& point, double tolerance) const
{
  int n = size();
  for (int i = 0; i < n; ++i)
    if (point.equal(at(i), tolerance))
      return i;
  return -1;
}

int Point_set::add_unique(const V_3D& point, double tolerance)
{
  if (exist(point, tolerance) != -1)
    return -1;
  return add_vertex(point);
}

int Point_set::eliminate(int k_index)
{
  if (k_index < 0 || k_index >= size())
    quill_fail("Error k_index too large in eliminate (%d/%d)\n", k_index, size());
  auto first = vertex.begin() + 3 * static_cast<std::ptrdiff_t>(k_index);
  vertex.erase(first, first + 3);
  return 0;
}

// With vertices A, B, C, D the list {1, 2} removes B, then D, because D has moved to index 2. To
// remove by original numbers, pass distinct indices in descending order: {2, 1} removes C and B.
int Point_set::eliminate(const std::vector<int>& k_index)
{
  for (int k : k_index)
    eliminate(k);
  return 0;
}

int Point_set::eliminate(const V_3D& point, double tolerance)
{
  int i = exist(point, tolerance);
  if (i == -1)
    return -1;
  return eliminate(i);
}

int Point_set::eliminate(const std::vector<double>& points)
{
  if (points.size() % 3 != 0)
    quill_fail("Error size of k_index in eliminate is not divisible by 3 (%d)\n",
               static_cast<int>(points.size()));
  // A point listed twice can remove two vertices, since each pass searches what the pass before
  // left.
  for (size_t i = 0; i < points.size(); i += 3)
    eliminate(&points[i]);
  return 0;
}

int Point_set::keep_index(int k_start, int k_end)
{
  if (k_start < 0 || k_start > k_end || k_end >= size())
    quill_fail("Error in keep_index in Point_set, (k_start,k_end)=(%d,%d) and size=%d\n", k_start,
               k_end, size());
  // k_end is included, hence the + 3 on the end iterator: (1, 2) copies flat positions 3 to 8.
  std::vector<double> kept(vertex.begin() + 3 * static_cast<std::ptrdiff_t>(k_start),
                           vertex.begin() + 3 * static_cast<std::ptrdiff_t>(k_end) + 3);
  vertex.swap(kept);
  return 0;
}

int Point_set::delete_index(int k_start, int k_end)
{
  if (k_start < 0 || k_start > k_end || k_end >= size())
    quill_fail("Error in delete_index in Point_set, (k_start,k_end)=(%d,%d) and size=%d\n", k_start,
               k_end, size());
  vertex.erase(vertex.begin() + 3 * static_cast<std::ptrdiff_t>(k_start),
               vertex.begin() + 3 * static_cast<std::ptrdiff_t>(k_end) + 3);
  return 0;
}

int Point_set::translate(double dx, double dy, double dz)
{
  for (size_t i = 0; i + 2 < vertex.size(); i += 3) {
    vertex[i] += dx;
    vertex[i + 1] += dy;
    vertex[i + 2] += dz;
  }
  return 0;
}

int Point_set::scale(double sx, double sy, double sz)
{
  if (std::fabs(sx) < 1e-6)
    quill_warn("Warning scaling x=0.0 \n");
  if (std::fabs(sy) < 1e-6)
    quill_warn("Warning scaling y=0.0 \n");
  if (std::fabs(sz) < 1e-6)
    quill_warn("Warning scaling z=0.0 \n");
  for (size_t i = 0; i + 2 < vertex.size(); i += 3) {
    vertex[i] *= sx;
    vertex[i + 1] *= sy;
    vertex[i + 2] *= sz;
  }
  return 0;
}

int Point_set::scale_centered(double sx, double sy, double sz)
{
  // The middle is taken once, before anything moves, and reused for the way back. With x from 2 to
  // 6 and a factor of 2, the middle is 4: the range becomes -2 to 2, then -4 to 4, then 0 to 8.
  V_3D middle = get_middle_point();
  translate(-1.0 * middle);
  scale(sx, sy, sz);
  translate(middle);
  return 0;
}

int Point_set::center_point_set()
{
  return translate(-1.0 * get_middle_point());
}

int Point_set::unitize_size()
{
  // The largest extent sets one factor for all axes, so proportions stay: extent 4 scales by 0.25.
  // The test below stops sets whose vertices all coincide, where the division would have no usable
  // result.
  double extent = get_size_set().get_max_of_coeff();
  if (std::fabs(extent) < 0.00001)
    quill_fail("Error in unitize size in Point_set\n");
  return scale(1.0 / extent, 1.0 / extent, 1.0 / extent);
}

V_3D Point_set::get_max_point() const
{
  double high[3] = {-9999, -9999, -9999};
  // A NaN coordinate fails every comparison and so never enters the bounds.
  for (size_t i = 0; i + 2 < vertex.size(); i += 3)
    for (int k = 0; k < 3; ++k)
      if (vertex[i + k] > high[k])
        high[k] = vertex[i + k];
  return V_3D(high[0], high[1], high[2]);
}

V_3D Point_set::get_min_point() const
{
  double low[3] = {9999, 9999, 9999};
  for (size_t i = 0; i + 2 < vertex.size(); i += 3)
    for (int k = 0; k < 3; ++k)
      if (vertex[i + k] < low[k])
        low[k] = vertex[i + k];
  return V_3D(low[0], low[1], low[2]);
}

V_3D Point_set::get_size_set() const
{
  return get_max_point() - get_min_point();
}

// For an empty set the opposite seeds cancel to (0, 0, 0), so centring one is a no-op.
V_3D Point_set::get_middle_point() const
{
  return 0.5 * (get_min_point() + get_max_point());
}

namespace
{

// Result vertex i is f(vertex i of s).
template <typename F> Point_set map_vertices(const Point_set& s, F f)
{
  Point_set result;
  int n = s.size();
  // The result needs its full length first, since set_vertex() writes only to vertices that exist.
  result.resize(n);
  for (int i = 0; i < n; ++i)
    result.set_vertex(i, f(s(i)));
  return result;
}

} // namespace

Point_set operator+(const Point_set& s, V_3D v)
{
  return map_vertices(s, [&](const V_3D& p) { return p + v; });
}

Point_set operator+(V_3D v, const Point_set& s)
{
  return s + v;
}

Point_set operator-(const Point_set& s, V_3D v)
{
  return map_vertices(s, [&](const V_3D& p) { return p - v; });
}

// Not the negative of a shift but a point reflection: v = (1, 1, 1) turns vertex (3, 0, 0) into
// (-2, 1, 1).
Point_set operator-(V_3D v, const Point_set& s)
{
  return map_vertices(s, [&](const V_3D& p) { return v - p; });
}

bool operator==(const Point_set& a, const Point_set& b)
{
  int n = a.size();
  // Sizes are compared first because b(i) past the end would end the process. Vertices are then
  // paired by index, so the same points in another order compare unequal.
  if (n != b.size())
    return false;
  for (int i = 0; i < n; ++i)
    if (a(i) != b(i))
      return false;
  return true;
}

bool operator!=(const Point_set& a, const Point_set& b)
{
  return !(a == b);
}

std::ostream& operator<<(std::ostream& out, const Point_set& s)
{
  int n = s.size();
  for (int i = 0; i < n; ++i)
    out << "(" << s(i, 0) << "," << s(i, 1) << "," << s(i, 2) << ")\n";
  return out;
}

} // namespace quillmoor
