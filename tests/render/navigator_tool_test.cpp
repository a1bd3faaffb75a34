/*
 * Drives Navigator_tool through its public methods and checks the numbers it holds, with no
 * drawing involved. Two tables give fields a setter, a getter and a starting value, and template
 * helpers walk them to check the defaults and to show that writing one field leaves the others
 * alone. The remaining tests cover relative changes, moves, the observer's position, normalised
 * time and the frame rate, against results worked out by hand. A new tool is built for each test
 * or table row, so no state passes from one to the next.
 */
#include "render/Navigator_tool.hpp"

#include "common/rounded_pi.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

namespace
{

// std::function wraps a pointer to member so that the tool becomes an ordinary first argument:
// set(tool, 5) calls the setter on that tool. The initial value is what a newly constructed tool
// must report.
template <typename Value> struct Field {
  const char* name;
  std::function<int(Navigator_tool&, Value)> set;
  std::function<Value(Navigator_tool&)> get;
  Value initial;
};

// Every double field with a setter, its default and its getter.
const Field<double> double_fields[] = {
    {"tr_x", &Navigator_tool::set_tr_x, &Navigator_tool::get_tr_x, 0},
    {"tr_y", &Navigator_tool::set_tr_y, &Navigator_tool::get_tr_y, 0},
    {"tr_z", &Navigator_tool::set_tr_z, &Navigator_tool::get_tr_z, 0},
    {"tr2_x", &Navigator_tool::set_tr2_x, &Navigator_tool::get_tr2_x, 0},
    {"tr2_y", &Navigator_tool::set_tr2_y, &Navigator_tool::get_tr2_y, 0},
    {"tr2_z", &Navigator_tool::set_tr2_z, &Navigator_tool::get_tr2_z, 0},
    {"tr3_x", &Navigator_tool::set_tr3_x, &Navigator_tool::get_tr3_x, 0},
    {"tr3_y", &Navigator_tool::set_tr3_y, &Navigator_tool::get_tr3_y, 0},
    {"tr3_z", &Navigator_tool::set_tr3_z, &Navigator_tool::get_tr3_z, 0},
    {"tr4_x", &Navigator_tool::set_tr4_x, &Navigator_tool::get_tr4_x, 0},
    {"tr4_y", &Navigator_tool::set_tr4_y, &Navigator_tool::get_tr4_y, 0},
    {"tr4_z", &Navigator_tool::set_tr4_z, &Navigator_tool::get_tr4_z, 0},
    {"theta_1", &Navigator_tool::set_theta_1, &Navigator_tool::get_theta_1, 0},
    {"theta_2", &Navigator_tool::set_theta_2, &Navigator_tool::get_theta_2, 0},
    {"width", &Navigator_tool::set_width, &Navigator_tool::get_width, 0},
    {"height", &Navigator_tool::set_height, &Navigator_tool::get_height, 0},
    {"dist_obs", &Navigator_tool::set_dist_obs, &Navigator_tool::get_dist_obs, -1},
    {"dist_obs2", &Navigator_tool::set_dist_obs2, &Navigator_tool::get_dist_obs2, -1},
    {"dist_obs3", &Navigator_tool::set_dist_obs3, &Navigator_tool::get_dist_obs3, -1},
    {"dist_obs4", &Navigator_tool::set_dist_obs4, &Navigator_tool::get_dist_obs4, -1},
    {"sel_x", &Navigator_tool::set_sel_x, &Navigator_tool::get_sel_x, 0},
    {"sel_y", &Navigator_tool::set_sel_y, &Navigator_tool::get_sel_y, 0},
    {"sel_z", &Navigator_tool::set_sel_z, &Navigator_tool::get_sel_z, 0},
    {"percent_x", &Navigator_tool::set_percent_x, &Navigator_tool::get_percent_x, 0.65},
    {"percent_y", &Navigator_tool::set_percent_y, &Navigator_tool::get_percent_y, 0.65},
};

// The flags and modes are plain ints here and must come back unchanged. skeleton_shown, at index
// 9, is later set to 1009 and read back as 1009, so a setter that reduced its argument to 0 or 1
// would fail.
const Field<int> int_fields[] = {
    {"left_b", &Navigator_tool::set_left_b, &Navigator_tool::get_left_b, 0},
    {"right_b", &Navigator_tool::set_right_b, &Navigator_tool::get_right_b, 0},
    {"x_prec", &Navigator_tool::set_x_prec, &Navigator_tool::get_x_prec, 0},
    {"y_prec", &Navigator_tool::set_y_prec, &Navigator_tool::get_y_prec, 0},
    {"current_view", &Navigator_tool::set_current_view, &Navigator_tool::get_current_view, 1},
    {"selection_mode", &Navigator_tool::set_selection_mode, &Navigator_tool::get_selection_mode, 0},
    {"selected_joint", &Navigator_tool::set_selected_joint, &Navigator_tool::get_selected_joint,
     -1},
    {"view_selection_mode", &Navigator_tool::set_view_selection_mode,
     &Navigator_tool::get_view_selection_mode, 0},
    {"rotation_mode", &Navigator_tool::set_rotation_mode, &Navigator_tool::get_rotation_mode, 0},
    {"skeleton_shown", &Navigator_tool::set_skeleton_shown, &Navigator_tool::is_skeleton_shown, 0},
};

// The array is taken by reference so that N is deduced from the table; a row added there is
// covered without touching the helpers.
template <typename Value, std::size_t N>
void expect_defaults(Navigator_tool& tool, const Field<Value> (&fields)[N])
{
  for (const Field<Value>& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.get(tool), f.initial);
  }
}

// Field i is given first + i.
template <typename Value, std::size_t N>
void set_distinct(Navigator_tool& tool, const Field<Value> (&fields)[N], Value first)
{
  // The doubles run from 100.5 to 124.5, which are exact in binary, so they can be compared with
  // ==. The dist_obs fields receive positive values here (116.5 for the first), so their setters
  // must store what they get, without the clamp to 0 that the increase methods apply.
  for (std::size_t i = 0; i < N; ++i)
    EXPECT_EQ(fields[i].set(tool, first + static_cast<Value>(i)), 0);
}

// Call this only once every field has been set: a check made between two writes would miss a later
// setter overwriting an earlier field.
template <typename Value, std::size_t N>
void expect_distinct(Navigator_tool& tool, const Field<Value> (&fields)[N], Value first)
{
  for (std::size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(fields[i].name);
    EXPECT_EQ(fields[i].get(tool), first + static_cast<Value>(i));
  }
}

} // namespace

TEST(Navigator_tool, DefaultsAndEachSetterWritesOnlyItsOwnField)
{
  Navigator_tool tool;
  expect_defaults(tool, double_fields);
  expect_defaults(tool, int_fields);
  // These values have no row in the tables, since they lack a setter and getter pair of the
  // tables' form, so their defaults are checked one by one.
  EXPECT_EQ(tool.get_X_screen(), 640);
  EXPECT_EQ(tool.get_Y_screen(), 480);
  EXPECT_DOUBLE_EQ(tool.get_screen_ratio(), 640.0 / 480.0);
  EXPECT_EQ(tool.get_N_speed(), 260);
  EXPECT_EQ(tool.get_counter(), 0);
  EXPECT_EQ(tool.get_time(), 0);
  EXPECT_EQ(tool.get_fps(), 0);
  EXPECT_EQ(tool.get_current_time(), 0u);
  EXPECT_EQ(tool.get_old_time(), 0u);

  // Distinct values everywhere, then read back: a setter writing a neighbour's field shows.
  set_distinct(tool, double_fields, 100.5);
  // The ints take 1000 to 1009, away from the range of the doubles, and both tables are written
  // before either is read. A write that strays from one table's fields into the other's therefore
  // shows too.
  set_distinct(tool, int_fields, 1000);
  expect_distinct(tool, double_fields, 100.5);
  expect_distinct(tool, int_fields, 1000);
}

TEST(Navigator_tool, IncrementsAddToTheirOwnField)
{
  Navigator_tool tool;
  tool.set_theta_1(10);
  tool.set_theta_2(350);
  tool.set_sel_x(1);
  EXPECT_EQ(tool.increase_theta_1(-25), 0);
  EXPECT_EQ(tool.increase_theta_2(20), 0);
  EXPECT_EQ(tool.increase_sel_x(0.5), 0);
  EXPECT_EQ(tool.increase_sel_y(2), 0);
  EXPECT_EQ(tool.increase_sel_z(-3), 0);
  EXPECT_EQ(tool.get_theta_1(), -15);
  EXPECT_EQ(tool.get_theta_2(), 370); // no wrapping into 0..360
  EXPECT_EQ(tool.get_sel_x(), 1.5);
  EXPECT_EQ(tool.get_sel_y(), 2);
  EXPECT_EQ(tool.get_sel_z(), -3);
}

// The step is scaled by the present distance: d becomes d + x * (1 + |d|), and a result that is
// not below 0 becomes 0. NaN fails every ordered comparison, so the clamp has to catch it as well
// as positive results.
TEST(Navigator_tool, ObserverDistancesGrowWithTheirSizeAndNeverBecomePositive)
{
  struct Distance {
    const char* name;
    std::function<int(Navigator_tool&, double)> set, increase;
    std::function<double(Navigator_tool&)> get;
  };
  const Distance distances[] = {
      {"dist_obs", &Navigator_tool::set_dist_obs, &Navigator_tool::increase_dist_obs,
       &Navigator_tool::get_dist_obs},
      {"dist_obs2", &Navigator_tool::set_dist_obs2, &Navigator_tool::increase_dist_obs2,
       &Navigator_tool::get_dist_obs2},
      {"dist_obs3", &Navigator_tool::set_dist_obs3, &Navigator_tool::increase_dist_obs3,
       &Navigator_tool::get_dist_obs3},
      {"dist_obs4", &Navigator_tool::set_dist_obs4, &Navigator_tool::increase_dist_obs4,
       &Navigator_tool::get_dist_obs4},
  };
  struct Case {
    double start, step, expected;
  };
  const Case cases[] = {
      {-1, 0.5, 0},      // exactly 0 stays 0
      {-1, 3, 0},        // past 0: clamped
      {-1, 0.25, -0.5},  // -1 + 2 * 0.25
      {-4, -0.5, -6.5},  // -4 + 5 * -0.5
      {0, -1, -1},       // from 0 the step is x itself
      {NAN, 0.1, 0},     // not a number: clamped
      {-INFINITY, 1, 0}, // -inf + inf is not a number
  };
  for (const Distance& d : distances) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(d.name) + " from " + std::to_string(c.start) + " by " +
                   std::to_string(c.step));
      Navigator_tool tool;
      d.set(tool, c.start);
      EXPECT_EQ(d.increase(tool, c.step), 0);
      EXPECT_EQ(d.get(tool), c.expected);
      // Comparing the name pointers is enough to skip the row under test, because both come from
      // the same table. The other three distances must still hold their default of -1.
      for (const Distance& other : distances)
        if (other.name != d.name) {
          EXPECT_EQ(other.get(tool), -1) << other.name << " changed";
        }
    }
  }
}

// With heading h = theta_2 and pitch p = theta_1 in degrees, the rows agree with forward = (-sin h
// cos p, sin p, cos h cos p), left = (cos h, 0, sin h) * cos p and up = (-sin h sin p, -cos p, cos
// h sin p), with the opposite moves negated. The sideways step shrinks with pitch: 1 unit at pitch
// 30 moves about 0.866.
TEST(Navigator_tool, MovesAlongHeadingAndPitch)
{
  using Move = int (Navigator_tool::*)(double);
  const Move forward = &Navigator_tool::go_forward, backward = &Navigator_tool::go_backward,
             left = &Navigator_tool::go_left, right = &Navigator_tool::go_right,
             up = &Navigator_tool::go_up, down = &Navigator_tool::go_down;
  struct Case {
    const char* name;
    double theta_1, theta_2;
    Move move;
    double d;
    V_3D expected_step;
  };
  const double c30 = cos(30 * rounded_pi / 180), s30 = sin(30 * rounded_pi / 180);
  const Case cases[] = {
      {"forward", 0, 0, forward, 2, {0, 0, 2}},
      {"backward", 0, 0, backward, 2, {0, 0, -2}},
      {"left", 0, 0, left, 2, {2, 0, 0}},
      {"right", 0, 0, right, 2, {-2, 0, 0}},
      {"up lowers tr_y", 0, 0, up, 2, {0, -2, 0}},
      {"down", 0, 0, down, 2, {0, 2, 0}},
      {"forward at heading 90", 0, 90, forward, 1, {-1, 0, 0}},
      {"forward at heading 30", 0, 30, forward, 1, {-s30, 0, c30}},
      {"left at heading 30", 0, 30, left, 1, {c30, 0, s30}},
      {"backward at heading 30", 0, 30, backward, 1, {s30, 0, -c30}},
      {"forward at pitch 90", 90, 0, forward, 1, {0, 1, 0}},
      {"up at pitch 90", 90, 0, up, 1, {0, 0, 1}},
      {"left at pitch 30", 30, 0, left, 1, {c30, 0, 0}},
      {"up at pitch 30 heading 90", 30, 90, up, 1, {-s30, -c30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Navigator_tool tool;
    tool.set_tr(V_3D(1, 2, 3));
    tool.set_theta_1(c.theta_1);
    tool.set_theta_2(c.theta_2);
    // The inner parentheses are required, since a call binds tighter than .* does.
    EXPECT_EQ((tool.*c.move)(c.d), 0);
    // Starting away from the origin shows that a move adds to the translation and does not replace
    // it. The tolerance absorbs the rounding of the angle conversion, where for instance the
    // cosine of 90 degrees is not exactly 0.
    const V_3D step = tool.get_tr() - V_3D(1, 2, 3);
    EXPECT_NEAR(step.x, c.expected_step.x, 1e-5);
    EXPECT_NEAR(step.y, c.expected_step.y, 1e-5);
    EXPECT_NEAR(step.z, c.expected_step.z, 1e-5);
  }
}

// Adding a zero component to the height is not the same as leaving it alone: an infinite step
// times 0 gives NaN, and -0.0 + 0.0 gives +0.0. Each row catches one of these.
TEST(Navigator_tool, SidewaysMovesNeverTouchTheHeight)
{
  struct Case {
    const char* name;
    double tr_y, d;
  };
  const Case cases[] = {
      {"infinite step", 2, INFINITY},
      {"negative zero height", -0.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Navigator_tool tool;
    tool.set_theta_1(30);
    tool.set_theta_2(45);
    tool.set_tr_y(c.tr_y);
    tool.go_left(c.d);
    EXPECT_EQ(tool.get_tr_y(), c.tr_y);
    // -0.0 == 0.0 is true, so the sign has to be compared separately.
    EXPECT_EQ(std::signbit(tool.get_tr_y()), std::signbit(c.tr_y));
    tool.go_right(c.d);
    EXPECT_EQ(tool.get_tr_y(), c.tr_y);
    EXPECT_EQ(std::signbit(tool.get_tr_y()), std::signbit(c.tr_y));
  }
}

// The position is the translation plus dist_obs times the forward direction. At heading 90 that
// direction is (-1, 0, 0), so a distance of -2 takes (1, 2, 3) to (3, 2, 3). Asking for it must
// not alter the translation.
TEST(Navigator_tool, TranslationAndCurrentPosition)
{
  Navigator_tool tool;
  EXPECT_EQ(tool.set_tr(V_3D(1, 2, 3)), 0);
  EXPECT_EQ(tool.get_tr_x(), 1);
  EXPECT_EQ(tool.get_tr_y(), 2);
  EXPECT_EQ(tool.get_tr_z(), 3);
  // dist_obs -1 along F = (0, 0, 1).
  EXPECT_EQ(tool.get_current_position(), V_3D(1, 2, 2));
  tool.set_theta_2(90);
  tool.set_dist_obs(-2);
  EXPECT_EQ(tool.get_current_position(), V_3D(3, 2, 3));
  EXPECT_EQ(tool.get_tr(), V_3D(1, 2, 3));
}

// An integer division would give 1 for 3 by 2.
TEST(Navigator_tool, ScreenRatioIsARealDivision)
{
  Navigator_tool tool;
  EXPECT_EQ(tool.set_screen_size(3, 2), 0);
  EXPECT_EQ(tool.get_X_screen(), 3);
  EXPECT_EQ(tool.get_Y_screen(), 2);
  EXPECT_EQ(tool.get_screen_ratio(), 1.5);
  tool.set_screen_size(800, 800);
  EXPECT_EQ(tool.get_screen_ratio(), 1.0);
}

// The expected time is (ticks mod N_speed) / (N_speed + 1), so it stays below 1. With a period of
// 10, 25 ticks leave 5, giving 5/11; with a period of 1 the remainder is 0 at any tick.
TEST(Navigator_tool, NormalisedTimeRestartsEveryPeriod)
{
  struct Case {
    int n_speed, ticks;
    double expected;
  };
  const Case cases[] = {
      {260, 0, 0},   {260, 1, 1.0 / 261},   {260, 259, 259.0 / 261},
      {260, 260, 0}, {260, 261, 1.0 / 261}, {10, 25, 5.0 / 11},
      {1, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n_speed) + " / " + std::to_string(c.ticks));
    Navigator_tool tool;
    // Rows with 260 skip the setter and so run on the default period.
    if (c.n_speed != 260) {
      EXPECT_EQ(tool.set_N_speed(c.n_speed), 0);
    }
    for (int i = 0; i < c.ticks; ++i)
      EXPECT_EQ(tool.increase_time(), 0);
    // Only the normalised time restarts; the counter keeps the full number of ticks.
    EXPECT_EQ(tool.get_counter(), c.ticks);
    EXPECT_EQ(tool.get_N_speed(), c.n_speed);
    EXPECT_DOUBLE_EQ(tool.get_time(), c.expected);
  }
}

// The rate is frames * 1000 / elapsed milliseconds. A refresh also moves the old time up to the
// current time and restarts the frame count, so the next rate covers only the new interval.
TEST(Navigator_tool, FrameRateOverTheIntervalSinceTheLastRefresh)
{
  Navigator_tool tool;
  EXPECT_EQ(tool.increase_frame(), 1);
  for (int i = 0; i < 49; ++i)
    tool.increase_frame();
  tool.set_current_time(1000);
  EXPECT_EQ(tool.get_delta_time(), 1000u);
  EXPECT_EQ(tool.refresh_fps(), 50.0);
  EXPECT_EQ(tool.get_old_time(), 1000u);

  // 50 frames in 1500 ms give 33.3. Had the first 50 still been counted, the rate would be 66.7.
  for (int i = 0; i < 50; ++i)
    tool.increase_frame();
  EXPECT_EQ(tool.set_current_time(2500), 0);
  EXPECT_EQ(tool.get_current_time(), 2500u);
  EXPECT_EQ(tool.get_delta_time(), 1500u);
  EXPECT_DOUBLE_EQ(tool.refresh_fps(), 100.0 / 3);
  EXPECT_DOUBLE_EQ(tool.get_fps(), 100.0 / 3);
  EXPECT_EQ(tool.get_old_time(), 2500u);
  EXPECT_EQ(tool.get_delta_time(), 0u);
  EXPECT_EQ(tool.increase_frame(), 1); // the count restarted

  // Differences are unsigned: a clock behind the last refresh wraps.
  tool.set_current_time(2400);
  EXPECT_EQ(tool.get_delta_time(), 4294967196u);
}

// This is the smallest frame count whose product with 1000 passes 2^32. The remainder 704, divided
// by 1000 ms, gives 0.704 where unbounded arithmetic would give 4294968.
TEST(Navigator_tool, FrameRateProductWrapsAsUnsigned32Bits)
{
  Navigator_tool tool;
  // 4294968 frames * 1000 = 2^32 + 704.
  for (int i = 0; i < 4294968; ++i)
    tool.increase_frame();
  tool.set_current_time(1000);
  EXPECT_DOUBLE_EQ(tool.refresh_fps(), 0.704);
}
