/*
 * Checks a growable list of reals: appending, resizing, indexed access, copying, comparison and
 * the lines reported for wrong arguments. Two helpers convert between it and std::vector, so most
 * expectations compare plain vectors exactly, while the list's own comparison, which allows a
 * tolerance, has a test to itself.
 */
#include "containers/double_vector.hpp"

#include "failure.hpp"

namespace
{

double_vector make(std::vector<double> values)
{
  double_vector v;
  v.add(values);
  return v;
}

std::vector<double> elements(const double_vector& v)
{
  // Reads through size() and the const operator [], so the result can be compared without the
  // tolerance of the list's own ==.
  std::vector<double> out;
  for (int i = 0; i < v.size(); ++i)
    out.push_back(v[i]);
  return out;
}

} // namespace

TEST(DoubleVector, AddAppendsInOrderAndLeavesTheSource)
{
  double_vector v;
  EXPECT_EQ(v.size(), 0);
  EXPECT_EQ(v.add(1.5), 0);
  std::vector<double> more{-2.25, 3.0};
  EXPECT_EQ(v.add(more), 0);
  EXPECT_EQ(more, (std::vector<double>{-2.25, 3.0}));
  EXPECT_EQ(elements(v), (std::vector<double>{1.5, -2.25, 3.0}));
}

TEST(DoubleVector, Resize)
{
  struct Case {
    std::vector<double> list;
    int n;
    std::vector<double> after;
  } cases[] = {
      {{1.5, 2.5}, 4, {1.5, 2.5, 0.0, 0.0}},
      {{1.5, 2.5, 3.5}, 1, {1.5}},
      {{1.5}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list) + " to " + std::to_string(c.n));
    double_vector v = make(c.list);
    EXPECT_EQ(v.resize(c.n), 0);
    EXPECT_EQ(elements(v), c.after);
  }
}

TEST(DoubleVector, IndexWritesAndCopiesAreIndependent)
{
  double_vector source = make({1.0, 2.0});
  double_vector copy(source);
  double_vector assigned;
  assigned = source;
  copy[1] = 7.5;
  assigned.add(3.0);
  EXPECT_EQ(elements(source), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(elements(copy), (std::vector<double>{1.0, 7.5}));
  EXPECT_EQ(elements(assigned), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(DoubleVector, EqualityUsesAnAbsoluteTolerance)
{
  // The limit applies to each element and lies between 0.000009, which passes, and 0.00002, which
  // fails. It does not scale with the values: 1000000.0 and 1000000.1 differ by 0.1 and are
  // unequal. Lists of different length are unequal even if the extra element is 0.0.
  struct Case {
    std::vector<double> a, b;
    bool equal;
  } cases[] = {
      {{}, {}, true},
      {{1.0, 2.0}, {1.000004, 2.0}, true},
      {{1.0, 2.0}, {1.0, 1.999991}, true},
      {{1.0}, {1.0002}, false},
      {{1.0, 2.0, 3.0}, {1.0, 2.0, 3.00002}, false},
      {{1000000.0}, {1000000.1}, false},
      {{1.0, 2.0}, {1.0, 2.0, 0.0}, false},
      {{1.0}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
    EXPECT_EQ(make(c.a) == make(c.b), c.equal);
    // Both directions are compared, so a shorter list on either side is covered.
    EXPECT_EQ(make(c.b) == make(c.a), c.equal);
    EXPECT_EQ(make(c.a) != make(c.b), !c.equal);
  }
}

TEST(DoubleVector, Failures)
{
  // With two elements, 2 is the first index past the end.
  double_vector v = make({1.0, 2.0});
  const double_vector& view = v;
  const char* past_end = "Error in operator [] in double_vector, k_vertex [2] is not correct "
                         "because double_list.size()=[2] \n";
  const char* negative = "Error in operator [] in double_vector, k_vertex [-1] is not correct "
                         "because double_list.size()=[2] \n";
  EXPECT_FAILS_WITH(v[2] = 0.0, past_end);
  EXPECT_FAILS_WITH(v[-1] = 0.0, negative);
  EXPECT_FAILS_WITH((void)view[2], past_end);
  EXPECT_FAILS_WITH((void)view[-1], negative);
  EXPECT_FAILS_WITH(v.resize(-3), "error in resize in double_vector, size[-3] is not correct\n");
}
