/*
 * Checks Polygon against points, edge codes and messages worked out by hand, from editing and
 * triangulation to closest points and cuts by planes and half-spaces. Most cases use one constant
 * 2 by 2 square in the plane z = 0, so tests that change a polygon first copy it or build their
 * own. Results are turned into plain point lists and compared in order, which makes the starting
 * vertex and the orientation part of what is tested. Calls that must fail are paired with the
 * exact text they print.
 */
#include "geometry/Polygon.hpp"

#include "failure.hpp"
#include "point_checks.hpp"

#include <sstream>

namespace
{

// The corners run counter-clockwise seen from +z, and edge k goes from vertex k to vertex (k + 1)
// % 4. The expected edge codes, crossing points and normals below all rest on this numbering, so
// reordering the corners would invalidate them.
const std::vector<V_3D> square_vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
// Built from square_vertices, so it must stay below it: objects at namespace scope in one file are
// initialised in the order they are defined.
const Polygon square(square_vertices);

// Reads through the const operator[] up to size(), so an empty polygon gives an empty list instead
// of an index failure.
std::vector<V_3D> vertices_of(const Polygon& p)
{
  std::vector<V_3D> v;
  for (int k = 0; k < p.size(); ++k)
    v.push_back(p[k]);
  return v;
}

::testing::AssertionResult same_polygons(const std::vector<Polygon>& actual,
                                         const std::vector<std::vector<V_3D>>& expected)
{
  // The sizes are compared first because the loop below indexes expected by the positions of
  // actual.
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure()
           << actual.size() << " polygons instead of " << expected.size();
  for (std::size_t k = 0; k < actual.size(); ++k) {
    ::testing::AssertionResult r = same_points(vertices_of(actual[k]), expected[k]);
    // The polygon number is appended to the message that already names the position, giving for
    // example "... at position 2 in polygon 1".
    if (!r)
      return r << " in polygon " << k;
  }
  return ::testing::AssertionSuccess();
}

// Puts n vertices on the x axis at 0, 1, 2 and so on. They are added one by one because the
// constructor refuses a list of fewer than three points, while the failure tests need polygons of
// 0, 1 and 2 vertices.
Polygon with_vertices(int n)
{
  Polygon p;
  for (int k = 0; k < n; ++k)
    p.add_vertex(k, 0, 0);
  return p;
}

} // namespace

TEST(Polygon, ConstructionAndEditing)
{
  const V_3D a(0, 0, 0), b(2, 0, 0), c(2, 2, 0), d(0, 2, 0);
  EXPECT_EQ(Polygon().size(), 0);
  EXPECT_TRUE(same_points(vertices_of(Polygon(a, b, c)), {a, b, c}));
  EXPECT_TRUE(same_points(vertices_of(Polygon(a, b, c, d)), square_vertices));

  Polygon p(square);
  // set_polygon replaces the whole outline rather than appending to it: the copy drops from four
  // vertices to three here and goes back to four with the next call.
  EXPECT_EQ(p.set_polygon(d, c, b), 0);
  EXPECT_TRUE(same_points(vertices_of(p), {d, c, b}));
  EXPECT_EQ(p.set_polygon(a, b, c, d), 0);
  EXPECT_TRUE(same_points(vertices_of(p), square_vertices));
  EXPECT_EQ(p.set_polygon(std::vector<V_3D>{c, d, a}), 0);
  EXPECT_TRUE(same_points(vertices_of(p), {c, d, a}));
  EXPECT_EQ(p.add_vertex(b), 0);
  EXPECT_EQ(p.add_vertex(5, 6, 7), 0);
  // A list is appended in order. With the two single additions before it, the three vertices c, d,
  // a grow to 3 + 1 + 1 + 2 = 7.
  EXPECT_EQ(p.add_vertex(std::vector<V_3D>{a, d}), 0);
  EXPECT_TRUE(same_points(vertices_of(p), {c, d, a, b, {5, 6, 7}, a, d}));
  // Both operators give writable access to the same vertices, so what is written through one is
  // read back through the other below.
  p[0] = V_3D(9, 9, 9);
  p(1) = V_3D(8, 8, 8);
  EXPECT_TRUE(same_point(p(0), V_3D(9, 9, 9)));
  EXPECT_TRUE(same_point(p[1], V_3D(8, 8, 8)));
  // The edits above were made on a copy of square and must not reach it; the later tests rely on
  // that.
  EXPECT_TRUE(same_points(vertices_of(square), square_vertices));

  // Assigned before p is destroyed, so the seven vertices still found in copy show that it has
  // storage of its own.
  Polygon copy;
  copy = p;
  EXPECT_EQ(p.destroy(), 0);
  EXPECT_EQ(p.size(), 0);
  EXPECT_EQ(copy.size(), 7);
}

TEST(Polygon, Failures)
{
  const std::vector<V_3D> two = {{0, 0, 0}, {1, 0, 0}};
  // p is not const and square is, which lets the index cases reach both overloads of each
  // operator. The first bad index of the four-vertex square is 4, one past the last vertex.
  Polygon p(square);
  expect_failures({
      {"constructor", [&] { Polygon q(two); },
       "Error in set_polygon in Polygon, size of given polygon=2 < 3\n"},
      {"set_polygon", [&] { p.set_polygon(std::vector<V_3D>{}); },
       "Error in set_polygon in Polygon, size of given polygon=0 < 3\n"},
      {"[]", [&] { p[4]; }, "Error in Polygon[4] size of polygon=4\n"},
      {"const []", [&] { square[-1]; }, "Error in Polygon[-1] size of polygon=4\n"},
      {"()", [&] { p(4); }, "Error in Polygon(4) size of polygon=4\n"},
      {"const ()", [&] { square(7); }, "Error in Polygon(7) size of polygon=4\n"},
      {"get_segment", [&] { square.get_segment(4); },
       "Error in get_segment(4) in Polygon, size=4\n"},
      {"get_segment empty", [&] { Polygon().get_segment(0); },
       "Error in get_segment(0) in Polygon, size=0\n"},
      {"to_triangle", [&] { square.to_triangle(); },
       "Error in to_triangle, in Polygon, size is != 3 (4)\n"},
      {"normal", [&] { with_vertices(2).normal(); },
       "Error in normal() in Polygon, Polygon size is not ok [2]\n"},
      {"triangulate 2", [&] { with_vertices(2).triangulate(); },
       "Error in triangulate in Polygon, size of current polygon (2) is not enough\n"},
      {"triangulate 1", [&] { with_vertices(1).triangulate(); },
       "Error in triangulate in Polygon, size of current polygon (1) is not enough\n"},
      {"triangulate 0", [&] { with_vertices(0).get_triangulation(); },
       "Error in triangulate in Polygon, size of current polygon (0) is not enough\n"},
      {"closest_point", [&] { with_vertices(2).closest_point(V_3D(0, 0, 0)); },
       "Error in closest_polygon_point in Polygon, Polygon size is not ok [2]\n"},
      // No vertex to judge the side by.
      {"half_space_intersection empty",
       [&] {
         int type = 0;
         Polygon().half_space_intersection(V_3D(1, 0, 0), V_3D(), &type);
       },
       "Error in Polygon[0] size of polygon=0\n"},
  });
}

TEST(Polygon, EdgesNormalAndTriangle)
{
  // The normal follows the right-hand rule: the first two edges (2,0,0) and (0,2,0) have the cross
  // product (0,0,4), which scales to (0,0,1). Listing the same corners backwards turns it round.
  EXPECT_TRUE(same_point(square.normal(), V_3D(0, 0, 1)));
  Polygon reversed(square[3], square[2], square[1], square[0]);
  EXPECT_TRUE(same_point(reversed.normal(), V_3D(0, 0, -1)));
  // The last edge closes the outline, so segment 3 runs from V3 back to V0.
  EXPECT_TRUE(same_point(square.get_segment(3).get_start(), V_3D(0, 2, 0)));
  EXPECT_TRUE(same_point(square.get_segment(3).get_last(), V_3D(0, 0, 0)));
  EXPECT_TRUE(same_point(square.get_segment(1).get_last(), V_3D(2, 2, 0)));

  Triangle t = Polygon(square[0], square[1], square[2]).to_triangle();
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(same_point(t[k], square[k]));

  std::ostringstream out;
  // Each vertex is printed on a line of its own, and an empty polygon adds nothing, not even a
  // line break.
  out << Polygon(square[0], square[1], square[2]) << Polygon();
  EXPECT_EQ(out.str(), "(0,0,0)\n(2,0,0)\n(2,2,0)\n");
}

TEST(Polygon, Triangulation)
{
  // The triangulation is a fan around V0: triangle i is (V0, Vi+1, Vi+2), so n vertices give n - 2
  // triangles. The square gives (V0, V1, V2) and (V0, V2, V3).
  std::vector<std::vector<V_3D>> fan = {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}},
                                        {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}}};
  EXPECT_TRUE(same_polygons(square.triangulate(), fan));
  Polygon five(square);
  // The fifth vertex comes after V3, so it leaves the first two triangles alone and adds just (V0,
  // V3, V4).
  five.add_vertex(-1, 1, 0);
  fan.push_back({{0, 0, 0}, {0, 2, 0}, {-1, 1, 0}});
  EXPECT_TRUE(same_polygons(five.triangulate(), fan));

  std::vector<Triangle> triangles = five.get_triangulation();
  // ASSERT rather than EXPECT, since the loops below index triangles by the length of fan.
  ASSERT_EQ(triangles.size(), fan.size());
  for (std::size_t i = 0; i < fan.size(); ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(same_point(triangles[i][k], fan[i][k]));
}

TEST(Polygon, Subdivision)
{
  // Each corner gives a triangle made of the vertex, the middle of the edge leaving it and the
  // middle of the edge reaching it; for V1 that is (2,0,0), (2,1,0), (1,0,0). The polygon of the
  // edge middles comes last, so n vertices give n + 1 pieces.
  EXPECT_TRUE(
      same_polygons(square.subdivide_mid_edge(), {
                                                     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                                     {{2, 0, 0}, {2, 1, 0}, {1, 0, 0}},
                                                     {{2, 2, 0}, {1, 2, 0}, {2, 1, 0}},
                                                     {{0, 2, 0}, {0, 1, 0}, {1, 2, 0}},
                                                     {{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}},
                                                 }));
  // Here each corner gives a quad: the vertex, the next edge middle, the barycenter (1,1,0) and
  // the previous edge middle. The quads meet at the barycenter, so there are n pieces and no inner
  // polygon.
  EXPECT_TRUE(same_polygons(square.subdivide_barycenter_mid_edge(),
                            {
                                {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                {{2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 0, 0}},
                                {{2, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}},
                                {{0, 2, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}},
                            }));
  const Polygon tri(V_3D(0, 0, 0), V_3D(3, 0, 0), V_3D(0, 3, 0));
  EXPECT_TRUE(same_polygons(tri.subdivide_barycenter_mid_edge(),
                            {
                                {{0, 0, 0}, {1.5, 0, 0}, {1, 1, 0}, {0, 1.5, 0}},
                                {{3, 0, 0}, {1.5, 1.5, 0}, {1, 1, 0}, {1.5, 0, 0}},
                                {{0, 3, 0}, {0, 1.5, 0}, {1, 1, 0}, {1.5, 1.5, 0}},
                            }));
  // With no vertices there are no corner pieces, but the inner polygon is still returned, itself
  // empty. The barycenter form below has no inner piece and returns an empty list.
  EXPECT_TRUE(same_polygons(Polygon().subdivide_mid_edge(), {{}}));
  EXPECT_TRUE(same_polygons(Polygon().subdivide_barycenter_mid_edge(), {}));
}

TEST(Polygon, ClosestPoint)
{
  // The region is 0 when the projection of p falls in the polygon, border and corners included, 1
  // when the closest point is on an edge and 2 when it is a vertex. So (2,2,1), straight above V2,
  // gives 0, while (3,3,-2) gives 2.
  struct Case {
    V_3D p;
    V_3D closest;
    int region;
  } cases[] = {
      {{1, 1, 5}, {1, 1, 0}, 0},
      {{2, 2, 1}, {2, 2, 0}, 0},
      {{3, 1, 0}, {2, 1, 0}, 1},
      {{1, -1, 0}, {1, 0, 0}, 1},
      {{1, 3, -4}, {1, 2, 0}, 1},
      // Edges are measured from the projection, so the height does not count against 9999.9.
      {{3, 1, 20000}, {2, 1, 0}, 1},
      {{3, 3, -2}, {2, 2, 0}, 2},
      // Every edge is farther than 9999.9: the answer stays (0, 0, 0), which is V0.
      {{20000, 1, 0}, {0, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.p));
    // Starts at a value that no case expects, so a call that leaves the output unwritten is
    // noticed.
    int region = -7;
    EXPECT_TRUE(same_point(square.closest_point(c.p, &region), c.closest));
    EXPECT_EQ(region, c.region);
    EXPECT_TRUE(same_point(square.closest_point(c.p), c.closest));
  }
  EXPECT_NEAR(square.shortest_distance_to_point(V_3D(3, 1, 0)), 1, 1e-6);
  // The closest point to (1,3,4) is (1,2,0), one unit away in y and four in z, hence the root of 1
  // + 16.
  EXPECT_NEAR(square.shortest_distance_to_point(V_3D(1, 3, 4)), std::sqrt(17.0), 1e-5);
}

TEST(Polygon, PlaneIntersection)
{
  // There is one code per edge: 0 for no contact, 1 for a crossing between the ends, 2 for a
  // contact at an end and 3 for an edge lying in the plane. The plane x = 0 touches edges 0 and 2
  // at V0 and V3 and contains edge 3, giving 2, 0, 2, 3 and the ends of edge 3 as the points.
  struct Case {
    V_3D n;
    V_3D p0;
    std::vector<int> codes;
    int type;
    std::vector<V_3D> points;
  } cases[] = {
      {{1, 0, 0}, {1, 0, 0}, {1, 0, 1, 0}, 1, {{1, 0, 0}, {1, 2, 0}}},
      {{1, 0, 0}, {0, 0, 0}, {2, 0, 2, 3}, 3, {{0, 2, 0}, {0, 0, 0}}},
      {{1, 0, 0}, {2, 0, 0}, {2, 3, 2, 0}, 3, {{2, 0, 0}, {2, 2, 0}}},
      {{1, 0, 0}, {3, 0, 0}, {0, 0, 0, 0}, 0, {}},
      {{0, 0, 1}, {0, 0, 0}, {3, 3, 3, 3}, 3, {{0, 0, 0}, {2, 0, 0}}},
      {{0, 0, 1}, {0, 0, 5}, {0, 0, 0, 0}, 0, {}},
      {{0, 0, 1}, {0, 0, -5}, {0, 0, 0, 0}, 0, {}},
      // Through V1 and V3: codes 2 only, the last touching edge (3) gives V3.
      {{1, 1, 0}, {2, 0, 0}, {2, 2, 2, 2}, 2, {{0, 2, 0}}},
      // Touching a single vertex gives that vertex, V0 included.
      {{1, -1, 0}, {2, 0, 0}, {2, 2, 0, 0}, 2, {{2, 0, 0}}},
      {{1, 1, 0}, {0, 0, 0}, {2, 0, 0, 2}, 2, {{0, 0, 0}}},
      // Cuts through a vertex: the vertex is one of the two points, and counts once.
      {{2, 1, 0}, {2, 0, 0}, {2, 2, 1, 0}, 1, {{2, 0, 0}, {1, 2, 0}}},
      {{2, 1, 0}, {0, 2, 0}, {1, 0, 2, 2}, 1, {{1, 0, 0}, {0, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.n) + " through " + ::testing::PrintToString(c.p0));
    int type = -7;
    // Six entries for a polygon of four edges: the comparison below passes only if the call brings
    // the list to one code per edge instead of overwriting its start.
    std::vector<int> codes = {9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(same_points(square.plane_intersection(c.n, c.p0, &type, &codes), c.points));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(codes, c.codes);
    int short_type = -7;
    EXPECT_TRUE(same_points(square.plane_intersection(c.n, c.p0, &short_type), c.points));
    EXPECT_EQ(short_type, c.type);
  }

  int type = -7;
  // The stale entry must be removed, since an empty polygon has no edges to give a code to.
  std::vector<int> codes = {4};
  EXPECT_TRUE(same_points(Polygon().plane_intersection(V_3D(1, 0, 0), V_3D(), &type, &codes), {}));
  EXPECT_EQ(type, 0);
  EXPECT_TRUE(codes.empty());
}

TEST(Polygon, SingleCutEdgeEndsTheProgram)
{
  // The plane passes through V2 in decimal arithmetic; after rounding both edges at V2 miss
  // it, leaving edge 0 as the only crossing.
  const Polygon p(V_3D(0, 9, 0), V_3D(-5, -4, 0), V_3D(-4.2, -0.7, 0));
  int type = 0;
  std::vector<int> codes;
  // Measured along the normal, V0 lies at -5.4, V1 at +1.9 and V2 at 0. Edge 0 therefore crosses,
  // but with no contact found at V2 there is no second point to form a segment, and the call fails
  // instead of returning one point.
  EXPECT_FAILS_WITH(p.plane_intersection(V_3D(0.1, -0.6, 0), V_3D(-0.54, -0.09, 0), &type, &codes),
                    "Error in plane_intersection((0.1,-0.6,0),(-0.54,-0.09,0)) in Polygon, types "
                    "are not correct: (1,0,0)\n");
}

TEST(Polygon, HalfSpaceIntersection)
{
  const Polygon reversed(square[3], square[2], square[1], square[0]);
  const Polygon tri(V_3D(0, 0, 0), V_3D(4, 0, 0), V_3D(0, 4, 0));
  // The side that n points to is kept. Type 1 returns the cut outline, type 0 the unchanged
  // vertices, and type 2 the single point (-1,-1,-1) in place of an outline. In the slanted case
  // the plane is x + 0.5y = 1.5, which meets the bottom edge at x = 1.5 and the top edge at x =
  // 0.5.
  struct Case {
    const char* name;
    Polygon polygon;
    V_3D n;
    V_3D p0;
    int type;
    std::vector<V_3D> points;
  } cases[] = {
      {"x > 1", square, {1, 0, 0}, {1, 0, 0}, 1, {{2, 0, 0}, {2, 2, 0}, {1, 2, 0}, {1, 0, 0}}},
      {"x < 1", square, {-1, 0, 0}, {1, 0, 0}, 1, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}}},
      {"y > 1", square, {0, 1, 0}, {0, 1, 0}, 1, {{2, 2, 0}, {0, 2, 0}, {0, 1, 0}, {2, 1, 0}}},
      {"slanted",
       square,
       {1, 0.5, 0},
       {1, 1, 0},
       1,
       {{2, 0, 0}, {2, 2, 0}, {0.5, 2, 0}, {1.5, 0, 0}}},
      {"reversed", reversed, {1, 0, 0}, {1, 0, 0}, 1, {{2, 2, 0}, {2, 0, 0}, {1, 0, 0}, {1, 2, 0}}},
      {"triangle", tri, {1, 0, 0}, {1, 0, 0}, 1, {{4, 0, 0}, {1, 3, 0}, {1, 0, 0}}},
      // Cuts through a vertex: it appears once, as a crossing point, and the outline keeps
      // its orientation also when the vertex on the plane comes first.
      {"through V0", square, {1, -2, 0}, {0, 0, 0}, 1, {{2, 0, 0}, {2, 1, 0}, {0, 0, 0}}},
      {"through V1", square, {2, 1, 0}, {2, 0, 0}, 1, {{2, 2, 0}, {1, 2, 0}, {2, 0, 0}}},
      {"through V3", square, {2, 1, 0}, {0, 2, 0}, 1, {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 0, 0}}},
      {"all behind", square, {1, 0, 0}, {5, 0, 0}, 2, {{-1, -1, -1}}},
      {"all in front", square, {1, 0, 0}, {-5, 0, 0}, 0, square_vertices},
      {"diagonal", square, {1, 1, 0}, {1, 1, 0}, 2, {{-1, -1, -1}}},
      {"edge in plane", square, {1, 0, 0}, {0, 0, 0}, 0, square_vertices},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    int type = -7;
    EXPECT_TRUE(same_points(c.polygon.half_space_intersection(c.n, c.p0, &type), c.points));
    EXPECT_EQ(type, c.type);
  }
}
