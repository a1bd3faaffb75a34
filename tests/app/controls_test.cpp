/*
 * Drives the keyboard and mouse handlers directly and reads their effect from the global scene
 * state. Keys walk, toggle the grid or quit; button presses record a state and a position, from
 * which later drags work out the turn. As navigator, walk_count and is_draw_grid outlive a test,
 * the fixture resets them before and after each one.
 */
#include "app/controls.hpp"

#include "app/scene_state.hpp"

#include "failure.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

class Controls : public ::testing::Test
{
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset()
  {
    navigator = Navigator_tool();
    walk_count = 0;
    is_draw_grid = 0;
  }
};

// Height change of step w, counted from 0. The first cosine repeats about every 40 steps; at w = 0
// both are 1, so the first step lowers tr_y by 0.01 + 0.0025 = 0.0125.
double bob(int w)
{
  return 0.01 * cos(w * 6.28318 / 40) + 0.0025 * cos(w * 20.420335 / 70);
}

} // namespace

TEST_F(Controls, FirstStepWalksATenthOfAUnitAndBobsByTheFirstTerms)
{
  const struct {
    unsigned char key;
    double tr_z;
  } cases[] = {{'z', 0.101}, {'s', -0.101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    reset();
    press_key(c.key);
    EXPECT_NEAR(navigator.get_tr_z(), c.tr_z, 1e-12);
    EXPECT_NEAR(navigator.get_tr_y(), -0.0125, 1e-12);
    EXPECT_NEAR(navigator.get_tr_x(), 0, 1e-12);
    EXPECT_EQ(walk_count, 1);
  }
}

TEST_F(Controls, BothWalksFeedOneBobSumAndTheStepFollowsTheObserverDistance)
{
  // Four steps forward and three back leave one step of 0.101 in tr_z, while the bob uses the
  // total count 0 to 6 whatever the direction.
  const unsigned char keys[] = {'z', 'z', 's', 'z', 's', 's', 'z'};
  double height = 0;
  for (int w = 0; w < 7; ++w) {
    press_key(keys[w]);
    height -= bob(w);
  }
  EXPECT_EQ(walk_count, 7);
  EXPECT_NEAR(navigator.get_tr_y(), height, 1e-12);
  EXPECT_NEAR(navigator.get_tr_z(), 0.101, 1e-12);

  // Turned by 90 degrees, forward lowers tr_x; at distance -3 the step is 0.301.
  reset();
  navigator.set_theta_2(90);
  navigator.set_dist_obs(-3);
  press_key('z');
  EXPECT_NEAR(navigator.get_tr_x(), -0.301, 1e-5);
  EXPECT_NEAR(navigator.get_tr_z(), 0, 1e-5);
}

TEST_F(Controls, GridTogglesAndOtherKeysChangeNothing)
{
  press_key('D');
  EXPECT_EQ(is_draw_grid, 1);
  press_key('D');
  EXPECT_EQ(is_draw_grid, 0);

  // Keys are case-sensitive: 'S' and 'Z' do not walk, 'd' leaves the grid alone and 'q' does not
  // quit.
  for (unsigned char key : {'d', 'f', 'n', 'q', 'w', 'S', 'Z', ' ', 'x'}) {
    SCOPED_TRACE(key);
    press_key(key);
    EXPECT_EQ(navigator.get_tr_x(), 0);
    EXPECT_EQ(navigator.get_tr_y(), 0);
    EXPECT_EQ(navigator.get_tr_z(), 0);
    EXPECT_EQ(walk_count, 0);
    EXPECT_EQ(is_draw_grid, 0);
  }
}

TEST_F(Controls, QPrintsExitOkAndEndsWithStatusZero)
{
  // 'Q' ends the process, so it runs in a child to keep the test program alive.
  const Child_result result = run_in_child([] { press_key('Q'); });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "\n[EXIT OK]\n\n");
}

TEST_F(Controls, LeftDragTurnsAQuarterDegreePerPixel)
{
  press_button(0, 0, 100, 30);
  EXPECT_EQ(navigator.get_left_b(), 1);
  // Turns are relative to the last recorded position: 140 - 100 = 40 pixels give 10 degrees, then
  // 120 - 140 = -20 take 5 off. Vertical movement is recorded but does not turn.
  drag_to(140, 70);
  EXPECT_DOUBLE_EQ(navigator.get_theta_2(), 10);
  drag_to(120, 0);
  EXPECT_DOUBLE_EQ(navigator.get_theta_2(), 5);
  EXPECT_EQ(navigator.get_x_prec(), 120);
  EXPECT_EQ(navigator.get_y_prec(), 0);

  // A release clears the button without recording its position, so x_prec stays 120 and later
  // drags have no effect.
  press_button(0, 1, 500, 500);
  EXPECT_EQ(navigator.get_left_b(), 0);
  drag_to(300, 300);
  EXPECT_DOUBLE_EQ(navigator.get_theta_2(), 5);
  EXPECT_EQ(navigator.get_x_prec(), 120);
  EXPECT_EQ(navigator.get_theta_1(), 0);
}

TEST_F(Controls, RightButtonRecordsOnlyYAndDoesNotTurn)
{
  press_button(0, 0, 100, 30);
  press_button(0, 1, 100, 30);
  // x_prec keeps the 100 of the earlier left press; only y is taken from this one.
  press_button(2, 0, 250, 60);
  EXPECT_EQ(navigator.get_right_b(), 1);
  EXPECT_EQ(navigator.get_x_prec(), 100);
  EXPECT_EQ(navigator.get_y_prec(), 60);
  drag_to(300, 90);
  EXPECT_EQ(navigator.get_theta_2(), 0);
  press_button(2, 1, 300, 90);
  EXPECT_EQ(navigator.get_right_b(), 0);
  // The middle button is not recorded.
  press_button(1, 0, 10, 10);
  EXPECT_EQ(navigator.get_left_b(), 0);
  EXPECT_EQ(navigator.get_right_b(), 0);
  EXPECT_EQ(navigator.get_y_prec(), 60);
}
