/*
 * Checks Connectivity, a flat list of polygon corners in which -1 closes each polygon, and the
 * tables derived from it: sizes, start positions, fan triangles, vertex count and the rings around
 * each vertex. Tables are compared with values worked out by hand, with rings rebuilt from their
 * definition, or with a build made at once, often on several thread counts. Appending and editing
 * in place leave the tables of the last build standing until something rebuilds them. The rings,
 * or on request all the tables, can wait for their first use, and queries, edits, copies, moves,
 * file loads and concurrent readers must not be able to tell.
 */
#include "mesh/Connectivity.hpp"

#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "printed.hpp"
#include "shared_fixtures.hpp"
#include "thread_settings.hpp"

#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Goes through add_polygon, so each polygon needs at least three corners and a repeated corner
// prints a warning. Tests that need such polygons without either use appended instead.
Connectivity built(const Polygons& polygons)
{
  Connectivity c;
  for (const std::vector<int>& p : polygons)
    c.add_polygon(p);
  c.build_all_index();
  return c;
}

// Every derived table, read through the accessors.
struct Tables {
  // The raw entries, with the closing -1 of each polygon.
  std::vector<int> index;
  // Corners per polygon, not counting the -1.
  std::vector<int> sizes;
  // Position in index of each polygon's first corner. Two triangles start at 0 and 4, because the
  // -1 of the first takes position 3.
  std::vector<int> access;
  // Three entries per triangle of the fans that the polygons are cut into.
  std::vector<int> triangles;
  // The largest corner index plus one, which is not the number of vertices in use: the single
  // polygon 0 2 3 gives 4.
  int vertex_number;
  // For each vertex, its neighbours along polygon edges, in the order they were first met. The
  // tests compare that order too.
  Polygons one_ring;
  // For each vertex, the numbers of the polygons that have it as a corner.
  Polygons polygon_ring;
};

// Reading counts as a use: on a connectivity whose tables or rings are still waiting, this call
// makes them be built. Tests that look at the waiting state must do so before calling it.
Tables tables_of(const Connectivity& c)
{
  // The values follow the order in which Tables declares its fields, and the empty braces are
  // filled by the loops below. Moving a field means changing this line and the hand-written tables
  // in the cases.
  Tables t{index_of(c), {}, {}, {}, c.vertex_number(), {}, {}};
  for (int k = 0; k < c.polygon_number(); ++k) {
    t.sizes.push_back(c.polygon_size(k));
    t.access.push_back(c.get_polygon_access(k));
  }
  for (int i = 0; i < 3 * c.get_triangle_number(); ++i)
    t.triangles.push_back(c.get_index_triangulated(i));
  // Runs over every vertex number and not just those in use, so a vertex without polygons adds an
  // empty ring and the positions still match the vertex numbers.
  for (int v = 0; v < c.vertex_number(); ++v) {
    t.one_ring.push_back(c.get_one_ring(v).get_vector());
    t.polygon_ring.push_back(c.get_polygon_ring(v).get_vector());
  }
  return t;
}

// Uses EXPECT throughout, so a single run reports every table that differs.
void expect_tables(const Connectivity& c, const Tables& expected)
{
  const Tables t = tables_of(c);
  EXPECT_EQ(t.index, expected.index);
  EXPECT_EQ(t.sizes, expected.sizes);
  EXPECT_EQ(t.access, expected.access);
  EXPECT_EQ(t.triangles, expected.triangles);
  EXPECT_EQ(t.vertex_number, expected.vertex_number);
  EXPECT_EQ(t.one_ring, expected.one_ring);
  EXPECT_EQ(t.polygon_ring, expected.polygon_ring);
}

// Prints the index after the statement so a child's output shows both warnings and result.
void print_index(const Connectivity& c)
{
  // The bar marks where the warnings end and the entries begin, even when there are no warnings.
  printf("|");
  for (int entry : index_of(c))
    printf(" %d", entry);
}

// The square 0 1 2 3 cut along its diagonal 0-2, which is also what the fan of that square gives.
// It takes eight entries, with the -1 at positions 3 and 7.
const Polygons two_triangles = {{0, 1, 2}, {0, 2, 3}};

} // namespace

TEST(Connectivity, DerivedTables)
{
  // The pentagon case shows the rules together. The fan around its first corner 4 gives 4 3 2, 4 2
  // 1 and 4 1 0, and the triangle after it starts at 5 + 1 = 6. Vertex 0 meets 4 across the
  // closing edge, then 1, and then 5 in the second polygon, so its ring is 4, 1, 5.
  struct Case {
    const char* name;
    Polygons polygons;
    Tables expected;
  } cases[] = {
      {"square",
       {{0, 1, 2, 3}},
       {{0, 1, 2, 3, -1},
        {4},
        {0},
        {0, 1, 2, 0, 2, 3},
        4,
        {{1, 3}, {0, 2}, {1, 3}, {0, 2}},
        {{0}, {0}, {0}, {0}}}},
      {"two triangles",
       two_triangles,
       {{0, 1, 2, -1, 0, 2, 3, -1},
        {3, 3},
        {0, 4},
        {0, 1, 2, 0, 2, 3},
        4,
        {{1, 2, 3}, {0, 2}, {0, 1, 3}, {0, 2}},
        {{0, 1}, {0}, {0, 1}, {1}}}},
      {"unused vertex keeps empty rings",
       {{0, 2, 3}},
       {{0, 2, 3, -1}, {3}, {0}, {0, 2, 3}, 4, {{2, 3}, {}, {0, 3}, {0, 2}}, {{0}, {}, {0}, {0}}}},
      {"pentagon then triangle",
       {{4, 3, 2, 1, 0}, {0, 5, 4}},
       {{4, 3, 2, 1, 0, -1, 0, 5, 4, -1},
        {5, 3},
        {0, 6},
        {4, 3, 2, 4, 2, 1, 4, 1, 0, 0, 5, 4},
        6,
        {{4, 1, 5}, {2, 0}, {3, 1}, {4, 2}, {3, 0, 5}, {0, 4}},
        {{0, 1}, {0}, {0}, {0}, {0, 1}, {1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Connectivity conn = built(c.polygons);
    expect_tables(conn, c.expected);
    EXPECT_EQ(conn.polygon_number(), static_cast<int>(c.polygons.size()));
    EXPECT_EQ(conn.size_index(), static_cast<int>(c.expected.index.size()));
    EXPECT_EQ(conn.get_triangle_number(), static_cast<int>(c.expected.triangles.size() / 3));
    // The addressed accessors agree with the flat tables.
    for (int k = 0; k < conn.polygon_number(); ++k) {
      EXPECT_EQ(conn.get_index_of_polygon(k), c.polygons[k]);
      // A corner can be named by polygon and position. The rings asked for in that way must be
      // those of the vertex stored there.
      for (int j = 0; j < conn.polygon_size(k); ++j) {
        const int v = c.polygons[k][j];
        EXPECT_EQ(conn.get_index(k, j), v);
        EXPECT_EQ(conn(k, j), v);
        EXPECT_EQ(conn.get_one_ring(k, j), conn.get_one_ring(v));
        EXPECT_EQ(conn.get_polygon_ring(k, j), conn.get_polygon_ring(v));
      }
    }
    // Corner number c of triangle t is entry 3 * t + c of the flat triangle table.
    for (int t = 0; t < conn.get_triangle_number(); ++t)
      for (int corner = 0; corner < 3; ++corner)
        EXPECT_EQ(conn.get_index_triangulated(t, corner), c.expected.triangles[3 * t + corner]);
    for (int i = 0; i < conn.size_index(); ++i) {
      EXPECT_EQ(conn[i], c.expected.index[i]);
      EXPECT_EQ(conn(i), c.expected.index[i]);
      EXPECT_EQ(conn.get_index(i), c.expected.index[i]);
    }
  }
}

TEST(Connectivity, WritableEntriesDoNotRebuild)
{
  // Polygon 1 starts at entry 4, so its corners (1,1) and (1,2) are entries 5 and 6. The five
  // writes to the index therefore touch five different entries and leave both -1 marks in place.
  Connectivity c = built(two_triangles);
  c[1] = 7;
  c(2) = 8;
  c.get_index(4) = 5;
  c.get_index(1, 1) = 6;
  c(1, 2) = 9;
  // The triangles are stored apart from the index. Corner 2 of triangle 1 is entry 3 * 1 + 2 = 5,
  // which is read back below through the flat form.
  c.get_index_triangulated(0) = 10;
  c.get_index_triangulated(1, 2) = 11;
  EXPECT_EQ(index_of(c), (std::vector<int>{0, 7, 8, -1, 5, 6, 9, -1}));
  EXPECT_EQ(c.get_index_triangulated(0, 0), 10);
  EXPECT_EQ(c.get_index_triangulated(5), 11);
  // The index now holds a 9, yet the count and the rings are those of the build: writing through a
  // reference updates nothing else.
  EXPECT_EQ(c.vertex_number(), 4);
  EXPECT_EQ(c.get_one_ring(1).get_vector(), (std::vector<int>{0, 2}));
}

TEST(Connectivity, CopiesDestroyAndEmpty)
{
  const Connectivity source = built({{0, 1, 2, 3}, {3, 2, 4}});
  const Connectivity constructed(source);
  // The target already holds a different polygon with tables of its own, which the assignment has
  // to replace completely.
  Connectivity assigned = built({{5, 6, 7}});
  assigned = source;
  for (const Connectivity* copy : std::vector<const Connectivity*>{&constructed, &assigned}) {
    const Tables t = tables_of(*copy);
    const Tables s = tables_of(source);
    EXPECT_EQ(t.index, s.index);
    EXPECT_EQ(t.triangles, s.triangles);
    EXPECT_EQ(t.vertex_number, 5);
    EXPECT_EQ(t.one_ring, s.one_ring);
    EXPECT_EQ(t.polygon_ring, s.polygon_ring);
  }

  Connectivity fresh;
  EXPECT_EQ(fresh.vertex_number(), 0);
  EXPECT_EQ(assigned.destroy(), 0);
  // A destroyed connectivity must look the same as one that was never filled.
  for (const Connectivity* empty : std::vector<const Connectivity*>{&fresh, &assigned}) {
    EXPECT_EQ(empty->get_triangle_number(), 0);
    EXPECT_EQ(empty->vertex_number(), 0);
    EXPECT_EQ(empty->polygon_number(), 0);
    EXPECT_EQ(empty->size_index(), 0);
    EXPECT_EQ(printed(*empty), "");
  }
  // Destroying the assigned copy must not have touched the source it came from.
  EXPECT_EQ(source.vertex_number(), 5);
}

TEST(Connectivity, AddPolygonWarnsAboutRepeatedIndices)
{
  auto warn = [](int value) {
    return "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
           "same=degenerated polygon [" +
           std::to_string(value) + "]\n";
  };
  // The warnings correspond to equal neighbours once the corners are sorted: 4 4 4 5 has two such
  // pairs and warns twice about 4, while 7 3 7 3 sorts to 3 3 7 7 and warns about 3 before 7. The
  // stored polygon keeps the order in which it was given.
  struct Case {
    std::vector<int> corners;
    std::string expected;
  } cases[] = {
      {{0, 1, 2}, "| 0 1 2 -1"},
      {{1, 1, 2}, warn(1) + "| 1 1 2 -1"},
      {{4, 4, 4, 5}, warn(4) + warn(4) + "| 4 4 4 5 -1"},
      {{7, 3, 7, 3}, warn(3) + warn(7) + "| 7 3 7 3 -1"},
      {{9, 8, 7, 6, 5, 4, 3, 2, 1, 9}, warn(9) + "| 9 8 7 6 5 4 3 2 1 9 -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.corners));
    // The three forms are a std::vector, an int_vector and separate integers. The last is used for
    // three or four corners only, so longer cases skip it.
    for (int form = 0; form < 3; ++form) {
      if (form == 2 && c.corners.size() > 4)
        continue;
      // The warnings are printed text, so each call runs in a child whose whole output can be
      // compared.
      Child_result r = run_in_child([&] {
        Connectivity conn;
        int result = -1;
        if (form == 0)
          result = conn.add_polygon(c.corners);
        else if (form == 1)
          result = conn.add_polygon(int_vector(c.corners));
        else if (c.corners.size() == 3)
          result = conn.add_polygon(c.corners[0], c.corners[1], c.corners[2]);
        else
          result = conn.add_polygon(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
        // A repeated corner is only a warning: the call still has to return 0 and store the
        // polygon.
        if (result == 0)
          print_index(conn);
      });
      EXPECT_TRUE(r.exited && r.status == 0);
      EXPECT_EQ(r.output, c.expected) << "form " << form;
    }
  }
}

TEST(Connectivity, RawIndexAndTwoCornerPolygon)
{
  // add_index stores single entries without looking at them, which gets round the minimum of three
  // corners in add_polygon. Two corners are the fewest that the table build accepts.
  Connectivity c;
  for (int entry : {0, 1, -1})
    EXPECT_EQ(c.add_index(entry), 0);
  EXPECT_EQ(c.build_size_and_polygon_access(), 0);
  EXPECT_EQ(c.polygon_number(), 1);
  EXPECT_EQ(c.polygon_size(0), 2);
  // A fan over n corners has n - 2 triangles, so two corners leave the triangle table empty.
  EXPECT_EQ(c.build_triangulated_index(), 0);
  EXPECT_EQ(c.get_triangle_number(), 0);
  EXPECT_EQ(c.build_all_index(), 0);
  // The next and the previous corner are the same vertex here, and it is entered in the ring only
  // once.
  expect_tables(c, {{0, 1, -1}, {2}, {0}, {}, 2, {{1}, {0}}, {{0}, {0}}});
}

TEST(Connectivity, RingsOfARepeatedCornerFollowDiscoveryOrder)
{
  // Vertex 0 is corner 0 and corner 3: its ring takes 3 (previous of corner 0) before 2.
  Connectivity c;
  for (int entry : {0, 1, 2, 0, 3, -1})
    c.add_index(entry);
  EXPECT_EQ(c.build_all_index(), 0);
  // The fan uses corner positions, not distinct vertices, so the repeated 0 produces the triangles
  // 0 2 0 and 0 0 3. Vertex 3 has vertex 0 on both sides and keeps a ring of one.
  expect_tables(c, {{0, 1, 2, 0, 3, -1},
                    {5},
                    {0},
                    {0, 1, 2, 0, 2, 0, 0, 0, 3},
                    4,
                    {{1, 3, 2}, {0, 2}, {1, 0}, {0}},
                    {{0}, {0}, {0}, {0}}});
}

TEST(Connectivity, RingOfAVertexInManyPolygonsFollowsDiscoveryOrder)
{
  // Vertex 0 is the tip of a fan of 50 triangles, met again by the same triangles turned
  // over, then by one more: its ring is far longer than a short one and takes each neighbour
  // once, in the order it was first met.
  Polygons fan = fan_triangles(50);
  // The same triangles from the last to the first with their rim corners swapped. They add
  // polygons around vertex 0 but no new neighbour, so its one-ring must keep its order.
  for (int i = 50; i >= 1; --i)
    fan.push_back({0, i + 1, i});
  // Skips the vertices 52 to 59, so the ring of vertex 0 ends with 60 and 61 straight after 51.
  fan.push_back({0, 60, 61});
  const Connectivity c = built(fan);
  std::vector<int> ring;
  for (int i = 1; i <= 51; ++i)
    ring.push_back(i);
  ring.push_back(60);
  ring.push_back(61);
  EXPECT_EQ(c.get_one_ring(0).get_vector(), ring);
  EXPECT_EQ(c.get_one_ring(26).get_vector(), (std::vector<int>{0, 25, 27}));
  EXPECT_EQ(c.get_one_ring(60).get_vector(), (std::vector<int>{0, 61}));
  // 50 triangles, the same 50 turned over and the last one: each is a polygon of its own, even
  // where the corners repeat.
  EXPECT_EQ(c.get_polygon_ring(0).size(), 101);
}

namespace
{

// The polygons appended entry by entry, without the tests of add_polygon; no table built.
Connectivity appended(const Polygons& polygons)
{
  Connectivity c;
  for (const std::vector<int>& p : polygons) {
    for (int corner : p)
      c.add_index(corner);
    // Without this -1 the polygon would run on into the next one and the last would have no end.
    c.add_index(-1);
  }
  return c;
}

// The rings as their definition builds them: for each polygon k in order and each corner j
// in order, with c its vertex, next and prev its neighbours in the polygon, add (unless
// present) next to c's one-ring, c to next's, prev to c's, c to prev's, and k to c's
// polygon ring.
void rings_by_definition(const Polygons& polygons, int vertices, Polygons& one_ring,
                         Polygons& polygon_ring)
{
  std::vector<int_vector> one(static_cast<size_t>(vertices)), around(one.size());
  for (size_t k = 0; k < polygons.size(); ++k) {
    const std::vector<int>& p = polygons[k];
    const size_t n = p.size();
    for (size_t j = 0; j < n; ++j) {
      // Both neighbours wrap round the polygon. Adding n before subtracting 1 matters because the
      // positions are unsigned: for j = 0 and n = 4, (0 + 4 - 1) % 4 is 3, whereas starting from 0
      // - 1 would wrap to a huge value.
      const int c = p[j], next = p[(j + 1) % n], prev = p[(j + n - 1) % n];
      // The order of these four additions is part of the definition: the rings are compared entry
      // by entry, so swapping two of them would give the same neighbours in another order and fail
      // the tests.
      one[c].add_unique(next);
      one[next].add_unique(c);
      one[c].add_unique(prev);
      one[prev].add_unique(c);
      around[c].add_unique(static_cast<int>(k));
    }
  }
  one_ring.clear();
  polygon_ring.clear();
  for (size_t v = 0; v < one.size(); ++v) {
    one_ring.push_back(one[v].get_vector());
    polygon_ring.push_back(around[v].get_vector());
  }
}

} // namespace

TEST(Connectivity, RingsFollowTheirDefinitionOnAnyThreadCount)
{
  // Random polygons of 2 to 9 corners, so that vertices repeat within a polygon, next to each
  // other too, and some vertex is met by many polygons; one long polygon that meets itself;
  // vertices no polygon uses. Few vertices, and then enough polygons and vertices that every
  // thread takes a share of the polygons and of the vertices, sorted in several steps. The
  // same with triangles only, which the build finds its polygons among by position, and with
  // triangles of three different vertices each, whose corners it need not compare.
  const struct {
    const char* name;
    int rounds;
    // The vertex range grows from the first number towards the second over the rounds. For the
    // first shape the last round has 3 + 39 * 17 / 40 = 19 vertices, not counting those added by
    // the closing polygons.
    int least_vertices, more_vertices;
    int most_polygons;
    bool triangles;
    bool distinct;
  } shapes[] = {
      {"few vertices", 40, 3, 20, 60, false, false},
      {"many vertices", 6, 700, 3000, 6000, false, false},
      {"triangles, few vertices", 20, 3, 20, 60, true, false},
      {"triangles, many vertices", 4, 700, 3000, 6000, true, false},
      {"distinct triangles, few vertices", 20, 3, 20, 60, true, true},
      {"distinct triangles, many vertices", 4, 700, 3000, 6000, true, true},
  };
  // A fixed seed makes every run draw the same meshes, so a failure named by shape and round can
  // be repeated.
  std::mt19937 random(17);
  for (const auto& shape : shapes)
    for (int round = 0; round < shape.rounds; ++round) {
      SCOPED_TRACE(::testing::Message() << shape.name << " " << round);
      const int vertices = shape.least_vertices +
                           round * (shape.more_vertices - shape.least_vertices) / shape.rounds;
      Polygons polygons;
      const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(shape.most_polygons));
      for (int k = 0; k < count; ++k) {
        // 2 + random() % 8 gives polygons of 2 to 9 corners. These may be too short for
        // add_polygon, which is one reason the index is filled through appended.
        std::vector<int> p(shape.triangles ? 3 : 2 + random() % 8);
        // Draws all three corners again until they differ. This ends only if there are at least
        // three vertices to draw from, so no least_vertices may be below 3.
        do
          for (int& corner : p)
            corner = static_cast<int>(random() % static_cast<unsigned>(vertices));
        while (shape.distinct && (p[0] == p[1] || p[0] == p[2] || p[1] == p[2]));
        polygons.push_back(p);
      }
      // Drawing 300 corners from 40 vertices makes the polygon meet itself many times. It can also
      // name vertices beyond the range of the round, which is why the reference below takes its
      // vertex count from the connectivity.
      if (round % 5 == 0 && !shape.triangles) {
        std::vector<int> long_one;
        for (int j = 0; j < 300; ++j)
          long_one.push_back(static_cast<int>(random() % 40));
        polygons.push_back(long_one);
      }
      // Its three corners always differ, so it can close the distinct shapes as well, and the jump
      // past the drawn range leaves unused vertices between them.
      polygons.push_back({0, vertices + 3, vertices + 5});

      Connectivity c = appended(polygons);
      Tables expected;
      {
        // The reference is both built and read while the single-thread setting is in place.
        // Reading inside the block matters because the rings may be built only when tables_of asks
        // for them.
        Thread_settings single(1);
        c.build_all_index();
        expected = tables_of(c);
      }
      Polygons one_ring, polygon_ring;
      rings_by_definition(polygons, c.vertex_number(), one_ring, polygon_ring);
      // The single-threaded rings are checked against the definition first, so agreeing with them
      // below means agreeing with the definition.
      EXPECT_EQ(expected.one_ring, one_ring);
      EXPECT_EQ(expected.polygon_ring, polygon_ring);
      for (int threads : compared_thread_counts) {
        SCOPED_TRACE(threads);
        Thread_settings settings(threads);
        // Each thread count starts from a copy and builds again, so the tables compared are not
        // simply those of the single-threaded build.
        Connectivity again = c;
        again.build_all_index();
        expect_tables(again, expected);
      }
    }
}

TEST(Connectivity, RingsOfEachKindOfMeshFollowTheirDefinition)
{
  // Triangles of three different vertices each are read without comparing their corners,
  // triangles that repeat a vertex and other polygons each their own way: a mesh of each kind,
  // with vertices no polygon uses, each vertex at every corner position, an edge five
  // triangles share, and the first and last vertices met once.
  const Polygons triangles = {{2, 0, 1}, {1, 2, 3}, {3, 2, 4}, {2, 1, 5},
                              {2, 1, 6}, {7, 2, 1}, {4, 3, 9}, {12, 9, 3}};
  // Places the odd polygons before or after the same eight triangles, so that the exception to an
  // otherwise plain mesh stands at the very start or the very end of the index.
  auto with = [&](const Polygons& before, const Polygons& after) {
    Polygons polygons = before;
    polygons.insert(polygons.end(), triangles.begin(), triangles.end());
    polygons.insert(polygons.end(), after.begin(), after.end());
    return polygons;
  };
  const struct {
    const char* name;
    Polygons polygons;
  } meshes[] = {
      {"triangles", triangles},
      {"triangles, the last repeating a vertex", with({}, {{3, 9, 3}})},
      {"triangles, the first repeating a vertex", with({{1, 1, 0}}, {})},
      {"triangles and a quad", with({}, {{5, 6, 10, 11}})},
      {"polygons repeating vertices, one of 2 corners",
       with({{9, 4, 9}}, {{0, 12}, {4, 3, 12, 4, 8}})},
  };
  for (const auto& mesh : meshes)
    on_compared_thread_counts([&] {
      SCOPED_TRACE(mesh.name);
      Connectivity c = appended(mesh.polygons);
      c.build_all_index();
      Polygons one_ring, polygon_ring;
      // Sized by the vertex count of the connectivity, so the unused vertices take part with empty
      // rings.
      rings_by_definition(mesh.polygons, c.vertex_number(), one_ring, polygon_ring);
      const Tables t = tables_of(c);
      EXPECT_EQ(t.one_ring, one_ring);
      EXPECT_EQ(t.polygon_ring, polygon_ring);
    });
}

TEST(Connectivity, FirstFaultInIndexOrderOnAnyThreadCount)
{
  // Faults in several parts of a long index: the one the single-threaded walk meets first is
  // reported.
  auto index_with = [](const std::vector<std::pair<int, std::vector<int>>>& replaced) {
    Connectivity c;
    for (int k = 0; k < 3000; ++k) {
      // The extra polygon goes in before polygon k and does not take its place, so the ones after
      // it move up by one. With {40, {7}}, the 40 triangles before it fill entries 0 to 159, the
      // lone corner is entry 160 and its -1 is entry 161, the position in the first message.
      for (const auto& polygon : replaced)
        if (polygon.first == k) {
          for (int corner : polygon.second)
            c.add_index(corner);
          c.add_index(-1);
        }
      c.add_polygon(k, k + 1, k + 2);
    }
    return c;
  };
  // Polygon sizes are checked over the whole index before the corners are. So in the second case
  // the short polygon near the end is reported although a bad corner stands far earlier: 2900
  // triangles and one extra polygon fill 11604 entries, then comes the lone 5, and its -1 is entry
  // 11605.
  const struct {
    const char* name;
    Connectivity c;
    std::string expected;
  } cases[] = {
      {"short polygons early and late", index_with({{40, {7}}, {2500, {}}}),
       "Error in build_size_and_polygon_access in Connectivity, polygon_size[1] is less than 2 "
       "at index[161]\n"},
      {"short polygon late, bad corner early", index_with({{10, {1, -4, 2}}, {2900, {5}}}),
       "Error in build_size_and_polygon_access in Connectivity, polygon_size[1] is less than 2 "
       "at index[11605]\n"},
      {"bad corners early and late", index_with({{1200, {3, 4, -7}}, {2999, {-2, 1, 2}}}),
       "Error in build_one_ring, vertex index [-7] of polygon 1200 is not correct in "
       "Connectivity (max_index=3001)\n"},
  };
  for (const auto& c : cases)
    for (int threads : compared_thread_counts) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << threads << " threads");
      Thread_settings settings(threads);
      // The build changes the object, so each thread count gets its own copy of the unbuilt index.
      Connectivity conn = c.c;
      EXPECT_FAILS_WITH(conn.build_all_index(), c.expected);
    }
}

TEST(Connectivity, EmptyIndexHasNoPolygons)
{
  Connectivity c;
  EXPECT_EQ(c.build_size_and_polygon_access(), 0);
  EXPECT_EQ(c.polygon_number(), 0);
  EXPECT_EQ(c.find_max_index(), 0);
  // A new connectivity reports 0 vertices, but once find_max_index has searched an empty index the
  // count is -1. Loops over the vertices still do nothing with it.
  EXPECT_EQ(c.vertex_number(), -1);
  EXPECT_FAILS_WITH(c.get_polygon_access(0),
                    "Error in Connectivity in get_polygon_access(0), polygon_number()=0\n");
}

TEST(Connectivity, AppendingLeavesTablesStale)
{
  Connectivity c = built({{0, 1, 2, 3}});
  // The polygon enters the index at once, but the counts below stay at those of the last build, 1
  // polygon and 4 vertices instead of 2 and 7.
  c.add_polygon(4, 5, 6);
  EXPECT_EQ(c.polygon_number(), 1);
  EXPECT_EQ(c.vertex_number(), 4);
  // triangulate works from the last built triangulation, so the new polygon is dropped.
  EXPECT_EQ(c.triangulate(), 0);
  expect_tables(c, {{0, 1, 2, -1, 0, 2, 3, -1},
                    {3, 3},
                    {0, 4},
                    {0, 1, 2, 0, 2, 3},
                    4,
                    {{1, 2, 3}, {0, 2}, {0, 1, 3}, {0, 2}},
                    {{0, 1}, {0}, {0, 1}, {1}}});

  // With the tables up to date, the pentagon becomes three fan triangles and the triangle stays as
  // it is, so there are 3 + 1 polygons in their old order.
  Connectivity mixed = built({{0, 1, 2, 3, 4}, {5, 6, 7}});
  EXPECT_EQ(mixed.triangulate(), 0);
  EXPECT_EQ(index_of(mixed),
            (std::vector<int>{0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 4, -1, 5, 6, 7, -1}));
  EXPECT_EQ(mixed.polygon_number(), 4);
  EXPECT_EQ(mixed.vertex_number(), 8);
}

TEST(Connectivity, BuildFailures)
{
  auto from_entries = [](std::vector<int> entries) {
    Connectivity c;
    for (int e : entries)
      c.add_index(e);
    return c;
  };
  const char* ring_empty = "Error in build_one_ring, max_index=0\n";
  struct Case {
    const char* name;
    std::vector<int> entries;
    // Set for the faults that the size and start tables reveal by themselves. Those are tested on
    // that step alone and again through the full build; the others show only once the rings are
    // considered.
    bool size_and_access_only;
    // A position in these messages is that of the -1 closing the short polygon: 0 -1 is reported
    // at index[1], and the second -1 of 0 1 2 -1 -1 at index[4] with a size of 0.
    std::string expected;
  } cases[] = {
      {"one-corner polygon",
       {0, -1},
       true,
       "Error in build_size_and_polygon_access in Connectivity, polygon_size[1] is less than 2 "
       "at index[1]\n"},
      {"empty polygon",
       {0, 1, 2, -1, -1},
       true,
       "Error in build_size_and_polygon_access in Connectivity, polygon_size[0] is less than 2 "
       "at index[4]\n"},
      {"missing terminator",
       {0, 1, 2, -1, 3, 4},
       true,
       "Error index_polygon of size(6) does not end with -1 [4]\n"},
      {"empty index", {}, false, ring_empty},
      {"only vertex 0", {0, 0, 0, -1}, false, ring_empty},
      {"negative corner",
       {0, -5, 2, -1},
       false,
       "Error in build_one_ring, vertex index [-5] of polygon 0 is not correct in Connectivity "
       "(max_index=2)\n"},
      {"negative corner in a later polygon",
       {0, 1, 2, -1, 2, 1, -3, -1},
       false,
       "Error in build_one_ring, vertex index [-3] of polygon 1 is not correct in Connectivity "
       "(max_index=2)\n"},
      {"largest int",
       {0, 1, 2147483647, -1},
       false,
       "Error in build_one_ring, vertex index [2147483647] is too large: the ring tables hold at "
       "most 134217728 vertices in Connectivity\n"},
      {"first index past the ring limit",
       {0, 1, Connectivity::max_ring_vertices, -1},
       false,
       "Error in build_one_ring, vertex index [134217728] is too large: the ring tables hold at "
       "most 134217728 vertices in Connectivity\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connectivity conn = from_entries(c.entries);
    if (c.size_and_access_only) {
      EXPECT_FAILS_WITH(conn.build_size_and_polygon_access(), c.expected);
    }
    EXPECT_FAILS_WITH(conn.build_all_index(), c.expected);
    // Left to their first use, the tables of a faulty index are built at once, with its fault.
    Connectivity later = from_entries(c.entries);
    later.build_tables_on_first_use(true);
    EXPECT_FAILS_WITH(later.build_all_index(), c.expected);
  }

  // A corner changed in place since the last build lies outside the ring tables.
  Connectivity stale = built(two_triangles);
  // The ring step trusts the largest index found by the last full build, 3 here, and so rejects a
  // corner of 9. The full build further down searches for the largest index again and then accepts
  // the same polygon, with 10 vertices.
  stale.set_index(1, 2, 9);
  EXPECT_FAILS_WITH(stale.build_one_ring(),
                    "Error in build_one_ring, vertex index [9] of polygon 1 is not correct in "
                    "Connectivity (max_index=3)\n");
  stale.build_all_index();
  EXPECT_EQ(stale.vertex_number(), 10);

  // add_polygon insists on three corners, although the tables can be built for a polygon of two
  // entered through add_index.
  EXPECT_FAILS_WITH(Connectivity().add_polygon(std::vector<int>{0, 1}),
                    "Error polygon size [2] in add_polygon<3\n");
  EXPECT_FAILS_WITH(Connectivity().add_polygon(int_vector()),
                    "Error polygon size [0] in add_polygon<3\n");
}

// The rings the tables hold, read until the first vertex they do not cover.
struct Ring_tables {
  Polygons one_ring;
  Polygons polygon_ring;
  bool operator==(const Ring_tables& other) const
  {
    return one_ring == other.one_ring && polygon_ring == other.polygon_ring;
  }
};

// Asks for vertex after vertex until a query fails, so it measures the ring tables themselves and
// does not depend on vertex_number. That needs failures to be thrown, which the first line
// arranges for the length of the call.
Ring_tables rings_of(const Connectivity& c)
{
  Throwing_failures throwing;
  Ring_tables rings;
  for (int v = 0;; ++v) {
    try {
      // The one-ring is fetched before anything is stored, so when the first missing vertex fails
      // there, both lists have the same length.
      const int_vector one = c.get_one_ring(v);
      rings.one_ring.push_back(one.get_vector());
      rings.polygon_ring.push_back(c.get_polygon_ring(v).get_vector());
    } catch (const Failure&) {
      return rings;
    }
  }
}

// build_all_index, then the rings built at once as build_one_ring builds them.
Connectivity built_with_rings(const Polygons& polygons)
{
  Connectivity c = built(polygons);
  // build_all_index leaves the rings to their first query; this explicit step builds them now,
  // which gives the eager side of the comparisons below.
  c.build_one_ring();
  return c;
}

// Eight vertices, with vertex 2 in all four polygons, and a triangle among quads so that the start
// positions are not evenly spaced.
const Polygons ring_fixture = {{0, 1, 2, 3}, {1, 4, 5, 2}, {2, 5, 6}, {3, 2, 6, 7}};

TEST(Connectivity, FirstRingQueryGivesTheRingsOfTheBuild)
{
  // 40 by 30 quads have 41 vertices in each row. The first quad of the second row is therefore 41,
  // 42, 83, 82.
  Polygons grid;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      grid.push_back({41 * y + x, 41 * y + x + 1, 41 * (y + 1) + x + 1, 41 * (y + 1) + x});
  const struct {
    const char* name;
    Polygons polygons;
  } meshes[] = {{"mixed", ring_fixture}, {"fan", fan_triangles(12)}, {"grid", grid}};
  const struct {
    const char* name;
    std::function<std::vector<int>(const Connectivity&)> query;
  } queries[] = {
      {"get_one_ring(v)", [](const Connectivity& c) { return c.get_one_ring(2).get_vector(); }},
      {"get_polygon_ring(v)",
       [](const Connectivity& c) { return c.get_polygon_ring(2).get_vector(); }},
      {"get_one_ring(k, j)",
       [](const Connectivity& c) { return c.get_one_ring(1, 2).get_vector(); }},
      {"get_polygon_ring(k, j)",
       [](const Connectivity& c) { return c.get_polygon_ring(1, 2).get_vector(); }},
  };
  for (const auto& mesh : meshes)
    for (const auto& query : queries)
      on_compared_thread_counts([&] {
        SCOPED_TRACE(::testing::Message() << mesh.name << ", " << query.name);
        const Connectivity eager = built_with_rings(mesh.polygons);
        // Built afresh for every query, so that each one in turn is the first to ask for the
        // rings.
        const Connectivity deferred = built(mesh.polygons);
        // Has to come before the comparison of the tables, which reads all the rings and would
        // take over the role of the first query.
        EXPECT_EQ(query.query(deferred), query.query(eager));
        expect_tables(deferred, tables_of(eager));
      });
}

TEST(Connectivity, EditsAfterABuildKeepTheRingsOfTheBuild)
{
  // Each edit changes what rings built from the index would be; the rings read after it are
  // those of the build before it, as when they were built at once. triangulate rebuilds.
  const struct {
    const char* name;
    std::function<void(Connectivity&)> edit;
    bool rebuilds;
  } edits[] = {
      {"operator[]", [](Connectivity& c) { c[1] = 6; }, false},
      {"operator()(i)", [](Connectivity& c) { c(1) = 6; }, false},
      {"get_index(i)", [](Connectivity& c) { c.get_index(1) = 6; }, false},
      {"get_index(k, j)", [](Connectivity& c) { c.get_index(0, 1) = 6; }, false},
      {"operator()(k, j)", [](Connectivity& c) { c(0, 1) = 6; }, false},
      {"set_index", [](Connectivity& c) { c.set_index(0, 1, 6); }, false},
      {"flip_polygon(k)", [](Connectivity& c) { c.flip_polygon(1); }, false},
      {"flip_polygon()", [](Connectivity& c) { c.flip_polygon(); }, false},
      {"set_index_polygon",
       [](Connectivity& c) {
         // Replaces the whole flat index, so the list carries its own -1 marks. The corners stay
         // within 0 to 7, which lets the rings be rebuilt from the edited index further down.
         c.set_index_polygon({0, 6, 2, 3, -1, 1, 4, 5, 2, -1, 2, 5, 7, -1, 3, 2, 6, 1, -1});
       },
       false},
      {"triangulate", [](Connectivity& c) { c.triangulate(); }, true},
  };
  for (const auto& row : edits)
    on_compared_thread_counts([&] {
      SCOPED_TRACE(row.name);
      Connectivity eager = built_with_rings(ring_fixture);
      Connectivity deferred = built(ring_fixture);
      row.edit(eager);
      row.edit(deferred);
      EXPECT_EQ(index_of(deferred), index_of(eager));
      // These are the first ring queries on the deferred object, and they come after the edit. The
      // rings must nevertheless be those of the index as it was when the build ran.
      const Ring_tables rings = rings_of(deferred);
      EXPECT_TRUE(rings == rings_of(eager));
      if (!row.rebuilds) {
        EXPECT_EQ(rings.one_ring.size(), 8u);
        // Guards the test against edits that would prove nothing: built from the edited index, the
        // rings must differ from those just read. A copy is used so that deferred keeps its own.
        Connectivity rebuilt = deferred;
        rebuilt.build_one_ring();
        EXPECT_FALSE(rings == rings_of(rebuilt));
      }
    });
}

TEST(Connectivity, CopiesOfUnbuiltRingsGiveTheRingsOfTheBuild)
{
  // A copy taken while the rings are still to be built, the source edited after it.
  const struct {
    const char* name;
    std::function<Connectivity(Connectivity&)> copy;
  } copies[] = {
      {"copy constructor", [](Connectivity& c) { return Connectivity(c); }},
      {"copy assignment",
       [](Connectivity& c) {
         // The target starts with another mesh, so keeping any of its own tables would show up in
         // the rings.
         Connectivity copy = built({{7, 8, 9}});
         copy = c;
         return copy;
       }},
      {"move constructor", [](Connectivity& c) { return Connectivity(std::move(c)); }},
      {"move assignment",
       [](Connectivity& c) {
         Connectivity copy = built({{7, 8, 9}});
         copy = std::move(c);
         return copy;
       }},
      {"copy of a copy",
       [](Connectivity& c) {
         const Connectivity first(c);
         return Connectivity(first);
       }},
  };
  const Ring_tables expected = rings_of(built_with_rings(ring_fixture));
  for (const auto& row : copies) {
    SCOPED_TRACE(row.name);
    Connectivity source = built(ring_fixture);
    Connectivity copy = row.copy(source);
    // Gives the source a new mesh and then edits it before the copy is first asked for rings. A
    // copy that still relied on the source would now give the wrong ones. The assignment also
    // gives a moved-from source a known value again.
    source = built({{0, 1, 2}});
    source.set_index(0, 1, 2);
    EXPECT_TRUE(rings_of(copy) == expected);
    EXPECT_EQ(index_of(copy), index_of(built(ring_fixture)));
    // The edit stored 0 2 2 in the source, but its rings still cover the three vertices of its
    // last build.
    EXPECT_EQ(rings_of(source).one_ring.size(), 3u);
  }
}

TEST(Connectivity, ConcurrentFirstQueriesBuildTheRingsOnce)
{
  // Threads asking for rings (and copying) at the same moment, on several sizes of mesh and
  // team; each sees the rings an eager build gives.
  Polygons grid;
  // 18000 quads on 151 * 121 = 18271 vertices, large enough to stand well apart from the fixture
  // of four polygons.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 150; ++x)
      grid.push_back({151 * y + x, 151 * y + x + 1, 151 * (y + 1) + x + 1, 151 * (y + 1) + x});
  const Polygons meshes[] = {ring_fixture, grid};
  constexpr int askers = 8;
  for (const Polygons& mesh : meshes)
    for (int threads : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << mesh.size() << " polygons, " << threads << " threads");
      Thread_settings settings(threads);
      const Connectivity eager = built_with_rings(mesh);
      const Connectivity c = built(mesh);
      // Taken from the eager object, so that c has had no query at all when the threads start.
      const int vertices = eager.vertex_number();
      std::atomic<int> ready{0};
      // Both lists have their full length before the threads start, and each thread writes only to
      // its own element, so no lock is needed around them.
      std::vector<Polygons> seen(askers);
      std::vector<Connectivity> copies(askers);
      std::vector<std::thread> running;
      for (int a = 0; a < askers; ++a)
        running.emplace_back([&, a] {
          ++ready;
          // Waits in a loop until all eight threads have arrived, which makes their first queries
          // fall as close together as possible. Without it the first thread could finish the rings
          // before the others had started.
          while (ready.load() < askers) {
          }
          // Threads 3 and 7 copy the connectivity while others may be building its rings, so
          // copying is tested against the same race.
          if (a % 4 == 3)
            copies[static_cast<size_t>(a)] = c;
          // Spreads a few vertices over the mesh, with a different start for each thread. With
          // 18271 vertices the step is 3655, so thread 0 asks for 0, 3655, 7310, 10965 and 14620.
          for (int v = a; v < vertices; v += vertices / 5 + 1) {
            seen[static_cast<size_t>(a)].push_back(c.get_one_ring(v).get_vector());
            seen[static_cast<size_t>(a)].push_back(c.get_polygon_ring(v).get_vector());
          }
        });
      // The results may be read only after every thread has been joined.
      for (std::thread& t : running)
        t.join();
      for (int a = 0; a < askers; ++a) {
        Polygons expected;
        for (int v = a; v < vertices; v += vertices / 5 + 1) {
          expected.push_back(eager.get_one_ring(v).get_vector());
          expected.push_back(eager.get_polygon_ring(v).get_vector());
        }
        EXPECT_EQ(seen[static_cast<size_t>(a)], expected);
        if (a % 4 == 3) {
          EXPECT_TRUE(rings_of(copies[static_cast<size_t>(a)]) == rings_of(eager));
        }
      }
    }
}

using Connectivity_files = Temporary_folder_test;

TEST_F(Connectivity_files, RingFaultsEndTheLoad)
{
  // The faults of the ring build are still the load's, though it leaves the rings to their
  // first query; a load that throws leaves the connectivity empty.
  const struct {
    const char* name;
    const char* text;
    // OBJ files count vertices from 1, so 200000000 is reported as 199999999. In the second file
    // each face names vertex 0 three times and warns twice, which makes four warnings before the
    // build fails.
    std::string expected;
  } files[] = {
      {"vertex index past the ring limit", "f 1 2 200000000\n",
       "Error in build_one_ring, vertex index [199999999] is too large: the ring tables hold at "
       "most 134217728 vertices in Connectivity\n"},
      {"only vertex 0", "f 1 1 1\nf 1 1 1\n",
       "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
       "same=degenerated polygon [0]\n"
       "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
       "same=degenerated polygon [0]\n"
       "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
       "same=degenerated polygon [0]\n"
       "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
       "same=degenerated polygon [0]\n"
       "Error in build_one_ring, max_index=0\n"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string obj = write("faces.obj", file.text);
    // Starts with a mesh already in place, so that finding it empty below shows the failed load
    // removed the old polygons as well.
    Connectivity c = built(ring_fixture);
    EXPECT_FAILS_WITH(c.load_obj_file(obj), file.expected);
    Throwing_failures throwing;
    Collected_warnings warnings;
    EXPECT_THROW(c.load_obj_file(obj), Failure);
    EXPECT_EQ(c.size_index(), 0);
    EXPECT_EQ(c.polygon_number(), 0);
    EXPECT_TRUE(rings_of(c) == Ring_tables());
  }
}

TEST(Connectivity, AccessFailures)
{
  Connectivity c = built(two_triangles);
  // A const view of the same object. Alternating between c and cc reaches both the writable and
  // the read-only overloads.
  const Connectivity& cc = c;
  struct Case {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { c[8]; }, "Error in operator[](8) with size 8 in Connectivity\n"},
      {[&] { cc[-1]; }, "Error in operator[](-1) with size 8 in Connectivity\n"},
      {[&] { c(-1); }, "Error in operator()(-1) with size 8 in Connectivity\n"},
      {[&] { cc(8); }, "Error in operator()(8) with size 8 in Connectivity\n"},
      {[&] { c.get_index(8); }, "Error in get_index(8) with size 8 in Connectivity\n"},
      {[&] { cc.get_index(-1); }, "Error in get_index(-1) with size 8 in Connectivity\n"},
      {[&] { c.get_index(2, 0); },
       "Error in get_index, k_polygon(2) is not correct with size 2 in Connectivity\n"},
      {[&] { cc.get_index(-1, 0); },
       "Error in get_index, k_polygon(-1) is not correct with size 2 in Connectivity\n"},
      {[&] { c.get_index(1, 3); },
       "Error in get_index, k_index(3) is not correct for polygon 1 in Connectivity. This "
       "polygon has size=3\n"},
      {[&] { cc.get_index(0, -1); },
       "Error in get_index, k_index(-1) is not correct for polygon 0 in Connectivity. This "
       "polygon has size=3\n"},
      {[&] { cc.get_index_of_polygon(2); },
       "Error in get_index, k_polygon(2) is not correct with size 2 in Connectivity\n"},
      {[&] { c(2, 0); },
       "Error in operator(), k_polygon(2) is not correct with size 2 in Connectivity\n"},
      {[&] { cc(0, 3); },
       "Error in operator(), k_index(3) is not correct for polygon 0 in Connectivity. This "
       "polygon has size=3\n"},
      {[&] { cc.polygon_size(2); },
       "Error in polygon_size in Connectivity, k_polygon[2] with size[2]\n"},
      {[&] { cc.polygon_size(-1); },
       "Error in polygon_size in Connectivity, k_polygon[-1] with size[2]\n"},
      {[&] { cc.get_polygon_access(2); },
       "Error in Connectivity in get_polygon_access(2), polygon_number()=2\n"},
      {[&] { c.get_index_triangulated(6); },
       "Error in get_index_triangulated in Connectivity, k_index[6] with size[6]\n"},
      {[&] { cc.get_index_triangulated(-1); },
       "Error in get_index_triangulated in Connectivity, k_index[-1] with size[6]\n"},
      {[&] { c.get_index_triangulated(2, 0); },
       "Error in get_index_triangulated in Connectivity, k_triangle[2] with size[2]\n"},
      {[&] { cc.get_index_triangulated(-1, 0); },
       "Error in get_index_triangulated in Connectivity, k_triangle[-1] with size[2]\n"},
      {[&] { cc.get_index_triangulated(1, 3); },
       "Error in get_index_triangulated in Connectivity, k_index[3] should be between 0 and 2\n"},
      {[&] { c.get_index_triangulated(0, -1); },
       "Error in get_index_triangulated in Connectivity, k_index[-1] should be between 0 and "
       "2\n"},
      {[&] { cc.get_one_ring(4); }, "Error in get_one_ring(4), size of one_ring=4\n"},
      {[&] { cc.get_one_ring(-1); }, "Error in get_one_ring(-1), size of one_ring=4\n"},
      {[&] { cc.get_polygon_ring(4); }, "Error in get_polygon_ring(4), size of polygon_ring=4\n"},
      {[&] { cc.get_one_ring(2, 0); },
       "Error in get_index, k_polygon(2) is not correct with size 2 in Connectivity\n"},
      {[&] { cc.get_polygon_ring(0, 3); },
       "Error in get_index, k_index(3) is not correct for polygon 0 in Connectivity. This "
       "polygon has size=3\n"},
      {[&] {
         // Polygon 0 and corner 1 are valid here, but the vertex stored there since the build lies
         // outside the ring table of four vertices. The failure therefore comes from the ring
         // query and names the corner.
         c.set_index(0, 1, 9);
         cc.get_one_ring(0, 1);
       },
       "Error in get_one_ring(0,1), size of one_ring=4\n"},
      {[&] {
         c.set_index(1, 0, -7);
         cc.get_polygon_ring(1, 0);
       },
       "Error in get_polygon_ring(1,0), size of polygon_ring=4\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    EXPECT_FAILS_WITH(k.call(), k.expected);
  }
}

TEST(Connectivity, FindPolygon)
{
  // The search ignores the order of the corners, even one that is no rotation or reversal, such as
  // 4 6 5 7, but the number of corners must agree. So 0 2 finds nothing, although both corners lie
  // in polygon 0.
  const Connectivity c = built({{0, 1, 2}, {0, 2, 3}, {4, 5, 6, 7}});
  struct Case {
    std::vector<int> corners;
    int expected;
  } cases[] = {
      {{0, 1, 2}, 0},    {{2, 1, 0}, 0},    {{1, 2, 0}, 0},    {{3, 0, 2}, 1},
      {{2, 3, 0}, 1},    {{0, 1, 3}, -1},   {{0, 2}, -1},      {{0, 1, 2, 3}, -1},
      {{7, 6, 5, 4}, 2}, {{5, 6, 7, 4}, 2}, {{4, 6, 5, 7}, 2}, {{}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.corners));
    EXPECT_EQ(c.find_polygon(k.corners), k.expected);
  }
  // An empty list of corners gives 0 above, where there are polygons, but -1 when there are none.
  EXPECT_EQ(Connectivity().find_polygon({}), -1);
  // A repeated corner ends the search with a failure, whereas add_polygon only warns about it.
  EXPECT_FAILS_WITH(c.find_polygon({0, 0, 1}),
                    "Error polygon given in find_polygon in Connectivity is not correct, two "
                    "index are the same=degenerated polygon [0]\n");
}

TEST(Connectivity, SetAndDeletePolygons)
{
  // These edits rebuild the tables, so the start positions and the vertex count follow at once:
  // replacing the first triangle by a quad moves the second from 4 to 5, and deleting the last one
  // removes the only use of vertex 3 and lowers the count to 3.
  struct Case {
    const char* name;
    std::function<int(Connectivity&)> edit;
    int result;
    std::vector<int> index;
    std::vector<int> access;
    int vertex_number;
  } cases[] = {
      {"delete first",
       [](Connectivity& c) { return c.delete_polygon(0); },
       0,
       {0, 2, 3, -1},
       {0},
       4},
      {"delete last",
       [](Connectivity& c) { return c.delete_polygon(1); },
       0,
       {0, 1, 2, -1},
       {0},
       3},
      {"set first",
       [](Connectivity& c) {
         return c.set_polygon(0, {4, 5, 6, 7});
       },
       0,
       {4, 5, 6, 7, -1, 0, 2, 3, -1},
       {0, 5},
       8},
      {"set last",
       [](Connectivity& c) {
         return c.set_polygon(1, {3, 1, 5});
       },
       0,
       {0, 1, 2, -1, 3, 1, 5, -1},
       {0, 4},
       6},
      {"delete given",
       [](Connectivity& c) {
         return c.delete_given_polygon({2, 0, 1});
       },
       0,
       {0, 2, 3, -1},
       {0},
       4},
      {"delete given, none matches",
       [](Connectivity& c) {
         return c.delete_given_polygon({1, 2, 3});
       },
       -1,
       {0, 1, 2, -1, 0, 2, 3, -1},
       {0, 4},
       4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Connectivity c = built(two_triangles);
    EXPECT_EQ(k.edit(c), k.result);
    const Tables t = tables_of(c);
    EXPECT_EQ(t.index, k.index);
    EXPECT_EQ(t.access, k.access);
    EXPECT_EQ(t.vertex_number, k.vertex_number);
    // Rebuilt: every table matches a fresh build of the resulting polygons.
    const Tables fresh = tables_of(built(polygons_of(c)));
    EXPECT_EQ(t.sizes, fresh.sizes);
    EXPECT_EQ(t.triangles, fresh.triangles);
    EXPECT_EQ(t.one_ring, fresh.one_ring);
    EXPECT_EQ(t.polygon_ring, fresh.polygon_ring);
  }

  // set_polygon does not report repeated indices.
  Child_result r = run_in_child([] {
    // Runs in a child so that the complete output can be checked: there must be nothing before the
    // bar, although corner 4 is repeated.
    Connectivity c = built(two_triangles);
    c.set_polygon(0, {4, 4, 5});
    print_index(c);
  });
  EXPECT_TRUE(r.exited && r.status == 0);
  EXPECT_EQ(r.output, "| 4 4 5 -1 0 2 3 -1");

  Connectivity single = built({{0, 1, 2}});
  // Removing the only polygon leaves an empty index, and the rebuild that follows rejects it.
  EXPECT_FAILS_WITH(single.delete_polygon(0), "Error in build_one_ring, max_index=0\n");
}

TEST(Connectivity, InPlaceEditsLeaveTablesStale)
{
  Connectivity square = built({{0, 1, 2, 3}});
  // Flipping keeps the first corner and reverses the others, so 0 1 2 3 becomes 0 3 2 1 and a
  // second flip restores it. The triangles keep the old orientation, since nothing is rebuilt.
  EXPECT_EQ(square.flip_polygon(0), 0);
  EXPECT_EQ(index_of(square), (std::vector<int>{0, 3, 2, 1, -1}));
  EXPECT_EQ(tables_of(square).triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
  square.flip_polygon(0);
  EXPECT_EQ(index_of(square), (std::vector<int>{0, 1, 2, 3, -1}));

  Connectivity c = built({{0, 1, 2}, {4, 5, 6, 7, 8}});
  EXPECT_EQ(c.flip_polygon(), 0);
  EXPECT_EQ(index_of(c), (std::vector<int>{0, 2, 1, -1, 4, 8, 7, 6, 5, -1}));

  Connectivity t = built(two_triangles);
  const Tables before = tables_of(t);
  EXPECT_EQ(t.set_index(0, 1, 9), 0);
  Tables after = tables_of(t);
  EXPECT_EQ(after.index, (std::vector<int>{0, 9, 2, -1, 0, 2, 3, -1}));
  EXPECT_EQ(after.triangles, before.triangles);
  EXPECT_EQ(after.one_ring, before.one_ring);
  EXPECT_EQ(after.vertex_number, 4);
  // The rebuild takes in the changed corner: the count rises to 10, vertex 1 is left with an empty
  // ring, and vertex 9 takes over its two neighbours.
  t.build_all_index();
  after = tables_of(t);
  EXPECT_EQ(after.triangles, (std::vector<int>{0, 9, 2, 0, 2, 3}));
  EXPECT_EQ(after.vertex_number, 10);
  EXPECT_EQ(after.one_ring[1], std::vector<int>{});
  EXPECT_EQ(after.one_ring[9], (std::vector<int>{0, 2}));
}

TEST(Connectivity, EditingFailures)
{
  Connectivity c = built(two_triangles);
  struct Case {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { c.set_index(2, 0, 1); },
       "Error k_polygon[2] is not correct in set_index in Connectivity (number of polygon: 2)\n"},
      {[&] { c.set_index(-1, 0, 1); },
       "Error k_polygon[-1] is not correct in set_index in Connectivity (number of polygon: "
       "2)\n"},
      {[&] { c.set_index(1, 3, 1); },
       "Error k_index[3] is not correct with size[3] of polygon[1]\n"},
      {[&] { c.set_index(0, -1, 1); },
       "Error k_index[-1] is not correct with size[3] of polygon[0]\n"},
      {[&] {
         c.set_polygon(2, {4, 5, 6});
       },
       "Error k_polygon[2] is not correct in set_polygon in Connectivity (number of polygon: "
       "2)\n"},
      {[&] {
         // The minimum of three corners holds for replacing a polygon as well as for adding one.
         c.set_polygon(0, {4, 5});
       },
       "Error polygon size [2] is <3 in set_polygon(0) in Connectivity\n"},
      {[&] { c.delete_polygon(2); },
       "Error k_polygon[2] is not correct in set_index in Connectivity (number of polygon: 2)\n"},
      {[&] { c.delete_polygon(-1); },
       "Error k_polygon[-1] is not correct in set_index in Connectivity (number of polygon: "
       "2)\n"},
      {[&] {
         c.delete_given_polygon({3, 2, 3});
       },
       "Error polygon given in find_polygon in Connectivity is not correct, two index are the "
       "same=degenerated polygon [3]\n"},
      {[&] { c.flip_polygon(2); }, "Error in flip_polygon(2), N_polygon=2\n"},
      {[&] { c.flip_polygon(-1); }, "Error in flip_polygon(-1), N_polygon=2\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    EXPECT_FAILS_WITH(k.call(), k.expected);
  }
}

TEST(Connectivity, Sums)
{
  const Connectivity c = built(two_triangles);
  // The sum puts the second index after the first, without renumbering vertices or dropping
  // duplicates. Vertex 0 lies in polygons 0 and 1 and again in their copies 2 and 3.
  const Connectivity doubled = c + c;
  EXPECT_EQ(index_of(doubled),
            (std::vector<int>{0, 1, 2, -1, 0, 2, 3, -1, 0, 1, 2, -1, 0, 2, 3, -1}));
  EXPECT_EQ(doubled.get_polygon_ring(0).get_vector(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(doubled.get_triangle_number(), 4);

  const std::vector<int> quad = {3, 2, 5, 4};
  // The single polygon goes to the end on whichever side of the plus sign it stands.
  for (const Connectivity& sum : {c + quad, quad + c}) {
    EXPECT_EQ(index_of(sum), (std::vector<int>{0, 1, 2, -1, 0, 2, 3, -1, 3, 2, 5, 4, -1}));
    EXPECT_EQ(sum.vertex_number(), 6);
    EXPECT_EQ(sum.get_polygon_ring(2).get_vector(), (std::vector<int>{0, 1, 2}));
  }

  // The extra parentheses are needed because the preprocessor would otherwise split the macro
  // argument at the comma inside the braces.
  EXPECT_FAILS_WITH((c + std::vector<int>{0, 1}), "Error polygon size [2] in add_polygon<3\n");
  EXPECT_FAILS_WITH(Connectivity() + Connectivity(), "Error in build_one_ring, max_index=0\n");
}

TEST(Connectivity, DifferencesRenumberBetweenRemovals)
{
  // The triangle 0 1 2 is there twice, as polygons 0 and 3, so the cases can tell the removal of
  // one match from the removal of all.
  const Connectivity a = built({{0, 1, 2}, {0, 2, 3}, {2, 3, 4}, {0, 1, 2}});
  // Each polygon subtracted removes one match at most, whatever the order of its corners, and is
  // passed over when nothing matches. Taking away 2 1 0 once leaves the copy at the end; a second
  // reordered 0 1 2 is needed to remove that one too.
  struct Case {
    const char* name;
    Connectivity difference;
    std::vector<int> index;
  } cases[] = {
      {"list", a - std::vector<int>{2, 1, 0}, {0, 2, 3, -1, 2, 3, 4, -1, 0, 1, 2, -1}},
      {"list matching nothing",
       a - std::vector<int>{1, 3, 4},
       {0, 1, 2, -1, 0, 2, 3, -1, 2, 3, 4, -1, 0, 1, 2, -1}},
      // Removing 0 2 3 moves 2 3 4 down to number 1 before it is searched for.
      {"connectivity", a - built({{3, 2, 0}, {4, 3, 2}, {5, 6, 7}}), {0, 1, 2, -1, 0, 1, 2, -1}},
      {"repeated polygon", a - built({{1, 2, 0}, {0, 2, 1}}), {0, 2, 3, -1, 2, 3, 4, -1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(index_of(k.difference), k.index);
  }
  // Four triangles of 3 + 1 entries: the subtractions worked on copies and left the operand whole.
  EXPECT_EQ(index_of(a).size(), 16u);

  EXPECT_FAILS_WITH(a - a, "Error in build_one_ring, max_index=0\n");
  EXPECT_FAILS_WITH((a - std::vector<int>{1, 1, 2}),
                    "Error polygon given in find_polygon in Connectivity is not correct, two "
                    "index are the same=degenerated polygon [1]\n");
}

TEST(Connectivity, ComparisonAndOutput)
{
  const Connectivity c = built(two_triangles);
  // Equality compares the index entry by entry. Turning 0 2 3 into 2 3 0 describes the same
  // triangle but makes the connectivities differ, unlike find_polygon, which accepts any order.
  struct Case {
    Polygons other;
    bool equal;
  } cases[] = {
      {two_triangles, true},
      {{{0, 1, 2}, {2, 3, 0}}, false},
      {{{0, 1, 2}}, false},
      {{{0, 1, 2}, {0, 2, 3}, {0, 1, 3}}, false},
      {{{0, 1, 2, 3}, {0, 2, 3}}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.other));
    const Connectivity other = built(k.other);
    EXPECT_EQ(c == other, k.equal);
    EXPECT_EQ(c != other, !k.equal);
  }
  EXPECT_FALSE(built({{0, 1, 2}}) == built({{1, 2, 0}}));
  EXPECT_EQ(built({{1, 2, 0}}).find_polygon({0, 1, 2}), 0);

  // Each polygon is printed as its size and its corners; the closing -1 does not appear.
  EXPECT_EQ(printed(c), "3 [0,1,2]\n3 [0,2,3]\n");
  EXPECT_EQ(printed(built({{4, 3, 2, 10}})), "4 [4,3,2,10]\n");
}

namespace
{

// The polygons appended, then build_all_index with the tables left to their first use.
Connectivity built_on_first_use(const Polygons& polygons)
{
  Connectivity c;
  // Set before the build, because it is build_all_index that decides whether to build the tables
  // or leave them waiting.
  c.build_tables_on_first_use(true);
  for (const std::vector<int>& p : polygons)
    c.add_polygon(p);
  c.build_all_index();
  return c;
}

// Numbers the vertices row by row with columns + 1 in each row, so 40 by 30 quads use 41 * 31 =
// 1271 vertices.
Polygons grid_quads(int columns, int rows)
{
  Polygons grid;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x)
      grid.push_back({(columns + 1) * y + x, (columns + 1) * y + x + 1,
                      (columns + 1) * (y + 1) + x + 1, (columns + 1) * (y + 1) + x});
  return grid;
}

} // namespace

TEST(Connectivity, TablesLeftToTheirFirstUseAreThoseOfTheBuild)
{
  const struct {
    const char* name;
    Polygons polygons;
    // True when every polygon is a triangle. One quad is enough to make it false, whether it
    // stands first or last.
    bool triangles;
  } meshes[] = {{"mixed", ring_fixture, false},
                {"fan", fan_triangles(12), true},
                {"grid", grid_quads(40, 30), false},
                {"long fan", fan_triangles(2000), true},
                {"quad after triangles", {{0, 1, 2}, {0, 2, 3}, {3, 2, 4, 5}}, false},
                {"triangle after quad", {{0, 1, 2, 3}, {0, 2, 4}}, false}};
  const struct {
    const char* name;
    // One wide return type lets counts, sizes, vertex numbers and a pointer test share this table.
    // Each use may refer to polygon 1, its corner 2 and vertex 2, which every mesh above has.
    std::function<long long(const Connectivity&)> use;
  } uses[] = {
      {"polygon_number", [](const Connectivity& c) { return c.polygon_number(); }},
      {"vertex_number", [](const Connectivity& c) { return c.vertex_number(); }},
      {"polygon_size", [](const Connectivity& c) { return c.polygon_size(1); }},
      {"get_polygon_access", [](const Connectivity& c) { return c.get_polygon_access(1); }},
      {"get_index_of_polygon",
       [](const Connectivity& c) { return c.get_index_of_polygon(1).size(); }},
      {"get_index(k, j)", [](const Connectivity& c) { return c.get_index(1, 0); }},
      {"get_index_triangulated()",
       [](const Connectivity& c) { return c.get_index_triangulated() != nullptr; }},
      {"get_index_triangulated(t, c)",
       [](const Connectivity& c) { return c.get_index_triangulated(1, 2); }},
      {"get_triangle_number", [](const Connectivity& c) { return c.get_triangle_number(); }},
      {"get_one_ring", [](const Connectivity& c) { return c.get_one_ring(2).size(); }},
      {"get_polygon_ring(k, j)",
       [](const Connectivity& c) { return c.get_polygon_ring(1, 2).size(); }},
      {"find_polygon",
       [](const Connectivity& c) {
         return c.find_polygon({2, 1, 0});
       }},
  };
  for (const auto& mesh : meshes)
    for (const auto& use : uses)
      on_compared_thread_counts([&] {
        SCOPED_TRACE(::testing::Message() << mesh.name << ", " << use.name);
        const Connectivity eager = built_with_rings(mesh.polygons);
        const Connectivity later = built_on_first_use(mesh.polygons);
        // The index itself is there without the tables.
        EXPECT_TRUE(later.tables_due());
        EXPECT_EQ(later.tables_due_over_triangles(), mesh.triangles);
        EXPECT_EQ(index_of(later), index_of(eager));
        // Reading a plain entry of the index must not set off the build, and the next line checks
        // that it did not.
        EXPECT_EQ(later[4], eager[4]);
        EXPECT_TRUE(later.tables_due());
        // The call on the waiting object is its first table read; a single use of any listed kind
        // must bring all the tables and clear both flags.
        EXPECT_EQ(use.use(later), use.use(eager));
        EXPECT_FALSE(later.tables_due());
        EXPECT_FALSE(later.tables_due_over_triangles());
        expect_tables(later, tables_of(eager));
      });
}

TEST(Connectivity, EditsOfTablesLeftToTheirFirstUseAreThoseOfABuildAtOnce)
{
  // Each edit sees the tables of the build before it, stale or rebuilt as at once (those that
  // rebuild leave them to their first use again).
  const struct {
    const char* name;
    std::function<void(Connectivity&)> edit;
  } edits[] = {
      {"operator[]", [](Connectivity& c) { c[1] = 6; }},
      {"get_index(k, j)", [](Connectivity& c) { c.get_index(0, 1) = 6; }},
      {"set_index", [](Connectivity& c) { c.set_index(0, 1, 6); }},
      {"flip_polygon(k)", [](Connectivity& c) { c.flip_polygon(1); }},
      {"add_polygon", [](Connectivity& c) { c.add_polygon(7, 8, 9); }},
      {"add_index", [](Connectivity& c) { c.add_index(9); }},
      {"set_index_polygon",
       [](Connectivity& c) {
         c.set_index_polygon({0, 1, 2, -1});
       }},
      {"set_polygon",
       [](Connectivity& c) {
         c.set_polygon(1, {1, 4, 5, 6, 2});
       }},
      {"delete_polygon", [](Connectivity& c) { c.delete_polygon(0); }},
      {"triangulate", [](Connectivity& c) { c.triangulate(); }},
      {"build_size_and_polygon_access",
       [](Connectivity& c) {
         // This row and the two after it call one step of the build directly after an edit. The
         // waiting object must then show the same mix of refreshed and older tables as the one
         // built at once.
         c.add_polygon(7, 8, 9);
         c.build_size_and_polygon_access();
       }},
      {"find_max_index",
       [](Connectivity& c) {
         c.set_index(0, 1, 6);
         c.find_max_index();
       }},
      {"build_triangulated_index",
       [](Connectivity& c) {
         c.set_index(0, 1, 6);
         c.build_triangulated_index();
       }},
  };
  for (const auto& row : edits)
    on_compared_thread_counts([&] {
      SCOPED_TRACE(row.name);
      // The reference has all its tables, rings included, before the edit, so it shows which of
      // them the edit leaves stale.
      Connectivity eager = built_with_rings(ring_fixture);
      Connectivity later = built_on_first_use(ring_fixture);
      row.edit(eager);
      row.edit(later);
      expect_tables(later, tables_of(eager));
    });
}

TEST(Connectivity, CopiesOfTablesLeftToTheirFirstUse)
{
  const Tables expected = tables_of(built_with_rings(ring_fixture));
  {
    SCOPED_TRACE("copy constructor and assignment build the source's tables");
    const Connectivity source = built_on_first_use(ring_fixture);
    const Connectivity copy(source);
    // Copying from a const source with waiting tables builds them in the source, and the copy
    // receives them ready.
    EXPECT_FALSE(source.tables_due());
    EXPECT_FALSE(copy.tables_due());
    expect_tables(copy, expected);
    Connectivity assigned = built({{7, 8, 9}});
    Connectivity other = built_on_first_use(ring_fixture);
    assigned = other;
    EXPECT_FALSE(assigned.tables_due());
    expect_tables(assigned, expected);
  }
  {
    SCOPED_TRACE("moves take them due");
    Connectivity source = built_on_first_use(ring_fixture);
    Connectivity moved(std::move(source));
    // A move builds nothing: the waiting state goes over with the index, and the tables are made
    // when the new owner is first read.
    EXPECT_TRUE(moved.tables_due());
    Connectivity assigned = built({{7, 8, 9}});
    // The target had finished tables for 7 8 9; they must give way to the waiting state instead of
    // being served for the new index.
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.tables_due());
    expect_tables(assigned, expected);
  }
  {
    SCOPED_TRACE("the setting stays through destroy, not into copies");
    Connectivity c;
    c.build_tables_on_first_use(true);
    c.add_polygon(0, 1, 2);
    c.destroy();
    for (const std::vector<int>& p : ring_fixture)
      c.add_polygon(p);
    // Copied after the polygons were added but before any build, so the two objects differ only in
    // the setting. The same build call then leaves the tables of c waiting and builds those of the
    // copy at once.
    Connectivity copy(c);
    c.build_all_index();
    EXPECT_TRUE(c.tables_due());
    copy.build_all_index();
    EXPECT_FALSE(copy.tables_due());
    expect_tables(c, expected);
  }
}

TEST(Connectivity, ConcurrentFirstUsesBuildTheTablesOnce)
{
  // Threads reading the tables (and copying) at the same moment; each sees those of a build
  // at once.
  const Polygons meshes[] = {ring_fixture, grid_quads(150, 120)};
  constexpr int readers = 8;
  for (const Polygons& mesh : meshes)
    for (int threads : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << mesh.size() << " polygons, " << threads << " threads");
      Thread_settings settings(threads);
      // The reference comes from a separate object, so c is still waiting when the threads start.
      const Tables expected = tables_of(built_with_rings(mesh));
      const Connectivity c = built_on_first_use(mesh);
      std::atomic<int> ready{0};
      std::vector<Tables> seen(readers);
      std::vector<Connectivity> copies(readers);
      std::vector<std::thread> running;
      for (int r = 0; r < readers; ++r)
        running.emplace_back([&, r] {
          ++ready;
          while (ready.load() < readers) {
          }
          // Two of the eight threads assign from c before reading it, so copying races with the
          // first use in the other threads.
          if (r % 4 == 3)
            copies[static_cast<size_t>(r)] = c;
          // Reads every table, beginning with the vertex count and the sizes, so the threads meet
          // in the build of the tables as well as in that of the rings.
          seen[static_cast<size_t>(r)] = tables_of(c);
        });
      for (std::thread& t : running)
        t.join();
      for (int r = 0; r < readers; ++r) {
        expect_tables(c, expected);
        EXPECT_EQ(seen[static_cast<size_t>(r)].triangles, expected.triangles);
        EXPECT_EQ(seen[static_cast<size_t>(r)].one_ring, expected.one_ring);
        if (r % 4 == 3)
          expect_tables(copies[static_cast<size_t>(r)], expected);
      }
    }
}

TEST_F(Connectivity_files, LoadsWithTablesOnFirstUseGiveTheMeshOfALoad)
{
  // The OBJ load reads the tables itself, for its normals.
  const struct {
    const char* name;
    std::string text;
    bool left_due;
  } files[] = {
      {"faces.off", "OFF\n5 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 2 0\n4 0 1 2 3\n3 1 4 2\n", true},
      {"faces.ply",
       "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
       "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
       true},
      {"faces.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\nf 1 3 2\n", false},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = write(file.name, file.text);
    Mesh_object eager, later;
    eager.load_mesh_file(path);
    later.load_mesh_file_tables_on_first_use(path);
    // Must be checked before the tables are compared, since the comparison reads them and ends the
    // wait.
    EXPECT_EQ(later.connectivity.tables_due(), file.left_due);
    EXPECT_EQ(later.point_set.get_vertex_vector(), eager.point_set.get_vertex_vector());
    expect_tables(later.connectivity, tables_of(eager.connectivity));
    // The setting was for the load only.
    later.connectivity.build_all_index();
    EXPECT_FALSE(later.connectivity.tables_due());
  }
  // Also when the load fails.
  Throwing_failures throwing;
  Mesh_object mesh;
  // The header promises one vertex and one face but the text ends there, so the load fails after
  // the setting for it was made.
  EXPECT_THROW(mesh.load_mesh_file_tables_on_first_use(write("bad.off", "OFF\n1 1 0\n")), Failure);
  for (const std::vector<int>& p : ring_fixture)
    mesh.add_polygon(p);
  // The mesh is filled by hand and built after the failed load. Finding no tables waiting shows
  // that the failure did not leave the setting behind.
  mesh.build_connectivity_index();
  EXPECT_FALSE(mesh.connectivity.tables_due());
}
