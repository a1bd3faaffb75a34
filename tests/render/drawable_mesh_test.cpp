/*
 * Checks how build_drawable() unrolls an indexed mesh into flat arrays with one entry per polygon
 * corner, so a vertex shared by two polygons is stored twice. Most tests build a small mesh,
 * convert it and compare the arrays with values read back from the mesh corner by corner. Index
 * lists are sorted by corner count: triangles, quads, and larger polygons with their sizes kept
 * apart. The attribute arrays follow the same corner order, and the flags and range checks at the
 * end depend on their lengths.
 */
#include "render/Drawable_mesh.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <cmath>
#include <vector>

namespace
{

// Vertices 0..n-1 on a helix about the z axis, then the given polygons.
Mesh_object helix_mesh(int n_vertex, const Polygons& polygons)
{
  // Vertex i sits at angle 0.7 * i radians and height 0.1 * i, so no two vertices coincide and a
  // corner copied from the wrong vertex changes the coordinates.
  std::vector<V_3D> vertices;
  for (int i = 0; i < n_vertex; ++i)
    vertices.push_back(V_3D(std::cos(i * 0.7), std::sin(i * 0.7), 0.1 * i));
  return mesh_of(vertices, polygons);
}

// An attribute layout and its type code (whose meaning differs between normals and colours).
struct Layout {
  const char* name;
  // For normals 1 is per polygon and 2 per vertex; for colours 1 is per vertex and 2 per polygon.
  // 3 is per corner for both.
  int kind;
};

// Gives count consecutive numbers starting at first: range(8, 4) is 8, 9, 10, 11.
std::vector<int> range(int first, int count)
{
  std::vector<int> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    values[static_cast<std::size_t>(i)] = first + i;
  return values;
}

// Coordinates of every corner of the mesh, in corner order.
std::vector<double> corner_points(const Mesh_object& mesh)
{
  // Reads through the mesh's own index, three numbers per corner, so a quad adds 12 and a shared
  // vertex appears once for each polygon that uses it.
  std::vector<double> points;
  for (int k = 0; k < mesh.polygon_number(); ++k)
    for (int j = 0; j < mesh.polygon_size(k); ++j)
      for (int d = 0; d < 3; ++d)
        points.push_back(mesh.get_vertex(k, j, d));
  return points;
}

} // namespace

TEST(Drawable_mesh, FreshAndDestroyedHoldNothing)
{
  Drawable_mesh fresh;
  EXPECT_EQ(fresh.get_texture_number(), -1);
  EXPECT_EQ(fresh.point_set_pointer(), nullptr);
  EXPECT_EQ(fresh.connectivity_polygons_pointer(), nullptr);

  Mesh_object cube;
  cube.set_cube();
  cube.build_normal_per_vertex();
  cube.fill_color(1, 0, 0, 1);
  Drawable_mesh drawable;
  drawable.build_drawable(cube);
  drawable.set_texture_number(7);
  EXPECT_EQ(drawable.destroy(), 0);
  EXPECT_EQ(drawable.get_texture_number(), -1);
  EXPECT_EQ(drawable.triangle_number(), 0);
  EXPECT_EQ(drawable.quad_number(), 0);
  EXPECT_EQ(drawable.polygon_number(), 0);
  EXPECT_EQ(drawable.is_normal(), 0);
  EXPECT_EQ(drawable.is_color(), 0);
  EXPECT_TRUE(drawable.point_set.empty());
  EXPECT_TRUE(drawable.normal.empty());
  EXPECT_TRUE(drawable.color.empty());
  EXPECT_TRUE(drawable.connectivity_quads.empty());
  // The storage stays for the next build.
  EXPECT_GE(drawable.point_set.capacity(), 72u);
  // After destroy() the pointer may be non-null although there is nothing to draw, unlike in a
  // fresh object. The counts tell whether there is data, not the pointer.
  EXPECT_NE(drawable.point_set_pointer(), nullptr);
}

TEST(Drawable_mesh, TriangleWithVertexNormals)
{
  Mesh_object mesh = helix_mesh(3, {{0, 1, 2}});
  mesh.build_normal_per_vertex();
  Drawable_mesh d;
  EXPECT_EQ(d.build_drawable(mesh), 0);
  EXPECT_EQ(d.point_set, corner_points(mesh));
  ASSERT_EQ(d.normal.size(), 9u);
  // The only polygon lists its vertices as 0, 1, 2, so corner j is vertex j and its normal starts
  // at position 3 * j.
  for (int j = 0; j < 3; ++j) {
    const V_3D n = mesh.get_vertex_normal(j);
    EXPECT_EQ(std::vector<double>(d.normal.begin() + 3 * j, d.normal.begin() + 3 * j + 3),
              std::vector<double>({n.x, n.y, n.z}));
  }
  EXPECT_TRUE(d.color.empty());
  EXPECT_TRUE(d.texture.empty());
  EXPECT_EQ(d.connectivity_triangles, std::vector<int>({0, 1, 2}));
  EXPECT_EQ(d.is_normal(), 1);
  EXPECT_EQ(d.is_color(), 0);
  EXPECT_EQ(d.is_texture(), 0);
  EXPECT_EQ(d.get_texture_number(), -1);
  EXPECT_EQ(d.triangle_number(), 1);
  EXPECT_EQ(d.get_connectivity_triangles(0, 2), 2.0);
  EXPECT_EQ(d.get_point_set(2, 1), mesh.get_vertex(2, 1));
  EXPECT_EQ(d.normal_pointer(), d.normal.data());
}

TEST(Drawable_mesh, CubeHasOneVertexPerCorner)
{
  Mesh_object cube;
  cube.set_cube();
  Drawable_mesh d;
  d.build_drawable(cube);
  // 6 quads of 4 corners make 24 corners, and 3 coordinates each make 72 numbers.
  EXPECT_EQ(d.point_set.size(), 72u);
  EXPECT_EQ(d.point_set, corner_points(cube));
  EXPECT_EQ(d.connectivity_quads, range(0, 24));
  EXPECT_EQ(d.quad_number(), 6);
  EXPECT_EQ(d.triangle_number(), 0);
  EXPECT_EQ(d.polygon_number(), 0);
  // Quad 5, corner 3 is entry 5 * 4 + 3 = 23, the last one.
  EXPECT_EQ(d.get_connectivity_quads(5, 3), 23.0);
  EXPECT_EQ(d.is_normal(), 0);
}

TEST(Drawable_mesh, IndexListsByCornerCount)
{
  // Triangle, pentagon, quad, hexagon, triangle: corners 0-2, 3-7, 8-11, 12-17, 18-20.
  const Mesh_object mesh =
      helix_mesh(8, {{0, 1, 2}, {0, 1, 2, 3, 4}, {4, 5, 6, 7}, {0, 2, 3, 4, 5, 6}, {7, 6, 5}});
  Drawable_mesh d;
  d.build_drawable(mesh);
  EXPECT_EQ(d.point_set, corner_points(mesh));
  // Indices number corners, not mesh vertices: the last triangle uses vertices 7, 6, 5 but is
  // listed as corners 18 to 20.
  EXPECT_EQ(d.connectivity_triangles, std::vector<int>({0, 1, 2, 18, 19, 20}));
  EXPECT_EQ(d.connectivity_quads, range(8, 4));
  EXPECT_EQ(d.connectivity_polygons_size, std::vector<int>({5, 6}));
  // The large polygons follow each other without a separator, the pentagon's corners 3 to 7 and
  // then the hexagon's 12 to 17. The sizes 5 and 6 are needed to tell where one ends.
  std::vector<int> large = range(3, 5);
  const std::vector<int> hexagon = range(12, 6);
  large.insert(large.end(), hexagon.begin(), hexagon.end());
  EXPECT_EQ(d.connectivity_polygons, large);
  EXPECT_EQ(d.triangle_number(), 2);
  EXPECT_EQ(d.quad_number(), 1);
  EXPECT_EQ(d.polygon_number(), 2);
  EXPECT_EQ(d.polygon_size(0), 5);
  EXPECT_EQ(d.polygon_size(1), 6);
  EXPECT_EQ(d.connectivity_polygons_size_pointer()[1], 6);
}

TEST(Drawable_mesh, PolygonOfTwoCornersKeepsItsCornersUnindexed)
{
  Mesh_object mesh = helix_mesh(4, {{0, 1, 2}});
  // Enters the polygon as raw index entries, with -1 as its end mark, because add_polygon()
  // refuses two corners.
  for (int entry : {2, 3, -1})
    mesh.add_index(entry);
  mesh.add_polygon(1, 2, 3);
  mesh.build_connectivity_index();
  ASSERT_EQ(mesh.polygon_number(), 3);
  Drawable_mesh d;
  d.build_drawable(mesh);
  // The corners are 3 + 2 + 3 = 8. The two-corner polygon takes corners 3 and 4 without being
  // drawn, so the last triangle starts at 5; skipping its points would shift every later index.
  EXPECT_EQ(d.point_set.size(), 3u * 8);
  EXPECT_EQ(d.point_set, corner_points(mesh));
  EXPECT_EQ(d.connectivity_triangles, std::vector<int>({0, 1, 2, 5, 6, 7}));
}

TEST(Drawable_mesh, NormalsOfEveryKind)
{
  // A quad and a triangle sharing an edge, folded so that the crease splits the corner normals.
  std::vector<V_3D> corners = unit_square_corners();
  // Lifts the fifth vertex to z = 1, so the triangle on the edge between vertices 3 and 2 leans
  // out of the square's plane.
  corners.push_back(V_3D(0.5, 1.5, 1));
  const Mesh_object base = mesh_of(corners, {{0, 1, 2, 3}, {3, 2, 4}});

  for (const Layout& c :
       {Layout{"per polygon", 1}, Layout{"per vertex", 2}, Layout{"per corner", 3}}) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh = base;
    build_normals_of_kind(mesh, c.kind, 0.1);
    ASSERT_EQ(mesh.normal_type(), c.kind);
    // Holds one normal for each of the 4 + 3 corners whatever the kind, 21 numbers in all. A
    // polygon's normal is simply repeated for its corners.
    std::vector<double> expected;
    for (int k = 0; k < mesh.polygon_number(); ++k)
      for (int j = 0; j < mesh.polygon_size(k); ++j) {
        const V_3D n = c.kind == 1   ? mesh.get_polygon_normal(k)
                       : c.kind == 2 ? mesh.get_vertex_normal(k, j)
                                     : mesh.get_polygon_and_vertex_normal(k, j);
        expected.insert(expected.end(), {n.x, n.y, n.z});
      }
    Drawable_mesh d;
    d.build_drawable(mesh);
    EXPECT_EQ(d.normal, expected);
    EXPECT_EQ(d.is_normal(), 1);
  }
  // The kinds really differ on this mesh, so the comparison above tells them apart.
  Mesh_object per_polygon = base, per_vertex = base;
  per_polygon.build_normal_per_polygon();
  per_vertex.build_normal_per_vertex();
  // Corner 3 of the quad lies on the fold, where the vertex normal takes in both polygons. Corner
  // 0 belongs to the quad alone and could not show a difference.
  EXPECT_FALSE(per_polygon.get_polygon_normal(0) == per_vertex.get_vertex_normal(0, 3));
}

TEST(Drawable_mesh, ColoursOfEveryKind)
{
  const Mesh_object base = helix_mesh(5, {{0, 1, 2, 3}, {3, 2, 4}});
  for (const Layout& c :
       {Layout{"per vertex", 1}, Layout{"per polygon", 2}, Layout{"per corner", 3}}) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh = base;
    std::vector<double> expected;
    // Runs on across the polygons and is not reset, matching the order in which the drawable
    // stores its corners.
    int corner = 0;
    for (int k = 0; k < mesh.polygon_number(); ++k)
      for (int j = 0; j < mesh.polygon_size(k); ++j, ++corner) {
        const int v = mesh.get_index(k, j);
        // Distinct per vertex, per polygon or per corner, so a wrong source shows.
        const double key = c.kind == 1 ? v : c.kind == 2 ? k : corner;
        // With at most 7 corners the key stays between 0 and 6, which keeps the channels within 0
        // to 1. Key 4 gives r = 0.4, b = 0.6 and a = 0.45. Vertices 2 and 3 occur in both
        // polygons, but in the per vertex case they get the same colour twice.
        const double r = 0.1 * key, g = 0.5, b = 1 - 0.1 * key, a = 0.25 + 0.05 * key;
        if (c.kind == 1)
          mesh.set_per_vertex_color(v, r, g, b, a);
        else if (c.kind == 2)
          mesh.set_per_polygon_color(k, r, g, b, a);
        else
          mesh.set_per_polygon_and_vertex_color(k, j, r, g, b, a);
        expected.insert(expected.end(), {r, g, b, a});
      }
    ASSERT_EQ(mesh.color_type(), c.kind);
    Drawable_mesh d;
    d.build_drawable(mesh);
    EXPECT_EQ(d.color, expected);
    EXPECT_EQ(d.is_color(), 1);
    EXPECT_TRUE(d.normal.empty());
  }
}

TEST(Drawable_mesh, TextureCoordinatesFlipV)
{
  Mesh_object quad = helix_mesh(4, {{0, 1, 2, 3}});
  quad.add_intermediate_texture(0, 0.25);
  quad.add_intermediate_texture(1, 0.25);
  quad.add_intermediate_texture(1, 1);
  quad.add_intermediate_texture(0, 0);
  // Names the four pairs by their position, one per corner. In the drawable u stays and v becomes
  // 1 - v, so (0, 0.25) turns into (0, 0.75) and (1, 1) into (1, 0).
  quad.add_polygon_texture({0, 1, 2, 3});
  quad.set_texture_number(12);
  Drawable_mesh d;
  d.build_drawable(quad);
  EXPECT_EQ(d.texture, std::vector<double>({0, 0.75, 1, 0.75, 1, 0, 0, 1}));
  EXPECT_EQ(d.is_texture(), 1);
  EXPECT_EQ(d.get_texture_number(), 12);
  EXPECT_EQ(d.texture_pointer(), d.texture.data());

  const Drawable_mesh copy(d);
  EXPECT_EQ(copy.texture, d.texture);
  EXPECT_EQ(copy.point_set, d.point_set);
  EXPECT_EQ(copy.connectivity_quads, d.connectivity_quads);
  EXPECT_EQ(copy.get_texture_number(), 12);
}

TEST(Drawable_mesh, FlagsNeedOneEntryPerCorner)
{
  const Mesh_object mesh = helix_mesh(3, {{0, 1, 2}});
  struct Case {
    const char* name;
    // These are lengths in numbers, not corners. The triangle's 3 corners need 9 for normals, 12
    // for colours and 6 for texture.
    std::size_t normals, colours, textures;
    int is_normal, is_color, is_texture;
  };
  // In the last row 15 / 4 and 7 / 2 both round down to 3, the corner count, so those two flags
  // stay set; 10 differs from 9, so the normal flag does not.
  const Case cases[] = {
      {"all empty", 0, 0, 0, 0, 0, 0},
      {"one per corner", 9, 12, 6, 1, 1, 1},
      {"one corner short", 6, 8, 4, 0, 0, 0},
      // Colours and texture compare whole corners (integer division); normals the exact size.
      {"part of one more corner", 10, 15, 7, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawable_mesh d;
    d.build_drawable(mesh);
    d.normal.assign(c.normals, 0.5);
    d.color.assign(c.colours, 0.5);
    d.texture.assign(c.textures, 0.5);
    EXPECT_EQ(d.is_normal(), c.is_normal);
    EXPECT_EQ(d.is_color(), c.is_color);
    EXPECT_EQ(d.is_texture(), c.is_texture);
  }
}

TEST(Drawable_mesh, RangeErrors)
{
  // A triangle and a quad give 7 corners, or 21 coordinates, and no larger polygon. polygon_size()
  // counts the larger ones alone, so even polygon 0 is out of range.
  Mesh_object mixed = helix_mesh(5, {{0, 1, 2}, {1, 2, 3, 4}});
  Drawable_mesh d;
  d.build_drawable(mixed);
  EXPECT_FAILS_WITH(d.polygon_size(0),
                    "ERROR in Drawable_mesh in polygon_size(k_polygon=0), polygon number is 0\n");
  EXPECT_FAILS_WITH(d.polygon_size(-1),
                    "ERROR in Drawable_mesh in polygon_size(k_polygon=-1), polygon number is 0\n");
  // Position 7 * 3 + 0 = 21 is the first one past the end.
  EXPECT_FAILS_WITH(d.get_point_set(7, 0),
                    "Error in get_point_set(7,0) in Drawable_mesh, point_set.size()=21\n");
  EXPECT_FAILS_WITH(d.get_point_set(-1, 2),
                    "Error in get_point_set(-1,2) in Drawable_mesh, point_set.size()=21\n");
  // An element index below the array is refused as well as one past it.
  EXPECT_FAILS_WITH(d.get_point_set(0, -1),
                    "Error in get_point_set(0,-1) in Drawable_mesh, point_set.size()=21\n");
  // The position would be 3000000000, more than a 32-bit int can hold, and the call must still be
  // refused instead of wrapping round to a valid place.
  EXPECT_FAILS_WITH(d.get_point_set(1000000000, 0),
                    "Error in get_point_set(1000000000,0) in Drawable_mesh, point_set.size()=21\n");
  EXPECT_FAILS_WITH(d.get_connectivity_triangles(0, 3),
                    "Error in get_connectivity_triangle(0,3) in Drawable_mesh, "
                    "connectivity_triangles.size()=3\n");
  // Position 1 * 4 + 0 = 4 equals the size of the one quad's list, so it is just past the end.
  EXPECT_FAILS_WITH(d.get_connectivity_quads(1, 0), "Error in get_connectivity_quads(1,0) in "
                                                    "Drawable_mesh, connectivity_quads.size()=4\n");
  // Only the combined position is tested: (0, 4) reads y of corner 1.
  EXPECT_EQ(d.get_point_set(0, 4), mixed.get_vertex(1, 1));
}
