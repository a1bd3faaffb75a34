/*
 * Checks compute_statistics on meshes whose figures can be worked out by hand. Closed library
 * shapes cover volume, area and topology, a small hand-built mesh covers faulty polygons, and an
 * empty mesh and cubes with one added attribute cover defaults and labels. Each test builds its
 * own meshes, so no state passes between them.
 */
#include "mesh/processing/Mesh_statistics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using quillmoor::compute_statistics;
using quillmoor::Mesh_object;
using quillmoor::Mesh_statistics;

namespace
{

// xyz is a flat list of coordinates, three per vertex. Indices go in unchecked, which lets a test
// name a vertex that does not exist.
Mesh_object mesh_of(const std::vector<double>& xyz, const std::vector<std::vector<int>>& polygons)
{
  Mesh_object mesh;
  mesh.add_vertex(xyz);
  for (const std::vector<int>& p : polygons) {
    for (int v : p)
      mesh.add_index(v);
    // -1 ends each polygon in the index list, the last one included.
    mesh.add_index(-1);
  }
  return mesh;
}

TEST(Mesh_statistics, PrimitivesOfTheLibrary)
{
  // The library's cube has its normals pointing into it; the torus is closed, of one piece.
  const Mesh_statistics cube = compute_statistics(Mesh_object::build_cube());
  EXPECT_TRUE(cube.closed);
  EXPECT_TRUE(cube.consistently_oriented);
  EXPECT_TRUE(cube.has_volume);
  EXPECT_FALSE(cube.outward);
  // The volume is expected positive although the normals point inwards; only the outward flag
  // tells the direction.
  EXPECT_NEAR(cube.volume, 1, 1e-12);
  EXPECT_NEAR(cube.area, 6, 1e-12);

  const Mesh_statistics torus = compute_statistics(Mesh_object::build_torus(2, 0.5, 12, 24));
  EXPECT_EQ(torus.polygons, 12 * 24);
  // Each of the 288 quads has 4 sides and each side is shared by two quads: 288 * 4 / 2 = 576.
  EXPECT_EQ(torus.edges, 2 * 12 * 24);
  EXPECT_EQ(torus.boundary_edges, 0);
  EXPECT_EQ(torus.components, 1);
  EXPECT_TRUE(torus.closed);
  EXPECT_TRUE(torus.consistently_oriented);
  // Polygonal tori fall a little short of 2 pi^2 R r^2 and 4 pi^2 R r.
  EXPECT_NEAR(torus.volume, 2 * M_PI * M_PI * 2 * 0.25, 0.6);
  EXPECT_NEAR(torus.area, 4 * M_PI * M_PI * 2 * 0.5, 1.5);
}

TEST(Mesh_statistics, DegenerateAndInvalidPolygons)
{
  // A good triangle, one on a line, one with a repeated corner, one naming vertex 9 of 5.
  Mesh_object mesh = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 3, 0, 0},
                             {{0, 1, 2}, {0, 1, 3}, {0, 1, 1, 2}, {0, 1, 9}});
  const Mesh_statistics s = compute_statistics(mesh);
  EXPECT_EQ(s.polygons, 4);
  EXPECT_EQ(s.invalid_polygons, 1);
  EXPECT_EQ(s.degenerate_polygons, 2);
  // Sizes are counted as written: the invalid polygon is among the three of size 3, and the
  // repeated corner still counts towards the 4.
  EXPECT_EQ(s.polygon_sizes, (std::map<int, int>{{3, 3}, {4, 1}}));
  // A valid polygon of n corners counts n - 2 triangles, degenerate or not; the invalid one adds
  // none.
  EXPECT_EQ(s.triangles, 1 + 1 + 2);
  EXPECT_EQ(s.unreferenced_vertices, 1); // vertex 4
  // Sides 0-1 (three times), 1-2, 2-0, 1-3, 3-0; the side 1-1 is no edge.
  EXPECT_EQ(s.edges, 5);
  EXPECT_EQ(s.non_manifold_edges, 1);
  // All three valid polygons run along 0-1 in the same direction, whereas consistent neighbours
  // run along a shared side in opposite ones.
  EXPECT_FALSE(s.consistently_oriented);
  // The polygon 0, 1, 1, 2 covers the same half unit as the good triangle, so it adds area despite
  // being degenerate.
  EXPECT_NEAR(s.area, 0.5 + 0 + 0.5, 1e-12);
}

TEST(Mesh_statistics, EmptyAndAttributes)
{
  Mesh_object empty;
  const Mesh_statistics e = compute_statistics(empty);
  EXPECT_EQ(e.vertices, 0);
  EXPECT_EQ(e.polygons, 0);
  EXPECT_FALSE(e.has_bounding_box);
  // Having no boundary edge is not enough: a mesh without polygons is not reported as closed.
  EXPECT_FALSE(e.closed);
  EXPECT_FALSE(e.consistently_oriented);
  EXPECT_EQ(e.normals, "none");
  EXPECT_EQ(e.texture_pairs, -1);

  struct Case {
    void (*add)(Mesh_object&);
    const char* normals;
    const char* colors;
    int texture_pairs;
  } cases[] = {
      {[](Mesh_object& m) { m.build_normal_per_vertex(); }, "per vertex", "none", -1},
      {[](Mesh_object& m) { m.build_normal_per_polygon(); }, "per polygon", "none", -1},
      {[](Mesh_object& m) { m.build_normal_intermediate(0.5); }, "per corner", "none", -1},
      {[](Mesh_object& m) { m.fill_color(1, 0, 0, 1); }, "none", "per vertex", -1},
      {[](Mesh_object& m) { m.set_per_polygon_color(); }, "none", "per polygon", -1},
      {[](Mesh_object& m) {
         m.add_intermediate_texture(0, 0);
         m.add_intermediate_texture(1, 1);
       },
       "none", "none", 2},
  };
  for (const Case& c : cases) {
    // A fresh cube for each case keeps the attributes of one from showing up in the next.
    Mesh_object cube = Mesh_object::build_cube();
    c.add(cube);
    const Mesh_statistics s = compute_statistics(cube);
    SCOPED_TRACE(std::string(c.normals) + " / " + c.colors);
    EXPECT_EQ(s.normals, c.normals);
    EXPECT_EQ(s.colors, c.colors);
    EXPECT_EQ(s.texture_pairs, c.texture_pairs);
  }
}

} // namespace
