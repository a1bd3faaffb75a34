/*
 * Checks Triangle mainly on one constant right triangle whose area, ratios, closest points and
 * plane cuts can be worked out by hand. Tests that write to a triangle do so on another object, so
 * the shared one keeps its corners. Outputs passed by pointer start at values no successful case
 * expects, which shows whether a call wrote them. Bad indices and an inconsistent plane cut must
 * fail with an exact message.
 */
#include "geometry/Triangle.hpp"

#include "failure.hpp"
#include "point_checks.hpp"

namespace
{

// The legs are 4 long on the x and y axes, and edge 1, from V1 to V2, lies on the line x + y = 4.
// Being const, it selects the const overloads.
const Triangle corner(V_3D(0, 0, 0), V_3D(4, 0, 0), V_3D(0, 4, 0));

} // namespace

TEST(Triangle, VerticesEdgesAreaAndNormal)
{
  // A new triangle has all three vertices at the origin, and destroy brings a used one back to the
  // same state.
  Triangle t;
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(same_point(t[k], V_3D(0, 0, 0)));
  t = corner;
  t(1) = V_3D(4, 1, 0);
  EXPECT_TRUE(same_point(t[1], V_3D(4, 1, 0)));
  EXPECT_TRUE(same_point(corner(1), V_3D(4, 0, 0)));
  EXPECT_EQ(t.destroy(), 0);
  EXPECT_TRUE(same_point(t(2), V_3D(0, 0, 0)));

  EXPECT_DOUBLE_EQ(corner.area(), 8);
  // Counter-clockwise seen from +z, yet the normal points to -z.
  EXPECT_TRUE(same_point(corner.normal(), V_3D(0, 0, -1)));
  // Points on one line span no area and give no direction for a normal; the answer is then the
  // fixed vector (0,0,1).
  const Triangle flat(V_3D(0, 0, 0), V_3D(1, 1, 1), V_3D(2, 2, 2));
  EXPECT_TRUE(same_point(flat.normal(), V_3D(0, 0, 1)));
  EXPECT_DOUBLE_EQ(flat.area(), 0);

  // Edge k runs from vertex k to vertex (k + 1) % 3, so the last one closes the outline at V0.
  const V_3D ends[3][2] = {{{0, 0, 0}, {4, 0, 0}}, {{4, 0, 0}, {0, 4, 0}}, {{0, 4, 0}, {0, 0, 0}}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(same_point(corner.get_segment(k).get_start(), ends[k][0]));
    EXPECT_TRUE(same_point(corner.get_segment(k).get_last(), ends[k][1]));
  }
}

TEST(Triangle, BadIndexEndsTheProgram)
{
  Triangle t(corner);
  // corner is const and t is not, so these four lines cover both overloads of both operators, with
  // indices on either side of the range.
  EXPECT_FAILS_WITH(corner[3], "Error in operator[3] in Triangle, index must be in [0,3]\n");
  EXPECT_FAILS_WITH(t[-1], "Error in operator[-1] in Triangle, index must be in [0,3]\n");
  EXPECT_FAILS_WITH(t(3), "Error in operator(3) in Triangle, index must be in [0,3]\n");
  EXPECT_FAILS_WITH(corner(-2), "Error in operator(-2) in Triangle, index must be in [0,3]\n");
  EXPECT_FAILS_WITH(corner.get_segment(3),
                    "Error in get_segment(3) in Triangle, k_edge has to be between 0 and 2\n");
  EXPECT_FAILS_WITH(corner.get_segment(-1),
                    "Error in get_segment(-1) in Triangle, k_edge has to be between 0 and 2\n");
}

TEST(Triangle, BarycentricCoordinatesAndInside)
{
  // At the corners a is 1 for V2, b for V0 and c for V1. The ratios carry no sign, so a point
  // counts as inside by their sum: (5,5,0) gives 1.25 + 1.5 + 1.25 = 4 and is outside. The point
  // (2.00002, 2.00002, 0) gives 1.00002, within the tolerance, while (2.0002, 2.0002, 0) gives
  // 1.0002 and is not.
  struct Case {
    V_3D p;
    int status;
    double a, b, c;
    int inside;
  } cases[] = {
      {{1, 1, 0}, 0, 0.25, 0.5, 0.25, 1},
      {{0, 0, 0}, 0, 0, 1, 0, 1},
      {{2, 2, 0}, 0, 0.5, 0, 0.5, 1},
      {{4, 0, 0}, 0, 0, 0, 1, 1},
      {{5, 5, 0}, 0, 1.25, 1.5, 1.25, 0},
      // Just outside edge 1: within the 0.0001 tolerance on the sum, and beyond it.
      {{2.00002, 2.00002, 0}, 0, 0.500005, 0.00001, 0.500005, 1},
      {{2.0002, 2.0002, 0}, 0, 0.50005, 0.0001, 0.50005, 0},
      // No ratio above 1, but their sum is.
      {{-1, 1, 0}, 0, 0.25, 1, 0.25, 0},
      // On the normal's side (the normal is -z): rejected, outputs untouched.
      {{1, 1, -0.001}, -1, -9, -9, -9, 0},
      // Just within the tolerance on that side, and anywhere on the other side.
      {{1, 1, -0.00005}, 0, 0.25, 0.5, 0.25, 1},
      {{1, 1, 0.001}, 0, 0.25, 0.5, 0.25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.p));
    // The rejected case expects these -9 values back, which proves that a status of -1 leaves all
    // three outputs alone.
    double a = -9, b = -9, cc = -9;
    EXPECT_EQ(corner.barycentric_coordinates(c.p, &a, &b, &cc), c.status);
    EXPECT_NEAR(a, c.a, 1e-5);
    EXPECT_NEAR(b, c.b, 1e-5);
    EXPECT_NEAR(cc, c.c, 1e-5);
    EXPECT_EQ(corner.is_vertex_inside(c.p), c.inside);
  }
}

TEST(Triangle, ClosestPoint)
{
  // Region 0 means that the projection lies in the triangle, 1 that an edge is closest and 2 that
  // a vertex is. (3,3,0) falls on the sloping edge at (2,2,0), and (4,0,-2) still counts as 0
  // although it projects onto V1.
  struct Case {
    V_3D p;
    V_3D closest;
    int region;
  } cases[] = {
      {{1, 1, 3}, {1, 1, 0}, 0},  {{4, 0, -2}, {4, 0, 0}, 0}, {{2, -1, 0}, {2, 0, 0}, 1},
      {{-1, 2, 0}, {0, 2, 0}, 1}, {{3, 3, 0}, {2, 2, 0}, 1},  {{-1, -1, 0}, {0, 0, 0}, 2},
      {{5, -1, 1}, {4, 0, 0}, 2}, {{-1, 5, 0}, {0, 4, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.p));
    int region = -7;
    EXPECT_TRUE(same_point(corner.closest_point(c.p, &region), c.closest));
    EXPECT_EQ(region, c.region);
  }
}

TEST(Triangle, PlaneIntersection)
{
  // The codes belong to edges 0, 1 and 2: 0 for no contact, 1 for a crossing between the ends, 2
  // for a contact at an end, 3 for an edge in the plane. The plane x = 1 crosses edge 0 at (1,0,0)
  // and edge 1 at (1,3,0) and misses edge 2, giving 1, 1, 0.
  struct Case {
    V_3D n;
    V_3D p0;
    int codes[3];
    int type;
    std::vector<V_3D> points;
  } cases[] = {
      {{1, 0, 0}, {1, 0, 0}, {1, 1, 0}, 1, {{1, 0, 0}, {1, 3, 0}}},
      {{1, 0, 0}, {0, 0, 0}, {2, 2, 3}, 3, {{0, 4, 0}, {0, 0, 0}}},
      // Cuts through a vertex: the vertex counts once, whichever edges come first.
      {{1, -1, 0}, {0, 0, 0}, {2, 1, 2}, 1, {{0, 0, 0}, {2, 2, 0}}},
      {{1, 2, 0}, {4, 0, 0}, {2, 2, 1}, 1, {{4, 0, 0}, {0, 2, 0}}},
      {{0, 0, 1}, {0, 0, 0}, {3, 3, 3}, 3, {{0, 0, 0}, {4, 0, 0}}},
      {{1, 0, 0}, {9, 0, 0}, {0, 0, 0}, 0, {}},
      {{0, 0, 1}, {0, 0, -3}, {0, 0, 0}, 0, {}},
      // A plane touching one vertex gives that vertex.
      {{1, 0, 0}, {4, 0, 0}, {2, 2, 0}, 2, {{4, 0, 0}}},
      {{0, 1, 0}, {0, 4, 0}, {0, 2, 2}, 2, {{0, 4, 0}}},
      {{1, 1, 0}, {0, 0, 0}, {2, 0, 2}, 2, {{0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.n) + " through " + ::testing::PrintToString(c.p0));
    int type = -7, t0 = -7, t1 = -7, t2 = -7;
    EXPECT_TRUE(same_points(corner.plane_intersection(c.n, c.p0, &type, &t0, &t1, &t2), c.points));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(t0, c.codes[0]);
    EXPECT_EQ(t1, c.codes[1]);
    EXPECT_EQ(t2, c.codes[2]);
    // The shorter overload drops the edge codes but must agree on the type and the points.
    int short_type = -7;
    EXPECT_TRUE(same_points(corner.plane_intersection(c.n, c.p0, &short_type), c.points));
    EXPECT_EQ(short_type, c.type);
  }
}

TEST(Triangle, SingleCutEdgeEndsTheProgram)
{
  // The plane passes through V2 in decimal arithmetic; after rounding both edges at V2 miss
  // it, leaving edge 0 as the only crossing.
  const Triangle t(V_3D(0, 9, 0), V_3D(-5, -4, 0), V_3D(-4.2, -0.7, 0));
  const V_3D n(0.1, -0.6, 0);
  const V_3D p0(-0.54, -0.09, 0);
  // Both overloads must end with this one message, including the three codes, although the shorter
  // one never hands the codes to its caller.
  const char* message =
      "Error in plane_intersection((0.1,-0.6,0),(-0.54,-0.09,0)) Unknown configuration "
      "type=(1,0,0)\n";
  int type = 0;
  EXPECT_FAILS_WITH(t.plane_intersection(n, p0, &type), message);
  int t0 = 0, t1 = 0, t2 = 0;
  EXPECT_FAILS_WITH(t.plane_intersection(n, p0, &type, &t0, &t1, &t2), message);
}
