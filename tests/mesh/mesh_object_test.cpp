/*
 * Tests what Mesh_object adds on top of its vertex set, polygon index and attribute slots: name,
 * type queries, copying, destruction and the calls it forwards. Most cases start from
 * split_square, four vertices and two triangles sharing the edge between vertices 0 and 2, and
 * change it step by step, so later expectations depend on earlier calls. Polygon counts and rings
 * come from tables that build_connectivity_index derives, while vertex edits show at once. Slots
 * 0, 1 and 2 of v_parameter answer the normal, colour and texture queries.
 */
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <string>
#include <vector>

namespace
{

// Three slots, each with its type code in integer list 0 and one real value.
void give_attributes(Mesh_object& mesh)
{
  mesh.v_parameter.resize(3);
  // The codes differ per slot, so a query that reads the wrong slot returns a wrong number. Code 0
  // is a real type, distinct from the -1 reported when there is none.
  const int types[3] = {2, 1, 0};
  for (int slot = 0; slot < 3; ++slot) {
    mesh.v_parameter[slot].resize_int(1);
    mesh.v_parameter[slot].get_int(0).add(types[slot]);
    mesh.v_parameter[slot].resize_double(1);
    mesh.v_parameter[slot].get_double(0).add(0.5);
  }
}

void expect_empty(const Mesh_object& mesh)
{
  EXPECT_EQ(mesh.normal_type(), -1);
  EXPECT_EQ(mesh.color_type(), -1);
  EXPECT_EQ(mesh.texture_type(), -1);
  EXPECT_EQ(mesh.vertex_number(), 0);
  EXPECT_EQ(mesh.get_vertex_number(), 0);
  EXPECT_EQ(mesh.polygon_number(), 0);
  EXPECT_EQ(mesh.size_index(), 0);
  EXPECT_EQ(mesh.get_name(), "NO_NAME");
  EXPECT_TRUE(mesh.v_parameter.empty());
}

TEST(MeshObject, NewMeshIsEmptyAndUnnamed)
{
  expect_empty(Mesh_object());
}

TEST(MeshObject, DestroyForgetsEverything)
{
  Mesh_object mesh = split_square();
  mesh.set_name("herd");
  give_attributes(mesh);
  // Proves the slots were filled beforehand; otherwise the -1 results after destroy would show
  // nothing.
  ASSERT_EQ(mesh.texture_type(), 0);
  EXPECT_EQ(mesh.destroy(), 0);
  expect_empty(mesh);
}

TEST(MeshObject, TypeQueriesNeedAnElementInIntegerListZero)
{
  Mesh_object mesh;
  // Slots without any integer list must also give -1; slot 2 stays that way to the end of the
  // test.
  mesh.v_parameter.resize(3);
  mesh.v_parameter[1].resize_int(1);
  EXPECT_EQ(mesh.color_type(), -1); // list 0 exists but is empty
  mesh.v_parameter[1].get_int(0).add(2);
  mesh.v_parameter[0].resize_int(1);
  mesh.v_parameter[0].get_int(0).add(3);
  EXPECT_EQ(mesh.normal_type(), 3);
  EXPECT_EQ(mesh.color_type(), 2);
  EXPECT_EQ(mesh.texture_type(), -1);
}

TEST(MeshObject, NameSetters)
{
  Mesh_object mesh;
  EXPECT_EQ(mesh.set_name(std::string("dragon_0")), 0);
  EXPECT_EQ(mesh.get_name(), "dragon_0");
  EXPECT_EQ(mesh.set_name("dragon_1"), 0);
  const Mesh_object& read_only = mesh;
  EXPECT_EQ(read_only.get_name(), "dragon_1");
  // The non-const getter returns a reference, so appending to it changes the stored name.
  mesh.get_name() += "_lod";
  EXPECT_EQ(mesh.get_name(), "dragon_1_lod");
}

TEST(MeshObject, CopiesAreDeepAndIndependent)
{
  Mesh_object source = split_square();
  source.set_name("source");
  give_attributes(source);
  // Round 0 copy-constructs a temporary and assigns from it; round 1 assigns from source directly.
  for (int assign = 0; assign < 2; ++assign) {
    SCOPED_TRACE(assign ? "assignment" : "construction");
    Mesh_object copy;
    if (assign)
      copy = source;
    else
      copy = Mesh_object(source);
    EXPECT_EQ(copy.get_name(), "source");
    EXPECT_EQ(copy.polygon_number(), 2);
    EXPECT_EQ(copy.get_triangle_number(), 2);
    // Vertex 0 is in both triangles. The ring is there without a rebuild, so the derived tables
    // are copied too.
    EXPECT_EQ(copy.get_polygon_ring(0).size(), 2);
    EXPECT_EQ(copy.normal_type(), 2);
    EXPECT_EQ(copy.color_type(), 1);
    EXPECT_EQ(copy.texture_type(), 0);
    // Changing a vertex, an attribute value and the name of the copy would show up in source if
    // any of that storage were shared.
    copy.set_vertex(0, 9, 9, 9);
    copy.v_parameter[1].get_double(0, 0) = 0;
    copy.set_name("copy");
    EXPECT_EQ(source.v_parameter[1].get_double(0, 0), 0.5);
    EXPECT_EQ(source.get_vertex_v3d(0), V_3D(0, 0, 0));
    EXPECT_EQ(source.get_name(), "source");
  }
}

TEST(MeshObject, ForwardsToVertexSetAndPolygonIndex)
{
  Mesh_object mesh = split_square();
  EXPECT_EQ(mesh.get_size_mesh(), V_3D(1, 1, 0));
  EXPECT_EQ(mesh.get_middle_point(), V_3D(0.5, 0.5, 0));
  // Centring subtracts the middle point (0.5, 0.5, 0); scaling by 2 and translating by 1 then take
  // vertex 2 from (0.5, 0.5, 0) to (2, 2, 1).
  EXPECT_EQ(mesh.center_mesh(), 0);
  EXPECT_EQ(mesh.get_min_point(), V_3D(-0.5, -0.5, 0));
  EXPECT_EQ(mesh.scale(2.0), 0);
  EXPECT_EQ(mesh.get_max_point(), V_3D(1, 1, 0));
  EXPECT_EQ(mesh.translate(1, 1, 1), 0);
  EXPECT_EQ(mesh.get_vertex_v3d(2), V_3D(2, 2, 1));
  EXPECT_EQ(mesh.exist(V_3D(2, 2, 1)), 2);
  // Vertex 2 already lies there, so the result is -1 and nothing is added: the count further down
  // is 4 + 1 = 5.
  EXPECT_EQ(mesh.add_unique(2, 2, 1, 0.001), -1);
  mesh.get_vertex(3, 2) = 4; // z of vertex 3
  EXPECT_EQ(mesh.get_vertex_p(3)[2], 4);

  // Polygon 1 (0, 2, 3) begins at position 4 of the flat index list, so position 5 holds its
  // second corner, vertex 2.
  EXPECT_EQ(mesh.get_polygon_access(1), 4);
  EXPECT_EQ(mesh.polygon_size(1), 3);
  EXPECT_EQ(mesh.get_index(1, 2), 3);
  EXPECT_EQ(mesh.get_index(5), 2);
  EXPECT_EQ(mesh.get_index_of_polygon(1), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(mesh.get_one_ring(1).get_vector(), (std::vector<int>{0, 2}));
  // Corner 1 of polygon 1 is vertex 2, which both triangles use.
  EXPECT_EQ(mesh.get_polygon_ring(1, 1).get_vector(), (std::vector<int>{0, 1}));
  EXPECT_EQ(mesh.get_index_triangulated(1, 2), 3);

  // Appending leaves the derived tables stale until they are rebuilt.
  mesh.add_vertex(V_3D(5, 5, 5));
  mesh.add_polygon(std::vector<int>{2, 3, 4});
  EXPECT_EQ(mesh.polygon_number(), 2);
  EXPECT_EQ(mesh.vertex_number(), 5);
  EXPECT_EQ(mesh.build_connectivity_index(), 0);
  EXPECT_EQ(mesh.polygon_number(), 3);
  // Removing a vertex leaves the polygons alone: polygon 2 still counts although it was built on
  // vertex 4.
  EXPECT_EQ(mesh.eliminate(4), 0);
  EXPECT_EQ(mesh.vertex_number(), 4);
  EXPECT_EQ(mesh.polygon_number(), 3);
}

TEST(MeshObject, TriangulateKeepsAttributes)
{
  Mesh_object mesh = split_square();
  give_attributes(mesh);
  mesh.add_vertex(0, 0, 1);
  mesh.add_polygon(0, 1, 2, 4);
  mesh.build_connectivity_index();
  EXPECT_EQ(mesh.triangulate(), 0);
  EXPECT_EQ(mesh.polygon_number(), 4);
  // The quad (0, 1, 2, 4) is split from its first corner into (0, 1, 2) and (0, 2, 4), giving 2 +
  // 2 polygons.
  EXPECT_EQ(mesh.get_index_of_polygon(3), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(mesh.normal_type(), 2);
  EXPECT_EQ(mesh.v_parameter[0].size_double(0), 1);
}

TEST(MeshObject, CornerAddressedAccess)
{
  Mesh_object mesh = split_square();
  // Two arguments here mean polygon and corner: corner 2 of polygon 1 is vertex 3.
  EXPECT_EQ(mesh.get_vertex_v3d(1, 2), V_3D(0, 1, 0));
  EXPECT_EQ(mesh.get_vertex(1, 1, 0), 1);
  mesh.get_vertex(1, 1, 2) = 7; // vertex 2
  EXPECT_EQ(mesh.get_vertex_v3d(2), V_3D(1, 1, 7));
  mesh.get_vertex_p(0, 1)[1] = 3; // vertex 1
  const Mesh_object& read_only = mesh;
  EXPECT_EQ(read_only.get_vertex(0, 1, 1), 3);
}

TEST(MeshObject, CornerAddressedAccessFailures)
{
  Mesh_object mesh = split_square();
  const char* bad_polygon =
      "Error in operator(), k_polygon(2) is not correct with size 2 in Connectivity\n";
  const char* bad_corner = "Error in operator(), k_index(3) is not correct for polygon 0 in "
                           "Connectivity. This polygon has size=3\n";
  EXPECT_FAILS_WITH(mesh.get_vertex_v3d(2, 0), bad_polygon);
  EXPECT_FAILS_WITH(mesh.get_vertex_p(0, 3), bad_corner);
  EXPECT_FAILS_WITH(mesh.get_vertex(0, 3, 0), bad_corner);
  // A corner whose vertex is missing from the vertex set fails in the vertex set.
  mesh.eliminate(3);
  // The size in the message counts coordinates, not vertices: three remaining vertices give 9.
  EXPECT_FAILS_WITH(mesh.get_vertex_v3d(1, 2),
                    "Error in operator() in Point_set index(3) is not correct in size(9)\n");
}

} // namespace
