// Polygon_triangulation: fans where the first corner sees the whole polygon, ear clipping on
// the best-fit plane for the others.
#include "mesh/processing/Polygon_triangulation.hpp"

#include <algorithm>
#include <cmath>

namespace quillmoor
{

namespace
{

constexpr double one_turn = 6.283185307179586;

struct Point_2 {
  double x, y;
};

bool operator==(const Point_2& a, const Point_2& b)
{
  return a.x == b.x && a.y == b.y;
}

// Twice the signed area of the triangle a b c: positive when it turns counter-clockwise.
double turn(const Point_2& a, const Point_2& b, const Point_2& c)
{
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The corners of one polygon on its best-fit plane: points[k] is corner k seen down the
// Newell normal (so that the outline runs counter-clockwise), from corner 0; area_tolerance
// is the signed area below which three corners count as collinear.
struct Projected_polygon {
  std::vector<Point_2> points;
  double area_tolerance = 0;

  // False when the corners span no plane (the Newell normal vanishes against their extent).
  bool project(const double* xyz, const int* corners, int n)
  {
    auto at = [&](int k) { return xyz + 3 * static_cast<std::size_t>(corners[k]); };
    double normal[3] = {0, 0, 0};
    const double* origin = at(0);
    double extent = 0;
    for (int k = 0; k < n; ++k) {
      const double* a = at(k);
      const double* b = at(k + 1 < n ? k + 1 : 0);
      // Relative to corner 0, so that far-off coordinates keep their precision.
      const double a0 = a[0] - origin[0], a1 = a[1] - origin[1], a2 = a[2] - origin[2];
      const double b0 = b[0] - origin[0], b1 = b[1] - origin[1], b2 = b[2] - origin[2];
      normal[0] += (a1 - b1) * (a2 + b2);
      normal[1] += (a2 - b2) * (a0 + b0);
      normal[2] += (a0 - b0) * (a1 + b1);
      extent = std::max({extent, std::fabs(a0), std::fabs(a1), std::fabs(a2)});
    }
    const double length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(length > 1e-14 * extent * extent))
      return false;
    const double w[3] = {normal[0] / length, normal[1] / length, normal[2] / length};
    // u across the axis least along the normal, v = w x u: u x v = w.
    const int axis = std::fabs(w[0]) <= std::fabs(w[1]) && std::fabs(w[0]) <= std::fabs(w[2]) ? 0
                     : std::fabs(w[1]) <= std::fabs(w[2])                                     ? 1
                                                                                              : 2;
    double u[3] = {0, 0, 0};
    u[(axis + 1) % 3] = w[(axis + 2) % 3];
    u[(axis + 2) % 3] = -w[(axis + 1) % 3];
    const double u_length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u)
      c /= u_length;
    const double v[3] = {w[1] * u[2] - w[2] * u[1], w[2] * u[0] - w[0] * u[2],
                         w[0] * u[1] - w[1] * u[0]};
    points.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      const double* p = at(k);
      const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
      points[static_cast<std::size_t>(k)] = {d[0] * u[0] + d[1] * u[1] + d[2] * u[2],
                                             d[0] * v[0] + d[1] * v[1] + d[2] * v[2]};
    }
    area_tolerance = 1e-12 * extent * extent;
    return true;
  }

  const Point_2& operator[](int k) const { return points[static_cast<std::size_t>(k)]; }

  // Every fan triangle (0, k, k + 1) turns left or has no area, and together they go less
  // than once round corner 0: the outline is then seen whole from corner 0 (as that of a
  // convex polygon is from any corner), and the fan covers it once.
  bool fan_covers(int n) const
  {
    const Point_2& apex = (*this)[0];
    double angles = 0;
    for (int k = 1; k + 1 < n; ++k) {
      const Point_2& b = (*this)[k];
      const Point_2& c = (*this)[k + 1];
      const double cross = turn(apex, b, c);
      if (cross < -area_tolerance)
        return false;
      // Two triangles that turn left go less than once round; more may go further.
      if (n > 4)
        angles +=
            std::atan2(cross, (b.x - apex.x) * (c.x - apex.x) + (b.y - apex.y) * (c.y - apex.y));
    }
    return angles < one_turn - 1e-9;
  }
};

// The ear clipping of a projected polygon that its fan does not cover: appends n - 2 corner
// triples.
class Ear_clipping
{
public:
  Ear_clipping(const Projected_polygon& polygon, int n) : polygon(polygon), n(n)
  {
    before.resize(static_cast<std::size_t>(n));
    after.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      before[static_cast<std::size_t>(k)] = k > 0 ? k - 1 : n - 1;
      after[static_cast<std::size_t>(k)] = k + 1 < n ? k + 1 : 0;
    }
  }

  void clip_all(std::vector<int>& triangles)
  {
    int left = n, corner = 0, passed = 0;
    while (left > 3) {
      const double cross = turn_at(corner);
      // A corner of no area (collinear with its neighbours: straight on, or the tip of a
      // spike) goes first; then a left turn whose triangle holds no other corner.
      if (std::fabs(cross) <= polygon.area_tolerance || (cross > 0 && is_ear(corner))) {
        corner = clip(corner, triangles);
        --left;
        passed = 0;
      } else if (++passed > left) {
        // No ear (a polygon that crosses itself, or one rounding has spoilt): the corner
        // that turns left the most, else any, keeps every corner in use.
        corner = clip(sharpest(corner), triangles);
        --left;
        passed = 0;
      } else {
        corner = next(corner);
      }
    }
    triangles.insert(triangles.end(), {previous(corner), corner, next(corner)});
  }

private:
  int previous(int k) const { return before[static_cast<std::size_t>(k)]; }
  int next(int k) const { return after[static_cast<std::size_t>(k)]; }
  double turn_at(int k) const { return turn(polygon[previous(k)], polygon[k], polygon[next(k)]); }

  // Appends the triangle at corner k, takes k out, and returns the corner before it (whose
  // turn has changed).
  int clip(int k, std::vector<int>& triangles)
  {
    const int a = previous(k), c = next(k);
    triangles.insert(triangles.end(), {a, k, c});
    after[static_cast<std::size_t>(a)] = c;
    before[static_cast<std::size_t>(c)] = a;
    return a;
  }

  // No corner that does not turn left lies in the triangle at k or on its sides; corners at
  // the position of one of its own corners (a repeated corner, the ends of a slit) do not
  // count.
  bool is_ear(int k) const
  {
    const int a = previous(k), c = next(k);
    const Point_2 &pa = polygon[a], &pb = polygon[k], &pc = polygon[c];
    for (int p = next(c); p != a; p = next(p)) {
      const Point_2& q = polygon[p];
      if (q == pa || q == pb || q == pc || turn_at(p) > polygon.area_tolerance)
        continue;
      if (turn(pa, pb, q) >= 0 && turn(pb, pc, q) >= 0 && turn(pc, pa, q) >= 0)
        return false;
    }
    return true;
  }

  int sharpest(int from) const
  {
    int best = from;
    double best_turn = turn_at(from);
    for (int k = next(from); k != from; k = next(k))
      if (turn_at(k) > best_turn) {
        best = k;
        best_turn = turn_at(k);
      }
    return best;
  }

  const Projected_polygon& polygon;
  const int n;
  std::vector<int> before, after;
};

// A quad's fan (0 1 2) (0 2 3) covers it when neither triangle turns against the quad's
// Newell normal, which for four corners is the cross product of the diagonals; no projection
// needed. True also for a quad without a plane, which keeps its fan.
bool quad_fan_covers(const double* xyz, const int* corners)
{
  auto at = [&](int k) { return xyz + 3 * static_cast<std::size_t>(corners[k]); };
  const double *p0 = at(0), *p1 = at(1), *p2 = at(2), *p3 = at(3);
  const double d[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  const double e[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
  const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const double b[3] = {p3[0] - p0[0], p3[1] - p0[1], p3[2] - p0[2]};
  auto cross = [](const double* u, const double* v, double* w) {
    w[0] = u[1] * v[2] - u[2] * v[1];
    w[1] = u[2] * v[0] - u[0] * v[2];
    w[2] = u[0] * v[1] - u[1] * v[0];
  };
  auto dot = [](const double* u, const double* v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  };
  double normal[3], first[3], second[3];
  cross(d, e, normal);
  cross(a, d, first);
  cross(d, b, second);
  const double nn = dot(normal, normal);
  const double extent = std::max({dot(d, d), dot(e, e)});
  if (!(nn > 1e-28 * extent * extent))
    return true;
  // Within rounding of the plane, a triangle of no area counts as turning with it.
  auto with = [&](const double* t) {
    const double along = dot(t, normal);
    return along >= 0 || along * along <= 1e-24 * dot(t, t) * nn;
  };
  return with(first) && with(second);
}

void append_fan(int n, std::vector<int>& triangles)
{
  for (int k = 1; k + 1 < n; ++k)
    triangles.insert(triangles.end(), {0, k, k + 1});
}

} // namespace

bool Polygon_triangulation::fan_covers(const double* xyz, const int* corners, int n)
{
  if (n <= 3)
    return true;
  if (n == 4)
    return quad_fan_covers(xyz, corners);
  thread_local Projected_polygon polygon;
  return !polygon.project(xyz, corners, n) || polygon.fan_covers(n);
}

void Polygon_triangulation::triangulate(const double* xyz, const int* corners, int n,
                                        std::vector<int>& triangles)
{
  if (n < 3)
    return;
  thread_local Projected_polygon polygon;
  if (n == 3 || (n == 4 && quad_fan_covers(xyz, corners)) || !polygon.project(xyz, corners, n) ||
      polygon.fan_covers(n)) {
    append_fan(n, triangles);
    return;
  }
  Ear_clipping(polygon, n).clip_all(triangles);
}

void Polygon_triangulation::triangulate_index(const double* xyz, const int* index,
                                              std::size_t entries, std::vector<int>& triangles)
{
  for (std::size_t i = 0; i < entries;) {
    std::size_t end = i;
    while (end < entries && index[end] != -1)
      ++end;
    const int n = static_cast<int>(end - i);
    const std::size_t first = triangles.size();
    triangulate(xyz, index + i, n, triangles);
    for (std::size_t t = first; t < triangles.size(); ++t)
      triangles[t] = index[i + static_cast<std::size_t>(triangles[t])];
    i = end + 1;
  }
}

} // namespace quillmoor
