// OBJ files with colours, materials, texture pairs, normals and polylines through
// load_mesh_file on several threads: the same mesh, the same warnings and the same first fault
// as on one.
#include "mesh/Attribute_slots.hpp"
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"
#include "thread_settings.hpp"

#include <string>
#include <vector>

using namespace quillmoor;

namespace
{

// Everything load_mesh_file keeps of an OBJ file.
struct Obj_load {
  std::vector<double> coordinates;
  std::vector<int> index, polygon_materials, polylines;
  int color_type = -1, normal_type = -1, texture_type = -1;
  // Each slot's real and integer lists, in slot order.
  std::vector<std::vector<double>> reals;
  std::vector<std::vector<int>> integers;
  std::vector<std::string> materials;
  bool operator==(const Obj_load& o) const
  {
    return coordinates == o.coordinates && index == o.index &&
           polygon_materials == o.polygon_materials && polylines == o.polylines &&
           color_type == o.color_type && normal_type == o.normal_type &&
           texture_type == o.texture_type && reals == o.reals && integers == o.integers &&
           materials == o.materials;
  }
};

Obj_load obj_load(const std::string& file)
{
  Mesh_object mesh;
  mesh.load_mesh_file(file);
  Obj_load l;
  l.coordinates = coordinates_of(mesh.point_set);
  l.index.assign(mesh.get_index(), mesh.get_index() + mesh.size_index());
  l.polygon_materials = mesh.polygon_materials;
  l.polylines = mesh.get_polylines();
  l.color_type = mesh.color_type();
  l.normal_type = mesh.normal_type();
  l.texture_type = mesh.texture_type();
  for (Vector_parameter& slot : mesh.v_parameter) {
    for (int k = 0; k < slot.size_double(); ++k) {
      l.reals.emplace_back();
      for (int i = 0; i < slot.get_double(k).size(); ++i)
        l.reals.back().push_back(slot.get_double(k)[i]);
    }
    for (int k = 0; k < slot.size_int(); ++k)
      l.integers.push_back(slot.get_int(k).get_vector());
  }
  for (const Mesh_material& m : mesh.materials)
    l.materials.push_back(m.name + " " + std::to_string(m.base_color[0]) + " " +
                          std::to_string(m.base_color[1]) + " " + std::to_string(m.base_color[2]) +
                          " " + m.texture_path);
  return l;
}

// text with the first occurrence of what replaced by replacement.
std::string replaced(std::string text, const std::string& what, const std::string& replacement)
{
  return text.replace(text.find(what), what.size(), replacement);
}

// How the grid's faces name normals: their own vertex's (the layout save_mesh_file writes),
// or on every other face the normal of another vertex.
enum class Normals { own, others };

// A grid of columns x rows quads, two triangles each, after an mtllib line: v lines with
// colours (or not), a vt and a vn line after each when the corners name them (form v, v/t,
// v/t/n or v//n), comments and blank lines; among the faces usemtl lines (wood from the third
// column of even rows, red from that of odd ones), an l line in each row, and from 5 columns on
// a library that cannot be opened and a material no library gives.
std::string attribute_grid(int columns, int rows, const std::string& form, bool colors,
                           Normals normals, const std::string& line_end = "\n")
{
  const bool pairs = form.find("/t") != std::string::npos;
  const bool named = form.find("n") != std::string::npos;
  std::string text = "mtllib lib.mtl" + line_end + "# usemtl red" + line_end;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      text += "v " + std::to_string(c) + " " + std::to_string(r) + ".25 -" +
              std::to_string((c * r) % 7) + "e-1";
      if (colors)
        text += " 0." + std::to_string(c % 10) + " 0.5 1";
      text += line_end;
      if (pairs)
        text += "vt 0." + std::to_string(c) + " 0." + std::to_string(r) + line_end;
      if (named)
        text += "vn 0 " + std::to_string(c % 2) + " 1.5e-3" + line_end;
      if (c == 1)
        text += "# row" + line_end + line_end;
    }
  const int vertex_count = (rows + 1) * (columns + 1);
  text += "usemtl red" + line_end;
  int face = 0;
  auto corner = [&](int v) {
    const std::string number = std::to_string(v + 1);
    const std::string normal = normals == Normals::own || face % 2 == 0
                                   ? number
                                   : std::to_string((v + 7) % vertex_count + 1);
    if (form == "v/t")
      return number + "/" + number;
    if (form == "v/t/n")
      return number + "/" + number + "/" + normal;
    if (form == "v//n")
      return number + "//" + normal;
    return number;
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c, ++face) {
      const int v = r * (columns + 1) + c, above = v + columns + 1;
      text += "f " + corner(v) + " " + corner(v + 1) + " " + corner(above + 1) + line_end;
      text +=
          "  f\t" + corner(v) + " " + corner(above + 1) + " " + corner(above) + " # c" + line_end;
      if (c == 2)
        text += std::string(r % 2 == 0 ? "usemtl wood" : "usemtl red") + line_end + "l " +
                std::to_string(v + 1) + " " + std::to_string(v + 2) + " -1" + line_end;
      if (c == 4 && r % 2 == 1)
        text += "mtllib nothing.mtl" + line_end + "usemtl newone" + line_end;
    }
  return text;
}

class Obj_threads_test : public Files_test
{
protected:
  void SetUp() override
  {
    Files_test::SetUp();
    write("lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl wood\nKd 0.5 0.25 0.1\nmap_Kd wood.png\n");
  }
};

} // namespace

TEST_F(Obj_threads_test, AttributesAreTheSameOnAnyThreadCount)
{
  const std::string grid = attribute_grid(8, 6, "v/t/n", true, Normals::own);
  const struct {
    const char* name;
    std::string text;
    int normal_type;
    int color_type;
  } cases[] = {
      {"colours, materials, v/t/n corners naming their vertices' normals", grid, normals_per_vertex,
       colors_per_vertex},
      {"CRLF line ends", attribute_grid(7, 5, "v/t/n", true, Normals::own, "\r\n"),
       normals_per_vertex, colors_per_vertex},
      {"every other face naming other normals",
       attribute_grid(8, 6, "v/t/n", true, Normals::others), normals_per_corner, colors_per_vertex},
      {"one vn line more than the vertices", grid + "vn 0 0 1\n", normals_per_vertex,
       colors_per_vertex},
      {"v//n corners, no colours", attribute_grid(6, 6, "v//n", false, Normals::own),
       normals_per_vertex, -1},
      {"v/t corners", attribute_grid(6, 6, "v/t", true, Normals::own), -1, colors_per_vertex},
      {"plain corners", attribute_grid(6, 6, "v", true, Normals::own), -1, colors_per_vertex},
      {"a v line without a colour in the middle",
       replaced(grid, "v 3 3.25 -2e-1 0.3 0.5 1", "v 3 3.25 -2e-1"), normals_per_vertex, -1},
      {"a colour of 2100 digits",
       replaced(attribute_grid(5, 4, "v", true, Normals::own), "v 2 2.25 -4e-1 0.2",
                "v 2 2.25 -4e-1 0." + std::string(2100, '1')),
       -1, -1},
      {"an f without corners among the faces (no materials)",
       replaced(grid, "usemtl wood", "f\nusemtl wood"), normals_per_vertex, colors_per_vertex},
      {"marks at the text's end without a line end",
       grid + "l 1 2\nusemtl red\nf 1 2 3\nusemtl last", -1, colors_per_vertex},
      {"an f at the text's end", grid + "usemtl wood\nf", normals_per_vertex, colors_per_vertex},
      {"vt lines on two lines and vn lines with exponents",
       replaced(attribute_grid(4, 4, "v/t/n", false, Normals::own), "vt 0.2 0.2\n",
                "vt 0.2\n0.2\n"),
       normals_per_vertex, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("attributes.obj", c.text);
    Obj_load expected;
    std::string expected_output;
    {
      Thread_settings single(1);
      expected = obj_load(file);
      expected_output = run_in_child([&] { obj_load(file); }).output;
    }
    EXPECT_GT(expected.index.size(), 0u);
    EXPECT_EQ(expected.normal_type, c.normal_type);
    EXPECT_EQ(expected.color_type, c.color_type);
    for (int threads : compared_thread_counts) {
      SCOPED_TRACE(threads);
      Thread_settings settings(threads);
      EXPECT_TRUE(obj_load(file) == expected);
      EXPECT_EQ(run_in_child([&] { obj_load(file); }).output, expected_output);
    }
  }
}

TEST_F(Obj_threads_test, TheMeshHoldsWhatTheGridNames)
{
  // 3 x 2 quads: 12 vertices, 12 triangles; a wood run after the third column's faces.
  const std::string file = write("grid.obj", attribute_grid(3, 2, "v/t/n", true, Normals::own));
  on_compared_thread_counts([&] {
    Mesh_object mesh;
    mesh.load_mesh_file(file);
    ASSERT_EQ(mesh.get_vertex_number(), 12);
    ASSERT_EQ(mesh.polygon_number(), 12);
    // The normals are the vn lines, one per vertex in order.
    ASSERT_EQ(mesh.normal_type(), normals_per_vertex);
    const double_vector& normals = mesh.v_parameter[normal_slot].get_double(0);
    ASSERT_EQ(normals.size(), 36);
    for (int v = 0; v < 12; ++v) {
      EXPECT_EQ(normals[3 * v + 1], v % 4 % 2);
      EXPECT_EQ(normals[3 * v + 2], double(1.5e-3f));
    }
    double r, g, b, a;
    mesh.get_per_vertex_color(6, &r, &g, &b, &a);
    EXPECT_EQ(std::vector<double>({r, g, b, a}), std::vector<double>({double(0.2f), 0.5, 1, 1}));
    // Row 0 red, wood from its last column's triangles on (after them), red again after row 1's.
    EXPECT_EQ(mesh.polygon_materials, std::vector<int>({0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[1].name, "wood");
    // l 3 4 -1 after row 0, l 7 8 -1 after row 1.
    EXPECT_EQ(mesh.get_polylines(), std::vector<int>({2, 3, 11, -1, 6, 7, 11, -1}));
  });
}

TEST_F(Obj_threads_test, TheFirstFaultIsTheOneThreadOne)
{
  const std::string grid = attribute_grid(6, 6, "v/t/n", true, Normals::own);
  auto with = [&grid](const std::string& what, const std::string& replacement) {
    return replaced(grid, what, replacement);
  };
  // Faults of the texture pairs and normals are reported once the materials are read: after
  // the warnings for the library that cannot be opened (after rows 1, 3 and 5).
  std::string warnings;
  for (int k = 0; k < 3; ++k)
    warnings += "WARNING in OBJ file " + path("bad.obj") + ": the material library " +
                path("nothing.mtl") + " cannot be opened\n";
  const std::string texture =
      warnings + "Error reading texture in load_obj_texture in Mesh_object_loader\n";
  const std::string normals = warnings + "ERROR loading %s in load_mesh_file\n";
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"a vt line that cannot be read", with("vt 0.3 0.3", "vt 0.3 x"), texture},
      {"a vt line that cannot be read before a bad vn line",
       replaced(with("vt 0.3 0.3", "vt 0.3 x"), "vn 0 1 1.5e-3\nv 4 5", "vn 0 x\nv 4 5"), texture},
      {"a vn line that cannot be read", with("vn 0 1 1.5e-3", "vn 0 x"), normals},
      {"a vn line of two numbers after the faces", grid + "vn 1 2\n", normals},
      {"a corner naming a normal the file does not have", with("f 20/20/20", "f 20/20/999"),
       warnings + "ERROR in load_mesh_file, a face corner of %s names normal 999 but the file has "
                  "49 normals\n"},
      {"pair number 0", with("f 20/20/20", "f 20/0/20"), texture},
      {"a vertex beyond the file's", with("f 20/20/20", "f 999/20/20"),
       "ERROR in load_obj_file %s in Connectivity, polygon 34 uses vertex 999 but the file has "
       "49 vertices\n"},
      {"a bad v line after a bad vt line",
       replaced(with("v 5 5.25", "v 5 x"), "vt 0.1 0.0", "vt 1 x"),
       "Error reading vertices in load_obj_file in Point_set\n"},
  };
  for (const auto& c : cases)
    expect_load_failure(c.name, write("bad.obj", c.text), c.message);
}
