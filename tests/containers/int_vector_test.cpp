/*
 * Checks a growable list of integers: appending with and without duplicates, searching, resizing,
 * access by index and through the underlying std::vector, copying, comparison, adding an offset
 * and printing. The tables pair an input list with the expected return value or content, and the
 * last test checks the lines reported for wrong indexes and sizes. Unlike a copy, the vector
 * accessors give direct access to the stored elements, so changes through them alter the list
 * itself.
 */
#include "containers/int_vector.hpp"

#include "failure.hpp"
#include "printed.hpp"

namespace
{

std::vector<int> elements(const int_vector& v)
{
  return v.get_vector();
}

} // namespace

TEST(IntVector, AddAppendsInOrder)
{
  int_vector v;
  EXPECT_EQ(v.size(), 0);
  EXPECT_EQ(v.add(4), 0);
  EXPECT_EQ(v.add(std::vector<int>{7, -2}), 0);
  EXPECT_EQ(v.add(std::vector<int>{}), 0);
  EXPECT_EQ(elements(v), (std::vector<int>{4, 7, -2}));
  EXPECT_EQ(elements(int_vector(std::vector<int>{3, 1})), (std::vector<int>{3, 1}));
}

TEST(IntVector, AddUniqueAndExists)
{
  // exists() gives the position of the first match, or -1 if there is none, so 0 means found at
  // the front: 4 in {4, 7, 4} gives 0. add_unique() gives 0 when it appends and -1 when the value
  // is already there. Duplicates that the list already has are left alone.
  struct Case {
    std::vector<int> list;
    int value;
    int exists;
    int add_unique;
    std::vector<int> after;
  } cases[] = {
      {{1, 5, 9}, 5, 1, -1, {1, 5, 9}},
      {{1, 9}, 5, -1, 0, {1, 9, 5}},
      {{4, 7, 4}, 4, 0, -1, {4, 7, 4}},
      {{4, 7, 4}, 7, 1, -1, {4, 7, 4}},
      {{}, 4, -1, 0, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list) + " value " + std::to_string(c.value));
    int_vector v(c.list);
    // Asked before add_unique(), which may append the value and so change the answer.
    EXPECT_EQ(v.exists(c.value), c.exists);
    EXPECT_EQ(v.add_unique(c.value), c.add_unique);
    EXPECT_EQ(elements(v), c.after);
  }
}

TEST(IntVector, Resize)
{
  struct Case {
    std::vector<int> list;
    int n;
    std::vector<int> after;
  } cases[] = {
      {{1, 2}, 5, {1, 2, 0, 0, 0}},
      {{1, 2, 3}, 1, {1}},
      {{1, 2, 3}, 0, {}},
      {{1, 2}, 2, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list) + " to " + std::to_string(c.n));
    int_vector v(c.list);
    // 0 reports success; new elements are zeros, and resizing to the current length changes
    // nothing.
    EXPECT_EQ(v.resize(c.n), 0);
    EXPECT_EQ(elements(v), c.after);
  }
}

TEST(IntVector, IndexReadsAndWrites)
{
  int_vector v(std::vector<int>{10, 20, 30});
  v[1] = 25;
  // The const reference reads through the const operator [] what the plain one has just written.
  const int_vector& view = v;
  EXPECT_EQ(view[0], 10);
  EXPECT_EQ(view[1], 25);
  EXPECT_EQ(view[2], 30);
}

TEST(IntVector, CopiesAreIndependent)
{
  int_vector source(std::vector<int>{1, 2});
  int_vector copy(source);
  int_vector assigned;
  assigned = source;
  copy[0] = 8;
  assigned.add(3);
  EXPECT_EQ(elements(source), (std::vector<int>{1, 2}));
  EXPECT_EQ(elements(copy), (std::vector<int>{8, 2}));
  EXPECT_EQ(elements(assigned), (std::vector<int>{1, 2, 3}));
}

TEST(IntVector, VectorAccessorsShareTheList)
{
  int_vector v(std::vector<int>{1});
  // Both accessors return a reference to the same stored vector, so elements pushed through either
  // one count in size() and can be read by index.
  v.get_vector().push_back(2);
  v.to_vector().push_back(3);
  EXPECT_EQ(&v.get_vector(), &v.to_vector());
  EXPECT_EQ(v.size(), 3);
  EXPECT_EQ(v[2], 3);
}

TEST(IntVector, Equality)
{
  // Order and length both matter: a trailing 0 makes {1, 2, 0} differ from {1, 2}.
  struct Case {
    std::vector<int> a, b;
    bool equal;
  } cases[] = {
      {{}, {}, true},
      {{1, 2, 3}, {1, 2, 3}, true},
      {{1, 2, 3}, {1, 2, 4}, false},
      {{1, 2}, {1, 2, 0}, false},
      {{2, 1}, {1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
    EXPECT_EQ(int_vector(c.a) == int_vector(c.b), c.equal);
    EXPECT_EQ(int_vector(c.a) != int_vector(c.b), !c.equal);
  }
}

TEST(IntVector, OffsetAddsToEveryElement)
{
  // The sum is a new list with the offset added to each element, for example {5, -1} with -3 gives
  // {2, -4}. The operand must keep its values, which the second check in the loop confirms.
  struct Case {
    std::vector<int> list;
    int offset;
    std::vector<int> result;
  } cases[] = {
      {{0, 1, 2}, 10, {10, 11, 12}},
      {{5, -1}, -3, {2, -4}},
      {{4, 7}, 0, {4, 7}},
      {{}, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list) + " + " + std::to_string(c.offset));
    int_vector v(c.list);
    EXPECT_EQ(elements(v + c.offset), c.result);
    EXPECT_EQ(elements(v), c.list);
  }
}

TEST(IntVector, Output)
{
  // Commas stand only between elements, so one element prints bare and an empty list prints
  // nothing.
  struct Case {
    std::vector<int> list;
    const char* text;
  } cases[] = {
      {{3, 4, 5}, "3,4,5"},
      {{-12}, "-12"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(printed(int_vector(c.list)), c.text);
  }
}

TEST(IntVector, Failures)
{
  // With three elements, 3 is the first index past the end; the plain and the const operator must
  // report the same line.
  int_vector v(std::vector<int>{1, 2, 3});
  const int_vector& view = v;
  const char* past_end = "Error in operator [] in int_vector, k_vertex [3] is not correct because "
                         "int_list.size()=[3] \n";
  const char* negative = "Error in operator [] in int_vector, k_vertex [-1] is not correct because "
                         "int_list.size()=[3] \n";
  EXPECT_FAILS_WITH(v[3] = 0, past_end);
  EXPECT_FAILS_WITH(v[-1] = 0, negative);
  EXPECT_FAILS_WITH((void)view[3], past_end);
  EXPECT_FAILS_WITH((void)view[-1], negative);
  // An empty list has no valid index, so even 0 fails, with size 0 in the line.
  EXPECT_FAILS_WITH((void)int_vector()[0],
                    "Error in operator [] in int_vector, k_vertex [0] is not correct because "
                    "int_list.size()=[0] \n");
  EXPECT_FAILS_WITH(v.resize(-1), "error in resize in int_vector, size[-1] is not correct\n");
}
