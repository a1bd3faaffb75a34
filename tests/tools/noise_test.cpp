#include "tools/Value_noise.hpp"

#include <gtest/gtest.h>

TEST(Value_noise, RepeatsWithItsPeriodAndStaysInRange)
{
  double lowest = 1, highest = 0;
  for (int period : {1, 3, 8})
    for (double x = -4; x < 4; x += 0.37)
      for (double y = -4; y < 4; y += 0.41) {
        double n = value_noise(x, y, period, 7);
        EXPECT_NEAR(value_noise(x + period, y, period, 7), n, 1e-12);
        EXPECT_NEAR(value_noise(x, y - 2 * period, period, 7), n, 1e-12);
        double f = fractal_noise(x, y, period, 4, 9);
        EXPECT_NEAR(fractal_noise(x - period, y + period, period, 4, 9), f, 1e-12);
        lowest = std::min({lowest, n, f});
        highest = std::max({highest, n, f});
      }
  EXPECT_GE(lowest, 0);
  EXPECT_LE(highest, 1);
  // It does vary, and with the seed.
  EXPECT_LT(lowest, 0.2);
  EXPECT_GT(highest, 0.8);
  EXPECT_NE(value_noise(0.5, 0.5, 8, 1), value_noise(0.5, 0.5, 8, 2));
  // Along a line it repeats too, and is continuous across lattice points.
  EXPECT_NEAR(value_noise(2.25, 3, 5), value_noise(8.25, 3, 5), 1e-12);
  EXPECT_NEAR(value_noise(2 - 1e-9, 5, 3), value_noise(2 + 1e-9, 5, 3), 1e-6);
}

TEST(Value_noise, LeftOutOctavesCountWithTheirMean)
{
  // With every octave weighted 0 the sum is the mean 0.5; with octave 0 alone it is
  // 0.5 + (n0 - 0.5) / (1 + 1/2 + 1/4).
  auto none = [](int) { return 0.0; };
  auto first = [](int k) { return k == 0 ? 1.0 : 0.0; };
  double n0 = value_noise(1.3, 2.7, 5, 11);
  EXPECT_DOUBLE_EQ(fractal_noise(1.3, 2.7, 5, 3, 11, none), 0.5);
  EXPECT_NEAR(fractal_noise(1.3, 2.7, 5, 3, 11, first), 0.5 + (n0 - 0.5) / 1.75, 1e-12);
}
