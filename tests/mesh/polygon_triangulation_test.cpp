#include "mesh/processing/Polygon_triangulation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using quillmoor::Polygon_triangulation;

namespace
{

struct Point {
  double x, y;
};

// A polygon in the plane z = 0 as corner positions and the corner numbers 0 to n - 1.
struct Flat_polygon {
  std::vector<double> xyz;
  std::vector<int> corners;
};

Flat_polygon flat(const std::vector<Point>& points)
{
  Flat_polygon p;
  for (const Point& q : points) {
    p.xyz.insert(p.xyz.end(), {q.x, q.y, 0});
    p.corners.push_back(static_cast<int>(p.corners.size()));
  }
  return p;
}

double signed_area(const std::vector<Point>& points)
{
  double twice = 0;
  for (size_t k = 0; k < points.size(); ++k) {
    const Point &a = points[k], &b = points[(k + 1) % points.size()];
    twice += a.x * b.y - a.y * b.x;
  }
  return twice / 2;
}

// Whether q lies inside the outline (non-zero winding).
bool inside(const std::vector<Point>& outline, const Point& q)
{
  int winding = 0;
  for (size_t k = 0; k < outline.size(); ++k) {
    const Point &a = outline[k], &b = outline[(k + 1) % outline.size()];
    const double side = (b.x - a.x) * (q.y - a.y) - (q.x - a.x) * (b.y - a.y);
    if (a.y <= q.y && b.y > q.y && side > 0)
      ++winding;
    else if (a.y > q.y && b.y <= q.y && side < 0)
      --winding;
  }
  return winding != 0;
}

// The triangles cover the counter-clockwise simple polygon once: n - 2 of them over its
// corners, none turned over, each inside it, and their areas add up to its own.
void expect_cover(const std::vector<Point>& points, const std::vector<int>& triangles)
{
  const int n = static_cast<int>(points.size());
  ASSERT_EQ(triangles.size(), 3 * size_t(n - 2));
  double sum = 0;
  for (size_t t = 0; t < triangles.size(); t += 3) {
    for (int c = 0; c < 3; ++c) {
      ASSERT_GE(triangles[t + c], 0);
      ASSERT_LT(triangles[t + c], n);
    }
    const Point &a = points[size_t(triangles[t])], &b = points[size_t(triangles[t + 1])],
                &c = points[size_t(triangles[t + 2])];
    const double area = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    EXPECT_GE(area, -1e-12) << "triangle " << t / 3 << " is turned over";
    sum += area;
    if (area > 1e-9) {
      const Point centre = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
      EXPECT_TRUE(inside(points, centre)) << "triangle " << t / 3 << " leaves the polygon";
    }
  }
  EXPECT_NEAR(sum, signed_area(points), 1e-9 * std::fabs(signed_area(points)));
}

std::vector<int> triangles_of(const std::vector<Point>& points)
{
  const Flat_polygon p = flat(points);
  std::vector<int> triangles;
  Polygon_triangulation::triangulate(p.xyz.data(), p.corners.data(), int(points.size()), triangles);
  return triangles;
}

std::vector<int> fan(int n)
{
  std::vector<int> triangles;
  for (int k = 1; k + 1 < n; ++k)
    triangles.insert(triangles.end(), {0, k, k + 1});
  return triangles;
}

// A ring as one polygon: the outer circle counter-clockwise, a slit in, the inner circle
// clockwise, and the slit back out, segments corners on each circle and 2 * (segments + 1)
// in all (the ends of the slit at one position each).
std::vector<Point> slit_ring(int segments, double outer, double inner)
{
  std::vector<Point> points;
  for (int k = 0; k <= segments; ++k) {
    const double a = 2 * M_PI * k / segments;
    points.push_back({outer * std::cos(a), outer * std::sin(a)});
  }
  for (int k = segments; k >= 0; --k) {
    const double a = 2 * M_PI * k / segments;
    points.push_back({inner * std::cos(a), inner * std::sin(a)});
  }
  // The ends of each circle at exactly one position.
  points[size_t(segments)] = points[0];
  points.back() = points[size_t(segments) + 1];
  return points;
}

} // namespace

// Convex polygons keep the fan from their first corner, collinear corners and all.
TEST(Polygon_triangulation, ConvexPolygonsKeepTheFan)
{
  struct Case {
    const char* name;
    std::vector<Point> points;
  } cases[] = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}},
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"hexagon", {{2, 0}, {1, 1.7}, {-1, 1.7}, {-2, 0}, {-1, -1.7}, {1, -1.7}}},
      {"collinear corners", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
      {"first corner on a side", {{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.points.size());
    EXPECT_EQ(triangles_of(c.points), fan(n));
    const Flat_polygon p = flat(c.points);
    EXPECT_TRUE(Polygon_triangulation::fan_covers(p.xyz.data(), p.corners.data(), n));
  }
  // A square turned about a slanted axis, far from the origin, and a quad bent out of its
  // plane, both seen down their own normal.
  const std::vector<double> slanted = {1e6,     1e6,     1e6,     1e6 + 1, 1e6,     1e6 + 1,
                                       1e6 + 1, 1e6 + 1, 1e6 + 1, 1e6,     1e6 + 1, 1e6};
  const std::vector<double> bent = {0, 0, 0, 1, 0, 0.1, 1, 1, 0, 0, 1, 0.1};
  const int four[] = {0, 1, 2, 3};
  for (const std::vector<double>* xyz : {&slanted, &bent}) {
    std::vector<int> triangles;
    Polygon_triangulation::triangulate(xyz->data(), four, 4, triangles);
    EXPECT_EQ(triangles, fan(4));
  }
}

// Concave polygons are cut into triangles that stay inside and do not overlap.
TEST(Polygon_triangulation, ConcavePolygonsCoveredOnce)
{
  std::vector<Point> comb = {{0, 0}, {9, 0}, {9, 3}};
  for (int tooth = 4; tooth >= 0; --tooth) {
    comb.push_back({2.0 * tooth + 1, 3});
    comb.push_back({2.0 * tooth + 0.5, 1});
    comb.push_back({2.0 * tooth, 3});
  }
  std::vector<Point> spiral;
  // A band winding almost twice round: out along its outer side, back along its inner one.
  for (int k = 0; k < 40; ++k)
    spiral.push_back({(1.5 + 0.1 * k) * std::cos(0.3 * k), (1.5 + 0.1 * k) * std::sin(0.3 * k)});
  for (int k = 39; k >= 0; --k)
    spiral.push_back({(1 + 0.1 * k) * std::cos(0.3 * k), (1 + 0.1 * k) * std::sin(0.3 * k)});
  struct Case {
    const char* name;
    std::vector<Point> points;
  } cases[] = {
      {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
      {"L from its inner corner", {{1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}}},
      {"arrow", {{0, 0}, {2, 1}, {0, 2}, {0.5, 1}}},
      {"comb", comb},
      {"collinear corners",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {2, 1}, {1.5, 0.5}, {1, 1}, {0, 1}, {0, 0.5}}},
      {"collinear corners at the inner corner",
       {{0, 0}, {2, 0}, {2, 1}, {1.5, 1}, {1, 1}, {1, 1.5}, {1, 2}, {0, 2}}},
      {"ring of 66 corners", slit_ring(32, 1, 0.6)},
      {"thin ring", slit_ring(32, 1, 0.95)},
      {"spiral", spiral},
      {"corner visited twice", {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Flat_polygon p = flat(c.points);
    EXPECT_FALSE(
        Polygon_triangulation::fan_covers(p.xyz.data(), p.corners.data(), int(c.points.size())));
    expect_cover(c.points, triangles_of(c.points));
  }
}

// Random star-shaped polygons (simple, often concave, some with collinear runs) of 5 to 200
// corners.
TEST(Polygon_triangulation, RandomStarShapedPolygons)
{
  std::mt19937 random(26);
  for (int round = 0; round < 300; ++round) {
    const int n = 5 + int(random() % 196);
    std::vector<Point> points;
    for (int k = 0; k < n; ++k) {
      // Radii on a coarse grid make runs of corners at one radius and equal angles collinear
      // neighbours now and then.
      const double r = 1 + double(random() % 8) / 2;
      const double a = 2 * M_PI * k / n;
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    SCOPED_TRACE(round);
    expect_cover(points, triangles_of(points));
    if (HasFailure())
      return;
  }
}

// Corners repeated by vertex number (the ends of a slit) count as corners at one position; a
// polygon that crosses itself or has no plane still gives n - 2 triangles over its corners.
TEST(Polygon_triangulation, RepeatedCornersAndNoPlane)
{
  const std::vector<Point> ring = slit_ring(16, 2, 1);
  std::vector<double> xyz;
  for (const Point& q : ring)
    xyz.insert(xyz.end(), {q.x, q.y, 5});
  // The ends of each circle as the one vertex they are.
  std::vector<int> index;
  for (int k = 0; k < int(ring.size()); ++k)
    index.push_back(k == 16 ? 0 : k == int(ring.size()) - 1 ? 17 : k);
  index.push_back(-1);
  // A pentagram, which goes round twice, and corners on one line; the last without its -1.
  const int first_star = int(xyz.size() / 3);
  for (int k = 0; k < 5; ++k)
    xyz.insert(xyz.end(), {std::cos(4 * M_PI * k / 5), std::sin(4 * M_PI * k / 5), 0});
  for (int k = 0; k < 5; ++k)
    index.push_back(first_star + k);
  index.push_back(-1);
  for (int k = 0; k < 4; ++k)
    xyz.insert(xyz.end(), {double(k), double(k), double(k)});
  for (int k = 0; k < 4; ++k)
    index.push_back(first_star + 5 + k);

  std::vector<int> triangles;
  Polygon_triangulation::triangulate_index(xyz.data(), index.data(), index.size(), triangles);
  ASSERT_EQ(triangles.size(), 3 * size_t(ring.size() - 2 + 3 + 2));
  // The ring's triangles, as corner positions, cover it once.
  std::vector<Point> corners;
  std::vector<int> ring_triangles;
  for (size_t t = 0; t < 3 * (ring.size() - 2); ++t) {
    const int v = triangles[t];
    const auto at = std::find(index.begin(), index.end(), v) - index.begin();
    ring_triangles.push_back(int(at));
  }
  expect_cover(ring, ring_triangles);
  for (size_t t = 3 * (ring.size() - 2); t < triangles.size(); ++t)
    EXPECT_GE(triangles[t], first_star);
  // The line keeps its fan.
  const std::vector<int> line(triangles.end() - 6, triangles.end());
  EXPECT_EQ(line, (std::vector<int>{first_star + 5, first_star + 6, first_star + 7, first_star + 5,
                                    first_star + 7, first_star + 8}));
}
