#include "mesh/processing/Vertex_clustering.hpp"

#include "mesh/processing/Mesh_statistics.hpp"

#include <gtest/gtest.h>

using quillmoor::compute_statistics;
using quillmoor::Mesh_object;
using quillmoor::V_3D;
using quillmoor::Vertex_clustering;

namespace
{

TEST(Vertex_clustering, CellsLargerThanTheSpacingMergeVertices)
{
  // A fine torus: 100 x 200 quads, 40,000 triangles, of tube radius 0.4.
  Mesh_object torus = Mesh_object::build_torus(1, 0.4, 100, 200);
  torus.triangulate();
  const Mesh_object coarse = Vertex_clustering::cluster(torus, 0.1);
  EXPECT_LT(coarse.get_triangle_number(), torus.get_triangle_number() / 10);
  EXPECT_GT(coarse.get_triangle_number(), 500);
  // Means of the vertices in a cell stay inside the mesh's box, and the shape stays a torus.
  const V_3D low = torus.get_min_point(), high = torus.get_max_point();
  for (int v = 0; v < coarse.get_vertex_number(); ++v)
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(coarse.get_vertex(v, k), low[k] - 1e-12);
      EXPECT_LE(coarse.get_vertex(v, k), high[k] + 1e-12);
    }
  const auto s = compute_statistics(coarse);
  EXPECT_EQ(s.components, 1);
  EXPECT_NEAR(s.area, compute_statistics(torus).area, 0.1 * s.area);
  EXPECT_EQ(s.degenerate_polygons, 0);

  // A cell smaller than every vertex spacing keeps the mesh as it is.
  const Mesh_object same = Vertex_clustering::cluster(torus, 1e-4);
  EXPECT_EQ(same.get_triangle_number(), torus.get_triangle_number());
  EXPECT_EQ(same.get_vertex_number(), torus.get_vertex_number());
}

TEST(Vertex_clustering, ReduceComesNearTheTargetAndAveragesColours)
{
  Mesh_object torus = Mesh_object::build_torus(1, 0.4, 100, 200);
  torus.triangulate();
  torus.fill_color(0.2, 0.4, 0.6, 1);
  const Mesh_object reduced = Vertex_clustering::reduce(torus, 4000);
  EXPECT_GT(reduced.get_triangle_number(), 4000 / 3);
  EXPECT_LT(reduced.get_triangle_number(), 4000 * 5 / 4 + 1);
  ASSERT_EQ(reduced.color_type(), 1);
  double r, g, b, a;
  ASSERT_EQ(reduced.get_per_vertex_color(7, &r, &g, &b, &a), 0);
  EXPECT_NEAR(r, 0.2, 1e-12);
  EXPECT_NEAR(g, 0.4, 1e-12);
  EXPECT_NEAR(b, 0.6, 1e-12);
  EXPECT_NEAR(a, 1, 1e-12);
}

TEST(Vertex_clustering, CellsFollowTheMeshWhereverItLies)
{
  // The cells start at the mesh's own box: moved far from the origin, the same mesh clusters
  // into about as many cells (vertices on cell borders may fall either way), however large its
  // coordinates.
  Mesh_object torus = Mesh_object::build_torus(1, 0.4, 100, 200);
  torus.triangulate();
  const int at_origin = Vertex_clustering::cluster(torus, 0.1).get_vertex_number();
  const int reduced_at_origin = Vertex_clustering::reduce(torus, 4000).get_triangle_number();
  ASSERT_GT(at_origin, 1000);
  for (const V_3D offset : {V_3D(50000, 50000, 0), V_3D(1e6, 1e6, 1e6), V_3D(-3e7, 0, 0)}) {
    SCOPED_TRACE(offset.x);
    Mesh_object moved = torus;
    moved.translate(offset);
    EXPECT_NEAR(Vertex_clustering::cluster(moved, 0.1).get_vertex_number(), at_origin,
                0.1 * at_origin);
    EXPECT_NEAR(Vertex_clustering::reduce(moved, 4000).get_triangle_number(), reduced_at_origin,
                0.05 * reduced_at_origin);
  }
}

} // namespace
