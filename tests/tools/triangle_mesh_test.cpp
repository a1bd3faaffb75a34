/*
 * Builds small tetrahedron meshes by hand and compares what check_mesh reports with values that
 * can be worked out on paper. The sound cases, one solid and two separate ones, pin down
 * components, genus and volume. The faulty ones start from the same tetrahedron and damage it in
 * one way each, so a table row shows which counts that single change raises.
 */
#include "tools/Triangle_mesh.hpp"

#include <gtest/gtest.h>

namespace
{

// The tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1), counter-clockwise seen from outside.
Triangle_mesh tetrahedron(Vec3 shift = {})
{
  Triangle_mesh m;
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}})
    m.vertices.push_back(p + shift);
  m.triangles = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  return m;
}

// b's vertices and triangles after a's.
Triangle_mesh joined(const Triangle_mesh& a, const Triangle_mesh& b)
{
  Triangle_mesh m = a;
  int base = static_cast<int>(a.vertices.size());
  m.vertices.insert(m.vertices.end(), b.vertices.begin(), b.vertices.end());
  for (int v : b.triangles)
    m.triangles.push_back(v + base);
  return m;
}

} // namespace

TEST(Check_mesh, ClosedOutwardTetrahedron)
{
  Mesh_report r = check_mesh(tetrahedron());
  EXPECT_TRUE(r.sound());
  EXPECT_EQ(r.components, 1);
  // 4 vertices - 6 edges + 4 triangles = 2.
  EXPECT_EQ(r.euler, 2);
  EXPECT_EQ(r.genus(), 0);
  EXPECT_NEAR(r.volume, 1.0 / 6, 1e-12);
  EXPECT_NEAR(r.smallest_area, 0.5, 1e-12);
  EXPECT_EQ(r.hi.x, 1);
  EXPECT_EQ(r.lo.z, 0);

  Mesh_report two = check_mesh(joined(tetrahedron(), tetrahedron({3, 0, 0})));
  EXPECT_TRUE(two.sound());
  EXPECT_EQ(two.components, 2);
  EXPECT_EQ(two.genus(), 0);
}

TEST(Check_mesh, FaultsAreFound)
{
  Triangle_mesh inward = tetrahedron();
  // Turning over all triangles together leaves neighbours running along their shared edge in
  // opposite directions, so only the sign of the volume changes.
  for (size_t t = 0; t < inward.triangles.size(); t += 3)
    std::swap(inward.triangles[t + 1], inward.triangles[t + 2]);
  Mesh_report in = check_mesh(inward);
  EXPECT_FALSE(in.sound());
  EXPECT_NEAR(in.volume, -1.0 / 6, 1e-12);
  EXPECT_EQ(in.open_edges + in.repeated_edges + in.pinched_vertices, 0);

  struct Case {
    const char* what;
    Triangle_mesh mesh;
    int bad, unused, open, repeated, pinched;
  };
  // Triangle 0 2 1 becomes 0 1 2, so 0-1, 1-2 and 2-0 each occur twice in that direction and never
  // in reverse: three repeated and three open edges.
  Triangle_mesh one_flipped = tetrahedron();
  std::swap(one_flipped.triangles[1], one_flipped.triangles[2]);
  Triangle_mesh hole = tetrahedron();
  // Drops triangle 1 2 3, which leaves its three edges with one triangle each.
  hole.triangles.resize(9);
  Triangle_mesh out_of_range = tetrahedron();
  out_of_range.triangles.insert(out_of_range.triangles.end(), {1, 2, 9});
  Triangle_mesh repeated_corner = tetrahedron();
  repeated_corner.triangles.insert(repeated_corner.triangles.end(), {1, 1, 2});
  Triangle_mesh extra_vertex = tetrahedron();
  extra_vertex.vertices.push_back({5, 5, 5});
  // Two tetrahedra sharing the corner (1, 0, 0): that vertex has two separate fans.
  Triangle_mesh bow_tie = joined(tetrahedron(), tetrahedron({1, 0, 0}));
  // Corner 4 must be redirected to 1 before the later indices move down; otherwise the old 5,
  // turned into 4, would be merged too.
  for (int& v : bow_tie.triangles)
    if (v == 4)
      v = 1;
  bow_tie.vertices.erase(bow_tie.vertices.begin() + 4);
  for (int& v : bow_tie.triangles)
    if (v > 4)
      --v;
  const Case cases[] = {
      {"one triangle turned over", one_flipped, 0, 0, 3, 3, 3},
      {"one triangle missing", hole, 0, 0, 3, 0, 3},
      {"corner outside the vertices", out_of_range, 1, 0, 0, 0, 0},
      {"corner repeated", repeated_corner, 1, 0, 0, 0, 0},
      {"vertex no triangle uses", extra_vertex, 0, 1, 0, 0, 0},
      {"two solids meeting at a vertex", bow_tie, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh_report r = check_mesh(c.mesh);
    EXPECT_FALSE(r.sound());
    EXPECT_EQ(r.bad_indices, c.bad);
    EXPECT_EQ(r.unused_vertices, c.unused);
    EXPECT_EQ(r.open_edges, c.open);
    EXPECT_EQ(r.repeated_edges, c.repeated);
    EXPECT_EQ(r.pinched_vertices, c.pinched);
  }
}
