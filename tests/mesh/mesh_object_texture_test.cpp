#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <climits>
#include <utility>
#include <vector>

namespace
{

using Pair = std::pair<double, double>;

Pair texture_of(const Mesh_object& mesh, int k_polygon, int k_index)
{
  Pair uv(-7, -7);
  EXPECT_EQ(mesh.get_intermediate_texture(k_polygon, k_index, &uv.first, &uv.second), 0);
  return uv;
}

std::vector<int> pair_numbers(const Mesh_object& mesh)
{
  return mesh.v_parameter[2].get_int(2).get_vector();
}

// The unit quad, one polygon on 4 vertices, with pairs (0, 0), (1, 0), (1, 1), (0, 1) used by
// its corners in that order.
Mesh_object textured_quad()
{
  Mesh_object mesh = unit_quad();
  for (const V_3D& corner : unit_square_corners())
    mesh.add_intermediate_texture(corner.x, corner.y);
  mesh.add_polygon_texture({0, 1, 2, 3});
  return mesh;
}

// The same square split into triangles (0, 1, 2) and (0, 2, 3), sharing pairs 1 and 2.
Mesh_object two_textured_triangles()
{
  Mesh_object mesh = split_square();
  for (const V_3D& corner : unit_square_corners())
    mesh.add_intermediate_texture(corner.x, corner.y);
  mesh.add_polygon_texture({0, 1, 2});
  mesh.add_polygon_texture({2, 1, 3});
  return mesh;
}

TEST(MeshObjectTexture, NewMeshHasNoTexture)
{
  Mesh_object mesh = textured_quad();
  mesh.destroy();
  mesh.add_vertex(0, 0, 0);
  double u = -7, v = -7;
  EXPECT_EQ(mesh.texture_type(), -1);
  EXPECT_EQ(mesh.get_texture_number(), -1);
  EXPECT_EQ(mesh.get_texture_polygon_number(), -1);
  EXPECT_EQ(mesh.get_intermediate_texture(0, 0, &u, &v), -1);
  EXPECT_EQ(u, -7);
  EXPECT_EQ(v, -7);
}

TEST(MeshObjectTexture, TextureNumberAloneCreatesAnEmptyMapping)
{
  Mesh_object mesh;
  EXPECT_EQ(mesh.set_texture_number(7), 0);
  ASSERT_EQ(mesh.v_parameter.size(), 3u);
  for (int slot = 0; slot < 2; ++slot) {
    EXPECT_EQ(mesh.v_parameter[slot].size_int(), 0);
    EXPECT_EQ(mesh.v_parameter[slot].size_double(), 0);
  }
  EXPECT_EQ(mesh.normal_type(), -1);
  EXPECT_EQ(mesh.color_type(), -1);
  EXPECT_EQ(mesh.texture_type(), 0);
  EXPECT_EQ(mesh.get_texture_number(), 7);
  EXPECT_EQ(mesh.get_texture_polygon_number(), 0);
  EXPECT_EQ(mesh.v_parameter[2].size_int(), 3);
  EXPECT_EQ(mesh.v_parameter[2].size_double(0), 0);
}

TEST(MeshObjectTexture, TexturedQuad)
{
  Mesh_object mesh = textured_quad();
  EXPECT_EQ(pair_numbers(mesh), (std::vector<int>{0, 1, 2, 3, -1}));
  EXPECT_EQ(mesh.get_texture_number(), -1);
  EXPECT_EQ(mesh.get_texture_polygon_number(), 1);
  EXPECT_EQ(texture_of(mesh, 0, 2), Pair(1, 1));
  EXPECT_EQ(texture_of(mesh, 0, 3), Pair(0, 1));
  // The mapping built up by the add members survives setting the number.
  mesh.set_texture_number(4);
  EXPECT_EQ(mesh.get_texture_number(), 4);
  EXPECT_EQ(texture_of(mesh, 0, 1), Pair(1, 0));

  EXPECT_EQ(mesh.set_intermediate_texture(0, 2, 0.5, 0.5), 0);
  EXPECT_EQ(texture_of(mesh, 0, 2), Pair(0.5, 0.5));
  EXPECT_EQ(mesh.v_parameter[2].size_double(0), 8);
}

TEST(MeshObjectTexture, TrianglesSharingPairs)
{
  Mesh_object mesh = two_textured_triangles();
  EXPECT_EQ(pair_numbers(mesh), (std::vector<int>{0, 1, 2, -1, 2, 1, 3, -1}));
  EXPECT_EQ(mesh.get_polygon_access(1), 4);
  EXPECT_EQ(mesh.get_texture_polygon_number(), 2);
  EXPECT_EQ(texture_of(mesh, 1, 0), Pair(1, 1));
  EXPECT_EQ(texture_of(mesh, 1, 2), Pair(0, 1));
  // Corner 2 of polygon 0 and corner 0 of polygon 1 share pair 2.
  mesh.set_intermediate_texture(0, 2, 0.25, 0.75);
  EXPECT_EQ(texture_of(mesh, 1, 0), Pair(0.25, 0.75));
  EXPECT_EQ(texture_of(mesh, 1, 1), Pair(1, 0));
}

TEST(MeshObjectTexture, ResetDiscardsTheMappingButKeepsTheType)
{
  Mesh_object mesh = textured_quad();
  mesh.set_texture_number(3);
  EXPECT_EQ(mesh.set_intermediate_texture(), 0);
  EXPECT_EQ(mesh.texture_type(), 0);
  EXPECT_EQ(mesh.get_texture_number(), -1);
  EXPECT_EQ(mesh.get_texture_polygon_number(), 0);
  EXPECT_EQ(mesh.v_parameter[2].size_double(0), 0);
  EXPECT_TRUE(pair_numbers(mesh).empty());
}

TEST(MeshObjectTexture, GetterRangeTests)
{
  Mesh_object mesh = two_textured_triangles();
  double u = -7, v = -7;
  // Corners are compared with V (4), polygons with P (2): out of range answers -1.
  EXPECT_EQ(mesh.get_intermediate_texture(0, 4, &u, &v), -1);
  EXPECT_EQ(mesh.get_intermediate_texture(2, 0, &u, &v), -1);
  EXPECT_EQ(u, -7);
  // Corner 3 of polygon 0 is the -1 after its numbers.
  EXPECT_FAILS_WITH(mesh.get_intermediate_texture(0, 3, &u, &v),
                    "Error in get_intermediate_texture in Mesh_object, texture_polygon 0 in "
                    "vertex 3 has k_polyon_access 0, index 3, and array of texture has a size of "
                    "4\n");
  // With a fifth vertex, corner 4 of polygon 0 reads on into polygon 1's numbers, and corner 4
  // of polygon 1 lies past the 8 numbers.
  mesh.add_vertex(2, 2, 2);
  EXPECT_EQ(texture_of(mesh, 0, 4), Pair(1, 1));
  EXPECT_FAILS_WITH(mesh.get_intermediate_texture(1, 4, &u, &v),
                    "Error in get_intermediate_texture, k_index(8) is wrong size(8)\n");
  EXPECT_FAILS_WITH(mesh.get_intermediate_texture(0, -1, &u, &v),
                    "Error in get_intermediate_texture, k_index(-1) is wrong size(8)\n");
  EXPECT_FAILS_WITH(mesh.get_intermediate_texture(-1, 0, &u, &v),
                    "Error in Connectivity in get_polygon_access(-1), polygon_number()=2\n");

  // A pair number beyond the pool.
  Mesh_object short_pool = textured_quad();
  short_pool.add_polygon_texture({9, 9, 9, 9});
  short_pool.add_polygon(0, 2, 3);
  short_pool.build_connectivity_index();
  EXPECT_FAILS_WITH(short_pool.get_intermediate_texture(1, 0, &u, &v),
                    "Error in get_intermediate_texture in Mesh_object, texture_polygon 1 in "
                    "vertex 0 has k_polyon_access 5, index 5, and array of texture has a size of "
                    "4\n");
}

TEST(MeshObjectTexture, SetterRangeTests)
{
  Mesh_object mesh = textured_quad();
  EXPECT_FAILS_WITH(mesh.set_intermediate_texture(0, 4, 0, 0),
                    "Error in set_texture, k_vertex(4),k_polygon(0) is too large(4)(1)\n");
  EXPECT_FAILS_WITH(mesh.set_intermediate_texture(1, 0, 0, 0),
                    "Error in set_texture, k_vertex(0),k_polygon(1) is too large(4)(1)\n");
  // With a fifth vertex, corner 4 of polygon 0 reaches the -1: pool position -2.
  mesh.add_vertex(2, 2, 2);
  EXPECT_FAILS_WITH(mesh.set_intermediate_texture(0, 4, 0, 0),
                    "Error in operator [] in double_vector, k_vertex [-2] is not correct because "
                    "double_list.size()=[8] \n");
  EXPECT_FAILS_WITH(mesh.set_intermediate_texture(0, -1, 0, 0),
                    "Error in set_intermediate_texture, k_index(-1) is wrong size(5)\n");
  // Without a mapping the setter creates an empty one, whose list has no position at all.
  Mesh_object bare = textured_quad();
  bare.v_parameter.clear();
  EXPECT_FAILS_WITH(bare.set_intermediate_texture(0, 0, 0, 0),
                    "Error in set_intermediate_texture, k_index(0) is wrong size(0)\n");
}

TEST(MeshObjectTexture, SetterDoesNotWrapAFarNegativePairNumberIntoThePool)
{
  // Twice INT_MIN + 5 is 10 after wrapping to an int: a pair number this far below zero must
  // fail at the smallest position, not overwrite pair 5.
  Mesh_object mesh = unit_quad();
  for (int t = 0; t < 6; ++t)
    mesh.add_intermediate_texture(t, t);
  mesh.add_polygon_texture({INT_MIN + 5, 1, 2, 3});
  EXPECT_FAILS_WITH(mesh.set_intermediate_texture(0, 0, 9, 9),
                    "Error in operator [] in double_vector, k_vertex [-2147483648] is not correct "
                    "because double_list.size()=[12] \n");
}

} // namespace
