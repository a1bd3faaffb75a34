/*
 * Checks the OFF scene that Point_set writes, in which each vertex becomes a small cube of eight
 * corners and six quads. The text is compared byte for byte, then read back through Mesh_object,
 * so the writer is held to the project's own reader as well. Failing exports run in a child
 * process, where their message and exit status can be seen.
 */
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"

using Export_test = Files_test;

TEST_F(Export_test, TwoVerticesBecomeTwoCubes)
{
  // The extent is 10 and the second argument 100, and the expected corners lie 10 / 100 = 0.1 to
  // either side of each vertex.
  Point_set set;
  set.add_vertex(0, 0, 0);
  set.add_vertex(10, 0, 0);
  const std::string file = path("scene.off");
  EXPECT_EQ(set.export_visible_off(file.c_str(), 100), 0);
  // Two cubes give 2 * 8 = 16 vertices and 2 * 6 = 12 faces. The second cube's indices are the
  // first's plus 8, so face 0 1 2 3 returns as 8 9 10 11.
  EXPECT_EQ(read(file), "#VISIBLE OFF SCENE " + file +
                            "\n#N_vertex=2\nOFF\n16 12 0\n"
                            "-0.100000000 -0.100000000 -0.100000000\n"
                            "0.100000000 -0.100000000 -0.100000000\n"
                            "0.100000000 0.100000000 -0.100000000\n"
                            "-0.100000000 0.100000000 -0.100000000\n"
                            "-0.100000000 -0.100000000 0.100000000\n"
                            "0.100000000 -0.100000000 0.100000000\n"
                            "0.100000000 0.100000000 0.100000000\n"
                            "-0.100000000 0.100000000 0.100000000\n"
                            "9.900000000 -0.100000000 -0.100000000\n"
                            "10.100000000 -0.100000000 -0.100000000\n"
                            "10.100000000 0.100000000 -0.100000000\n"
                            "9.900000000 0.100000000 -0.100000000\n"
                            "9.900000000 -0.100000000 0.100000000\n"
                            "10.100000000 -0.100000000 0.100000000\n"
                            "10.100000000 0.100000000 0.100000000\n"
                            "9.900000000 0.100000000 0.100000000\n"
                            "4 0 1 2 3\n4 1 5 6 2\n4 5 4 7 6\n4 4 0 3 7\n4 2 6 7 3\n4 0 4 5 1\n"
                            "4 8 9 10 11\n4 9 13 14 10\n4 13 12 15 14\n4 12 8 11 15\n"
                            "4 10 14 15 11\n4 8 12 13 9\n"
                            "#EOF [OK] " +
                            file + "\n");
  Mesh_object scene;
  EXPECT_EQ(scene.load_off_file(file), 0);
  EXPECT_EQ(scene.get_vertex_number(), 16);
  EXPECT_EQ(scene.polygon_number(), 12);
  // Each of the 12 quads counts as two triangles.
  EXPECT_EQ(scene.get_triangle_number(), 24);
}

TEST_F(Export_test, EmptySetAndSingleVertex)
{
  const std::string file = path("empty.off");
  // An empty set is no failure: header, zero counts and trailer are still written.
  EXPECT_EQ(Point_set().export_visible_off(file, 10), 0);
  EXPECT_EQ(read(file),
            "#VISIBLE OFF SCENE " + file + "\n#N_vertex=0\nOFF\n0 0 0\n#EOF [OK] " + file + "\n");

  // No extent: the eight corners coincide, and reading them back gives no warning.
  Point_set one;
  one.add_vertex(1, 2, 3);
  EXPECT_EQ(one.export_visible_off(file, 10), 0);
  // The load runs in a child so that whatever it prints lands in r.output; a wrong count or corner
  // is reported through exit status 1.
  Child_result r = run_in_child([&] {
    Mesh_object scene;
    scene.load_off_file(file);
    if (scene.get_vertex_number() != 8 || scene.polygon_number() != 6 ||
        scene.get_triangle_number() != 12 || !(scene.get_vertex_v3d(7) == V_3D(1, 2, 3)))
      exit(1);
  });
  EXPECT_TRUE(r.exited && r.status == 0) << r.status;
  EXPECT_EQ(r.output, "");
}

TEST_F(Export_test, Failures)
{
  Point_set one;
  one.add_vertex(1, 2, 3);
  const std::string nowhere = path("no/such.off");
  EXPECT_FAILS_WITH(one.export_visible_off(nowhere, 10),
                    "ERROR loading " + nowhere + " in export_visible_off in Point_set\n");
  // /dev/full can be opened but refuses data, so this failure is reported at closing and not at
  // opening.
  EXPECT_FAILS_WITH(one.export_visible_off("/dev/full", 10),
                    "ERROR closing /dev/full in export_visible_off in Point_set\n");
}
