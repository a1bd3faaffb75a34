/*
 * Checks V_3D with cases whose results can be worked out by hand, many of them in tables that run
 * one assertion over several inputs. Much of it fixes numeric edges that callers can depend on:
 * lengths rounded to single precision, tolerances that are strict in == but inclusive in equal,
 * and the replacement for a vector too short to normalise. The tests are independent of each
 * other, and the last one fixes the exact failure messages.
 */
#include "algebra/V_3D.hpp"

#include "failure.hpp"

#include <cmath>
#include <sstream>

namespace
{

// Compares to within a few units in the last place, because the == of V_3D would let coordinates
// differ by almost 0.0001.
void expect_same(const V_3D& actual, const V_3D& expected)
{
  EXPECT_DOUBLE_EQ(actual.x, expected.x);
  EXPECT_DOUBLE_EQ(actual.y, expected.y);
  EXPECT_DOUBLE_EQ(actual.z, expected.z);
}

} // namespace

TEST(V_3D, LengthsAreSinglePrecision)
{
  // Exact values: a double root would give 1.7320508075688772 and 1.0000000000499999.
  struct Case {
    V_3D v;
    double norm;
  } cases[] = {
      {{1, 1, 1}, 1.7320507764816284},
      {{3, 0, 4}, 5.0},
      {{1, 1e-5, 0}, 1.0},
      {{0, 0, 0}, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.norm));
    EXPECT_EQ(c.v.norm(), c.norm);
  }
  // The cross product is (1, -1, 1), so the area is half the single-precision root of 3.
  EXPECT_EQ(V_3D(1, 1, 0).area(V_3D(0, 1, 1)), 0.5 * 1.7320507764816284);
  // Equal only because of the rounding: the single-precision distance 1.73205077... is below the
  // limit 1.7320508, whereas the double root 1.73205080757 is above it.
  EXPECT_EQ(V_3D(0, 0, 0).equal(V_3D(1, 1, 1), 1.7320508), 1);
}

TEST(V_3D, Normalized)
{
  struct Case {
    V_3D v, expected;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}},
      {{1e-10, 0, 0}, {0, 0, 1}},
      {{3, 0, 4}, {0.6, 0, 0.8}},
      {{0, -2, 0}, {0, -1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.v.x));
    V_3D before = c.v;
    expect_same(c.v.normalized(), c.expected);
    expect_same(c.v, before);
  }
}

TEST(V_3D, EqualityToleranceIsStrictPerCoordinate)
{
  struct Case {
    V_3D a, b;
    bool equal;
  } cases[] = {
      {{0, 0, 0}, {0.0001, 0, 0}, false},  {{0, 0, 0}, {0.00005, 0, 0}, true},
      {{0, 0, 0}, {0, 0, -0.0001}, false}, {{1, 2, 3}, {1.00009, 1.99991, 3.00009}, true},
      {{0, 0, 0}, {0, 0.0002, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.b.x) + " " + ::testing::PrintToString(c.b.y) + " " +
                 ::testing::PrintToString(c.b.z));
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

TEST(V_3D, EqualUsesInclusiveDistance)
{
  // The distance is exactly 5 and the limit itself still counts. The result is an int, 1 or 0.
  EXPECT_EQ(V_3D(0, 0, 0).equal(V_3D(3, 4, 0), 5), 1);
  EXPECT_EQ(V_3D(0, 0, 0).equal(V_3D(3, 4, 0), 4.99), 0);
  EXPECT_EQ(V_3D(1, 2, 3).equal(V_3D(1, 2, 3), 0), 1);
}

TEST(V_3D, OrderingsAreComponentwise)
{
  struct Case {
    V_3D a, b;
    bool lt, le, gt, ge;
  } cases[] = {
      {{1, 1, 1}, {1, 0, 0}, false, false, false, true},
      {{2, 2, 2}, {1, 0, 0}, false, false, true, true},
      {{1, 0, 0}, {0, 1, 0}, false, false, false, false},
      {{0, 0, 0}, {1, 1, 1}, true, true, false, false},
      {{1, 1, 1}, {1, 1, 1}, false, true, false, true},
      {{0, 0, 2}, {1, 1, 1}, false, false, false, false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    EXPECT_EQ(c.a < c.b, c.lt);
    EXPECT_EQ(c.a <= c.b, c.le);
    EXPECT_EQ(c.a > c.b, c.gt);
    EXPECT_EQ(c.a >= c.b, c.ge);
  }
}

TEST(V_3D, Arithmetic)
{
  V_3D a(1, 2, 3), b(4, -5, 6);
  expect_same(a + b, V_3D(5, -3, 9));
  expect_same(a - b, V_3D(-3, 7, -3));
  expect_same(2.0 * a, V_3D(2, 4, 6));
  expect_same(a * 2.0, V_3D(2, 4, 6));
  expect_same(a / 4.0, V_3D(0.25, 0.5, 0.75));
  EXPECT_EQ(a.dot(b), 4 - 10 + 18);
  expect_same(a.vector_prod(b), V_3D(2 * 6 + 3 * 5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
  expect_same(V_3D(1, 0, 0).vector_prod(V_3D(0, 1, 0)), V_3D(0, 0, 1));
  EXPECT_EQ(V_3D(1, 0, 0).area(V_3D(0, 1, 0)), 0.5);

  V_3D c = a;
  V_3D& r = (c += b);
  EXPECT_EQ(&r, &c);
  expect_same(c, V_3D(5, -3, 9));
  V_3D& q = (c /= 2.0);
  EXPECT_EQ(&q, &c);
  expect_same(c, V_3D(2.5, -1.5, 4.5));
  // Division by zero is not caught; it gives infinities.
  EXPECT_TRUE(std::isinf((a / 0.0).x));
}

TEST(V_3D, SetAndGetOverloads)
{
  V_3D v;
  expect_same(v, V_3D(0, 0, 0));
  double in[3] = {7, 8, 9};
  EXPECT_EQ(v.set(in), 0);
  expect_same(v, V_3D(7, 8, 9));
  // Two arguments mean index and value, three mean the coordinates.
  EXPECT_EQ(v.set(1, -4.5), 0);
  EXPECT_EQ(v.get(1), -4.5);
  EXPECT_EQ(v.set(1.0, 2.0, 3.0), 0);
  // The argument is built completely before set runs, so reversing a vector from its own
  // coordinates works: (1, 2, 3) becomes (3, 2, 1).
  EXPECT_EQ(v.set(V_3D(v.get(2), v.get(1), v.get(0))), 0);
  double out[3] = {0, 0, 0};
  EXPECT_EQ(v.get(out), 0);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 1);
  expect_same(v.get(), V_3D(3, 2, 1));

  // The pointer gives direct access to x, y and z in a row, so writing p[2] changes v.z.
  double* p = v.get_pointer();
  EXPECT_EQ(p, &v.x);
  p[2] = 11;
  v[0] = 12;
  EXPECT_EQ(v.z, 11);
  const V_3D& cv = v;
  EXPECT_EQ(cv[0], 12);
  EXPECT_EQ(cv[1], 2);
  EXPECT_EQ(cv[2], 11);
}

TEST(V_3D, Extremes)
{
  // Signed values are compared, not magnitudes: -3 is the minimum and 2 the maximum.
  EXPECT_EQ(V_3D(1, -3, 2).get_max_of_coeff(), 2);
  EXPECT_EQ(V_3D(1, -3, 2).get_min_of_coeff(), -3);
  // The result is chosen per coordinate and may mix both vectors, as (3, 5, -1) does.
  expect_same(V_3D(1, 5, -2).get_max_scalar(V_3D(3, 0, -1)), V_3D(3, 5, -1));
  expect_same(V_3D(1, 5, -2).get_min_scalar(V_3D(3, 0, -1)), V_3D(1, 0, -2));
}

TEST(V_3D, Angles)
{
  EXPECT_NEAR(V_3D(1, 0, 0).angle(V_3D(0, 2, 0)), M_PI / 2, 1e-7);
  EXPECT_NEAR(V_3D(1, 0, 0).cos_angle(V_3D(1, 1, 0)), std::sqrt(0.5), 1e-7);
  // Single-precision lengths put the cosine of a vector with itself just above 1.
  EXPECT_GT(V_3D(1, 1, 1).cos_angle(V_3D(1, 1, 1)), 1.0);
  // The arc cosine of a value above 1 is NaN, so angle has to limit the cosine to get exactly 0
  // here and exactly pi for opposite vectors.
  EXPECT_EQ(V_3D(1, 1, 1).angle(V_3D(2, 2, 2)), 0.0);
  EXPECT_EQ(V_3D(1, 1, 1).angle(V_3D(-1, -1, -1)), M_PI);
}

TEST(V_3D, Tetrahedra)
{
  V_3D o(0, 0, 0), a(1, 0, 0), b(0, 1, 0), c(0, 0, 1);
  // The value is half the triple product of the edges from the first point: 1/2 for unit edges,
  // 8/2 = 4 for edges of length 2. Swapping two points flips its sign.
  EXPECT_DOUBLE_EQ(o.tetrahedra_volume(a, b, c), 0.5);
  EXPECT_DOUBLE_EQ(o.tetrahedra_volume(b, a, c), -0.5);
  EXPECT_DOUBLE_EQ(V_3D(1, 1, 1).tetrahedra_volume(V_3D(3, 1, 1), V_3D(1, 3, 1), V_3D(1, 1, 3)),
                   4.0);

  // The weights belong to o, a, b and c in that order and sum to 1, so (1, 1, 1) gets 1 - 3 = -2
  // for o. A point counts as inside when all four are positive; corners and edges, with a zero
  // weight, do not.
  struct Case {
    V_3D p;
    double l[4];
    int inside;
  } cases[] = {
      {{0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}, 1},
      {{0, 0, 0}, {1, 0, 0, 0}, 0},
      {{0.5, 0.5, 0}, {0, 0.5, 0.5, 0}, 0},
      {{0.1, 0.2, 0.3}, {0.4, 0.1, 0.2, 0.3}, 1},
      {{1, 1, 1}, {-2, 1, 1, 1}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.l));
    double l[4];
    EXPECT_EQ(k.p.get_barycenter_coordinates_tetrahedra(o, a, b, c, &l[0], &l[1], &l[2], &l[3]), 0);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(l[i], k.l[i], 1e-12);
    EXPECT_EQ(k.p.is_inside_volume(o, a, b, c), k.inside);
  }
}

TEST(V_3D, Planes)
{
  struct Case {
    V_3D point;
    double distance;
  } cases[] = {{{0, 0, 5}, 4}, {{0, 0, -1}, -2}, {{7, -3, 1}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    // The normal comes first, then a point of the plane. The normal need not have unit length: (5
    // - 1) stays 4 rather than doubling. Points behind the plane get negative distances.
    EXPECT_DOUBLE_EQ(c.point.distance_to_oriented_plane(V_3D(0, 0, 2), V_3D(0, 0, 1)), c.distance);
  }
  EXPECT_NEAR(V_3D(1, 0, 1).cos_angle_to_plane_with_normal(V_3D(0, 0, 1)), std::sqrt(0.5), 1e-7);
  EXPECT_NEAR(V_3D(0, 5, 0).cos_angle_to_plane_with_normal(V_3D(0, 0, 1)), 1.0, 1e-7);
  // The vector dips 60 degrees below the plane, and its cosine is still positive, 0.5.
  EXPECT_NEAR(V_3D(0, 1, -std::sqrt(3.0)).cos_angle_to_plane_with_normal(V_3D(0, 0, 1)), 0.5, 1e-7);
}

TEST(V_3D, Output)
{
  std::ostringstream out;
  out << V_3D(1, 0.5, -2) << V_3D(1.0 / 3, 0, 1e7);
  // Numbers use the stream's default of six significant digits, and no separator or newline
  // follows a vector.
  EXPECT_EQ(out.str(), "(1,0.5,-2)(0.333333,0,1e+07)");
}

TEST(V_3D, Failures)
{
  V_3D v(1, 2, 3);
  const V_3D& cv = v;
  EXPECT_FAILS_WITH(v[3] = 0, "error in operator [] in V_3d, index [3] not correct\n");
  EXPECT_FAILS_WITH(v[-1] = 0, "error in operator [] in V_3d, index [-1] not correct\n");
  EXPECT_FAILS_WITH((void)cv[3], "error in operator [] in V_3d, index [3] not correct\n");
  EXPECT_FAILS_WITH((void)cv[-1], "error in operator [] in V_3d, index [-1] not correct\n");
  // A normal of length 1e-7 already counts as null.
  EXPECT_FAILS_WITH(v.distance_to_oriented_plane(V_3D(0, 0, 1e-7), V_3D(0, 0, 0)),
                    "Error n is null in distance to oriented_plane in V_3D...\n");
  EXPECT_FAILS_WITH(v.cos_angle_to_plane_with_normal(V_3D(0, 0, 0)),
                    "Error in angle_to_plane_with_normal in V_3D, normal has norm=0\n");
  // A vector along the normal has no projection in the plane, so there is no angle to measure.
  EXPECT_FAILS_WITH(V_3D(0, 0, 3).cos_angle_to_plane_with_normal(V_3D(0, 0, 1)),
                    "Error in angle_to_plane_with_normal in V_3D, projected_normal has norm=0\n");
}
