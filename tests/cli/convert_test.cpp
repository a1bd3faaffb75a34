#include "mesh/Mesh_object.hpp"
#include "mesh/io/Mesh_formats.hpp"

#include "meshes.hpp"
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quillmoor::Mesh_object;

namespace
{

const std::vector<std::string> formats = quillmoor::Mesh_formats::names();

Mesh_object load(const std::string& path)
{
  Mesh_object mesh;
  mesh.load_mesh_file(path);
  return mesh;
}

// Same counts, and every polygon with the same corner positions in the same order: STL files
// number their vertices in the order the facets first use them.
void expect_same_mesh(const Mesh_object& a, const Mesh_object& b)
{
  ASSERT_EQ(a.get_vertex_number(), b.get_vertex_number());
  ASSERT_EQ(a.polygon_number(), b.polygon_number());
  for (int p = 0; p < a.polygon_number(); ++p) {
    ASSERT_EQ(a.polygon_size(p), b.polygon_size(p)) << "polygon " << p;
    for (int c = 0; c < a.polygon_size(p); ++c)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a.get_vertex(p, c, k), b.get_vertex(p, c, k))
            << "polygon " << p << " corner " << c;
  }
}

// Triangles (STL holds nothing else) with coordinates that are not round in binary.
std::string odd_mesh()
{
  return "OFF\n6 4 0\n0.1 0.2 0.3\n1.7 -0.25 3.125\n2.5 0.75 -1e-3\n"
         "0.333333 1.5 2\n1.25 1.5 9.75\n2.5 1.5 -7\n"
         "3 0 1 4\n3 0 4 3\n3 1 2 5\n3 1 5 4\n";
}

TEST(Convert, EveryFormatPairKeepsCountsPositionsAndPolygons)
{
  Quillmoor_folder folder;
  folder.write("mesh.off", odd_mesh());
  const Mesh_object original = load(folder.path("mesh.off"));
  for (const std::string& from : formats) {
    const std::string source = "source." + from;
    ASSERT_EQ(folder.run({"convert", "mesh.off", source}).status, 0);
    for (const std::string& to : formats)
      for (const char* encoding : {"--binary", "--ascii"}) {
        const bool encoded = !quillmoor::Mesh_formats::by_name(to)->encodings.empty();
        if (!encoded && std::string(encoding) == "--ascii")
          continue;
        SCOPED_TRACE(from + " -> " + to + " " + (encoded ? encoding : ""));
        const std::string target = "target_from_" + from + "." + to;
        std::vector<std::string> words = {"convert", source, target};
        if (encoded)
          words.push_back(encoding);
        const Run_result r = folder.run(words);
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_EQ(r.out, "");
        expect_same_mesh(load(folder.path(target)), original);
      }
  }
}

TEST(Convert, AttributesTheTargetHolds)
{
  Quillmoor_folder folder;
  std::string coff = "COFF\n8 6 0\n";
  for (const char* c : {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"})
    coff += std::string(c) + " 0.25 0.5 0.75 1\n";
  coff += "4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n4 3 0 4 7\n";
  folder.write("cube.off", coff);
  struct Case {
    std::vector<std::string> arguments;
    const char* target;
    const char* attributes;
  } cases[] = {
      {{"convert", "cube.off", "colours.ply"},
       "colours.ply",
       "\"normals\":\"none\",\"colors\":\"per vertex\""},
      {{"convert", "cube.off", "colours.off"},
       "colours.off",
       "\"normals\":\"none\",\"colors\":\"per vertex\""},
      {{"convert", "cube.off", "normals.ply", "--normals", "vertex"},
       "normals.ply",
       "\"normals\":\"per vertex\",\"colors\":\"per vertex\""},
      {{"convert", "cube.off", "plain.g"}, "plain.g", "\"normals\":\"none\",\"colors\":\"none\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(folder.run(c.arguments).status, 0);
    const Run_result r = folder.run({"info", "--json", c.target});
    EXPECT_NE(r.out.find(c.attributes), std::string::npos) << r.out;
  }
}

TEST(Convert, StandardInputAndOutput)
{
  Quillmoor_folder folder;
  folder.write("grid.off", odd_mesh());
  const Mesh_object original = load(folder.path("grid.off"));
  for (const std::string& format : formats) {
    SCOPED_TRACE(format);
    ASSERT_EQ(folder.run({"convert", "grid.off", std::string("grid.") + format}).status, 0);
    // Standard input is told by its content; standard output takes --to.
    const Run_result r = folder.run({"convert", "-", "-", "--to", format},
                                    folder.read(std::string("grid.") + format));
    EXPECT_EQ(r.status, 0) << r.err;
    folder.write(std::string("piped.") + format, r.out);
    expect_same_mesh(load(folder.path(std::string("piped.") + format)), original);
  }
}

TEST(Convert, Options)
{
  Quillmoor_folder folder;
  folder.write("cube.off", closed_cube);
  folder.write("grid.off", open_grid);

  ASSERT_EQ(folder.run({"convert", "cube.off", "triangles.obj", "--triangulate"}).status, 0);
  const Mesh_object triangles = load(folder.path("triangles.obj"));
  EXPECT_EQ(triangles.polygon_number(), 12);
  EXPECT_EQ(triangles.get_vertex_number(), 8);
  for (int p = 0; p < 12; ++p)
    EXPECT_EQ(triangles.polygon_size(p), 3);

  // The grid spans (0, 0, 0) to (2, 2, 0): centred and halved.
  ASSERT_EQ(folder.run({"convert", "--unitize", "grid.off", "unit.off"}).status, 0);
  const Mesh_object unit = load(folder.path("unit.off"));
  EXPECT_EQ(unit.get_min_point(), quillmoor::V_3D(-0.5, -0.5, 0));
  EXPECT_EQ(unit.get_max_point(), quillmoor::V_3D(0.5, 0.5, 0));

  // The inputs one after the other, the second's polygons renumbered past the first's vertices.
  ASSERT_EQ(folder.run({"convert", "--merge", "cube.off", "grid.off", "cube.off", "all.g"}).status,
            0);
  const Mesh_object all = load(folder.path("all.g"));
  EXPECT_EQ(all.get_vertex_number(), 8 + 9 + 8);
  EXPECT_EQ(all.polygon_number(), 6 + 4 + 6);
  EXPECT_EQ(all.get_index_of_polygon(6), (std::vector<int>{8, 9, 12, 11}));
  EXPECT_EQ(all.get_index_of_polygon(10), (std::vector<int>{17, 20, 19, 18}));

  // Normals are computed before saving; the specified writers keep positions and polygons.
  for (const char* kind : {"vertex", "polygon", "corner", "corner=10"}) {
    SCOPED_TRACE(kind);
    const Run_result r = folder.run({"convert", "cube.off", "normals.off", "--normals", kind});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_same_mesh(load(folder.path("normals.off")), load(folder.path("cube.off")));
  }
}

} // namespace
