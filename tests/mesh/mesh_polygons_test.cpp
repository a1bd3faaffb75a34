/*
 * Checks a mesh's merging, translation, polygon insertion, editing and spatial queries, mostly on
 * a unit cube of 8 vertices and 6 quads. Appending corners lengthens the index list at once, but
 * the polygon count comes from tables that stay as they were until build_connectivity_index runs.
 * The tests therefore look at the raw list or the old count first, then rebuild before reading the
 * new polygons. Edits of polygons that already exist are read back without a rebuild. Failure
 * cases compare the complete message text.
 */
#include "geometry/Polygon.hpp"
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <string>
#include <vector>

namespace
{

// Keeps vertex order, so comparing two results checks numbering as well as positions.
std::vector<V_3D> points_of(const Mesh_object& mesh)
{
  std::vector<V_3D> result;
  for (int k = 0; k < mesh.vertex_number(); ++k)
    result.push_back(mesh.get_vertex_v3d(k));
  return result;
}

// One normal slot holding type 2 and one real value.
void give_normals(Mesh_object& mesh)
{
  // Slot 0 is where normal_type() finds its answer, the first number of int list 0. Having exactly
  // one slot and one real value lets the merge test see whether parameters were duplicated.
  mesh.v_parameter.resize(1);
  mesh.v_parameter[0].resize_int(1);
  mesh.v_parameter[0].get_int(0).add(2);
  mesh.v_parameter[0].resize_double(1);
  mesh.v_parameter[0].get_double(0).add(0.5);
}

Polygon triangle(V_3D a, V_3D b, V_3D c)
{
  return Polygon(a, b, c);
}

} // namespace

// The right operand's vertices are appended behind the 8 of the left one, so its corner numbers
// must all grow by 8: a quad (4, 5, 6, 7) arrives as (12, 13, 14, 15).
TEST(MeshPolygons, MergingTwoCubesShiftsTheSecondAndLeavesTablesStale)
{
  Mesh_object mesh = unit_cube();
  mesh.set_name("left");
  give_normals(mesh);
  // This operand gets another name and no normals, so whatever the result carries of either must
  // come from the left side.
  Mesh_object other = unit_cube() + V_3D(2, 0, 0);
  other.set_name("right");

  Mesh_object& result = (mesh += other);
  EXPECT_EQ(&result, &mesh);
  ASSERT_EQ(mesh.vertex_number(), 16);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(mesh.get_vertex_v3d(k), unit_cube().get_vertex_v3d(k));
    EXPECT_EQ(mesh.get_vertex_v3d(8 + k), unit_cube().get_vertex_v3d(k) + V_3D(2, 0, 0));
  }
  // The 16 vertices are already there, yet the count still describes the tables built for the left
  // cube alone.
  EXPECT_EQ(mesh.polygon_number(), 6);

  mesh.build_connectivity_index();
  ASSERT_EQ(mesh.polygon_number(), 12);
  Polygons expected = unit_cube_quads();
  // The loop variable is a copy, so shifting its corners does not touch the fixture's own quads.
  for (std::vector<int> quad : unit_cube_quads()) {
    for (int& v : quad)
      v += 8;
    expected.push_back(quad);
  }
  EXPECT_EQ(polygons_of(mesh.get_connectivity()), expected);
  EXPECT_EQ(mesh.get_name(), "left");
  EXPECT_EQ(mesh.normal_type(), 2);
  EXPECT_EQ(mesh.v_parameter.size(), 1u);
  // Parameters are kept from the left mesh and not merged: one real value before, one after.
  EXPECT_EQ(mesh.v_parameter[0].get_double(0).size(), 1);
}

// The sum must equal a copy of the left mesh with the right one appended, which is rebuilt by hand
// below and compared by index list and by vertices.
TEST(MeshPolygons, SumOfTwoMeshesLeavesBothOperandsAlone)
{
  Mesh_object a = unit_cube();
  a.set_name("a");
  give_normals(a);
  const Mesh_object b = unit_cube() + V_3D(0, 0, 5);

  Mesh_object sum = a + b;
  EXPECT_EQ(a.vertex_number(), 8);
  // Six quads of four corners, each closed by a -1, make 6 * 5 = 30 entries; a longer list would
  // mean the sum had written into its operand.
  EXPECT_EQ(a.size_index(), 30);
  EXPECT_EQ(sum.get_name(), "a");
  EXPECT_EQ(sum.normal_type(), 2);
  EXPECT_EQ(sum.polygon_number(), 6);
  sum.build_connectivity_index();

  Mesh_object by_append = a;
  by_append += b;
  by_append.build_connectivity_index();
  EXPECT_EQ(index_of(sum.get_connectivity()), index_of(by_append.get_connectivity()));
  EXPECT_EQ(points_of(sum), points_of(by_append));
  // Vertex 15 is vertex 7 of the second cube, (0, 1, 1), raised by 5.
  EXPECT_EQ(sum.get_vertex_v3d(15), V_3D(0, 1, 6));
}

// Source and destination are one object here, so the append has to work from the sizes held before
// it started. Otherwise it would read its own additions while the lists grow.
TEST(MeshPolygons, MergingAMeshIntoItselfDoublesIt)
{
  Mesh_object mesh = unit_cube();
  mesh += mesh;
  mesh.build_connectivity_index();
  ASSERT_EQ(mesh.vertex_number(), 16);
  ASSERT_EQ(mesh.polygon_number(), 12);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(mesh.get_index_of_polygon(k), unit_cube_quads()[k]);
    EXPECT_EQ(mesh.get_index_of_polygon(6 + k), (int_vector(unit_cube_quads()[k]) + 8).to_vector());
    EXPECT_EQ(mesh.get_vertex_v3d(8 + k), mesh.get_vertex_v3d(k));
  }
}

// Translation returns a moved copy with name, parameters and polygons intact. No corner number
// changes, so the polygons can be read without a rebuild, unlike after a merge.
TEST(MeshPolygons, MovingAMeshByAVectorKeepsEverythingElse)
{
  Mesh_object mesh = unit_cube();
  mesh.set_name("box");
  give_normals(mesh);

  Mesh_object moved = mesh + V_3D(1, 0, 0);
  ASSERT_EQ(moved.vertex_number(), 8);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(moved.get_vertex_v3d(k), unit_cube().get_vertex_v3d(k) + V_3D(1, 0, 0));
    EXPECT_EQ(mesh.get_vertex_v3d(k), unit_cube().get_vertex_v3d(k));
  }
  EXPECT_EQ(moved.get_name(), "box");
  EXPECT_EQ(moved.normal_type(), 2);
  EXPECT_EQ(moved.v_parameter[0].get_double(0)[0], 0.5);
  EXPECT_EQ(polygons_of(moved.get_connectivity()), unit_cube_quads());
}

// The triangle lies exactly on cube vertices 0, 1 and 2, but the direct form does no lookup: it
// adds vertices 8, 9 and 10. The index list grows from 30 to 34 entries, three corners and the
// closing -1.
TEST(MeshPolygons, AddPolygonDirectAlwaysAppendsNewVertices)
{
  Mesh_object mesh = unit_cube();
  const Polygon duplicate = triangle(V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(1, 1, 0));

  EXPECT_EQ(mesh.add_polygon_direct(duplicate), 0);
  ASSERT_EQ(mesh.vertex_number(), 11);
  std::vector<int> index = index_of(mesh.get_connectivity());
  ASSERT_EQ(index.size(), 34u);
  EXPECT_EQ(std::vector<int>(index.begin() + 30, index.end()), (std::vector<int>{8, 9, 10, -1}));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(mesh.get_vertex_v3d(8 + k), duplicate[k]);
  EXPECT_EQ(mesh.polygon_number(), 6);
}

// An offset of 0.000005 still finds the existing vertex, while 0.00002 creates a new one, so the
// tolerance lies between the two.
TEST(MeshPolygons, AddUniquePolygonReusesVerticesWithinTheTolerance)
{
  struct Case {
    const char* what;
    std::vector<V_3D> extra_vertices; // appended to the cube first, as vertices 8, 9, ...
    Polygon polygon;
    std::vector<int> corners;
    int vertices_after;
  };
  // In the last case the extra vertices 8 and 9 repeat cube vertices 4 and 6. The answer {6, 4, 1}
  // shows the lower number winning, and the count of 10 is the 8 cube vertices plus those two
  // extras.
  const Case cases[] = {
      {"all three existing, slightly off",
       {},
       triangle(V_3D(0.000005, 0, 0), V_3D(1, 0, 0.000005), V_3D(1, 1, 0)),
       {0, 1, 2},
       8},
      {"one new point", {}, triangle(V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(5, 5, 5)), {0, 1, 8}, 9},
      {"just beyond the tolerance",
       {},
       triangle(V_3D(0.00002, 0, 0), V_3D(1, 0, 0), V_3D(1, 1, 0)),
       {8, 1, 2},
       9},
      {"the lowest coinciding vertex is used",
       {V_3D(0, 0, 1), V_3D(1, 1, 1)},
       triangle(V_3D(1, 1, 1), V_3D(0, 0, 1), V_3D(1, 0, 0)),
       {6, 4, 1},
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh_object mesh = unit_cube();
    mesh.add_vertex(c.extra_vertices);
    EXPECT_EQ(mesh.add_unique_polygon(c.polygon), c.corners);
    EXPECT_EQ(mesh.vertex_number(), c.vertices_after);
    std::vector<int> index = index_of(mesh.get_connectivity());
    std::vector<int> expected = c.corners;
    expected.push_back(-1);
    // The new polygon is the last in the list, so its three corners and the -1 are the final four
    // entries.
    EXPECT_EQ(std::vector<int>(index.end() - 4, index.end()), expected);
    EXPECT_EQ(mesh.polygon_number(), 6);
  }
}

// Corners are looked up one after another in the growing set: (5, 5, 5) becomes vertex 8, the
// second corner is only 0.000001 away and finds that same 8, and (6, 6, 6) becomes 9. The repeated
// corner gives a warning, but the polygon is stored all the same.
TEST(MeshPolygons, AddUniquePolygonWithCoincidingCornersWarnsAndKeepsIt)
{
  EXPECT_TRUE(ends_with(
      [] {
        Mesh_object mesh = unit_cube();
        std::vector<int> corners =
            mesh.add_unique_polygon(triangle(V_3D(5, 5, 5), V_3D(5, 5, 5.000001), V_3D(6, 6, 6)));
        // A mismatch is reported through exit status 1, against the 0 expected below. An index
        // size of 34 proves that the degenerate polygon was kept.
        if (corners != std::vector<int>{8, 8, 9} || mesh.vertex_number() != 10 ||
            mesh.size_index() != 34)
          _exit(1);
      },
      0,
      "Error polygon given in add_polygon in Connectivity is not correct, two "
      "index are the same=degenerated polygon [8]\n"));
}

TEST(MeshPolygons, GetPolygonGivesTheCornerPointsInOrder)
{
  Mesh_object mesh = unit_cube();
  mesh.add_unique_polygon(triangle(V_3D(1, 1, 1), V_3D(0, 0, 0), V_3D(3, 0, 0)));
  // Without this rebuild the loop would stop at the cube's six polygons and never reach the added
  // triangle, number 6.
  mesh.build_connectivity_index();
  for (int k = 0; k < mesh.polygon_number(); ++k) {
    SCOPED_TRACE(k);
    const std::vector<int> corners = mesh.get_index_of_polygon(k);
    const Polygon polygon = mesh.get_polygon(k);
    ASSERT_EQ(polygon.size(), static_cast<int>(corners.size()));
    for (int j = 0; j < polygon.size(); ++j)
      EXPECT_EQ(polygon[j], mesh.get_vertex_v3d(corners[j]));
  }
  EXPECT_EQ(mesh.get_polygon(6)[2], V_3D(3, 0, 0));
  // Polygon 1 is the quad (4, 5, 6, 7) at z = 1, and its corner order makes the normal point up,
  // out of the cube.
  EXPECT_EQ(mesh.get_polygon(1).normal(), V_3D(0, 0, 1));
}

TEST(MeshPolygons, Failures)
{
  Mesh_object two_corners = unit_cube();
  // Raw index entries build a polygon of two corners that the checked insertion would refuse. The
  // merge below must then fail on it with the same message as a direct insertion.
  two_corners.add_index(0);
  two_corners.add_index(1);
  two_corners.add_index(-1);
  two_corners.build_connectivity_index();
  Polygon segment;
  segment.add_vertex(0, 0, 0);
  segment.add_vertex(1, 0, 0);

  Mesh_object mesh = unit_cube();
  // Valid numbers run from 0 to 5, so 6 is the first one past the end; an empty mesh has no valid
  // number, not even 0.
  EXPECT_FAILS_WITH(mesh.get_polygon(6), "Error in get_polygon(6) in Mesh_object, size=6\n");
  EXPECT_FAILS_WITH(mesh.get_polygon(-1), "Error in get_polygon(-1) in Mesh_object, size=6\n");
  EXPECT_FAILS_WITH(Mesh_object().get_polygon(0),
                    "Error in get_polygon(0) in Mesh_object, size=0\n");
  EXPECT_FAILS_WITH(mesh.add_unique_polygon(segment), "Error polygon size [2] in add_polygon<3\n");
  EXPECT_FAILS_WITH(mesh += two_corners, "Error polygon size [2] in add_polygon<3\n");
  EXPECT_FAILS_WITH(mesh.flip_polygon(6), "Error in flip_polygon(6), N_polygon=6\n");
}

// Each query takes the point as a vector, an array or three values, and all three forms must
// agree. From x = 0.9 the vertices lie at distances 0.9, 2.1, 0.1 and 0.1.
TEST(MeshPolygons, SpatialQueriesReachTheVertexSet)
{
  Mesh_object mesh;
  mesh.add_vertex(std::vector<V_3D>{V_3D(0, 0, 0), V_3D(3, 0, 0), V_3D(1, 0, 0), V_3D(1, 0, 0)});
  double q[3] = {0.9, 0, 0};
  const V_3D p(0.9, 0, 0);
  int k_closest[3] = {-1, -1, -1};
  int k_further[3] = {-1, -1, -1};
  const double closest[3] = {mesh.get_closest_distance(p, &k_closest[0]),
                             mesh.get_closest_distance(q, &k_closest[1]),
                             mesh.get_closest_distance(0.9, 0, 0, &k_closest[2])};
  const double further[3] = {mesh.get_further_distance(p, &k_further[0]),
                             mesh.get_further_distance(q, &k_further[1]),
                             mesh.get_further_distance(0.9, 0, 0, &k_further[2])};
  const std::vector<int> nearest[3] = {mesh.N_closest(p, 3), mesh.N_closest(q, 3),
                                       mesh.N_closest(0.9, 0, 0, 3)};
  const V_3D vertex[3] = {mesh.get_closest_vertex(p), mesh.get_closest_vertex(q),
                          mesh.get_closest_vertex(0.9, 0, 0)};
  const double to_index[3] = {mesh.distance_to_index(p, 1), mesh.distance_to_index(q, 1),
                              mesh.distance_to_index(0.9, 0, 0, 1)};
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    EXPECT_NEAR(closest[form], 0.1, 1e-6);
    EXPECT_EQ(k_closest[form], 2);
    EXPECT_NEAR(further[form], 2.1, 1e-6);
    EXPECT_EQ(k_further[form], 1);
    // Vertex 3 ties with vertex 2 and is left out, so the third place goes to the far vertex 1.
    EXPECT_EQ(nearest[form], (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(vertex[form], V_3D(1, 0, 0));
    EXPECT_NEAR(to_index[form], 2.1, 1e-6);
  }
}

// The search for {5, 4, 7, 6} finds the quad (4, 5, 6, 7), so neither the starting corner nor the
// direction has to match.
TEST(MeshPolygons, EditingReachesThePolygonIndex)
{
  Mesh_object mesh = unit_cube();
  EXPECT_EQ(mesh.find_polygon({5, 4, 7, 6}), 1);
  EXPECT_EQ(mesh.find_polygon({0, 1, 2, 4}), -1);
  EXPECT_EQ(mesh.flip_polygon(0), 0);
  // Flipping keeps the first corner and reverses the rest: (0, 3, 2, 1) becomes (0, 1, 2, 3). The
  // call without a number flips all six, which brings polygon 0 back to its first order.
  EXPECT_EQ(mesh.get_index_of_polygon(0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(mesh.flip_polygon(), 0);
  EXPECT_EQ(mesh.get_index_of_polygon(0), (std::vector<int>{0, 3, 2, 1}));
  EXPECT_EQ(mesh.get_index_of_polygon(1), (std::vector<int>{4, 7, 6, 5}));
  EXPECT_EQ(mesh.set_index(1, 2, 0), 0);
  EXPECT_EQ(mesh.get_index_of_polygon(1), (std::vector<int>{4, 7, 0, 5}));
  // A quad is replaced by a triangle, so the stored list changes length. The count stays 6 and the
  // new corners are readable at once.
  EXPECT_EQ(mesh.set_polygon(5, {1, 2, 3}), 0);
  EXPECT_EQ(mesh.polygon_number(), 6);
  EXPECT_EQ(mesh.get_index_of_polygon(5), (std::vector<int>{1, 2, 3}));
}
