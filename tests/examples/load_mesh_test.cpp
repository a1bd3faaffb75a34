// The example load_mesh run as a user would: on small OFF and OBJ files, on a missing one and
// with a wrong argument count.
#include "mesh/Mesh_object.hpp"
#include "mesh/files_fixture.hpp"

#include "command_output.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The example with its standard output captured; the arguments must need no quoting.
Command_result run_example(const std::string& arguments)
{
  return run_command(std::string(EXAMPLE_LOAD_MESH) + " " + arguments + " 2>/dev/null");
}

using Load_mesh_example = Files_test;

// A square pyramid: base 2 by 1 in z = 0, apex at height 3; the base faces down.
const char* const pyramid_off = "OFF\n5 5 0\n0 0 0\n2 0 0\n2 1 0\n0 1 0\n1 0.5 3\n"
                                "4 3 2 1 0\n3 0 1 4\n3 1 2 4\n3 2 3 4\n3 3 0 4\n";
const char* const pyramid_obj = "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 1 0.5 3\n"
                                "f 4 3 2 1\nf 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n";

TEST_F(Load_mesh_example, PrintsCountsBoxAndNormalAndSavesTheMesh)
{
  struct Case {
    const char* input;
    const char* text;
    const char* saved;
  };
  const Case cases[] = {
      {"pyramid.off", pyramid_off, "saved.off"},
      {"pyramid.obj", pyramid_obj, "saved.obj"},
      {"pyramid.off", pyramid_off, "saved.obj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " to " + c.saved);
    const std::string in = write(c.input, c.text);
    const std::string out = path(c.saved);
    std::filesystem::remove(out);
    const Command_result run = run_example(in + " " + out);
    EXPECT_EQ(run.status, 0);
    // Vertex 0 touches the base (normal (0, 0, -1)) and the faces towards -y and -x.
    Mesh_object reference;
    reference.load_off_file(write("reference.off", pyramid_off));
    reference.build_normal_per_vertex();
    const V_3D n = reference.get_vertex_normal(0);
    char normal[128];
    snprintf(normal, sizeof normal, "normal of vertex 0 (%g, %g, %g)\n", n.x, n.y, n.z);
    EXPECT_EQ(run.output, "5 vertices, 5 polygons\n"
                          "bounding box (0, 0, 0) to (2, 1, 3)\n" +
                              std::string(normal) + "saved " + out + "\n");
    EXPECT_LT(n.x, 0);
    EXPECT_LT(n.y, 0);
    EXPECT_LT(n.z, 0);

    Mesh_object saved;
    const std::string saved_path(c.saved);
    if (saved_path.substr(saved_path.size() - 4) == ".obj")
      saved.load_obj_file(out);
    else
      saved.load_off_file(out);
    ASSERT_EQ(saved.vertex_number(), 5);
    ASSERT_EQ(saved.polygon_number(), 5);
    EXPECT_EQ(saved.get_vertex_v3d(4), V_3D(1, 0.5, 3));
    EXPECT_EQ(saved.get_index_of_polygon(0), (std::vector<int>{3, 2, 1, 0}));
  }
}

TEST_F(Load_mesh_example, AFileItCannotReadEndsItWithTheLibrarysLineAndStatus255)
{
  const std::string missing = path("missing.off");
  const Command_result run = run_example(missing + " " + path("saved.off"));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, "ERROR loading " + missing + " in load_off_file in Point_set\n");
  EXPECT_FALSE(std::filesystem::exists(path("saved.off")));
}

TEST_F(Load_mesh_example, WrongArgumentsGiveTheUsageAndStatus2)
{
  const Command_result run = run_example(path("only_one.off"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "");
}

} // namespace
