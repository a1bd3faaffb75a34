/*
 * Checks how a mesh stores and returns colours: four numbers per element in one list of doubles in
 * v_parameter slot 1, where an element is a vertex (type 1), a polygon (type 2) or a polygon
 * corner (type 3). Setters switch the type and resize the list when needed, keeping old values at
 * their positions; getters just read what is there. The per-vertex and per-polygon getters return
 * -1 when the mesh has another colour type, whereas the per-corner getter fails with a message, as
 * do positions outside the list.
 */
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <vector>

namespace
{

struct Rgba {
  double r, g, b, a;
};

bool operator==(const Rgba& x, const Rgba& y)
{
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
  return out << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// Preset for the outputs of a getter, so that a getter returning -1 can be shown to have written
// nothing.
const Rgba untouched = {-7, -7, -7, -7};

Rgba vertex_color(const Mesh_object& mesh, int k_vertex, int expected_result = 0)
{
  Rgba c = untouched;
  EXPECT_EQ(mesh.get_per_vertex_color(k_vertex, &c.r, &c.g, &c.b, &c.a), expected_result);
  return c;
}

Rgba polygon_color(const Mesh_object& mesh, int k_polygon, int expected_result = 0)
{
  Rgba c = untouched;
  EXPECT_EQ(mesh.get_per_polygon_color(k_polygon, &c.r, &c.g, &c.b, &c.a), expected_result);
  return c;
}

// Takes no expected result: a corner that cannot be read ends in a failure message, not in a
// return code.
Rgba corner_color(const Mesh_object& mesh, int k_polygon, int k_index)
{
  Rgba c = untouched;
  EXPECT_EQ(mesh.get_per_polygon_and_vertex_color(k_polygon, k_index, &c.r, &c.g, &c.b, &c.a), 0);
  return c;
}

std::vector<double> stored_colors(const Mesh_object& mesh)
{
  std::vector<double> values;
  // Slot 1 has to exist already, so this is for meshes that have been given colours.
  const double_vector& list = mesh.v_parameter[1].get_double(0);
  for (int k = 0; k < list.size(); ++k)
    values.push_back(list[k]);
  return values;
}

Mesh_object one_triangle()
{
  return mesh_of({V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(0, 1, 0)}, {{0, 1, 2}});
}

// Triangles (0, 1, 2) and (0, 2, 3) on 4 vertices.
Mesh_object two_triangles()
{
  return mesh_of({V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(0, 1, 0), V_3D(-1, 0, 0)},
                 {{0, 1, 2}, {0, 2, 3}});
}

TEST(MeshObjectColor, FillColorGivesEveryVertexTheColour)
{
  Mesh_object mesh = one_triangle();
  EXPECT_EQ(mesh.fill_color(0.1, 0.4, 0.2, 1), 0);
  EXPECT_EQ(mesh.color_type(), 1);
  // Stops the test if a slot is missing, since the next lines index into both.
  ASSERT_EQ(mesh.v_parameter.size(), 2u);
  EXPECT_EQ(mesh.v_parameter[0].size_int(), 0); // normals slot created empty
  EXPECT_EQ(mesh.v_parameter[1].size_double(0), 12);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(vertex_color(mesh, i), (Rgba{0.1, 0.4, 0.2, 1}));
  // The corner form reads the vertex of the corner: corner 2 of polygon 0 is vertex 2.
  Rgba c = untouched;
  EXPECT_EQ(mesh.get_per_vertex_color(0, 2, &c.r, &c.g, &c.b, &c.a), 0);
  EXPECT_EQ(c, (Rgba{0.1, 0.4, 0.2, 1}));
}

TEST(MeshObjectColor, NewColoursAreTransparentBlack)
{
  Mesh_object mesh = one_triangle();
  // The first setter call on an uncoloured mesh makes room for all three vertices, filled with
  // zeros, before it writes vertex 1.
  EXPECT_EQ(mesh.set_per_vertex_color(1, 1, 0, 0, 1), 0);
  EXPECT_EQ(vertex_color(mesh, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(vertex_color(mesh, 1), (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(vertex_color(mesh, 2), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(mesh.set_per_vertex_color(0, 2, 0, 1, 0, 1), 0); // corner 2 of polygon 0: vertex 2
  EXPECT_EQ(vertex_color(mesh, 2), (Rgba{0, 1, 0, 1}));
}

TEST(MeshObjectColor, GettersOfAnotherTypeReturnMinusOneAndWriteNothing)
{
  Mesh_object none = one_triangle();
  EXPECT_EQ(vertex_color(none, 0, -1), untouched);
  EXPECT_EQ(polygon_color(none, 0, -1), untouched);

  Mesh_object per_vertex = one_triangle();
  per_vertex.fill_color(1, 1, 1, 1);
  EXPECT_EQ(polygon_color(per_vertex, 0, -1), untouched);

  Mesh_object per_polygon = one_triangle();
  EXPECT_EQ(per_polygon.set_per_polygon_color(0, 0.5, 0.25, 0, 1), 0);
  EXPECT_EQ(per_polygon.color_type(), 2);
  EXPECT_EQ(polygon_color(per_polygon, 0), (Rgba{0.5, 0.25, 0, 1}));
  EXPECT_EQ(vertex_color(per_polygon, 0, -1), untouched);
}

TEST(MeshObjectColor, ResizingKeepsValuesInPlace)
{
  Mesh_object mesh = one_triangle();
  mesh.fill_color(0.1, 0.2, 0.3, 0.4);
  mesh.add_vertex(1, 1, 0);
  EXPECT_EQ(vertex_color(mesh, 0, -1), untouched); // 12 values no longer match 4 vertices
  // The setter first grows the list from 12 to 16 values; the old ones stay at the front.
  EXPECT_EQ(mesh.set_per_vertex_color(3, 1, 1, 1, 1), 0);
  EXPECT_EQ(mesh.v_parameter[1].size_double(0), 16);
  EXPECT_EQ(vertex_color(mesh, 2), (Rgba{0.1, 0.2, 0.3, 0.4}));
  EXPECT_EQ(vertex_color(mesh, 3), (Rgba{1, 1, 1, 1}));

  mesh.add_vertex(2, 2, 0);
  EXPECT_EQ(mesh.fill_color(0, 0, 1, 1), 0);
  EXPECT_EQ(vertex_color(mesh, 4), (Rgba{0, 0, 1, 1}));

  // Switching type keeps the leftover values at their positions: polygon 0 reads vertex 0's.
  mesh.set_per_vertex_color(0, 0.7, 0.6, 0.5, 0.4);
  // One polygon needs four values, so the list shrinks from 20 to 4, and what remains is the
  // colour of vertex 0.
  EXPECT_EQ(mesh.set_per_polygon_color(), 0);
  EXPECT_EQ(mesh.color_type(), 2);
  EXPECT_EQ(stored_colors(mesh), (std::vector<double>{0.7, 0.6, 0.5, 0.4}));
}

TEST(MeshObjectColor, OutOfRangeElementsFailInTheList)
{
  Mesh_object mesh = one_triangle();
  mesh.fill_color(1, 1, 1, 1);
  const char* message = "Error in operator [] in double_vector, k_vertex [12] is not correct "
                        "because double_list.size()=[12] \n";
  // Vertex 3 starts at 4 * 3 = 12, one past the last of the 12 values. The list length still
  // matches the vertex count, so the getter does not return -1 and the list's own check reports
  // the position.
  EXPECT_FAILS_WITH(mesh.set_per_vertex_color(3, 0, 0, 0, 0), message);
  EXPECT_FAILS_WITH(vertex_color(mesh, 3), message);
  // The setter switches to per-polygon storage before it writes, so the list in the message has 4
  // values, not 12.
  EXPECT_FAILS_WITH(mesh.set_per_polygon_color(-1, 0, 0, 0, 0),
                    "Error in operator [] in double_vector, k_vertex [-4] is not correct because "
                    "double_list.size()=[4] \n");
}

TEST(MeshObjectColor, HugeIndicesDoNotWrapIntoTheArray)
{
  // 4 * 1073741824 wraps to 0 in 32 bits; the position must stay out of range instead.
  Mesh_object mesh = one_triangle();
  mesh.fill_color(1, 1, 1, 1);
  // Gives corner 1 of polygon 0 the huge index, so that the corner form of the setter meets it
  // too. Both calls must report the largest int as the position.
  mesh.get_index(0, 1) = 1073741824;
  const char* message = "Error in operator [] in double_vector, k_vertex [2147483647] is not "
                        "correct because double_list.size()=[12] \n";
  EXPECT_FAILS_WITH(vertex_color(mesh, 1073741824), message);
  EXPECT_FAILS_WITH(mesh.set_per_vertex_color(0, 1, 0, 0, 0, 0), message);
}

TEST(MeshObjectColor, PerCornerArrayBeyondTheIntRangeIsRefused)
{
  // 4 * P * V = 4 * 24000 * 24000 values do not fit an int-sized array.
  Mesh_object mesh;
  for (int i = 0; i < 24000; ++i)
    mesh.add_vertex(i, 0, 0);
  // The modulus keeps the last corner at or below 23997 + 2 = 23999, a valid vertex. Polygons
  // 23998 and 23999 therefore repeat the first two triangles.
  for (int p = 0; p < 24000; ++p)
    mesh.add_polygon(p % 23998, p % 23998 + 1, p % 23998 + 2);
  mesh.build_connectivity_index();
  // The repeated triangles have to count as polygons, or the product would be smaller than the
  // message states.
  ASSERT_EQ(mesh.polygon_number(), 24000);
  EXPECT_FAILS_WITH(mesh.set_per_polygon_and_vertex_color(),
                    "Error in set_per_polygon_and_vertex_color in Mesh_object, 2304000000 colour "
                    "values exceed the largest array\n");
}

TEST(MeshObjectColor, AlphaIsClampedToZeroOne)
{
  Mesh_object mesh = two_triangles();
  EXPECT_EQ(mesh.increase_alpha(0.3), -1);
  mesh.set_per_vertex_color(0, 0.5, 0.5, 0.5, 0.8);
  mesh.set_per_vertex_color(1, 0.5, 0.5, 0.5, 0.2);
  mesh.set_per_vertex_color(2, 0.5, 0.5, 0.5, 0.5);
  // Vertex 0 would go from 0.8 to 1.1 and is cut to 1; vertex 3, whose colour was never set, rises
  // from 0 to 0.3.
  EXPECT_EQ(mesh.increase_alpha(0.3), 0);
  EXPECT_EQ(vertex_color(mesh, 0).a, 1);
  EXPECT_DOUBLE_EQ(vertex_color(mesh, 1).a, 0.5);
  EXPECT_DOUBLE_EQ(vertex_color(mesh, 2).a, 0.8);
  EXPECT_EQ(vertex_color(mesh, 0).r, 0.5); // colour channels untouched
  // Vertex 1 would reach -0.1 and vertex 3 would reach -0.3, so both stop at 0, while vertex 2
  // goes from 0.8 to 0.2.
  EXPECT_EQ(mesh.decrease_alpha(0.6), 0);
  EXPECT_EQ(vertex_color(mesh, 1).a, 0);
  EXPECT_DOUBLE_EQ(vertex_color(mesh, 2).a, 0.2);
  EXPECT_EQ(vertex_color(mesh, 3).a, 0);

  // Per-corner colours: every fourth value of the whole 4 * P * V array.
  Mesh_object corners = two_triangles();
  corners.set_per_polygon_and_vertex_color();
  // Adding 2 takes each alpha from 0 past the limit, so each ends at 1, including those at
  // positions that no corner uses.
  corners.increase_alpha(2);
  const std::vector<double> values = stored_colors(corners);
  for (size_t k = 0; k < values.size(); ++k)
    EXPECT_EQ(values[k], k % 4 == 3 ? 1 : 0) << k;
}

TEST(MeshObjectColor, RgbCoordinatesOfTheUnitCube)
{
  Mesh_object mesh;
  mesh.set_cube();
  // The position becomes red, green and blue, with alpha 1: vertex 7 at (0, 1, 1) turns cyan.
  EXPECT_EQ(mesh.fill_color_rgb_coordinates(), 0);
  EXPECT_EQ(vertex_color(mesh, 0), (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(vertex_color(mesh, 1), (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(vertex_color(mesh, 6), (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(vertex_color(mesh, 7), (Rgba{0, 1, 1, 1}));
}

TEST(MeshObjectColor, PerCornerLayoutSpansFourTimesPTimesV)
{
  Mesh_object mesh = two_triangles();
  EXPECT_EQ(mesh.set_per_polygon_and_vertex_color(), 0);
  EXPECT_EQ(mesh.color_type(), 3);
  // 4 * 2 polygons * 4 vertices = 32 values, of which the six corners of the two triangles use the
  // first 24.
  EXPECT_EQ(mesh.v_parameter[1].size_double(0), 32);
  // First corner position of each polygon: corner k of polygon p starts at 4 * (start[p] + k).
  // Corner 1 of polygon 1 is thus at 4 * (3 + 1) = 16.
  EXPECT_EQ(mesh.v_parameter[1].get_int(1).get_vector(), (std::vector<int>{0, 3}));
  EXPECT_EQ(mesh.set_per_polygon_and_vertex_color(1, 1, 0.1, 0.2, 0.3, 0.4), 0);
  std::vector<double> expected(32, 0.0);
  expected[16] = 0.1;
  expected[17] = 0.2;
  expected[18] = 0.3;
  expected[19] = 0.4;
  EXPECT_EQ(stored_colors(mesh), expected);
  EXPECT_EQ(corner_color(mesh, 1, 1), (Rgba{0.1, 0.2, 0.3, 0.4}));
  // The corner number is not held to the polygon's size: corner 4 of polygon 0 gives 4 * (0 + 4) =
  // 16 as well.
  EXPECT_EQ(corner_color(mesh, 0, 4), (Rgba{0.1, 0.2, 0.3, 0.4})); // the same position
  EXPECT_EQ(corner_color(mesh, 0, 0), (Rgba{0, 0, 0, 0}));
  // Unused positions up to the end of the array are addressable.
  EXPECT_EQ(corner_color(mesh, 1, 4), (Rgba{0, 0, 0, 0}));
}

TEST(MeshObjectColor, PerCornerSetterSetsUpOnFirstUse)
{
  Mesh_object mesh = two_triangles();
  mesh.fill_color(1, 1, 1, 1);
  // Switches from per-vertex storage and then writes values 8 to 11, which held the colour of
  // vertex 2 until now.
  EXPECT_EQ(mesh.set_per_polygon_and_vertex_color(0, 2, 0, 0, 1, 1), 0);
  EXPECT_EQ(mesh.color_type(), 3);
  EXPECT_EQ(mesh.v_parameter[1].size_double(0), 32);
  EXPECT_EQ(corner_color(mesh, 0, 2), (Rgba{0, 0, 1, 1}));
  // The 16 per-vertex values stay where they were and now serve corners 0 to 3; corner 4
  // (corner 1 of polygon 1) is new.
  EXPECT_EQ(corner_color(mesh, 0, 1), (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(corner_color(mesh, 1, 0), (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(corner_color(mesh, 1, 1), (Rgba{0, 0, 0, 0}));
}

TEST(MeshObjectColor, PerCornerSetUpFollowsAShrunkPolygonCount)
{
  Mesh_object mesh = two_triangles();
  mesh.set_per_polygon_and_vertex_color();
  // Removes both polygons while slot 1 still holds the start positions 0 and 3. The setter below
  // has to rebuild them for the single new polygon, which leaves just 0.
  mesh.get_connectivity().destroy();
  mesh.add_polygon(0, 1, 2);
  mesh.build_connectivity_index();
  EXPECT_EQ(mesh.set_per_polygon_and_vertex_color(0, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(mesh.v_parameter[1].get_int(1).get_vector(), (std::vector<int>{0}));
  EXPECT_EQ(corner_color(mesh, 0, 1), (Rgba{1, 0, 0, 1}));
}

TEST(MeshObjectColor, PerCornerFailures)
{
  Mesh_object none = two_triangles();
  // Unlike the setter, the getter does not set up per-corner storage on first use.
  EXPECT_FAILS_WITH(corner_color(none, 1, 2),
                    "Error in set_per_polygon_and_vertex_color(1,2,...), size is not correct\n");
  Mesh_object per_vertex = two_triangles();
  per_vertex.fill_color(1, 1, 1, 1);
  // The 16 per-vertex values are not the 32 that per-corner storage needs here.
  EXPECT_FAILS_WITH(corner_color(per_vertex, 0, 0),
                    "Error in set_per_polygon_and_vertex_color(0,0,...), size is not correct\n");

  Mesh_object mesh = two_triangles();
  mesh.set_per_polygon_and_vertex_color();
  // Corner 5 of polygon 1: position 4 * (3 + 5) = 32, whose last value 35 is outside 32.
  EXPECT_FAILS_WITH(corner_color(mesh, 1, 5),
                    "Error in set_per_polygon_and_vertex_color(1,5,...), size is not ok 35-32\n");
  EXPECT_FAILS_WITH(mesh.set_per_polygon_and_vertex_color(1, 5, 0.5, 0.25, 1, 0),
                    "Error in set_per_polygon_and_vertex_color(1,5,0.500000,0.250000,1.000000,"
                    "0.000000), size are not ok 35-32\n");
  // Position 4 * (0 - 1) = -4 does not exceed the upper bound, so the refusal comes from the list
  // and carries its message.
  EXPECT_FAILS_WITH(corner_color(mesh, 0, -1),
                    "Error in operator [] in double_vector, k_vertex [-4] is not correct because "
                    "double_list.size()=[32] \n");
  // A vertex added after the set-up breaks the 4 * P * V length.
  mesh.add_vertex(3, 3, 3);
  // Five vertices call for 4 * 2 * 5 = 40 values, but the list still has 32, so even corner 0 is
  // refused.
  EXPECT_FAILS_WITH(corner_color(mesh, 0, 0),
                    "Error in set_per_polygon_and_vertex_color(0,0,...), size is not correct\n");
}

} // namespace
