// The throwing failure mode across the core library: the exception carries exactly the line the
// default mode prints, and the object the call failed on stays usable, with nothing
// half-appended and no table left half-built.
#include "algebra/Matrix.hpp"
#include "algebra/V_3D.hpp"
#include "algebra/V_4D.hpp"
#include "containers/Vector_parameter.hpp"
#include "containers/double_vector.hpp"
#include "containers/int_vector.hpp"
#include "geometry/Polygon.hpp"
#include "geometry/Segment.hpp"
#include "geometry/Triangle.hpp"
#include "mesh/Connectivity.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/Point_set.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <functional>
#include <string>
#include <vector>

namespace
{

// Two triangles over four vertices, tables built.
Mesh_object two_triangles()
{
  // The two triangles share the edge between vertices 1 and 2, and both run counter-clockwise seen
  // from +z, so together they cover the unit square with one orientation.
  Mesh_object mesh;
  mesh.add_vertex(0, 0, 0);
  mesh.add_vertex(1, 0, 0);
  mesh.add_vertex(0, 1, 0);
  mesh.add_vertex(1, 1, 0);
  mesh.add_polygon(0, 1, 2);
  mesh.add_polygon(1, 3, 2);
  // The polygon count comes from the derived tables, not from the raw index list. Without this
  // build, get_polygon(2) could not report size=2.
  mesh.build_connectivity_index();
  return mesh;
}

// What a mesh holds, for comparing before and after a failed call.
std::string contents(const Mesh_object& mesh)
{
  // The text covers the vertex count, the raw index list with its -1 end markers, and the normal
  // type, but no coordinates. A fresh two_triangles() gives "4 vertices, 0 1 2 -1 1 3 2 -1,
  // normals -1".
  std::string text = std::to_string(mesh.get_vertex_number()) + " vertices,";
  for (int i = 0; i < mesh.size_index(); ++i)
    text += " " + std::to_string(mesh.get_index(i));
  return text + ", normals " + std::to_string(mesh.normal_type());
}

// The follow-up every mesh must allow after a failure: another polygon, all tables rebuilt and
// normals per vertex over them.
void expect_mesh_usable(Mesh_object& mesh)
{
  // Taken before the vertices are added, so the new polygon uses just the appended ones. On a mesh
  // of four vertices that is polygon 4, 5, 6, and the same three vertices also make valid a
  // polygon 4, 5, 6 that a failed case left behind.
  const int vertices = mesh.get_vertex_number();
  mesh.add_vertex(0, 0, 1);
  mesh.add_vertex(1, 0, 1);
  mesh.add_vertex(0, 1, 1);
  mesh.add_polygon(vertices, vertices + 1, vertices + 2);
  // The rebuild must come before the next check, because polygon_number() and the (polygon,
  // corner) form of get_index read the derived tables.
  EXPECT_EQ(mesh.build_connectivity_index(), 0);
  EXPECT_EQ(mesh.get_index(mesh.polygon_number() - 1, 2), vertices + 2);
  EXPECT_EQ(mesh.build_normal_per_vertex(), 0);
  // The new triangle lies in the plane z=1, runs counter-clockwise and shares no vertex with the
  // older ones, so its normal is exactly +z.
  EXPECT_EQ(mesh.get_vertex_normal(vertices), V_3D(0, 0, 1));
}

} // namespace

TEST(ThrowMode, ValueTypesAndContainers)
{
  V_3D v(1, 2, 3);
  EXPECT_THROWS_FAILURE(v[3] = 0, "error in operator [] in V_3d, index [3] not correct\n");
  // A normal of length 1e-7 already counts as null, so the check works with a threshold rather
  // than with exact zero.
  EXPECT_THROWS_FAILURE(v.distance_to_oriented_plane(V_3D(0, 0, 1e-7), V_3D(0, 0, 0)),
                        "Error n is null in distance to oriented_plane in V_3D...\n");
  v[2] = 5;
  EXPECT_EQ(v, V_3D(1, 2, 5));

  V_4D w;
  EXPECT_THROWS_FAILURE(w[4] = 0, "Error in V_4D[4], index must be between [0,3]\n");
  w[3] = 2;
  EXPECT_EQ(w[3], 2);

  Matrix m;
  EXPECT_THROWS_FAILURE(m * std::vector<double>(3, 1.0),
                        "Error in operator* in Matrix, vector size must be 4\n");
  // A default Matrix acts as the identity, so a vector of the right length comes back unchanged.
  EXPECT_EQ(m * std::vector<double>({1, 2, 3, 1}), std::vector<double>({1, 2, 3, 1}));

  int_vector list(std::vector<int>{1, 2, 3});
  EXPECT_THROWS_FAILURE(list[3] = 0, "Error in operator [] in int_vector, k_vertex [3] is not "
                                     "correct because int_list.size()=[3] \n");
  EXPECT_THROWS_FAILURE(list.resize(-1),
                        "error in resize in int_vector, size[-1] is not correct\n");
  // The refused write and the refused resize must leave three elements, or 4 would not land in
  // fourth place.
  list.add(4);
  EXPECT_EQ(list.get_vector(), (std::vector<int>{1, 2, 3, 4}));

  double_vector reals;
  EXPECT_THROWS_FAILURE(reals.resize(-3),
                        "error in resize in double_vector, size[-3] is not correct\n");
  reals.add(0.5);
  EXPECT_EQ(reals.size(), 1);

  Vector_parameter parameter;
  parameter.resize_double(1);
  EXPECT_THROWS_FAILURE(parameter.get_double(1),
                        "Error in get_double(1) in Vector_parameter, size=1\n");
  // resize_double(1) made a real list but no integer list, so there is no integer list 0 to
  // resize. The two-argument form sets the length of an existing list and does not create one.
  EXPECT_THROWS_FAILURE(parameter.resize_int(0, 4),
                        "Error in resize_int(0,4) in Vector_parameter, size=0\n");
  parameter.get_double(0).add(2.5);
  EXPECT_EQ(parameter.get_double(0, 0), 2.5);
}

TEST(ThrowMode, Geometry)
{
  Segment a(V_3D(0, 0, 0), V_3D(1, 0, 0));
  // Both segments run along x, one at y=0 and one at y=1, so no single pair of closest points
  // exists.
  EXPECT_THROWS_FAILURE(a.closest_to_segment(Segment(V_3D(0, 1, 0), V_3D(1, 1, 0))),
                        "Error in closest_point_in_segment, lines are almost parallel\n");
  // The other segment runs along z through (0.5, 1, 0), so the closest points are (0.5, 0, 0) and
  // (0.5, 1, 0), at distance 1.
  EXPECT_NEAR(a.distance_to_segment(Segment(V_3D(0.5, 1, -1), V_3D(0.5, 1, 1))), 1, 1e-6);

  Triangle t(V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(0, 1, 0));
  EXPECT_THROWS_FAILURE(t[3], "Error in operator[3] in Triangle, index must be in [0,3]\n");
  EXPECT_EQ(t[1], V_3D(1, 0, 0));

  Polygon p;
  p.add_vertex(0, 0, 0);
  p.add_vertex(1, 0, 0);
  EXPECT_THROWS_FAILURE(p.normal(), "Error in normal() in Polygon, Polygon size is not ok [2]\n");
  // The size is tested before the old corners are replaced: the polygon keeps its two vertices,
  // and a third one then makes normal() work.
  EXPECT_THROWS_FAILURE(p.set_polygon({V_3D(5, 5, 5)}),
                        "Error in set_polygon in Polygon, size of given polygon=1 < 3\n");
  EXPECT_EQ(p.size(), 2);
  p.add_vertex(0, 1, 0);
  EXPECT_EQ(p.normal(), V_3D(0, 0, 1));
}

TEST(ThrowMode, PointSet)
{
  Point_set s;
  s.add_vertex(1, 2, 3);
  EXPECT_THROWS_FAILURE(s.resize(-1), "Error in resize in Point_set, n (-1) is negative\n");
  EXPECT_THROWS_FAILURE(s.delete_index(0, 3),
                        "Error in delete_index in Point_set, (k_start,k_end)=(0,3) and size=1\n");
  // The size in this message counts coordinates, not vertices: one vertex gives size(3).
  EXPECT_THROWS_FAILURE(s(1), "Error in operator() in Point_set index(1) is not correct in "
                              "size(3)\n");
  s.add_vertex(4, 5, 6);
  EXPECT_EQ(s.size(), 2);
  EXPECT_EQ(s(1), V_3D(4, 5, 6));
}

TEST(ThrowMode, ConnectivityAddsNothingAndLeavesNoHalfBuiltTable)
{
  const char* too_small = "Error polygon size [2] in add_polygon<3\n";
  Connectivity c;
  c.add_polygon(0, 1, 2);
  EXPECT_THROWS_FAILURE(c.add_polygon(std::vector<int>{0, 1}), too_small);
  EXPECT_THROWS_FAILURE(c.add_polygon(int_vector()), "Error polygon size [0] in add_polygon<3\n");
  // One triangle takes four entries, its three corners and the closing -1. The two refused
  // polygons must not add even a marker.
  EXPECT_EQ(c.size_index(), 4);
  c.build_all_index();
  EXPECT_THROWS_FAILURE(c.get_index(1, 0), "Error in get_index, k_polygon(1) is not correct with "
                                           "size 1 in Connectivity\n");
  EXPECT_THROWS_FAILURE(c.find_polygon({1, 1, 2}),
                        "Error polygon given in find_polygon in Connectivity is not correct, two "
                        "index are the same=degenerated polygon [1]\n");

  // A rebuild that fails leaves every derived table empty, as before the first build.
  Connectivity broken;
  broken.add_polygon(0, 1, 2);
  broken.build_all_index();
  // The list is now 0 1 2 -1 7: five entries, the last of them not a -1, which the build refuses.
  broken.add_index(7);
  EXPECT_THROWS_FAILURE(broken.build_all_index(),
                        "Error index_polygon of size(5) does not end with -1 [7]\n");
  EXPECT_EQ(broken.polygon_number(), 0);
  EXPECT_EQ(broken.get_triangle_number(), 0);
  EXPECT_EQ(broken.vertex_number(), 0);
  EXPECT_THROWS_FAILURE(broken.get_one_ring(0), "Error in get_one_ring(0), size of one_ring=0\n");
  // The failed build kept the raw list, so these entries complete the stray 7 to a second polygon
  // 7, 8, 9, and the next build succeeds.
  for (int entry : {8, 9, -1})
    broken.add_index(entry);
  broken.build_all_index();
  EXPECT_EQ(broken.polygon_number(), 2);
  EXPECT_EQ(broken.get_index_of_polygon(1), (std::vector<int>{7, 8, 9}));

  // Deleting the only polygon leaves no vertex for the ring tables.
  Connectivity single;
  single.add_polygon(0, 1, 2);
  single.build_all_index();
  // The polygon is taken out of the index list before the tables are rebuilt. The rebuild then
  // fails on an empty list, but the removal stands, so size_index() is 0 afterwards.
  EXPECT_THROWS_FAILURE(single.delete_polygon(0), "Error in build_one_ring, max_index=0\n");
  EXPECT_EQ(single.size_index(), 0);
  EXPECT_EQ(single.polygon_number(), 0);
  single.add_polygon(3, 4, 5);
  single.build_all_index();
  EXPECT_EQ(single.get_one_ring(4).get_vector(), (std::vector<int>{3, 5}));
}

TEST(ThrowMode, MeshObjectOperations)
{
  const std::string degenerate_line = "Error polygon size [2] in add_polygon<3\n";
  // The corners lie away from the mesh's own vertices, so a vertex appended before the polygon is
  // refused would show in the vertex count.
  Polygon segment;
  segment.add_vertex(5, 5, 5);
  segment.add_vertex(6, 5, 5);
  Mesh_object two_corners = two_corner_mesh();

  struct Case {
    const char* name;
    std::function<void(Mesh_object&)> fail;
    std::string line;
    // False just for the last case, whose own steps add a polygon before the call that fails.
    bool unchanged; // the failed call left the mesh as it was
  } cases[] = {
      {"get_polygon", [](Mesh_object& m) { m.get_polygon(2); },
       "Error in get_polygon(2) in Mesh_object, size=2\n", true},
      {"add_unique_polygon", [&](Mesh_object& m) { m.add_unique_polygon(segment); },
       degenerate_line, true},
      {"+= a mesh with a two-corner polygon", [&](Mesh_object& m) { m += two_corners; },
       degenerate_line, true},
      {"vertex normal without normals", [](Mesh_object& m) { m.get_vertex_normal(0); },
       "Error in get_vertex_normal(0), normal are not calculated for each vertex (type=-1)\n",
       true},
      {"per-corner colour getter",
       [](Mesh_object& m) {
         double r, g, b, a;
         m.get_per_polygon_and_vertex_color(0, 0, &r, &g, &b, &a);
       },
       "Error in set_per_polygon_and_vertex_color(0,0,...), size is not correct\n", true},
      {"normals over a polygon of vertices the mesh does not have",
       [](Mesh_object& m) {
         // Normals per polygon are built first, so the failing build per vertex starts from a mesh
         // that already has normals. Polygon 4, 5, 6 passes the connectivity build and fails when
         // vertex 4 is read: four vertices hold 12 coordinates.
         m.build_normal_per_polygon();
         m.add_polygon(4, 5, 6);
         m.build_connectivity_index();
         m.build_normal_per_vertex();
       },
       "Error in operator() in Point_set index(4) is not correct in size(12)\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh mesh, so the damage of one failure cannot hide or cause another.
    Mesh_object mesh = two_triangles();
    const std::string before = contents(mesh);
    EXPECT_THROWS_FAILURE(c.fail(mesh), c.line);
    if (c.unchanged) {
      EXPECT_EQ(contents(mesh), before);
    }
    // No normal build leaves a part of its normals behind.
    EXPECT_EQ(mesh.normal_type(), -1);
    // Runs for the changed mesh too: a failure may leave the caller's own additions in place, but
    // never a mesh that cannot be built again.
    expect_mesh_usable(mesh);
  }
}
