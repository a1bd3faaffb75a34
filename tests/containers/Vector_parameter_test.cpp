/*
 * Checks a record that holds two independent sets of numbered lists, one of integers and one of
 * reals. The one-argument resize sets how many lists there are and the two-argument one sets the
 * length of a single list, so the first must come before the second. Values are written through
 * the plain object and read back through a const reference to it, which exercises both sets of
 * accessors. The last test makes wrong calls and compares the exact line each one reports.
 */
#include "containers/Vector_parameter.hpp"

#include "failure.hpp"

#include <functional>

namespace
{

// ints integer lists and doubles real lists, each of two zeros.
Vector_parameter lists_of_two(int ints, int doubles)
{
  Vector_parameter p;
  // The lists must exist before their lengths can be set, since resizing a list number out of
  // range is a failure.
  p.resize_int(ints);
  p.resize_double(doubles);
  for (int k = 0; k < ints; ++k)
    p.resize_int(k, 2);
  for (int k = 0; k < doubles; ++k)
    p.resize_double(k, 2);
  return p;
}

} // namespace

TEST(VectorParameter, ListCountsAreIndependent)
{
  Vector_parameter p;
  EXPECT_EQ(p.size_int(), 0);
  EXPECT_EQ(p.size_double(), 0);
  EXPECT_EQ(p.resize_int(3), 0);
  EXPECT_EQ(p.size_int(), 3);
  EXPECT_EQ(p.size_double(), 0);
  EXPECT_EQ(p.resize_double(2), 0);
  EXPECT_EQ(p.size_int(), 3);
  EXPECT_EQ(p.size_double(), 2);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(p.size_int(k), 0) << "list " << k;
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(p.size_double(k), 0) << "list " << k;
}

TEST(VectorParameter, ShrinkingKeepsLeadingListsAndDropsTheRest)
{
  Vector_parameter p;
  p.resize_int(3);
  // Marks the first and the last list, so that shrinking to one list shows which end is kept.
  p.get_int(0).add(7);
  p.get_int(2).add(9);
  EXPECT_EQ(p.resize_int(1), 0);
  EXPECT_EQ(p.size_int(), 1);
  EXPECT_EQ(p.get_int(0), int_vector(std::vector<int>{7}));
  // Growing back must give a new empty list 2, not the old one with its 9.
  p.resize_int(3);
  EXPECT_EQ(p.size_int(2), 0);

  p.resize_double(2);
  p.get_double(0).add(1.5);
  p.get_double(1).add(2.5);
  p.resize_double(1);
  // The same for reals: list 0 keeps its 1.5, while list 1 comes back empty, without the 2.5.
  p.resize_double(2);
  EXPECT_EQ(p.size_double(0), 1);
  EXPECT_EQ(p.get_double(0, 0), 1.5);
  EXPECT_EQ(p.size_double(1), 0);
}

TEST(VectorParameter, ElementAccessReachesTheLists)
{
  Vector_parameter p;
  p.resize_int(2);
  p.resize_double(1);
  // Only list 1 gets a length; list 0 must stay empty.
  EXPECT_EQ(p.resize_int(1, 4), 0);
  EXPECT_EQ(p.resize_double(0, 3), 0);
  EXPECT_EQ(p.size_int(1), 4);
  EXPECT_EQ(p.size_int(0), 0);
  EXPECT_EQ(p.size_double(0), 3);

  // A const reference to the same record selects the const accessors and sees each later write
  // made through p.
  const Vector_parameter& view = p;
  EXPECT_EQ(view.get_int(1, 3), 0);
  EXPECT_EQ(view.get_double(0, 2), 0.0);

  p.get_int(1, 2) = 42;
  p.get_double(0, 1) = -0.75;
  EXPECT_EQ(view.get_int(1)[2], 42);
  EXPECT_EQ(view.get_double(0)[1], -0.75);
  p.get_int(1)[0] = 5;
  p.get_double(0)[0] = 2.5;
  EXPECT_EQ(view.get_int(1, 0), 5);
  EXPECT_EQ(view.get_double(0, 0), 2.5);

  // List 1 holds 5, 0, 42, 0 by now, so cutting it to one element leaves 5.
  EXPECT_EQ(p.resize_int(1, 1), 0);
  EXPECT_EQ(view.get_int(1), int_vector(std::vector<int>{5}));
}

TEST(VectorParameter, DestroyEmptiesBothKindsAndTheRecordStaysUsable)
{
  Vector_parameter p;
  p.resize_int(2);
  p.resize_double(3);
  // Gives one list some content, so that destroy() has elements to drop as well as lists.
  p.resize_int(0, 5);
  EXPECT_EQ(p.destroy(), 0);
  EXPECT_EQ(p.size_int(), 0);
  EXPECT_EQ(p.size_double(), 0);
  p.resize_int(1);
  // A list made after destroy() starts empty instead of with the five earlier elements.
  EXPECT_EQ(p.size_int(0), 0);
  p.get_int(0).add(3);
  EXPECT_EQ(p.get_int(0, 0), 3);
}

TEST(VectorParameter, CopiesAreDeepAndIndependent)
{
  Vector_parameter source = lists_of_two(1, 1);

  Vector_parameter copy(source);
  Vector_parameter assigned;
  // The target starts with four integer lists, so the assignment has to replace them; merging
  // would leave more than the one expected below.
  assigned.resize_int(4);
  assigned = source;

  // The copy has elements overwritten and the assigned record has its sizes changed, so storage
  // shared in either way would show up in the source.
  copy.get_int(0, 1) = 8;
  copy.get_double(0, 1) = 8.5;
  assigned.get_int(0).add(1);
  assigned.resize_double(3);

  EXPECT_EQ(source.get_int(0), int_vector(std::vector<int>{0, 0}));
  EXPECT_EQ(source.get_double(0, 1), 0.0);
  EXPECT_EQ(source.size_double(), 1);
  EXPECT_EQ(copy.get_int(0, 1), 8);
  EXPECT_EQ(copy.get_double(0, 1), 8.5);
  EXPECT_EQ(assigned.size_int(), 1);
  // Two copied zeros and the added 1.
  EXPECT_EQ(assigned.size_int(0), 3);
  EXPECT_EQ(assigned.size_double(), 3);
}

TEST(VectorParameter, Failures)
{
  // Two integer lists but one real list, so a message that reported the size of the wrong set
  // would not match.
  Vector_parameter p = lists_of_two(2, 1);
  const Vector_parameter& view = p;
  Vector_parameter empty;

  // The list number is tested before the element number: get_int(-1,5) is wrong in both, and the
  // line names the list failure with size=2, the number of lists.
  expect_failures({
      {"fresh get_int", [&] { empty.get_int(0); },
       "Error in get_int(0) in Vector_parameter, size=0\n"},
      {"get_int", [&] { p.get_int(2); }, "Error in get_int(2) in Vector_parameter, size=2\n"},
      {"const get_int", [&] { view.get_int(-1); },
       "Error in get_int(-1) in Vector_parameter, size=2\n"},
      {"get_double", [&] { p.get_double(1); },
       "Error in get_double(1) in Vector_parameter, size=1\n"},
      {"const get_double", [&] { view.get_double(-1); },
       "Error in get_double(-1) in Vector_parameter, size=1\n"},
      {"get_int element", [&] { p.get_int(2, 0) = 1; },
       "Error in get_int(2,0) in Vector_parameter, size=2\n"},
      {"const get_int element", [&] { view.get_int(-1, 5); },
       "Error in get_int(-1,5) in Vector_parameter, size=2\n"},
      {"get_double element", [&] { p.get_double(1, 0) = 1.0; },
       "Error in get_double(1,0) in Vector_parameter, size=1\n"},
      {"const get_double element", [&] { view.get_double(3, 1); },
       "Error in get_double(3,1) in Vector_parameter, size=1\n"},
      {"resize_int", [&] { p.resize_int(2, 4); },
       "Error in resize_int(2,4) in Vector_parameter, size=2\n"},
      {"resize_double", [&] { p.resize_double(-1, 4); },
       "Error in resize_double(-1,4) in Vector_parameter, size=1\n"},
      {"size_int", [&] { view.size_int(2); }, "Error in size_int(2) in Vector_parameter, size=2\n"},
      {"size_double", [&] { view.size_double(1); },
       "Error in size_double(1) in Vector_parameter, size=1\n"},
      // A good list number hands the element number to the list's own test.
      {"int element", [&] { view.get_int(0, 2); },
       "Error in operator [] in int_vector, k_vertex [2] is not correct because "
       "int_list.size()=[2] \n"},
      {"double element", [&] { p.get_double(0, -1) = 0.0; },
       "Error in operator [] in double_vector, k_vertex [-1] is not correct because "
       "double_list.size()=[2] \n"},
      {"negative int list size", [&] { p.resize_int(1, -1); },
       "error in resize in int_vector, size[-1] is not correct\n"},
      {"negative real list size", [&] { p.resize_double(0, -2); },
       "error in resize in double_vector, size[-2] is not correct\n"},
  });
}
