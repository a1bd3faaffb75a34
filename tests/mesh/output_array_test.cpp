// Output_array: arrays sized once.
#include "mesh/io/Output_array.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

// Resizing keeps the elements there are and value-initialises the new ones, for arrays below a
// huge page and of several huge pages, grown from empty, grown from some elements and shrunk;
// reserving keeps the elements.
TEST(Output_array_test, ResizeKeepsElementsAndZeroesNewOnes)
{
  const struct {
    std::size_t before, after;
  } cases[] = {{0, 10}, {5, 1000}, {0, 3000000}, {70000, 5000000}, {5000000, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " to " << c.after);
    std::vector<int> array(c.before);
    std::iota(array.begin(), array.end(), 1);
    Output_array::resize(array, c.after);
    std::vector<int> expected(c.after, 0);
    std::iota(expected.begin(), expected.begin() + std::min(c.before, c.after), 1);
    EXPECT_TRUE(array == expected);
    std::vector<double> reserved(c.before, 0.5);
    Output_array::reserve(reserved, c.after);
    EXPECT_GE(reserved.capacity(), c.after);
    EXPECT_EQ(reserved, std::vector<double>(c.before, 0.5));
  }
}
