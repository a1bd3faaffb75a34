/*
 * Checks a four-component vector through its text form, indexed access, arithmetic and
 * tolerance-based equality. Arithmetic results are compared as printed text, so those checks see
 * only the digits the output shows, while access and equality are checked on the values
 * themselves. Bad indices are passed as lambdas, each paired with the exact message it must
 * produce.
 */
#include "algebra/V_4D.hpp"

#include "failure.hpp"
#include "printed.hpp"

#include <cmath>
#include <functional>

TEST(V_4D, ConstructionAndOutput)
{
  V_4D v;
  EXPECT_EQ(printed(v), "(0,0,0,0)");
  // Only w changes here: set_3d_zero leaves w at 1, while set_zero below clears all four
  // components.
  EXPECT_EQ(v.set_3d_zero(), 0);
  EXPECT_EQ(printed(v), "(0,0,0,1)");
  V_4D u(1, -2.5, 1.0 / 3, 4e8);
  EXPECT_EQ(printed(u), "(1,-2.5,0.333333,4e+08)");
  V_4D copy = u;
  EXPECT_EQ(u.set_zero(), 0);
  EXPECT_EQ(printed(u), "(0,0,0,0)");
  EXPECT_EQ(printed(copy), "(1,-2.5,0.333333,4e+08)");
}

TEST(V_4D, Access)
{
  V_4D v(1, 2, 3, 4);
  const V_4D& cv = v;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v(k), k + 1);
    EXPECT_EQ(v[k], k + 1);
    EXPECT_EQ(cv(k), k + 1);
    EXPECT_EQ(cv[k], k + 1);
  }
  // Writing through an operator and reading the named field shows that both operators return
  // references, with index 0 as x and 3 as w.
  v(3) = 9;
  v[0] = 8;
  EXPECT_EQ(v.w, 9);
  EXPECT_EQ(v.x, 8);
}

TEST(V_4D, AccessFailures)
{
  V_4D v;
  const V_4D& cv = v;
  expect_failures({
      {"v(4) = 0", [&] { v(4) = 0; }, "Error in V_4D(4), index must be between [0,3]\n"},
      {"cv(-1)", [&] { (void)cv(-1); }, "Error in V_4D(-1), index must be between [0,3]\n"},
      {"cv(4)", [&] { (void)cv(4); }, "Error in V_4D(4), index must be between [0,3]\n"},
      {"v(-1) = 0", [&] { v(-1) = 0; }, "Error in V_4D(-1), index must be between [0,3]\n"},
      {"v[4] = 0", [&] { v[4] = 0; }, "Error in V_4D[4], index must be between [0,3]\n"},
      {"cv[-1]", [&] { (void)cv[-1]; }, "Error in V_4D[-1], index must be between [0,3]\n"},
      {"cv[4]", [&] { (void)cv[4]; }, "Error in V_4D[4], index must be between [0,3]\n"},
      {"v[-1] = 0", [&] { v[-1] = 0; }, "Error in V_4D[-1], index must be between [0,3]\n"},
  });
}

TEST(V_4D, Arithmetic)
{
  V_4D a(1, 2, 3, 4), b(4, 3, 2, 1);
  EXPECT_EQ(printed(a + b), "(5,5,5,5)");
  EXPECT_EQ(printed(a - b), "(-3,-1,1,3)");
  EXPECT_EQ(printed(a / 2.0), "(0.5,1,1.5,2)");
  EXPECT_EQ(printed(2.0 * a), "(2,4,6,8)");
  EXPECT_EQ(printed(a * 2.0), "(2,4,6,8)");
  V_4D c = a;
  V_4D& sum = (c += b);
  EXPECT_EQ(&sum, &c);
  EXPECT_EQ(printed(c), "(5,5,5,5)");
  V_4D& quotient = (c /= 4.0);
  EXPECT_EQ(&quotient, &c);
  EXPECT_EQ(printed(c), "(1.25,1.25,1.25,1.25)");
  // Dividing by zero is not reported as a failure; 4 / 0.0 gives infinity.
  EXPECT_TRUE(std::isinf((a / 0.0).w));
}

TEST(V_4D, EqualityIsEuclidean)
{
  // The distance counts, not each component: two differences of 0.000008 give about 0.0000113,
  // over 0.00001. A distance equal to the tolerance passes (3, 4 gives 5), and NAN is never equal.
  struct Case {
    V_4D a, b;
    double tolerance;
    bool equal;
  } cases[] = {
      {{0, 0, 0, 0}, {0.000005, 0, 0, 0.000005}, 0.00001, true},
      {{0, 0, 0, 0}, {0.000008, 0, 0, 0.000008}, 0.00001, false},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 0, true},
      {{1, 2, 3, 4}, {1, 2, 3, 4.0000000001}, 0, false},
      {{0, 0, 0, 0}, {3, 0, 4, 0}, 5, true},
      {{0, 0, 0, 0}, {3, 0, 4, 0}, 4.999, false},
      {{0, 0, 0, 0}, {NAN, 0, 0, 0}, 1e9, false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    EXPECT_EQ(c.a.equal(c.b, c.tolerance), c.equal);
    // These rows lie on either side of the default tolerance, at about 0.0000071 and 0.0000113.
    if (c.tolerance == 0.00001) {
      EXPECT_EQ(c.a.equal(c.b), c.equal);
      EXPECT_EQ(c.a == c.b, c.equal);
      EXPECT_EQ(c.a != c.b, !c.equal);
    }
  }
}
