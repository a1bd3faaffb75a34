/*
 * Checks the point set on its own: element access, insertion and removal, transforms, bounds,
 * operators, printing, and distance and region queries. Vertices are held as one flat run of
 * coordinates, so vertex v begins at position 3 * v, and many range checks and messages speak of
 * flat positions, not vertices. Tables of cases pair an edit with its expected set or message. The
 * query tests also fix what is returned when nothing is found, since callers get start values or
 * zeros there and no error.
 */
#include "mesh/Point_set.hpp"

#include "failure.hpp"
#include "printed.hpp"
#include "shared_fixtures.hpp"

#include <functional>
#include <sstream>

namespace
{

// Runs body in a child and returns what it printed; the child must exit normally.
std::string output_of(const std::function<void()>& body)
{
  // Running the body in a child process lets its printed text be captured as a string.
  Child_result r = run_in_child(body);
  // The fatal ASSERT form cannot be used in a function that returns a value, so a bad exit is
  // recorded here and the output is still returned.
  EXPECT_TRUE(r.exited && r.status == 0) << "status " << r.status << " signal " << r.signal;
  return r.output;
}

} // namespace

// Growing keeps existing vertices and puts new ones at the origin; shrinking drops them from the
// end.
TEST(PointSet, ResizeDestroyAndSize)
{
  Point_set s;
  EXPECT_EQ(s.size(), 0);
  EXPECT_EQ(s.resize(2), 0);
  EXPECT_EQ(s, make_set({V_3D(0, 0, 0), V_3D(0, 0, 0)}));
  s.set_vertex(1, 4, 5, 6);
  s.resize(3);
  EXPECT_EQ(s, make_set({V_3D(0, 0, 0), V_3D(4, 5, 6), V_3D(0, 0, 0)}));
  s.resize(1);
  EXPECT_EQ(s.get_vertex_number(), 1);
  // The flat list shrinks along with the count: one vertex leaves three values.
  EXPECT_EQ(s.get_vertex_vector(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(s.destroy(), 0);
  EXPECT_EQ(s.size(), 0);
}

TEST(PointSet, FlatAndPairAccessReadAndWrite)
{
  Point_set s = make_set({V_3D(1, 2, 3), V_3D(4, 5, 6)});
  // Reading through a const reference selects the const overloads, which are separate functions
  // with their own messages.
  const Point_set& c = s;
  // The pair forms test only the flat position: (0, 4) is the y of vertex 1.
  EXPECT_EQ(s(0, 4), 5);
  EXPECT_EQ(c(0, 4), 5);
  // The position is 3 * 1 - 1 = 2, the z of vertex 0, so a negative coordinate number is accepted
  // as long as the sum stays in range.
  EXPECT_EQ(c.get_vertex(1, -1), 3);
  EXPECT_EQ(c[5], 6);
  // With one argument the parentheses give a whole vertex, whereas square brackets give a single
  // coordinate.
  EXPECT_EQ(c(1), V_3D(4, 5, 6));
  EXPECT_EQ(c.get_vertex(0), V_3D(1, 2, 3));
  EXPECT_EQ(c.get_vertex_v3d(1), V_3D(4, 5, 6));
  EXPECT_EQ(c.get_vertex()[3], 4);

  s[0] = 10;
  s(0, 1) = 20;
  s.get_vertex(0, 2) = 30;
  // The pointer leads into the set's own storage, so writing p[2] changes the z of vertex 1
  // without a further call.
  double* p = s.get_vertex_p(1);
  p[2] = 60;
  EXPECT_EQ(s, make_set({V_3D(10, 20, 30), V_3D(4, 5, 60)}));
}

TEST(PointSet, SetVertexForms)
{
  Point_set s = make_set({V_3D(0, 0, 0), V_3D(1, 1, 1)});
  // With a plain number last, the arguments are vertex, coordinate and value; with an array last,
  // as below, they are first vertex, number of vertices and source.
  EXPECT_EQ(s.set_vertex(1, 2, 5.0), 0);
  EXPECT_EQ(s, make_set({V_3D(0, 0, 0), V_3D(1, 1, 5)}));

  double xyz[6] = {1, 2, 3, 4, 5, 6};
  // Three values are read from the pointer onwards, so this takes 4, 5 and 6.
  s.set_vertex(0, xyz + 3);
  s.set_vertex(1, V_3D(7, 8, 9));
  EXPECT_EQ(s, make_set({V_3D(4, 5, 6), V_3D(7, 8, 9)}));
  EXPECT_EQ(s.set_vertex(0, 2, xyz), 0);
  EXPECT_EQ(s, make_set({V_3D(1, 2, 3), V_3D(4, 5, 6)}));

  Point_set other = make_set({V_3D(9, 9, 9)});
  // Passing a set replaces the whole content, size included: two vertices become one.
  s.set_vertex(other);
  EXPECT_EQ(s, other);
}

TEST(PointSet, AddVertexForms)
{
  double xyz[6] = {1, 2, 3, 4, 5, 6};
  Point_set s;
  EXPECT_EQ(s.add_vertex(0, 0, 0), 0);
  s.add_vertex(static_cast<const double*>(xyz));
  s.add_vertex(V_3D(7, 7, 7));
  // The count is in vertices, so 2 reads six values from the array.
  s.add_vertex(2, xyz);
  s.add_vertex(std::vector<double>{8, 8, 8});
  s.add_vertex(std::vector<V_3D>{V_3D(9, 9, 9)});
  EXPECT_EQ(s, make_set({V_3D(0, 0, 0), V_3D(1, 2, 3), V_3D(7, 7, 7), V_3D(1, 2, 3), V_3D(4, 5, 6),
                         V_3D(8, 8, 8), V_3D(9, 9, 9)}));

  Point_set twice = make_set({V_3D(1, 0, 0), V_3D(2, 0, 0)});
  // The set is both source and destination; it must append the two vertices it had at the start
  // and then stop.
  twice.add_vertex(twice);
  EXPECT_EQ(twice, make_set({V_3D(1, 0, 0), V_3D(2, 0, 0), V_3D(1, 0, 0), V_3D(2, 0, 0)}));
}

TEST(PointSet, AccessFailures)
{
  Point_set s = make_set({V_3D(1, 2, 3), V_3D(4, 5, 6)});
  const Point_set& c = s;
  double xyz[6] = {0, 0, 0, 0, 0, 0};
  // The numbers in the messages reveal the order of the tests. Reading vertex 2 checks z first and
  // reports 3 * 2 + 2 = 8, while writing vertex -1 checks x first and reports -3. The size is the
  // 6 coordinates, not the 2 vertices. get_vertex_p is different and reports the vertex number
  // itself.
  expect_failures({
      {"[] below", [&] { s[-1] = 0; }, "Error index<0 (-1) in operator[] in Point_set\n"},
      {"[] above", [&] { s[6] = 0; },
       "Error in operator[], index too large compared to size in Point_set (6/6)\n"},
      {"[] const below", [&] { (void)c[-1]; },
       "Error index<0 (-1) in operator[] {const} in Point_set\n"},
      {"[] const above", [&] { (void)c[6]; },
       "Error in operator[] {const}, index too large compared to size in Point_set (6/6)\n"},
      {"get_vertex(v,k)", [&] { s.get_vertex(2, 0) = 0; },
       "Error in operator[], index too large compared to size in Point_set (6/6)\n"},
      {"get_vertex(v,k) const", [&] { (void)c.get_vertex(-1, 2); },
       "Error index<0 (-1) in operator[] {const} in Point_set\n"},
      {"() pair", [&] { s(1, 3) = 0; },
       "Error in operator(index,k_dim) is not correct in operator() in Point_set -> (1,3) "
       "with size=6\n"},
      {"() pair const", [&] { (void)c(0, -1); },
       "Error int const operator(index,k_dim) is not correct in operator() in Point_set -> "
       "(0,-1) with size=6\n"},
      {"() vertex", [&] { (void)c(2); },
       "Error in operator() in Point_set index(2) is not correct in size(6)\n"},
      {"() vertex below", [&] { (void)c(-1); },
       "Error in operator() in Point_set index(-1) is not correct in size(6)\n"},
      // Whole-vertex reads test z first.
      {"get_vertex(v) above", [&] { (void)c.get_vertex(2); },
       "Error in operator[] {const}, index too large compared to size in Point_set (8/6)\n"},
      {"get_vertex_v3d below", [&] { (void)c.get_vertex_v3d(-1); },
       "Error index<0 (-1) in operator[] {const} in Point_set\n"},
      {"get_vertex_p below", [&] { s.get_vertex_p(-1); },
       "Error index<0 (-1) in get_vertex_p in Point_set\n"},
      {"get_vertex_p above", [&] { s.get_vertex_p(2); },
       "Error in get_vertex_p, index too large compared to size in Point_set (2/6)\n"},
      // Whole-vertex writes test x first.
      {"set_vertex xyz", [&] { s.set_vertex(2, 1.0, 2.0, 3.0); },
       "Error in operator[], index too large compared to size in Point_set (6/6)\n"},
      {"set_vertex V_3D below", [&] { s.set_vertex(-1, V_3D(1, 2, 3)); },
       "Error index<0 (-3) in operator[] in Point_set\n"},
      {"set_vertex array", [&] { s.set_vertex(5, xyz); },
       "Error in operator[], index too large compared to size in Point_set (15/6)\n"},
      {"set_vertex run past the end", [&] { s.set_vertex(1, 2, xyz); },
       "Error in operator[], index too large compared to size in Point_set (6/6)\n"},
      {"set_vertex coordinate", [&] { s.set_vertex(1, 3, 7.0); },
       "Error in operator[], index too large compared to size in Point_set (6/6)\n"},
      {"resize negative", [&] { s.resize(-1); },
       "Error in resize in Point_set, n (-1) is negative\n"},
      {"add_vertex list",
       [&] {
         // Two values cannot form a vertex, so the list is refused as a whole.
         s.add_vertex(std::vector<double>{1, 2});
       },
       "Error in add_vertex in Point_set, size of to_add is not multiple of 3 (2)\n"},
  });
}

// Lookup returns the first vertex in index order whose distance does not exceed the tolerance, and
// add_unique adds a point only when that lookup finds nothing.
TEST(PointSet, ExistAndAddUniqueUseFirstMatchWithinInclusiveTolerance)
{
  Point_set s = make_set({V_3D(1, 0, 0), V_3D(0.3, 0, 0), V_3D(0.1, 0, 0)});
  EXPECT_EQ(s.exist(V_3D(0, 0, 0), 0.5), 1); // first in index order, not the nearest
  EXPECT_EQ(s.exist(0, 0, 0, 0.05), -1);
  EXPECT_EQ(s.exist(0.3, 0, 0), 1);
  // The default tolerance is smaller than 0.001.
  EXPECT_EQ(s.exist(V_3D(0.3, 0.001, 0)), -1);
  EXPECT_EQ(make_set({V_3D(3, 4, 0)}).exist(V_3D(0, 0, 0), 5), 0); // distance == tolerance

  // Here -1 means that a match exists and nothing was added; 0 means the point was appended.
  EXPECT_EQ(s.add_unique(V_3D(0, 0, 0), 0.5), -1);
  EXPECT_EQ(s.size(), 3);
  double q[3] = {0, 0, 0};
  // The nearest vertex is 0.1 away, outside 0.05, so the point is added. The same call repeated on
  // the next line then finds it.
  EXPECT_EQ(s.add_unique(q, 0.05), 0);
  EXPECT_EQ(s.add_unique(0, 0, 0, 0.05), -1);
  EXPECT_EQ(s, make_set({V_3D(1, 0, 0), V_3D(0.3, 0, 0), V_3D(0.1, 0, 0), V_3D(0, 0, 0)}));
}

// Every case starts from a fresh copy of the same three vertices. An edit returns 0 when done and
// -1 when a single point has no match, in which case the set must be unchanged.
TEST(PointSet, EliminateKeepAndDelete)
{
  const Point_set three = make_set({V_3D(0, 0, 0), V_3D(1, 1, 1), V_3D(2, 2, 2)});
  struct Case {
    const char* name;
    std::function<int(Point_set&)> edit;
    int result;
    Point_set expected;
  };
  double far[3] = {5, 5, 5};
  const Case cases[] = {
      {"one index", [](Point_set& s) { return s.eliminate(1); }, 0,
       make_set({V_3D(0, 0, 0), V_3D(2, 2, 2)})},
      {"index list against the shrinking set",
       [](Point_set& s) {
         // Indices refer to the set as it is at that moment: the first 0 removes (0, 0, 0), (1, 1,
         // 1) moves down to index 0, and the second 0 removes that one.
         return s.eliminate(std::vector<int>{0, 0});
       },
       0, make_set({V_3D(2, 2, 2)})},
      {"point within tolerance", [](Point_set& s) { return s.eliminate(V_3D(1.2, 1, 1), 0.25); }, 0,
       make_set({V_3D(0, 0, 0), V_3D(2, 2, 2)})},
      {"point not found", [&](Point_set& s) { return s.eliminate(far, 1.0); }, -1, three},
      {"point at default tolerance", [](Point_set& s) { return s.eliminate(2.0, 2.0, 2.0); }, 0,
       make_set({V_3D(0, 0, 0), V_3D(1, 1, 1)})},
      {"point array at default tolerance",
       [](Point_set& s) {
         // The difference of 0.000001 is within the default tolerance.
         const double q[3] = {1, 1, 1.000001};
         return s.eliminate(q);
       },
       0, make_set({V_3D(0, 0, 0), V_3D(2, 2, 2)})},
      {"point list",
       [](Point_set& s) {
         // The values are taken in threes. (7, 7, 7) has no match and is passed over, and the call
         // still returns 0, unlike the form for a single point.
         return s.eliminate(std::vector<double>{2, 2, 2, 7, 7, 7, 0, 0, 0});
       },
       0, make_set({V_3D(1, 1, 1)})},
      {"keep middle", [](Point_set& s) { return s.keep_index(1, 1); }, 0,
       make_set({V_3D(1, 1, 1)})},
      {"keep tail", [](Point_set& s) { return s.keep_index(1, 2); }, 0,
       make_set({V_3D(1, 1, 1), V_3D(2, 2, 2)})},
      {"delete all", [](Point_set& s) { return s.delete_index(0, 2); }, 0, Point_set()},
      {"delete middle", [](Point_set& s) { return s.delete_index(1, 1); }, 0,
       make_set({V_3D(0, 0, 0), V_3D(2, 2, 2)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point_set s = three;
    EXPECT_EQ(c.edit(s), c.result);
    EXPECT_EQ(s, c.expected);
  }

  // Only the first of two matching vertices goes.
  Point_set twin = make_set({V_3D(1, 0, 0), V_3D(5, 0, 0), V_3D(1, 0, 0)});
  twin.eliminate(V_3D(1, 0, 0));
  EXPECT_EQ(twin, make_set({V_3D(5, 0, 0), V_3D(1, 0, 0)}));
}

TEST(PointSet, EliminateKeepAndDeleteFailures)
{
  Point_set s = make_set({V_3D(0, 0, 0), V_3D(1, 1, 1), V_3D(2, 2, 2)});
  // The later messages still give size=3 although the list case has already removed a vertex, so
  // one case must not see the edits of another.
  expect_failures({
      {"eliminate above", [&] { s.eliminate(3); }, "Error k_index too large in eliminate (3/3)\n"},
      {"eliminate below", [&] { s.eliminate(-1); },
       "Error k_index too large in eliminate (-1/3)\n"},
      {"eliminate list runs out",
       [&] {
         // The first 2 is valid and leaves two vertices, so the second 2 is out of range; the
         // message gives the reduced size.
         s.eliminate(std::vector<int>{2, 2});
       },
       "Error k_index too large in eliminate (2/2)\n"},
      {"eliminate coordinates",
       [&] {
         s.eliminate(std::vector<double>{1, 1, 1, 2});
       },
       "Error size of k_index in eliminate is not divisible by 3 (4)\n"},
      {"keep reversed", [&] { s.keep_index(2, 1); },
       "Error in keep_index in Point_set, (k_start,k_end)=(2,1) and size=3\n"},
      {"keep negative", [&] { s.keep_index(-1, 1); },
       "Error in keep_index in Point_set, (k_start,k_end)=(-1,1) and size=3\n"},
      {"delete past end", [&] { s.delete_index(0, 3); },
       "Error in delete_index in Point_set, (k_start,k_end)=(0,3) and size=3\n"},
  });
}

// A warning is given when a factor's absolute value is below 1e-6; exactly 1e-6 passes silently.
// The scaling is carried out either way, so the tiny factor -1e-7 turns z = 3 into -3e-07.
TEST(PointSet, ScalingWarnsOnNearZeroFactorsAndStillScales)
{
  struct Case {
    const char* name;
    std::function<void(Point_set&)> scale;
    const char* output;
  };
  const Case cases[] = {
      {"zero x", [](Point_set& s) { s.scale(0, 1, 1); }, "Warning scaling x=0.0 \n(0,2,3)\n"},
      {"bound is strict", [](Point_set& s) { s.scale(1e-6, 1, 1); }, "(1e-06,2,3)\n"},
      {"tiny negative z",
       [](Point_set& s) {
         double f[3] = {2, 1, -1e-7};
         s.scale(f);
       },
       "Warning scaling z=0.0 \n(2,2,-3e-07)\n"},
      {"uniform zero", [](Point_set& s) { s.scale(0.0); },
       "Warning scaling x=0.0 \nWarning scaling y=0.0 \nWarning scaling z=0.0 \n(0,0,0)\n"},
      {"centred zero y", [](Point_set& s) { s.scale_centered(V_3D(1, 0, 1)); },
       "Warning scaling y=0.0 \n(1,2,3)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The set is printed after scaling, so each expected text holds the warnings first, in x, y, z
    // order, and then the resulting vertex. A single point is its own middle, which is why centred
    // scaling by zero leaves it in place.
    EXPECT_EQ(output_of([&] {
                Point_set s = make_set({V_3D(1, 2, 3)});
                c.scale(s);
                printf("%s", printed(s).c_str());
              }),
              c.output);
  }
}

TEST(PointSet, Transforms)
{
  const Point_set pair = make_set({V_3D(0, 0, 0), V_3D(2, 2, 2)});
  // Centred scaling multiplies the offset from the middle of the bounding box. For the pair the
  // middle is (1, 1, 1), so a factor of 2 sends 0 to 1 - 2 = -1 and 2 to 1 + 2 = 3.
  expect_transforms({
      {"translate", pair, [](Point_set& s) { return s.translate(1, -1, 0.5); },
       make_set({V_3D(1, -1, 0.5), V_3D(3, 1, 2.5)})},
      {"scale about the origin", pair, [](Point_set& s) { return s.scale(V_3D(1, 2, 3)); },
       make_set({V_3D(0, 0, 0), V_3D(2, 4, 6)})},
      {"translate, array", pair,
       [](Point_set& s) {
         double d[3] = {1, 2, 3};
         return s.translate(d);
       },
       make_set({V_3D(1, 2, 3), V_3D(3, 4, 5)})},
      {"translate, vector", pair, [](Point_set& s) { return s.translate(V_3D(-1, 0, 2)); },
       make_set({V_3D(-1, 0, 2), V_3D(1, 2, 4)})},
      {"scale centred", pair, [](Point_set& s) { return s.scale_centered(2.0); },
       make_set({V_3D(-1, -1, -1), V_3D(3, 3, 3)})},
      {"scale centred per axis", pair, [](Point_set& s) { return s.scale_centered(1, 2, 3); },
       make_set({V_3D(0, -1, -2), V_3D(2, 3, 4)})},
      {"scale centred, array", make_set({V_3D(1, 0, 0), V_3D(3, 2, 4)}),
       [](Point_set& s) {
         // The middle is (2, 1, 2), so x = 1 goes to 2 - 3 = -1 and z = 0 goes to 2 - 1 = 1.
         double f[3] = {3, 1, 0.5};
         return s.scale_centered(f);
       },
       make_set({V_3D(-1, 0, 1), V_3D(5, 2, 3)})},
      {"centre", pair, [](Point_set& s) { return s.center_point_set(); },
       make_set({V_3D(-1, -1, -1), V_3D(1, 1, 1)})},
      {"unit size about the origin", make_set({V_3D(0, 0, 0), V_3D(2, 1, 0)}),
       [](Point_set& s) { return s.unitize_size(); }, make_set({V_3D(0, 0, 0), V_3D(1, 0.5, 0)})},
      {"transforms of nothing", Point_set(),
       [&](Point_set& s) {
         s.translate(1, 1, 1);
         s.scale_centered(2.0);
         return s.center_point_set();
       },
       Point_set()},
  });

  // Unitizing divides by the largest extent, as in the case above where an extent of 2 turns (2,
  // 1, 0) into (1, 0.5, 0). A single point has no extent to divide by, so the call fails.
  EXPECT_FAILS_WITH(make_set({V_3D(1, 2, 3)}).unitize_size(),
                    "Error in unitize size in Point_set\n");
}

// The search for the maximum starts at -9999 and for the minimum at 9999, and these seeds remain
// wherever no vertex passes them. An empty set therefore returns the seeds themselves and a size
// of -9999 - 9999 = -19998.
TEST(PointSet, BoundingBoxIsSeededWithPlusMinus9999)
{
  struct Case {
    const char* name;
    Point_set s;
    V_3D max, min, size, middle;
  };
  // In the last case x = -20000 does not exceed the seed, so the maximum stays -9999, the size is
  // -9999 + 20000 = 10001 and the middle is -14999.5. The minimum of z stays at 9999 in the same
  // way.
  const Case cases[] = {
      {"empty", Point_set(), V_3D(-9999, -9999, -9999), V_3D(9999, 9999, 9999),
       V_3D(-19998, -19998, -19998), V_3D(0, 0, 0)},
      {"two points", make_set({V_3D(1, -2, 3), V_3D(-1, 4, 5)}), V_3D(1, 4, 5), V_3D(-1, -2, 3),
       V_3D(2, 6, 2), V_3D(0, 1, 4)},
      {"beyond the seeds", make_set({V_3D(-20000, 0, 15000)}), V_3D(-9999, 0, 15000),
       V_3D(-20000, 0, 9999), V_3D(10001, 0, 5001), V_3D(-14999.5, 0, 12499.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.s.get_max_point(), c.max);
    EXPECT_EQ(c.s.get_min_point(), c.min);
    EXPECT_EQ(c.s.get_size_set(), c.size);
    EXPECT_EQ(c.s.get_middle_point(), c.middle);
  }
}

TEST(PointSet, FreeOperators)
{
  const Point_set s = make_set({V_3D(1, 2, 3), V_3D(-1, 0, 1)});
  const V_3D v(10, 20, 30);
  EXPECT_EQ(s + v, make_set({V_3D(11, 22, 33), V_3D(9, 20, 31)}));
  EXPECT_EQ(v + s, s + v);
  EXPECT_EQ(s - v, make_set({V_3D(-9, -18, -27), V_3D(-11, -20, -29)}));
  // The order of the operands matters: each vertex is subtracted from the vector, so x is 10 - 1 =
  // 9, not -9.
  EXPECT_EQ(v - s, make_set({V_3D(9, 18, 27), V_3D(11, 20, 29)}));
  EXPECT_EQ((Point_set() + v).size(), 0);
}

// Coordinates that differ by 0.00005 are equal and those that differ by 0.0001 are not, in either
// direction. Sets of different size are unequal whatever their vertices.
TEST(PointSet, EqualityUsesPerCoordinateToleranceAndSize)
{
  EXPECT_TRUE(make_set({V_3D(0, 0, 0)}) == make_set({V_3D(0.00005, 0, 0)}));
  EXPECT_FALSE(make_set({V_3D(0, 0, 0)}) == make_set({V_3D(0.0001, 0, 0)}));
  EXPECT_TRUE(make_set({V_3D(0, 0, 0)}) != make_set({V_3D(0, 0, -0.0001)}));
  EXPECT_TRUE(make_set({V_3D(0, 0, 0)}) != make_set({V_3D(0, 0, 0), V_3D(0, 0, 0)}));
  EXPECT_TRUE(Point_set() == Point_set());
}

TEST(PointSet, OutputOneLinePerVertexInStreamFormatting)
{
  EXPECT_EQ(printed(Point_set()), "");
  EXPECT_EQ(printed(make_set({V_3D(1, 0.5, -2), V_3D(1.0 / 3, 0, 1e7)})),
            "(1,0.5,-2)\n(0.333333,0,1e+07)\n");
  std::ostringstream fixed;
  fixed.precision(2);
  // Precision and fixed notation set by the caller apply to each coordinate, whereas the default
  // stream format above gives six significant digits.
  fixed << std::fixed << make_set({V_3D(1, 0.5, -2)});
  EXPECT_EQ(fixed.str(), "(1.00,0.50,-2.00)\n");
}

TEST(PointSetQueries, ClosestAndFurthestDistance)
{
  const Point_set s = make_set({V_3D(0, 0, 0), V_3D(3, 0, 0), V_3D(1, 0, 0), V_3D(1, 0, 0)});
  // The value -5 is no possible answer, so it shows later whether a query wrote the index at all.
  int index = -5;
  EXPECT_DOUBLE_EQ(s.get_closest_distance(V_3D(0, 0, 0), &index), 0);
  EXPECT_EQ(index, 0);
  EXPECT_DOUBLE_EQ(s.get_further_distance(0, 0, 0, &index), 3);
  EXPECT_EQ(index, 1);
  double q[3] = {1, 0, 0};
  EXPECT_DOUBLE_EQ(s.get_closest_distance(q, &index), 0);
  EXPECT_EQ(index, 2); // lowest of the tied indices
  // Comparing as float allows for small rounding errors in the computed distance.
  EXPECT_FLOAT_EQ(static_cast<float>(s.get_further_distance(V_3D(2, 0, 0), &index)), 2);
  EXPECT_EQ(index, 0);

  index = -5;
  // With no vertex the search returns its start value, 9999999 for the closest and 0 for the
  // furthest, and leaves the index alone. The single vertex at the query point below has distance
  // 0, which does not exceed that start either, so the index is still -5 at the end.
  EXPECT_DOUBLE_EQ(Point_set().get_closest_distance(V_3D(0, 0, 0), &index), 9999999);
  EXPECT_DOUBLE_EQ(Point_set().get_further_distance(V_3D(0, 0, 0), &index), 0);
  EXPECT_DOUBLE_EQ(make_set({V_3D(1, 1, 1)}).get_further_distance(1, 1, 1, &index), 0);
  EXPECT_EQ(index, -5);
}

// Each further pick must lie strictly beyond the one before it, so of several vertices at equal
// distance only the lowest index appears. The result has n entries whatever happens, with zeros
// after the last vertex found.
TEST(PointSetQueries, NClosestStrictlyIncreasingWithCutOffAndZeroTail)
{
  const Point_set ties = make_set({V_3D(0, 0, 0), V_3D(3, 0, 0), V_3D(1, 0, 0), V_3D(1, 0, 0)});
  const Point_set far = make_set({V_3D(20000, 0, 0), V_3D(10000, 0, 0), V_3D(9999, 0, 0)});
  struct Case {
    const char* name;
    Point_set s;
    int n;
    std::vector<int> expected;
  };
  // For ties the distances are 0, 3, 1 and 1, giving 0, 2, 1 and then filler zeros that do not
  // mean vertex 0. In the cut-off case 9999 is below the limit of 9999.9 and 10000 is not, so only
  // vertex 2 is found.
  const Case cases[] = {
      {"tie keeps the lowest index", ties, 3, {0, 2, 1}},
      {"candidates run out", ties, 5, {0, 2, 1, 0, 0}},
      {"single", ties, 1, {0}},
      {"empty set", Point_set(), 2, {0, 0}},
      {"cut-off at 9999.9", far, 3, {2, 0, 0}},
      {"nothing below the cut-off", make_set({V_3D(20000, 0, 0), V_3D(10000, 0, 0)}), 2, {0, 0}},
      {"order by distance, not index",
       make_set({V_3D(5, 0, 0), V_3D(0, 0, -2), V_3D(0, 4, 0), V_3D(1, 0, 0)}),
       4,
       {3, 1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.s.N_closest(V_3D(0, 0, 0), c.n), c.expected);
  }
  double origin[3] = {0, 0, 0};
  EXPECT_EQ(ties.N_closest(origin, 2), (std::vector<int>{0, 2}));
  // Measured from (3, 0, 0), vertex 1 is at distance 0 and vertices 2 and 3 tie at 2, so the lower
  // one follows.
  EXPECT_EQ(ties.N_closest(3, 0, 0, 2), (std::vector<int>{1, 2}));
  // Beyond the cut-off the nearest vertex is not found: vertex 0 comes back by default.
  const Point_set beyond = make_set({V_3D(20000, 0, 0), V_3D(10000, 0, 0)});
  EXPECT_EQ(beyond.get_closest_vertex(0, 0, 0), V_3D(20000, 0, 0));
  EXPECT_EQ(ties.get_closest_vertex(V_3D(2.9, 0, 0)), V_3D(3, 0, 0));
}

// The vertex (3, 4, 0) is 5 from the origin, and (1, 1, 1) is the square root of 3 from it.
TEST(PointSetQueries, DistanceToIndex)
{
  const Point_set s = make_set({V_3D(0, 0, 0), V_3D(3, 4, 0)});
  EXPECT_FLOAT_EQ(static_cast<float>(s.distance_to_index(V_3D(0, 0, 0), 1)), 5);
  double q[3] = {1, 1, 1};
  EXPECT_FLOAT_EQ(static_cast<float>(s.distance_to_index(q, 0)), 1.7320508f);
  EXPECT_DOUBLE_EQ(s.distance_to_index(3, 4, 0, 1), 0);
}

TEST(PointSetQueries, QueryFailures)
{
  const Point_set s = make_set({V_3D(0, 0, 0), V_3D(3, 4, 0)});
  // Asking an empty set for its closest vertex falls back to index 0, and reading that vertex
  // tests z first, hence position 2 against size 0. The missing vertex 2 gives position 8 by the
  // same rule.
  expect_failures({
      {"N below 1", [&] { s.N_closest(V_3D(0, 0, 0), 0); },
       "Error in N_closest in Point_set, N (0) must be at least 1\n"},
      {"N negative", [&] { s.N_closest(0, 0, 0, -3); },
       "Error in N_closest in Point_set, N (-3) must be at least 1\n"},
      {"closest vertex of nothing", [&] { Point_set().get_closest_vertex(V_3D(0, 0, 0)); },
       "Error in operator[] {const}, index too large compared to size in Point_set (2/0)\n"},
      {"distance to a missing vertex", [&] { s.distance_to_index(V_3D(0, 0, 0), 2); },
       "Error in operator[] {const}, index too large compared to size in Point_set (8/6)\n"},
      {"half space with a null normal", [&] { s.in_half_space(V_3D(0, 0, 0), V_3D(0, 0, 0)); },
       "Error n is null in distance to oriented_plane in V_3D...\n"},
  });
  // With no vertex the null normal is never used.
  EXPECT_TRUE(Point_set().in_half_space(V_3D(0, 0, 0), V_3D(0, 0, 0)).empty());
}

TEST(PointSetQueries, RegionSelections)
{
  using List = std::vector<int>;
  // The distances from the origin are 1, 2 and 0.5. A vertex exactly on the radius counts as
  // inside, so a radius of 0 still selects a vertex at the centre.
  const Point_set ball = make_set({V_3D(1, 0, 0), V_3D(0, 2, 0), V_3D(0, 0, 0.5)});
  EXPECT_EQ(ball.inside_circle(V_3D(0, 0, 0), 1), (List{0, 2}));
  EXPECT_EQ(ball.outside_circle(0, 0, 0, 1), (List{1}));
  EXPECT_EQ(ball.inside_circle(0, 2, 0, 0), (List{1}));

  const Point_set box =
      make_set({V_3D(1, 0, 0), V_3D(1.01, 0, 0), V_3D(-1, -1, -1), V_3D(0, 0, 2)});
  // Faces and corners belong to the box, so (1, 0, 0) and (-1, -1, -1) are inside while 1.01 is
  // out. The outside list is the exact complement.
  EXPECT_EQ(box.inside_box(V_3D(1, 1, 1), V_3D(-1, -1, -1)), (List{0, 2}));
  EXPECT_EQ(box.outside_box(V_3D(1, 1, 1), V_3D(-1, -1, -1)), (List{1, 3}));
  EXPECT_EQ(box.inside_box(V_3D(-1, 1, -1), V_3D(1, -1, 1)), (List{0, 2})); // mixed corners

  const V_3D a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(0, 0, 1);
  const Point_set tet = make_set({V_3D(0.1, 0.1, 0.1), V_3D(1, 0, 0), V_3D(0.5, 0.5, 0),
                                  V_3D(2, 2, 2), V_3D(0.25, 0.25, 0.25)});
  // Unlike the ball and the box, the tetrahedron excludes its boundary: its corner (1, 0, 0) and
  // the edge point (0.5, 0.5, 0) are listed as outside.
  EXPECT_EQ(tet.inside_tetrahedra(a, b, c, d), (List{0, 4}));
  EXPECT_EQ(tet.outside_tetrahedra(a, b, c, d), (List{1, 2, 3}));

  const Point_set half = make_set({V_3D(0, 0, 1), V_3D(0, 0, 0), V_3D(5, 5, -0.1), V_3D(1, 1, 3)});
  // Only vertices strictly on the side the normal points to are selected, so the one lying on the
  // plane is left out. The length of the normal does not matter: (0, 0, -2) through z = 1 selects
  // the vertices with z below 1.
  EXPECT_EQ(half.in_half_space(V_3D(0, 0, 1), V_3D(0, 0, 0)), (List{0, 3}));
  EXPECT_EQ(half.in_half_space(V_3D(0, 0, -2), V_3D(0, 0, 1)), (List{1, 2}));

  const Point_set four = make_set({V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(2, 0, 0), V_3D(3, 0, 0)});
  // Indices that the set does not have, such as 7 or -1, and repeated ones are ignored, and the
  // remaining indices come back in rising order.
  EXPECT_EQ(four.other_index({1, 7}), (List{0, 2, 3}));
  EXPECT_EQ(four.other_index({}), (List{0, 1, 2, 3}));
  EXPECT_EQ(four.other_index({-1, 3, 3, 0}), (List{1, 2}));
}
