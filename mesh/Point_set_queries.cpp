// Spatial queries and region selections of Point_set.
#include "mesh/Point_set.hpp"

namespace quillmoor
{

// Answers distance queries and picks out vertex indices by region, in each case by scanning the
// whole set without a spatial index. Single searches return a distance and write the index only
// when a vertex beats the starting bound, so callers should initialize it. Region queries pass a
// test to select, which returns matching indices in rising order.
double Point_set::get_closest_distance(const V_3D& point, int* index) const
{
  double best = 9999999;
  int n = size();
  for (int i = 0; i < n; ++i) {
    double d = (point - at(i)).norm();
    if (d < best) {
      best = d;
      *index = i;
    }
  }
  return best;
}

double Point_set::get_further_distance(const V_3D& point, int* index) const
{
  // Starting at 0 with a strict comparison means that an empty set, or one whose vertices all
  // equal point, returns 0 and leaves index untouched. Among equally far vertices the first wins.
  double best = 0;
  int n = size();
  for (int i = 0; i < n; ++i) {
    double d = (point - at(i)).norm();
    if (d > best) {
      best = d;
      *index = i;
    }
  }
  return best;
}

std::vector<int> Point_set::N_closest(const V_3D& point, int n) const
{
  // Checked before n sizes the result, where a negative value would turn into a huge size_t.
  if (n < 1)
    quill_fail("Error in N_closest in Point_set, N (%d) must be at least 1\n", n);
  int count_vertices = size();
  std::vector<double> distance(static_cast<size_t>(count_vertices));
  for (int i = 0; i < count_vertices; ++i)
    distance[static_cast<size_t>(i)] = (at(i) - point).norm();

  // Each entry is the nearest vertex strictly farther than the previous entry; a distance of
  // 9999.9 or more is never taken, and entries with no candidate stay 0.
  const double cut_off = 9999.9;
  std::vector<int> result(static_cast<size_t>(n), 0);
  double previous = -1; // below every distance, so the first pass has no lower bound
  for (int k = 0; k < n; ++k) {
    double best = cut_off;
    for (int i = 0; i < count_vertices; ++i) {
      double d = distance[static_cast<size_t>(i)];
      // Distances 1, 1, 2 with n = 3 give indices 0, 2, 0: the second vertex ties with the first
      // and is skipped, and the last pass finds nothing.
      if (d < best && d > previous) {
        best = d;
        result[static_cast<size_t>(k)] = i;
      }
    }
    // After a pass without a candidate this is the cut-off itself, so later passes find nothing
    // either.
    previous = best;
  }
  return result;
}

V_3D Point_set::get_closest_vertex(const V_3D& point) const
{
  // When no vertex lies within the cut-off of N_closest, the index is 0.
  return get_vertex(N_closest(point, 1)[0]);
}

double Point_set::distance_to_index(const V_3D& point, int k) const
{
  return (point - get_vertex(k)).norm();
}

namespace
{

// Indices of the vertices of s for which keep(vertex) holds, in increasing order.
template <typename F> std::vector<int> select(const Point_set& s, F keep)
{
  std::vector<int> selected;
  int n = s.size();
  for (int i = 0; i < n; ++i)
    if (keep(s(i)))
      selected.push_back(i);
  return selected;
}

} // namespace

std::vector<int> Point_set::inside_circle(const V_3D& center, double r) const
{
  // The boundary counts as inside: with r = 2, a vertex at distance 2 is selected here and not by
  // outside_circle. The norm is that of a 3D vector, so the region is a ball.
  return select(*this, [&](const V_3D& v) { return (v - center).norm() <= r; });
}

std::vector<int> Point_set::outside_circle(const V_3D& center, double r) const
{
  return select(*this, [&](const V_3D& v) { return (v - center).norm() > r; });
}

std::vector<int> Point_set::inside_box(const V_3D& corner_a, const V_3D& corner_b) const
{
  V_3D low = corner_a.get_min_scalar(corner_b);
  V_3D high = corner_a.get_max_scalar(corner_b);
  return select(*this, [&](const V_3D& v) { return v >= low && v <= high; });
}

std::vector<int> Point_set::outside_box(const V_3D& corner_a, const V_3D& corner_b) const
{
  V_3D low = corner_a.get_min_scalar(corner_b);
  V_3D high = corner_a.get_max_scalar(corner_b);
  // Negating the whole test of inside_box puts each vertex in exactly one of the two selections
  // for the same corners.
  return select(*this, [&](const V_3D& v) { return !(v >= low && v <= high); });
}

std::vector<int> Point_set::inside_tetrahedra(const V_3D& a, const V_3D& b, const V_3D& c,
                                              const V_3D& d) const
{
  return select(*this, [&](const V_3D& v) { return v.is_inside_volume(a, b, c, d) == 1; });
}

std::vector<int> Point_set::outside_tetrahedra(const V_3D& a, const V_3D& b, const V_3D& c,
                                               const V_3D& d) const
{
  // Compares with 0 instead of negating the inside test, so a vertex with any other result would
  // be in neither selection.
  return select(*this, [&](const V_3D& v) { return v.is_inside_volume(a, b, c, d) == 0; });
}

std::vector<int> Point_set::in_half_space(const V_3D& normal, const V_3D& plane_point) const
{
  // The strict comparison leaves out vertices lying on the plane.
  return select(
      *this, [&](const V_3D& v) { return v.distance_to_oriented_plane(normal, plane_point) > 0; });
}

std::vector<int> Point_set::other_index(const std::vector<int>& k_index) const
{
  int n = size();
  // Flags make the order and repeats of k_index irrelevant, and indices out of range are ignored:
  // for five vertices, {3, 1, 3, 9} gives {0, 2, 4}.
  std::vector<bool> listed(static_cast<size_t>(n), false);
  for (int k : k_index)
    if (k >= 0 && k < n)
      listed[static_cast<size_t>(k)] = true;
  std::vector<int> others;
  for (int i = 0; i < n; ++i)
    if (!listed[static_cast<size_t>(i)])
      others.push_back(i);
  return others;
}

} // namespace quillmoor
