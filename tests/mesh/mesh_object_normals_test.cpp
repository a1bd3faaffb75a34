#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{

const double third = 1 / std::sqrt(3.0);

Mesh_object cube()
{
  Mesh_object mesh;
  mesh.set_cube();
  return mesh;
}

Mesh_object triangle(const V_3D& a, const V_3D& b, const V_3D& c)
{
  return mesh_of({a, b, c}, {{0, 1, 2}});
}

// Close enough for normals computed from single-precision vertices.
const double tolerance = 1e-6;

// The inward face normals of the cube of set_cube, in polygon order.
const V_3D cube_face_normal[6] = {V_3D(0, 0, 1),  V_3D(1, 0, 0), V_3D(0, 0, -1),
                                  V_3D(-1, 0, 0), V_3D(0, 1, 0), V_3D(0, -1, 0)};

// The smooth normal at a vertex of that cube points into the cube along the diagonal.
V_3D cube_vertex_normal(const Mesh_object& mesh, int k_vertex)
{
  const V_3D p = mesh.get_vertex_v3d(k_vertex);
  return V_3D(p.x == 0 ? third : -third, p.y == 0 ? third : -third, p.z == 0 ? third : -third);
}

TEST(MeshObjectNormals, TriangleFollowsTheRightHandRule)
{
  Mesh_object counter_clockwise = triangle(V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(0, 1, 0));
  EXPECT_EQ(counter_clockwise.build_normal_per_polygon(), 0);
  EXPECT_EQ(counter_clockwise.normal_type(), 1);
  expect_near(counter_clockwise.get_polygon_normal(0), V_3D(0, 0, 1), tolerance);
  Mesh_object clockwise = triangle(V_3D(0, 0, 0), V_3D(0, 1, 0), V_3D(1, 0, 0));
  clockwise.build_normal_per_polygon();
  expect_near(clockwise.get_polygon_normal(0), V_3D(0, 0, -1), tolerance);
}

TEST(MeshObjectNormals, OnlyTheFirstThreeCornersCount)
{
  Mesh_object mesh = mesh_of(
      {V_3D(0, 0, 0), V_3D(2, 0, 0), V_3D(0, 3, 0), V_3D(0, 0, 5), V_3D(1, 1, 1), V_3D(4, 4, 4)},
      {{0, 1, 2, 3}, // not planar
       {0, 4, 5}});  // collinear corners
  mesh.build_normal_per_polygon();
  expect_near(mesh.get_polygon_normal(0), V_3D(0, 0, 1), tolerance);
  expect_near(mesh.get_polygon_normal(1), V_3D(0, 0, 1), tolerance);
}

TEST(MeshObjectNormals, CubePerPolygonAndPerVertex)
{
  Mesh_object mesh = cube();
  mesh.build_normal_per_polygon();
  for (int p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    expect_near(mesh.get_polygon_normal(p), cube_face_normal[p], tolerance);
  }
  EXPECT_EQ(mesh.v_parameter[0].size_double(0), 18);

  EXPECT_EQ(mesh.build_normal_per_vertex(), 0);
  EXPECT_EQ(mesh.normal_type(), 2);
  EXPECT_EQ(mesh.v_parameter[0].size_int(), 1);
  EXPECT_EQ(mesh.v_parameter[0].size_double(0), 24);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    expect_near(mesh.get_vertex_normal(i), cube_vertex_normal(mesh, i), tolerance);
  }
  // Corner 2 of polygon 3 (2, 1, 5, 6) is vertex 5.
  expect_near(mesh.get_vertex_normal(3, 2), cube_vertex_normal(mesh, 5), tolerance);
}

TEST(MeshObjectNormals, CreaseAngleUnitsAndAllOrNothingSmoothing)
{
  // Faces of the cube meet at 90 degrees (1.5708 radians).
  const struct {
    double angle;
    bool smooth;
  } cases[] = {{30, false}, {100, true}, {3, true}, {3.2, false}, {1.5, false}, {1.6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    Mesh_object mesh = cube();
    EXPECT_EQ(mesh.build_normal_intermediate(c.angle), 0);
    EXPECT_EQ(mesh.normal_type(), 3);
    EXPECT_EQ(mesh.v_parameter[0].get_int(1).get_vector(), (std::vector<int>{0, 4, 8, 12, 16, 20}));
    EXPECT_EQ(mesh.v_parameter[0].size_double(0), 72);
    for (int p = 0; p < 6; ++p)
      for (int k = 0; k < 4; ++k)
        expect_near(mesh.get_polygon_and_vertex_normal(p, k),
                    c.smooth ? cube_vertex_normal(mesh, mesh.get_index(p, k)) : cube_face_normal[p],
                    tolerance);
  }
}

TEST(MeshObjectNormals, OneSharpPairMakesTheWholeVertexFlat)
{
  // Three triangles around vertex 0: polygon 1 tilted by 20 degrees from polygon 0 about the
  // y axis, polygon 2 standing at 90 degrees.
  const double s = std::sin(20 * M_PI / 180), c = std::cos(20 * M_PI / 180);
  Mesh_object mesh =
      mesh_of({V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(0, 1, 0), V_3D(-c, 0, s), V_3D(0, 0, 1)},
              {{0, 1, 2},   // normal (0, 0, 1)
               {0, 2, 3},   // normal (s, 0, c)
               {0, 4, 1}}); // normal (0, 1, 0)
  mesh.build_normal_intermediate(45);
  EXPECT_EQ(mesh.v_parameter[0].get_int(1).get_vector(), (std::vector<int>{0, 3, 6}));
  // Vertex 0 sees the 90 degree pair: all its corners stay flat, polygons 0 and 1 included.
  expect_near(mesh.get_polygon_and_vertex_normal(0, 0), V_3D(0, 0, 1), tolerance);
  expect_near(mesh.get_polygon_and_vertex_normal(1, 0), V_3D(s, 0, c), tolerance);
  expect_near(mesh.get_polygon_and_vertex_normal(2, 0), V_3D(0, 1, 0), tolerance);
  // Vertex 2 lies in polygons 0 and 1 only, within 45 degrees: smooth, halfway between.
  const V_3D halfway(std::sin(10 * M_PI / 180), 0, std::cos(10 * M_PI / 180));
  expect_near(mesh.get_polygon_and_vertex_normal(0, 2), halfway, tolerance);
  expect_near(mesh.get_polygon_and_vertex_normal(1, 1), halfway, tolerance);
  // Vertex 3 lies in polygon 1 alone.
  expect_near(mesh.get_polygon_and_vertex_normal(1, 2), V_3D(s, 0, c), tolerance);
}

TEST(MeshObjectNormals, CreaseTestAtAVertexOfManyEqualNormals)
{
  // Vertex 0 is the tip of a fan of 40 triangles in the plane z = 0 (polygons 0 to 39, one
  // normal 40 times) and of one standing triangle (polygon 40, normal (0, 1, 0)). Vertex 20
  // lies in polygons 18 and 19 only.
  std::vector<V_3D> vertices = {V_3D(0, 0, 0)};
  for (int i = 0; i <= 40; ++i)
    vertices.push_back(V_3D(std::cos(i * 0.05), std::sin(i * 0.05), 0));
  vertices.push_back(V_3D(0, 0, 1));
  Polygons polygons = fan_triangles(40);
  polygons.push_back({0, 42, 1});
  Mesh_object mesh = mesh_of(vertices, polygons);
  const V_3D up(0, 0, 1), side(0, 1, 0);
  const V_3D smooth = V_3D(0, 1, 40) / std::sqrt(1601.0);
  // At 45 degrees (and at any negative angle) the one sharp pair flattens every corner of
  // the tip; at 100 degrees the tip is smooth.
  const struct {
    double angle;
    bool flat_tip;
  } cases[] = {{45, true}, {100, false}, {-1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    mesh.build_normal_intermediate(c.angle);
    for (int p = 0; p < 40; ++p)
      expect_near(mesh.get_polygon_and_vertex_normal(p, 0), c.flat_tip ? up : smooth, tolerance);
    expect_near(mesh.get_polygon_and_vertex_normal(40, 0), c.flat_tip ? side : smooth, tolerance);
    expect_near(mesh.get_polygon_and_vertex_normal(18, 2), up, tolerance);
    expect_near(mesh.get_polygon_and_vertex_normal(19, 1), up, tolerance);
  }
}

TEST(MeshObjectNormals, CreaseTestAtTheTipOfACone)
{
  // A low cone of 24 triangles whose normals lean 0.3 radians from the axis: opposite faces
  // are 0.6 radians apart, the others less. Just below 0.6 the tip is flat, just above smooth.
  std::vector<V_3D> vertices = {V_3D(0, 0, std::tan(0.3) * std::cos(M_PI / 24))};
  Polygons polygons;
  for (int i = 0; i < 24; ++i) {
    vertices.push_back(V_3D(std::cos(i * M_PI / 12), std::sin(i * M_PI / 12), 0));
    polygons.push_back({0, 1 + i, 1 + (i + 1) % 24});
  }
  Mesh_object mesh = mesh_of(vertices, polygons);
  Mesh_object flat = mesh;
  flat.build_normal_per_polygon();
  for (double angle : {0.59, 0.61, 0.7}) {
    SCOPED_TRACE(angle);
    mesh.build_normal_intermediate(angle);
    for (int p = 0; p < 24; ++p)
      expect_near(mesh.get_polygon_and_vertex_normal(p, 0),
                  angle < 0.6 ? flat.get_polygon_normal(p) : V_3D(0, 0, 1), tolerance);
  }
}

TEST(MeshObjectNormals, CreaseTestAgreesWithTheTestOfEveryPairNearTheThreshold)
{
  // Fans of random size, each around a centre vertex of its own at the origin, each triangle's
  // normal tilted from +z by close to half the threshold, so that the widest pair lies just below
  // or just above it; some triangles repeat, for bit-identical normals. Every centre's corners must
  // be smooth exactly when no pair of its ring's polygon normals is more than the threshold apart
  // by V_3D::angle, the definition the shortcuts of the crease test stand for.
  std::mt19937 random(18);
  std::uniform_real_distribution<double> unit(0, 1);
  const double threshold = 0.5;
  std::vector<V_3D> vertices;
  Polygons polygons;
  std::vector<int> centres;
  for (int fan = 0; fan < 300; ++fan) {
    const int centre = static_cast<int>(vertices.size());
    centres.push_back(centre);
    vertices.push_back(V_3D(0, 0, 0));
    const int triangles = 3 + static_cast<int>(unit(random) * 40);
    const double spread = threshold / 2 * (0.97 + 0.06 * unit(random));
    for (int t = 0; t < triangles; ++t) {
      if (t > 0 && unit(random) < 0.2) {
        polygons.push_back(polygons.back());
        continue;
      }
      // Edges e1 and e2 at right angles to the normal n, so that e1 x e2 points along n.
      const double tilt = spread * (unit(random) < 0.5 ? 1 : std::sqrt(unit(random)));
      const double turn = 2 * M_PI * unit(random);
      const V_3D n(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn),
                   std::cos(tilt));
      const V_3D e1 = V_3D(-std::sin(turn), std::cos(turn), 0);
      const V_3D e2 = n.vector_prod(e1);
      const int a = static_cast<int>(vertices.size());
      vertices.push_back(e1);
      vertices.push_back(e2);
      polygons.push_back({centre, a, a + 1});
    }
  }
  Mesh_object mesh = mesh_of(vertices, polygons);
  Mesh_object flat = mesh;
  flat.build_normal_per_polygon();
  mesh.build_normal_intermediate(threshold);

  int creased_fans = 0;
  for (int centre : centres) {
    SCOPED_TRACE(centre);
    const std::vector<int> ring = mesh.get_polygon_ring(centre).get_vector();
    bool creased = false;
    V_3D sum;
    for (size_t a = 0; a < ring.size(); ++a) {
      sum += flat.get_polygon_normal(ring[a]);
      for (size_t b = a + 1; b < ring.size(); ++b)
        creased = creased || flat.get_polygon_normal(ring[a]).angle(
                                 flat.get_polygon_normal(ring[b])) > threshold;
    }
    creased_fans += creased;
    for (int p : ring) {
      const V_3D got = mesh.get_polygon_and_vertex_normal(p, 0);
      const V_3D expected = creased ? flat.get_polygon_normal(p) : sum.normalized();
      EXPECT_EQ(got.x, expected.x);
      EXPECT_EQ(got.y, expected.y);
      EXPECT_EQ(got.z, expected.z);
    }
  }
  // Both outcomes occur, often.
  EXPECT_GT(creased_fans, 60);
  EXPECT_LT(creased_fans, 240);
}

TEST(MeshObjectNormals, IsolatedVertexGetsZeroAndCancellingVertexZUp)
{
  // Triangles in the x = 0 plane. Vertex 3 is in no polygon; vertex 4 lies only in two
  // triangles of opposite orientation.
  Mesh_object mesh =
      mesh_of({V_3D(0, 0, 0), V_3D(0, 1, 0), V_3D(0, 0, 1), V_3D(5, 5, 5), V_3D(0, 1, 1)},
              {{1, 4, 2},   // normal (1, 0, 0)
               {1, 2, 4},   // normal (-1, 0, 0)
               {0, 1, 2}}); // normal (1, 0, 0)
  mesh.build_normal_per_vertex();
  expect_near(mesh.get_vertex_normal(0), V_3D(1, 0, 0), tolerance);
  expect_near(mesh.get_vertex_normal(1), V_3D(1, 0, 0), tolerance);
  EXPECT_EQ(mesh.get_vertex_normal(3), V_3D(0, 0, 0));
  expect_near(mesh.get_vertex_normal(4), V_3D(0, 0, 1), tolerance);
}

TEST(MeshObjectNormals, PerVertexIsTheNormalisedSumOverThePolygonRing)
{
  // An irregular mesh: a torus, polygons repeating a vertex (triangles with each corner pair
  // equal, a quad) and one pentagon.
  Mesh_object mesh = Mesh_object::build_torus(2, 0.7, 5, 7);
  {
    // Each polygon repeating a vertex is added with a warning naming that vertex.
    Collected_warnings warnings;
    mesh.add_polygon(std::vector<int>{3, 9, 3, 20});
    mesh.add_polygon(std::vector<int>{4, 4, 11});
    mesh.add_polygon(std::vector<int>{5, 12, 5});
    mesh.add_polygon(std::vector<int>{6, 13, 13});
    ASSERT_EQ(warnings.lines.size(), 4u);
    EXPECT_NE(warnings.lines[3].find("degenerated polygon [13]"), std::string::npos);
  }
  mesh.add_polygon(std::vector<int>{1, 8, 15, 22, 29});
  mesh.build_connectivity_index();
  mesh.build_normal_per_polygon();
  std::vector<V_3D> expected;
  for (int i = 0; i < mesh.vertex_number(); ++i) {
    const int_vector ring = mesh.get_polygon_ring(i);
    V_3D sum;
    for (int q : ring.get_vector())
      sum += mesh.get_polygon_normal(q);
    expected.push_back(sum.normalized());
  }
  mesh.build_normal_per_vertex();
  for (int i = 0; i < mesh.vertex_number(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mesh.get_vertex_normal(i).x, expected[i].x);
    EXPECT_EQ(mesh.get_vertex_normal(i).y, expected[i].y);
    EXPECT_EQ(mesh.get_vertex_normal(i).z, expected[i].z);
  }
}

// Vertices that no polygon uses, before, between and beyond the used ones, get the zero normal
// and empty rings; so does every vertex of a mesh without polygons.
TEST(MeshObjectNormals, UnusedVerticesGetTheZeroNormalAndEmptyRings)
{
  Mesh_object mesh;
  for (int i = 0; i < 7; ++i)
    mesh.add_vertex(i % 2, i / 2 % 2, 0);
  mesh.add_polygon(1, 3, 2);
  mesh.build_connectivity_index();
  EXPECT_EQ(mesh.build_normal_per_vertex(), 0);
  for (int v : {0, 4, 5, 6}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(mesh.get_vertex_normal(v), V_3D(0, 0, 0));
    EXPECT_EQ(mesh.get_polygon_ring(v).size(), 0);
    EXPECT_EQ(mesh.get_one_ring(v).size(), 0);
  }
  expect_near(mesh.get_vertex_normal(3), V_3D(0, 0, 1), tolerance);
  EXPECT_EQ(mesh.get_polygon_ring(3).get_vector(), (std::vector<int>{0}));
  EXPECT_FAILS_WITH(mesh.get_polygon_ring(7),
                    "Error in get_polygon_ring(7), size of polygon_ring=4\n");

  Mesh_object points;
  points.add_vertex(1, 2, 3);
  points.add_vertex(4, 5, 6);
  EXPECT_EQ(points.build_normal_per_vertex(), 0);
  EXPECT_EQ(points.get_vertex_normal(1), V_3D(0, 0, 0));
  EXPECT_EQ(points.get_polygon_ring(1).size(), 0);
  EXPECT_EQ(points.build_normal_intermediate(30), 0);
}

TEST(MeshObjectNormals, BuildingNeedsThreeCornersAndExistingVertices)
{
  Mesh_object two_corners = two_corner_mesh();
  EXPECT_FAILS_WITH(two_corners.build_normal_per_polygon(),
                    "Error in operator(), k_index(2) is not correct for polygon 0 in "
                    "Connectivity. This polygon has size=2\n");

  // Corners are taken one after the other: a missing vertex at corner 0 is found before the
  // missing corner 2.
  two_corners.get_index(0, 0) = 5;
  EXPECT_FAILS_WITH(two_corners.build_normal_per_polygon(),
                    "Error in operator() in Point_set index(5) is not correct in size(6)\n");

  Mesh_object missing_vertex = triangle(V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(0, 1, 0));
  missing_vertex.eliminate(2);
  EXPECT_FAILS_WITH(missing_vertex.build_normal_per_polygon(),
                    "Error in operator() in Point_set index(2) is not correct in size(6)\n");
}

TEST(MeshObjectNormals, GetterMessagesNameTheStoredType)
{
  struct Case {
    const char* build; // which normals the mesh holds
    int type;
  };
  const Case cases[] = {{"none", -1}, {"polygon", 1}, {"vertex", 2}, {"corner", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    Mesh_object mesh = cube();
    const std::string build = c.build;
    if (build == "polygon")
      mesh.build_normal_per_polygon();
    else if (build == "vertex")
      mesh.build_normal_per_vertex();
    else if (build == "corner")
      mesh.build_normal_intermediate(1);
    ASSERT_EQ(mesh.normal_type(), c.type);
    // "Error in <call>, normal are not calculated for each <kind> (type=<type>)\n"
    const auto message = [&](const std::string& call, const std::string& kind) {
      return "Error in " + call + ", normal are not calculated for each " + kind +
             " (type=" + std::to_string(c.type) + ")\n";
    };
    if (c.type != 1) {
      EXPECT_FAILS_WITH(mesh.get_polygon_normal(0), message("get_polygon_normal(0)", "polygons"));
    }
    if (c.type != 2) {
      EXPECT_FAILS_WITH(mesh.get_vertex_normal(4), message("get_vertex_normal(4)", "vertex"));
      // The corner form names the vertex: corner 1 of polygon 1 is vertex 3.
      EXPECT_FAILS_WITH(mesh.get_vertex_normal(1, 1), message("get_vertex_normal(3)", "vertex"));
      EXPECT_FAILS_WITH(mesh.set_vertex_normal(5, V_3D(0, 0, 1)),
                        message("set_vertex_normal(5)", "vertex"));
    }
    if (c.type != 3) {
      EXPECT_FAILS_WITH(mesh.get_polygon_and_vertex_normal(2, 1),
                        message("get_polygon_and_vertex_normal(2,1)", "polygons_and_vertex"));
    }
  }
}

TEST(MeshObjectNormals, GettersNoticeAChangedMeshThroughTheirSizeTests)
{
  Mesh_object per_vertex = cube();
  per_vertex.build_normal_per_vertex();
  per_vertex.add_vertex(2, 2, 2);
  EXPECT_FAILS_WITH(per_vertex.get_vertex_normal(0),
                    "Error in get_vertex_normal(0), normal are not calculated for each vertex "
                    "(type=2)\n");

  Mesh_object per_polygon = cube();
  per_polygon.build_normal_per_polygon();
  per_polygon.add_polygon(0, 1, 2);
  per_polygon.build_connectivity_index();
  EXPECT_FAILS_WITH(per_polygon.get_polygon_normal(0),
                    "Error in get_polygon_normal(0), normal are not calculated for each polygons "
                    "(type=1)\n");

  // Per-corner normals: a polygon count beyond integer list 1, then a corner beyond the array.
  Mesh_object per_corner = cube();
  per_corner.build_normal_intermediate(1);
  EXPECT_FAILS_WITH(per_corner.get_polygon_and_vertex_normal(5, 4),
                    "Error in get_polygon_and_vertex_normal(5,4), recored normal have size 72 "
                    "and not 24\n");
  // The corner number is not tested against the polygon's size, only against the array.
  expect_near(per_corner.get_polygon_and_vertex_normal(0, 4), cube_face_normal[1], tolerance);
  per_corner.add_polygon(0, 1, 2);
  per_corner.build_connectivity_index();
  EXPECT_FAILS_WITH(per_corner.get_polygon_and_vertex_normal(0, 0),
                    "Error in get_polygon_and_vertex_normal(0,0), size are not correct\n");
}

TEST(MeshObjectNormals, HugeVertexIndexDoesNotWrapIntoTheArray)
{
  // 3 * 1431655766 wraps to 2 in 32 bits; the position must stay out of range instead.
  Mesh_object mesh = cube();
  mesh.build_normal_per_vertex();
  mesh.get_index(0, 0) = 1431655766;
  const char* message = "Error in operator [] in double_vector, k_vertex [2147483647] is not "
                        "correct because double_list.size()=[24] \n";
  EXPECT_FAILS_WITH(mesh.get_vertex_normal(0, 0), message);
  EXPECT_FAILS_WITH(mesh.set_vertex_normal(0, 0, V_3D(0, 0, 1)), message);
}

TEST(MeshObjectNormals, SetVertexNormalStoresTheVectorAsGiven)
{
  Mesh_object mesh = cube();
  mesh.build_normal_per_vertex();
  EXPECT_EQ(mesh.set_vertex_normal(6, V_3D(0, 0, 5)), 0);
  expect_near(mesh.get_vertex_normal(6), V_3D(0, 0, 5), tolerance);
  // Corner 3 of polygon 0 (0, 1, 2, 3) is vertex 3.
  EXPECT_EQ(mesh.set_vertex_normal(0, 3, V_3D(1, 2, 3)), 0);
  expect_near(mesh.get_vertex_normal(3), V_3D(1, 2, 3), tolerance);
  expect_near(mesh.get_vertex_normal(2), cube_vertex_normal(mesh, 2), tolerance);
}

TEST(MeshObjectNormals, RebuildingReplacesOnlyTheNormalSlot)
{
  Mesh_object mesh = cube();
  mesh.fill_color(1, 1, 1, 1);
  mesh.build_normal_intermediate(1);
  mesh.build_normal_per_polygon();
  EXPECT_EQ(mesh.v_parameter[0].size_int(), 1);
  EXPECT_EQ(mesh.v_parameter[0].size_double(), 1);
  EXPECT_EQ(mesh.color_type(), 1);
  EXPECT_EQ(mesh.v_parameter[1].size_double(0), 32);
}

} // namespace
