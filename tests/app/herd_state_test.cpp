/*
 * Tests the random draws, the herd's starting state and the level-of-detail thresholds. The draws
 * take their numbers from rand(), whose sequence srand() fixes, so a test can record values under
 * one seed, reseed with it and check that the code under test meets the same sequence again.
 * init_herd() and init_threshold_distance() leave their results in global vectors, which the tests
 * read after the call. The order and the number of draws are therefore part of what is checked.
 */
#include "app/herd_simulation.hpp"
#include "app/random_draws.hpp"
#include "app/scene_drawing.hpp"
#include "app/scene_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

TEST(Random_draws, StayBelowOneAndHitBothEndsOfTheirRange)
{
  struct Case {
    const char* name;
    double (*draw)();
    double lowest, highest;
    double steps_per_unit; // the values are lowest + k / steps_per_unit for whole k
  };
  const Case cases[] = {
      {"get_rand", get_rand, 0.0, 0.99998, 50000},
      {"get_centered_rand", get_centered_rand, -1.0, 0.99996, 25000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    srand(1);
    // Both start values lie outside the two ranges, so the first draw replaces them.
    double lowest = 2, highest = -2;
    // 50000 possible values; a million draws reach both ends.
    for (int i = 0; i < 1000000; ++i) {
      const double v = c.draw();
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
      // Maps a draw back to its step number, which must be whole: a centred draw of -0.99996 gives
      // (-0.99996 + 1) * 25000 = 1. The tolerance absorbs floating-point rounding.
      const double steps = (v - c.lowest) * c.steps_per_unit;
      ASSERT_NEAR(steps, std::round(steps), 1e-6) << v << " is not on the grid";
    }
    EXPECT_DOUBLE_EQ(lowest, c.lowest);
    EXPECT_DOUBLE_EQ(highest, c.highest);
  }
}

TEST(Random_draws, ReduceEachRandModulo50000)
{
  for (unsigned int seed : {1u, 7u, 123456u}) {
    SCOPED_TRACE(seed);
    srand(seed);
    std::vector<int> raw;
    for (int i = 0; i < 100; ++i)
      raw.push_back(rand());
    srand(seed);
    for (int i = 0; i < 100; i += 2) {
      // Each draw uses up one rand(), so the alternating calls meet the even and the odd entries
      // of raw in turn.
      EXPECT_EQ(get_rand(), (raw[i] % 50000) / 50000.0);
      EXPECT_EQ(get_centered_rand(), 2 * ((raw[i + 1] % 50000) / 50000.0) - 1);
    }
  }
}

TEST(Herd_state, FortyMembersOnTheGroundFromFourDrawsEach)
{
  srand(1);
  std::vector<double> centred;
  // 160 values for the herd and one more, which shows below where the sequence stands after
  // init_herd().
  for (int i = 0; i < 4 * 40 + 1; ++i)
    centred.push_back(get_centered_rand());
  srand(1);
  init_herd();

  ASSERT_EQ(v_position.size(), 40u);
  ASSERT_EQ(v_speed.size(), 40u);
  ASSERT_EQ(v_acceleration.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    // Position: z from the first draw, x from the second; speed: z third, x fourth.
    EXPECT_EQ(v_position[i].x, 10 * centred[4 * i + 1]);
    EXPECT_EQ(v_position[i].y, 0);
    EXPECT_EQ(v_position[i].z, 10 * centred[4 * i]);
    EXPECT_EQ(v_speed[i].x, centred[4 * i + 3]);
    EXPECT_EQ(v_speed[i].y, 0);
    EXPECT_EQ(v_speed[i].z, centred[4 * i + 2]);
    for (double p : {v_position[i].x, v_position[i].z}) {
      EXPECT_GE(p, -10);
      EXPECT_LT(p, 10);
    }
    EXPECT_EQ(v_acceleration[i].x, 0);
    EXPECT_EQ(v_acceleration[i].y, 0);
    EXPECT_EQ(v_acceleration[i].z, 0);
  }
  EXPECT_EQ(get_centered_rand(), centred[160]) << "not exactly four draws per member";
}

TEST(Herd_state, SameSeedSameHerdOtherSeedOtherHerd)
{
  auto herd_from = [](unsigned int seed) {
    srand(seed);
    init_herd();
    std::vector<double> values;
    // Nine doubles a member, copied out because the next init_herd() call changes the globals.
    for (int i = 0; i < N_mesh; ++i)
      for (const V_3D* v : {&v_position[i], &v_speed[i], &v_acceleration[i]})
        values.insert(values.end(), {v->x, v->y, v->z});
    return values;
  };
  const std::vector<double> first = herd_from(1);
  EXPECT_EQ(first.size(), 40u * 9);
  EXPECT_EQ(herd_from(1), first);
  EXPECT_NE(herd_from(2), first);
}

TEST(Herd_state, ThresholdsAreEvenDepthsBelowTheLevelCount)
{
  init_threshold_distance();
  EXPECT_EQ(threshold_distance, std::vector<double>({0, 2, 4, 6, 8, 10, 12}));
}
