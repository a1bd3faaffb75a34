/*
 * Writes small text files, reads them with load_g_file and compares the vertices, polygons and
 * triangle count, or the error text, with fixed values. Good input goes into a fresh Mesh_object
 * for each case, whose point set and connectivity the fixture's helpers turn into plain lists.
 * Failing input goes through the whole mesh or through one of its two readers, so that the message
 * shows which reader stopped. SCOPED_TRACE names the case, as the cases of a table share the same
 * checks.
 */
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"

#include <functional>

using G_test = Files_test;

TEST_F(G_test, SquareVariants)
{
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"comment line and count line", "# a square\n4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n"},
      {"values after the indices", "4 1 9\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3 0.5 0.5 0.5\n"},
      {"blank and comment lines in the vertex block",
       "# a\n# b\n4 1\n\n0 0 0\n  \n1 0 0\n# c\n1 1 0\n\n0 1 0\n\n# d\n4 0 1 2 3\n"},
      {"numbers after a vertex", "4 1\n0 0 0 7\n1 0 0 7 7\n1 1 0\n0 1 0 0.5\n4 0 1 2 3\n"},
      {"line of 3000 characters",
       std::string(2999, ' ') + "#\n4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh;
    EXPECT_EQ(mesh.load_g_file(write("square.g", c.text)), 0);
    EXPECT_EQ(coordinates_of(mesh.point_set),
              (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(polygons_of(mesh.connectivity), (Polygons{{0, 1, 2, 3}}));
    // A polygon of n corners counts as n - 2 triangles, so the single quad gives 2.
    EXPECT_EQ(mesh.get_triangle_number(), 2);
  }
}

TEST_F(G_test, FilesWithoutFacesArePointClouds)
{
  const struct {
    const char* name;
    const char* text;
    std::vector<double> coordinates;
  } cases[] = {
      {"an empty file", "", {}},
      {"no faces", "# points\n2 0\n0 0 0\n1 2 3\n", {0, 0, 0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh;
    EXPECT_EQ(mesh.load_g_file(write("points.g", c.text)), 0);
    EXPECT_EQ(coordinates_of(mesh.point_set), c.coordinates);
    EXPECT_EQ(mesh.polygon_number(), 0);
    EXPECT_EQ(mesh.get_triangle_number(), 0);
  }
}

TEST_F(G_test, Failures)
{
  // The first line promises one face but the text stops after the four vertices, so that a case
  // can append the face line it wants to test.
  const std::string square = "4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
  const File_call mesh = [](const std::string& f) { Mesh_object().load_g_file(f.c_str()); };
  const File_call points = [](const std::string& f) { Point_set().load_g_file(f.c_str()); };
  const File_call polygons = [](const std::string& f) { Connectivity().load_g_file(f.c_str()); };
  // A face count of -1 is refused by the vertex reader, while 99999999999 gets past it and is
  // reported by the polygon reader. Index 4 is the first one out of range for 4 vertices, whose
  // numbers run from 0 to 3.
  expect_read_failures({
      {"vertex reader, no file", nullptr, "", points,
       "ERROR loading %s in load_g_file in Point_set\n"},
      {"polygon reader, no file", nullptr, "", polygons,
       "ERROR loading %s in load_g_file in Connectivity\n"},
      {"word where a vertex is due", "bad.g", "2 1\n0 0 0\nx\n", mesh,
       "ERROR loading %s in Point_set\n"},
      {"word where a face is due", "bad.g", square + "face\n", mesh,
       "ERROR loading polygons in load_g_file %s in Connectivity\n"},
      {"vertex index beyond the file's vertices", "bad.g", square + "4 0 1 2 4\n", mesh,
       "ERROR in load_g_file %s in Connectivity, polygon 0 uses vertex 4 but the file has 4 "
       "vertices\n"},
      {"huge face count", "bad.g", "4 99999999999\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n", mesh,
       "ERROR loading polygons in load_g_file %s in Connectivity\n"},
      {"negative face count", "bad.g", "4 -1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n", mesh,
       "ERROR loading %s in Point_set\n"},
      {"vertex line of two numbers", "bad.g", "4 1\n0 0 0\n1 0\n1 1 0\n0 1 0\n4 0 1 2 3\n", points,
       "ERROR loading %s in Point_set\n"},
      {"coordinate of 2048 characters", "bad.g", "1 1\n0 0 " + std::string(2048, '1') + "\n",
       points, "ERROR loading %s in Point_set\n"},
      {"an OFF file", "bad.g", "# cube\nOFF\n8 6 12\n0 0 0\n1 0 0\n4 0 1 2 3\n", mesh,
       "Error polygon size [0] in add_polygon<3\n"},
  });
}
