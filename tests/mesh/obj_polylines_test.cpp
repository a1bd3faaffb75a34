// The polylines (l records) of OBJ files as load_mesh_file keeps them, beside the polygons.
#include "common/fail.hpp"
#include "mesh/Mesh_object.hpp"

#include "shared_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

class Obj_polylines_test : public Temporary_folder_test
{
protected:
  void TearDown() override
  {
    set_warning_handler(nullptr);
    Temporary_folder_test::TearDown();
  }
};

TEST_F(Obj_polylines_test, RecordsKeptInFileOrder)
{
  const std::string four = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> polylines;
    int warnings;
  } cases[] = {
      {"plain", four + "l 1 2 3\nl 4 1\n", {0, 1, 2, -1, 3, 0, -1}, 0},
      {"with texture pairs and blanks", four + "vt 0 0\nl 1/1  2/1\t3/1 \r\n", {0, 1, 2, -1}, 0},
      // Negative numbers count back from the v lines before the record, not from the end.
      {"relative", "v 0 0 0\nv 1 0 0\nl -2 -1\nv 2 0 0\nl -1 -3\n", {0, 1, -1, 2, 0, -1}, 0},
      {"beside a face", four + "f 1 2 3\nl 3 4\n# l 1 2\nusemtl l\n", {2, 3, -1}, 0},
      // Texture lists that do not line up with the faces are dropped, the polylines kept.
      {"beside faces of unmatched textures",
       four + "vt 0 0\nf 1/1 2/1 3/1\nf 1 3 4\nl 1 2\n",
       {0, 1, -1},
       0},
      // Records naming no vertex, of one corner, or with text that is no corner are left out.
      {"faults", four + "l 1 5\nl 0 1\nl 2\nl 1 x\nl 1 2 3\nl -9 1\n", {0, 1, 2, -1}, 1},
      {"none", four + "f 1 2 3 4\n", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int warnings = 0;
    std::string warning;
    set_warning_handler([&](const std::string& line) {
      ++warnings;
      warning = line;
    });
    const std::string file = write("lines.obj", c.text);
    Mesh_object mesh;
    mesh.load_mesh_file(file);
    EXPECT_EQ(mesh.get_vertex_number(), c.name == std::string("relative") ? 3 : 4);
    EXPECT_EQ(mesh.get_polylines(), c.polylines);
    EXPECT_EQ(mesh.polyline_number(),
              static_cast<int>(std::count(c.polylines.begin(), c.polylines.end(), -1)));
    EXPECT_EQ(warnings, c.warnings);
    if (c.warnings > 0) {
      EXPECT_EQ(warning, "Warning in load_mesh_file, " + file +
                             ": 5 polyline records (l) without two vertices of the file left "
                             "out\n");
    }
    // A mesh without polylines has no slot for them: its attributes are as before.
    if (c.polylines.empty()) {
      EXPECT_LE(mesh.v_parameter.size(), 3u);
    }
  }
}

// An OBJ save writes the polylines back as l records after the faces: they load as they were,
// beside the faces and vertex colours, or alone in a file of lines; other formats leave them.
TEST_F(Obj_polylines_test, SavedBackByObjSaves)
{
  const std::string four = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<int> polylines;
    int polygons;
  } cases[] = {
      {"lines only", four + "l 1 2 3 4 1\nl 2 4\n", {0, 1, 2, 3, 0, -1, 1, 3, -1}, 0},
      {"beside faces", four + "f 1 2 3\nl 3 4\nf 1 3 4\n", {2, 3, -1}, 2},
      {"coloured vertices",
       "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nl 1 2\nl 3 2 1\n",
       {0, 1, -1, 2, 1, 0, -1},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh;
    mesh.load_mesh_file(write("in.obj", c.text));
    ASSERT_EQ(mesh.get_polylines(), c.polylines);
    const std::string saved = folder + "/saved.obj";
    mesh.save_mesh_file(saved);
    const std::string text = read(saved);
    const std::size_t lines = text.find("\nl ");
    ASSERT_NE(lines, std::string::npos) << text;
    if (c.polygons > 0) {
      EXPECT_LT(text.rfind("\nf "), lines) << text;
    }
    Mesh_object back;
    back.load_mesh_file(saved);
    EXPECT_EQ(back.get_polylines(), c.polylines) << text;
    EXPECT_EQ(back.polygon_number(), c.polygons);
    EXPECT_EQ(back.point_set.get_vertex_vector(), mesh.point_set.get_vertex_vector());
    EXPECT_EQ(back.color_type(), mesh.color_type());
    // Saved again, the same text.
    back.save_mesh_file(saved);
    EXPECT_EQ(read(saved), text);
  }
  // A PLY file keeps no polylines.
  Mesh_object mesh;
  mesh.load_mesh_file(write("in.obj", four + "f 1 2 3\nl 3 4\n"));
  mesh.save_mesh_file(folder + "/saved.ply");
  Mesh_object back;
  back.load_mesh_file(folder + "/saved.ply");
  EXPECT_TRUE(back.get_polylines().empty());
  EXPECT_EQ(back.polygon_number(), 1);
}

TEST_F(Obj_polylines_test, SetAndDropped)
{
  Mesh_object mesh = Mesh_object::build_torus(1, 0.4, 4, 4);
  mesh.set_polylines({0, 1, 2, -1});
  EXPECT_EQ(mesh.polyline_number(), 1);
  Mesh_object copy = mesh;
  EXPECT_EQ(copy.get_polylines(), (std::vector<int>{0, 1, 2, -1}));
  mesh.set_polylines({});
  EXPECT_TRUE(mesh.get_polylines().empty());
  copy.destroy();
  EXPECT_EQ(copy.polyline_number(), 0);
  // A load replaces them with the file's.
  mesh.set_polylines({0, 1, -1});
  mesh.load_mesh_file(write("plain.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"));
  EXPECT_TRUE(mesh.get_polylines().empty());
}

} // namespace
