/*
 * Checks Segment, largely on a shared segment of length 4 along the x axis, so the expected points
 * can be worked out by eye. Tables of rows cover distances to points, cuts by a plane and the
 * nearest pair of points between two segments. Two kinds of error are told apart: a bad index
 * prints a message and the call goes on with the last end, while nearly parallel segments end the
 * program.
 */
#include "geometry/Segment.hpp"

#include "failure.hpp"
#include "point_checks.hpp"

#include <sstream>

namespace
{

const Segment axis(V_3D(0, 0, 0), V_3D(4, 0, 0));

} // namespace

TEST(Segment, EndsFlipDestroyAndOutput)
{
  Segment s;
  EXPECT_TRUE(same_point(s.get_start(), V_3D(0, 0, 0)));
  EXPECT_TRUE(same_point(s.get_last(), V_3D(0, 0, 0)));
  EXPECT_EQ(s.set(V_3D(1, 2, 3), V_3D(4, 5, 6)), 0);
  Segment copy(s);
  EXPECT_EQ(copy.flip(), 0);
  EXPECT_TRUE(same_point(copy.get_start(), V_3D(4, 5, 6)));
  EXPECT_TRUE(same_point(copy.get_last(), V_3D(1, 2, 3)));
  EXPECT_TRUE(same_point(s.get_start(), V_3D(1, 2, 3)));
  s(0) = V_3D(7, 7, 7);
  EXPECT_TRUE(same_point(s[0], V_3D(7, 7, 7)));
  EXPECT_TRUE(same_point(s[1], V_3D(4, 5, 6)));
  EXPECT_EQ(s.destroy(), 0);
  EXPECT_TRUE(same_point(s.get_start(), V_3D(0, 0, 0)));
  EXPECT_TRUE(same_point(s.get_last(), V_3D(0, 0, 0)));

  std::ostringstream out;
  out << axis;
  EXPECT_EQ(out.str(), "[(0,0,0) ; (4,0,0)]");
}

TEST(Segment, BadIndexWarnsAndGoesOnWithLast)
{
  struct Case {
    const char* name;
    // Returns the point by value, because the temporary Segment(axis) it is read from no longer
    // exists once the call has returned.
    std::function<V_3D()> call;
    const char* output;
  } cases[] = {
      {"[5]", [] { return Segment(axis)[5]; }, "Error in Segment[5], index must be 0 or 1\n"},
      {"const [-1]", [] { return axis[-1]; }, "Error in Segment[-1], index must be 0 or 1\n"},
      {"const (2)", [] { return axis(2); }, "Error in Segment(2), index must be 0 or 1\n"},
      {"(1)", [] { return Segment(axis)(1); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ends_with(
        [&] {
          // A wrong point becomes exit status 1, against the expected 0.
          if (!same_point(c.call(), V_3D(4, 0, 0)))
            _exit(1);
        },
        0, c.output));
  }

  Child_result r = run_in_child([] {
    Segment s(axis);
    // A write through a bad index lands in the last end and leaves the start alone.
    s(-3) = V_3D(9, 9, 9);
    if (!same_point(s.get_last(), V_3D(9, 9, 9)) || !same_point(s.get_start(), V_3D(0, 0, 0)))
      _exit(1);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "Error in Segment(-3), index must be 0 or 1\n");
}

TEST(Segment, LengthUnitVectorAndClosestPoint)
{
  EXPECT_DOUBLE_EQ(axis.length(), 4);
  EXPECT_TRUE(same_point(axis.unit_vector(), V_3D(1, 0, 0)));
  const Segment point(V_3D(1, 2, 3), V_3D(1, 2, 3));
  // A segment of length 0 has no direction to normalize, so unit_vector falls back to (0, 0, 1).
  EXPECT_TRUE(same_point(point.unit_vector(), V_3D(0, 0, 1)));
  EXPECT_DOUBLE_EQ(point.length(), 0);

  struct Case {
    Segment segment;
    V_3D p;
    V_3D closest;
    double distance;
  } cases[] = {
      {axis, {-1, 2, 0}, {0, 0, 0}, std::sqrt(5.0)},
      {axis, {2, 3, 0}, {2, 0, 0}, 3},
      {axis, {5, 1, 0}, {4, 0, 0}, std::sqrt(2.0)},
      {axis, {4, 0, 0}, {4, 0, 0}, 0},
      {point, {1, 2, 10}, {1, 2, 3}, 7},
      {point, {1, 2, -10}, {1, 2, 3}, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.p));
    EXPECT_TRUE(same_point(c.segment.closest_point(c.p), c.closest));
    EXPECT_NEAR(c.segment.distance_to_point(c.p), c.distance, 1e-6);
  }
}

TEST(Segment, PlaneIntersection)
{
  struct Case {
    V_3D n;
    V_3D p0;
    // 1 is a cut between the ends, 2 a cut at an end, 3 a segment lying in the plane, 0 none of
    // these. The margin at an end reaches inwards: 3.99995 counts as the end at 4, while 4.00005
    // is already a miss.
    int code;
    // For a plane that is not parallel this is the cut of the whole line, even outside the
    // segment: x = 6 gives (6, 0, 0) with code 0. Parallel planes give (-1, -1, -1), so the code
    // must be read first.
    V_3D point;
  } cases[] = {
      {{1, 0, 0}, {1, 0, 0}, 1, {1, 0, 0}},
      {{1, 0, 0}, {0, 0, 0}, 2, {0, 0, 0}},
      {{1, 0, 0}, {4, 0, 0}, 2, {4, 0, 0}},
      {{1, 0, 0}, {3.99995, 0, 0}, 2, {3.99995, 0, 0}},
      {{1, 0, 0}, {4.00005, 0, 0}, 0, {4.00005, 0, 0}},
      {{1, 0, 0}, {6, 0, 0}, 0, {6, 0, 0}},
      {{1, 0, 0}, {-2, 0, 0}, 0, {-2, 0, 0}},
      {{-3, 0, 0}, {1, 5, 5}, 1, {1, 0, 0}},
      {{0, 1, 0}, {0, 0, 0}, 3, {-1, -1, -1}},
      {{0, 1, 0}, {0, 0.00005, 0}, 3, {-1, -1, -1}},
      {{0, 1, 0}, {0, 3, 0}, 0, {-1, -1, -1}},
      {{0, 1, 0}, {0, -3, 0}, 0, {-1, -1, -1}},
      // The parallel bound is on the raw dot product, so a short normal is parallel to more.
      {{0.00002, 1, 0}, {0, 0, 0}, 3, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.n) + " through " + ::testing::PrintToString(c.p0));
    int code = -7;
    EXPECT_TRUE(same_point(axis.plane_intersection(c.n, c.p0, &code), c.point));
    EXPECT_EQ(code, c.code);
  }
}

TEST(Segment, ClosestToSegment)
{
  const Segment a(V_3D(0, 0, 0), V_3D(2, 0, 0));
  struct Case {
    Segment mine;
    Segment other;
    // The result starts on the calling segment and ends on the argument. In the second row the
    // lines are nearest at x = 1; (1, 0, 0) to (1, 2, 1) is sqrt(5) long and beats the best pair
    // of ends, sqrt(6).
    V_3D on_mine;
    V_3D on_other;
  } cases[] = {
      // Both projections valid.
      {a, {{1, -1, 1}, {1, 1, 1}}, {1, 0, 0}, {1, 0, 1}},
      // Only the projection on a is valid: it beats the end pairs.
      {a, {{1, 2, 1}, {1, 3, 1}}, {1, 0, 0}, {1, 2, 1}},
      // Neither valid: end pairs only.
      {a, {{5, 3, 1}, {5, 4, 2}}, {2, 0, 0}, {5, 3, 1}},
      // Every pair is 99999.99 or farther: nothing is taken.
      {a, {{200000, 5, 1}, {200000, 6, 2}}, {0, 0, 0}, {0, 0, 0}},
      // A0-B1 and A1-B1 are equally far: the first pair in visiting order wins.
      {a, {{-3, -3, 0}, {1, -2, 0}}, {0, 0, 0}, {1, -2, 0}},
      // Exactly parallel but long: u.v squared in single precision keeps the determinant
      // above the bound, and the lines' solution is the pair of starts.
      {{{0, 0, 0}, {10.1, 0, 0}}, {{0, 1, 0}, {10.1, 1, 0}}, {0, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.other.get_start()));
    Segment r = c.mine.closest_to_segment(c.other);
    EXPECT_TRUE(same_point(r.get_start(), c.on_mine));
    EXPECT_TRUE(same_point(r.get_last(), c.on_other));
  }
  EXPECT_NEAR(axis.distance_to_segment(Segment(V_3D(1, 1, 1), V_3D(1, -1, 1))), 1, 1e-6);
}

TEST(Segment, NearlyParallelEndsTheProgram)
{
  const char* message = "Error in closest_point_in_segment, lines are almost parallel\n";
  // The bound is on the determinant |u|^2 |v|^2 - (u.v)^2 of directions that are not normalized.
  // The parallel unit segments give 1 - 1 = 0; the perpendicular pair of length 0.05 gives 0.05^4
  // = 0.00000625, which is also too small.
  struct Case {
    Segment a;
    Segment b;
  } cases[] = {
      {{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}}},
      // Perpendicular, but short enough to fall under the absolute bound.
      {{{0, 0, 0}, {0.05, 0, 0}}, {{0, 0, 1}, {0, 0.05, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.b.get_start()));
    EXPECT_FAILS_WITH(c.a.closest_to_segment(c.b), message);
    EXPECT_FAILS_WITH(c.a.distance_to_segment(c.b), message);
  }
}
