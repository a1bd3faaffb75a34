// Comparisons of points and point lists for the geometry tests.
#pragma once

#include "algebra/V_3D.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Tighter than V_3D's operator==, so results a few 1e-5 apart stay distinguishable.
inline ::testing::AssertionResult same_point(const V_3D& actual, const V_3D& expected)
{
  if (std::fabs(actual.x - expected.x) < 1e-6 && std::fabs(actual.y - expected.y) < 1e-6 &&
      std::fabs(actual.z - expected.z) < 1e-6)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " instead of " << expected;
}

inline ::testing::AssertionResult same_points(const std::vector<V_3D>& actual,
                                              const std::vector<V_3D>& expected)
{
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure()
           << actual.size() << " points instead of " << expected.size();
  for (std::size_t k = 0; k < actual.size(); ++k) {
    ::testing::AssertionResult r = same_point(actual[k], expected[k]);
    if (!r)
      return r << " at position " << k;
  }
  return ::testing::AssertionSuccess();
}
