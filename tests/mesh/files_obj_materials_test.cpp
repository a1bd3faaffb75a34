/*
 * Checks what load_mesh_file takes from an OBJ file besides its geometry: colours on the v lines,
 * and materials from mtllib libraries and usemtl lines. Materials end up in two tables of the
 * mesh: materials holds the values, and polygon_materials holds for each polygon an index into it,
 * or -1 for none. The tests write small OBJ and MTL files, load them, some on several thread
 * counts, and compare the tables; two of them also save the mesh and load it again. Broken or
 * absent libraries are checked for the exact warning or failure line.
 */
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"
#include "thread_settings.hpp"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using Obj_materials_test = Files_test;

namespace
{

// Gives red, green, blue and alpha for each vertex in turn, or an empty list if the mesh has no
// colours per vertex, so "no colours" can be compared with {}.
std::vector<double> vertex_colors(const Mesh_object& mesh)
{
  std::vector<double> out;
  for (int v = 0; mesh.color_type() == 1 && v < mesh.get_vertex_number(); ++v) {
    double c[4];
    mesh.get_per_vertex_color(v, &c[0], &c[1], &c[2], &c[3]);
    out.insert(out.end(), c, c + 4);
  }
  return out;
}

std::vector<double> color_of(const Mesh_material& m)
{
  return std::vector<double>(m.base_color, m.base_color + 4);
}

// Resolves ".." by text alone, as the pictures named in these tests do not exist on disk:
// "materials/../pictures/a.png" becomes "pictures/a.png".
std::string normal(const std::string& path)
{
  return std::filesystem::path(path).lexically_normal().string();
}

} // namespace

TEST_F(Obj_materials_test, VertexColoursWhenEveryVertexHasThem)
{
  // An empty colors means the mesh must have none: a single v line without a colour drops them for
  // all vertices. Alpha is not in the file and is expected as 1, so "0 0.5 0" gives 0, 0.5, 0, 1.
  struct Case {
    const char* name;
    std::string vertices;
    std::vector<double> colors;
  } cases[] = {
      {"every vertex",
       "v 0 0 0 1 0 0\nv 1 0 0 0 0.5 0\nv 0 1 0 0 0 0.25\n",
       {1, 0, 0, 1, 0, 0.5, 0, 1, 0, 0, 0.25, 1}},
      {"one without", "v 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0 0 0 0.25\n", {}},
      {"first without", "v 0 0 0\nv 1 0 0 0 0.5 0\nv 0 1 0 0 0 0.25\n", {}},
      {"w, not a colour", "v 0 0 0 1\nv 1 0 0 1\nv 0 1 0 1\n", {}},
      {"colours in single precision",
       "v 0 0 0 0.1 0.2 0.3\nv 1 0 0 0 0 0\nv 0 1 0 1 1 1\n",
       {double(0.1f), double(0.2f), double(0.3f), 1, 0, 0, 0, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("colors.obj", c.vertices + "f 1 2 3\n");
    Mesh_object mesh;
    // The text cut into parts at every line on several threads: the same colours.
    on_compared_thread_counts([&] {
      // The same mesh is loaded again for each thread count, so a load must replace the earlier
      // content, not add to it.
      mesh.load_mesh_file(file);
      EXPECT_EQ(mesh.get_vertex_number(), 3);
      EXPECT_EQ(mesh.color_type(), c.colors.empty() ? -1 : 1);
      EXPECT_EQ(vertex_colors(mesh), c.colors);
    });
    // Written back on the v lines and read again the same.
    mesh.save_mesh_file(path("again.obj"));
    Mesh_object again;
    again.load_mesh_file(path("again.obj"));
    // For the single-precision case this needs enough digits in the written text to give the same
    // floats again; for the cases without colours, none may appear.
    EXPECT_EQ(vertex_colors(again), c.colors);
  }
}

TEST_F(Obj_materials_test, MaterialsFromTheLibrariesAndUsemtl)
{
  std::filesystem::create_directory(path("materials"));
  // The Kd before the first newmtl belongs to no material and must leave no trace. The options of
  // map_Kd are skipped, and the rest of the line, space included, is a path seen from the
  // library's own folder.
  write("materials/lib one.mtl", "# made by hand\nKd 9 9 9\nnewmtl wood\nKd 0.5 0.25 0.125\n"
                                 "map_Kd -s 1 1 1 -clamp on ../pictures/wood grain.png\n"
                                 "newmtl glass\nKd 0.2\nd 0.5\nillum 2\n");
  // Tr is the opposite of d: 0.25 gives an alpha of 0.75.
  write("second.mtl", "newmtl late\nKd 0 1 0\nTr 0.25\n");
  const std::string obj =
      write("scene.obj", "mtllib materials/lib one.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                         "f 1 2 3\nusemtl glass\nf 1 3 4\nf 1 2 4\nusemtl late\nf 2 3 4\n"
                         "usemtl wood\nf 1 2 3 4\nmtllib second.mtl\nusemtl nowhere\nf 3 2 1\n");
  Mesh_object mesh;
  on_compared_thread_counts([&] {
    mesh.load_mesh_file(obj);
    // The first face comes before any usemtl and gets -1. The first library gives wood 0 and glass
    // 1; late takes 2 when usemtl names it, before its library is read, and nowhere takes 3.
    EXPECT_EQ(mesh.polygon_materials, (std::vector<int>{-1, 1, 1, 2, 0, 3}));
  });
  ASSERT_EQ(mesh.polygon_number(), 6);
  ASSERT_EQ(mesh.materials.size(), 4u);
  EXPECT_EQ(mesh.materials[0].name, "wood");
  EXPECT_EQ(color_of(mesh.materials[0]), (std::vector<double>{0.5, 0.25, 0.125, 1}));
  EXPECT_EQ(normal(mesh.materials[0].texture_path), path("pictures/wood grain.png"));
  EXPECT_EQ(mesh.materials[1].name, "glass");
  // A single number after Kd stands for all three colours, and d 0.5 becomes the alpha.
  EXPECT_EQ(color_of(mesh.materials[1]), (std::vector<double>{0.2, 0.2, 0.2, 0.5}));
  EXPECT_EQ(mesh.materials[1].texture_path, "");
  // Named by usemtl before its library came: the library fills it in.
  EXPECT_EQ(mesh.materials[2].name, "late");
  EXPECT_EQ(color_of(mesh.materials[2]), (std::vector<double>{0, 1, 0, 0.75}));
  EXPECT_EQ(mesh.materials[3].name, "nowhere");
  // No library describes this one, so it keeps opaque white.
  EXPECT_EQ(color_of(mesh.materials[3]), (std::vector<double>{1, 1, 1, 1}));

  // Saved with a library beside the file, in another folder: the picture still found.
  std::filesystem::create_directory(path("out"));
  mesh.save_mesh_file(path("out/saved.obj"));
  EXPECT_NE(read(path("out/saved.obj")).find("mtllib saved.mtl\n"), std::string::npos);
  // The path is written as seen from out, where the new library lies.
  EXPECT_NE(read(path("out/saved.mtl")).find("map_Kd ../pictures/wood grain.png\n"),
            std::string::npos);
  Mesh_object back;
  back.load_mesh_file(path("out/saved.obj"));
  // The library comes first and holds the table in order: the same numbers.
  EXPECT_EQ(back.polygon_materials, mesh.polygon_materials);
  ASSERT_EQ(back.materials.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(back.materials[k].name, mesh.materials[k].name);
    EXPECT_EQ(color_of(back.materials[k]), color_of(mesh.materials[k]));
    // Compared in normal form, as the two paths may run through different folders, materials and
    // out, to the same picture.
    EXPECT_EQ(normal(back.materials[k].texture_path), normal(mesh.materials[k].texture_path));
  }
}

// A library that is not there, a folder, or a pipe no one writes to (which would never end):
// a warning, and the mesh without the library's values.
TEST_F(Obj_materials_test, LibraryThatCannotBeReadIsAWarning)
{
  std::filesystem::create_directory(path("folder.mtl"));
  // Opening a pipe for reading normally waits for a writer, so a loader that did so would hang
  // here instead of failing.
  ASSERT_EQ(mkfifo(path("pipe.mtl").c_str(), 0600), 0);
  for (const char* library : {"gone.mtl", "folder.mtl", "pipe.mtl"}) {
    SCOPED_TRACE(library);
    const std::string obj =
        write("lost.obj", std::string("mtllib ") + library +
                              "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    Mesh_object mesh;
    // Has to exist before the load to catch its warnings; exactly one line is expected.
    Collected_warnings warnings;
    mesh.load_mesh_file(obj);
    EXPECT_EQ(warnings.lines,
              (std::vector<std::string>{"WARNING in OBJ file " + obj + ": the material library " +
                                        path(library) + " cannot be opened\n"}));
    EXPECT_EQ(mesh.polygon_number(), 1);
    ASSERT_EQ(mesh.materials.size(), 1u);
    // The usemtl line alone makes the entry, so the face keeps its material number without the
    // library.
    EXPECT_EQ(mesh.materials[0].name, "red");
    EXPECT_EQ(mesh.polygon_materials, (std::vector<int>{0}));
  }
}

TEST_F(Obj_materials_test, BadLibraryValuesEndWithOneLine)
{
  struct Case {
    const char* name;
    std::string library;
    std::string reason;
  } cases[] = {
      {"Kd of two", "newmtl a\nKd 1 1\n", "line 2 has a Kd without its numbers"},
      {"Kd of words", "newmtl a\n\nKd red\n", "line 3 has a Kd without its numbers"},
      {"d without number", "newmtl a\nd\n", "line 2 has a d without its number"},
      {"Tr of a word", "newmtl a\nTr x\n", "line 2 has a Tr without its number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string library = write("bad.mtl", c.library);
    const std::string obj =
        write("bad.obj", "mtllib bad.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_FAILS_WITH(Mesh_object().load_mesh_file(obj),
                      "ERROR in MTL file " + library + ": " + c.reason + "\n");
  }
}

// An f line without corners is no polygon: the faces after it keep their materials.
TEST_F(Obj_materials_test, EmptyFaceLinesTakeNoMaterialNumber)
{
  write("two.mtl", "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\n");
  const std::string obj = write("gap.obj", "mtllib two.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                                           "usemtl a\nf 1 2 3\nf\nusemtl b\nf 2 4 3\n");
  Mesh_object mesh;
  Collected_warnings warnings;
  mesh.load_mesh_file(obj);
  EXPECT_EQ(mesh.polygon_number(), 2);
  ASSERT_EQ(mesh.materials.size(), 2u);
  // If the bare f counted as a polygon, the table would have three entries and the face under b
  // would read the number meant for the empty line.
  EXPECT_EQ(mesh.polygon_materials, (std::vector<int>{0, 1}));
}
