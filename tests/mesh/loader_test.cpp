/*
 * Writes short OBJ and COFF texts to files, reads them through the loader, and compares the
 * texture or colour lists in the mesh with expected values. Texture data comes in two parts: a
 * pool with two numbers per vt line, and a list of pool indices that runs face by face with -1
 * after each face. Tests that look data up by corner or vertex load the geometry first, because
 * the texture and colour loaders are separate calls. Bad input is covered last, by the message
 * each read must produce.
 */
#include "mesh/Mesh_object_loader.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"

#include <cstring>
#include <functional>

using Loader_test = Files_test;

namespace
{

// Zero-based pool indices of the textured corners, with -1 closing each face. Slot 2 of
// v_parameter has to exist, because at(2) does not create it.
std::vector<int> texture_index_of(const Mesh_object& mesh)
{
  return mesh.v_parameter.at(2).get_int(2).get_vector();
}

std::vector<double> pair_pool_of(const Mesh_object& mesh)
{
  // The pool holds u and v alternately, so pair k sits at positions 2k and 2k + 1.
  const double_vector& pool = mesh.v_parameter.at(2).get_double(0);
  std::vector<double> values;
  for (int i = 0; i < pool.size(); ++i)
    values.push_back(pool[i]);
  return values;
}

struct Rgba {
  double r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

} // namespace

TEST_F(Loader_test, TexturedQuad)
{
  const std::string file = write("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                             "vt 0 0\nvt 1 0\nvt 1 1 0.5\nvt 0 0.1\n"
                                             "f 1/1 2/2 3/3 4/4\n");
  Mesh_object mesh;
  EXPECT_EQ(mesh.load_obj_file(file), 0);
  const Mesh_object_loader loader;
  EXPECT_EQ(loader.load_obj_texture(file.c_str(), &mesh), 0);
  EXPECT_EQ(mesh.get_vertex_number(), 4);
  EXPECT_EQ(polygons_of(mesh.connectivity), (Polygons{{0, 1, 2, 3}}));
  EXPECT_EQ(mesh.texture_type(), 0);
  EXPECT_EQ(mesh.get_texture_number(), -1);
  // The third number of a vt line is dropped, so 1 1 0.5 gives just 1, 1. Numbers are read in
  // single precision, hence 0.1f: the double 0.1 would not compare equal.
  EXPECT_EQ(pair_pool_of(mesh), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 0.1f}));
  EXPECT_EQ(texture_index_of(mesh), (std::vector<int>{0, 1, 2, 3, -1}));
  double u = -1, v = -1;
  // Corner 2 of polygon 0 has index 2, which selects pool values 4 and 5, the pair (1, 1).
  EXPECT_EQ(mesh.get_intermediate_texture(0, 2, &u, &v), 0);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, 1);
}

TEST_F(Loader_test, PairNumbersPerFace)
{
  // A positive number is stored less one and is not checked against the pool: the first text has
  // no vt line, yet 2, 5 and 8 become 1, 4 and 7. A negative number counts back from the pairs
  // read so far, so -1 means pair 2 after three vt lines and pair 3 after the fourth.
  const struct {
    const char* name;
    const char* text;
    std::vector<int> pairs;
  } cases[] = {
      {"v/t/n corners", "f 1/2/3 4/5/6 7/8/9\n", {1, 4, 7, -1}},
      {"v//n and v corners add nothing", "f 1//1 2//2 3//3\nf 1 2 3\n", {}},
      {"untextured faces are left out",
       "f 1/1 2/2 3/3\nf 1 2 3\nf 3/3 2/2\n1/1\n",
       {0, 1, 2, -1, 2, 1, 0, -1}},
      {"comments", "# face 1/2 2/3 3/1\n# f 1/2 2/3 3/1\nf 1/1 2/2 3/3 # 4/4\n", {0, 1, 2, -1}},
      {"relative pair numbers",
       "vt 0 0\nvt 1 0\nvt 1 1\nf 1/-3 2/-2/1 3/-1\nvt 0 1\nf 1/-1 2/1 3/-2\n",
       {0, 1, 2, -1, 3, 0, 2, -1}},
      {"a name beginning with f ends the line before a face",
       "o floor\nf 1/3 2/1 3/2\n",
       {2, 0, 1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh;
    mesh.set_intermediate_texture();
    EXPECT_EQ(Mesh_object_loader().load_obj_texture(write("t.obj", c.text), &mesh), 0);
    EXPECT_EQ(texture_index_of(mesh), c.pairs);
    // Two values for each vt line.
    size_t pairs = 0;
    // Moving one character past a match keeps strstr from finding it again. Texts without vt lines
    // expect an empty pool.
    for (const char* p = c.text; (p = strstr(p, "vt ")) != nullptr; ++p)
      ++pairs;
    EXPECT_EQ(pair_pool_of(mesh).size(), 2 * pairs);
  }
}

// The last vertex line ends in 3000 blanks and must still count as one line, while the comment and
// the empty line between vertices must not count as vertices.
TEST_F(Loader_test, ColoursPerVertexFromCoff)
{
  // Lines of six numbers get alpha 1; numbers after the seventh are ignored.
  const std::string file = write("cube.coff", std::string("COFF\n8 6 0\n"
                                                          "0 0 0 1 0 0 1\n"
                                                          "1 0 0 0 1 0 0.5\n"
                                                          "# a comment between vertex lines\n"
                                                          "1 1 0 0 0 1\n"
                                                          "\n"
                                                          "0 1 0 0.25 0.5 0.75 1 9 9\n"
                                                          "0 0 1 255 255 255 255\n"
                                                          "1 0 1 0.1 0.2 0.3\n"
                                                          "1 1 1 1 1 1 0\n"
                                                          "0 1 1 0 0 0 0") +
                                                  std::string(3000, ' ') +
                                                  "\n4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n"
                                                  "4 1 2 6 5\n4 2 3 7 6\n4 3 0 4 7\n");
  Mesh_object mesh;
  EXPECT_EQ(mesh.load_off_file(file), 0);
  Mesh_object_loader loader;
  EXPECT_EQ(loader.load_color_per_vertex_coff(file.c_str(), &mesh), 0);
  EXPECT_EQ(mesh.color_type(), 1);
  // Colour numbers are taken as they stand, with no scaling: 255 stays 255.
  const Rgba expected[8] = {{1, 0, 0, 1},         {0, 1, 0, 0.5},       {0, 0, 1, 1},
                            {0.25, 0.5, 0.75, 1}, {255, 255, 255, 255}, {0.1f, 0.2f, 0.3f, 1},
                            {1, 1, 1, 0},         {0, 0, 0, 0}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    Rgba c{-1, -1, -1, -1};
    EXPECT_EQ(mesh.get_per_vertex_color(i, &c.r, &c.g, &c.b, &c.a), 0);
    EXPECT_EQ(c, expected[i]);
  }
  EXPECT_EQ(mesh.get_vertex_v3d(3), V_3D(0, 1, 0));
}

TEST_F(Loader_test, Failures)
{
  // The header promises two vertices but one line follows, so text appended to head becomes the
  // second vertex line, and head alone is one line short.
  const std::string head = "COFF\n2 1 0\n0 0 0 1 1 1 1\n";
  // Each read runs in a child, so each starts from these two vertices.
  Mesh_object mesh;
  mesh.add_vertex(0, 0, 0);
  mesh.add_vertex(1, 0, 0);
  const File_call texture = [&](const std::string& f) {
    Mesh_object_loader().load_obj_texture(f, &mesh);
  };
  const File_call colour = [&](const std::string& f) {
    Mesh_object_loader().load_color_per_vertex_coff(f, &mesh);
  };
  const char* bad_texture = "Error reading texture in load_obj_texture in Mesh_object_loader\n";
  const char* bad_colours =
      "ERROR loading %s in Mesh_object_loader in load_color_per_vertex_coff\n";
  const char* not_coff = "ERROR file %s is not coff file (in Mesh_object_loader)\n";
  // Relative numbers must stay inside the pairs read so far: with two vt lines -2 is pair 0, but
  // -3 would be -1 and fails. The number made of 2047 zeros and a 1 has the valid value 1, so it
  // is refused for its length. In the NOFF text, the COFF inside the comment line does not count
  // as the keyword.
  expect_read_failures({
      {"texture, no file", nullptr, "", texture,
       "ERROR loading %s in load_obj_texture in Mesh_object_helper\n"},
      {"vt with one number", "bad", "vt 0.5\nvt 1 1\n", texture, bad_texture},
      {"pair number 0", "bad", "vt 0 0\nf 1/0 2/1 3/1\n", texture, bad_texture},
      {"relative pair numbers without pairs", "bad", "f 1/1 2/-1 3/-2\n", texture, bad_texture},
      {"relative pair number before the first pair", "bad", "vt 0 0\nvt 1 1\nf 1/-2 2/-3 3/1\n",
       texture, bad_texture},
      {"pair number of 2048 characters", "bad",
       "vt 1 1\nf 1/1 2/1 3/" + std::string(2047, '0') + "1\n", texture, bad_texture},
      {"colour, no file", nullptr, "", colour,
       "ERROR loading %s in load_off_file in load_color_per_vertex_coff in Mesh_object_loader \n"},
      {"OFF keyword", "bad", "OFF\n1 1 0\n0 0 0\n", colour, not_coff},
      {"NOFF keyword", "bad", "# COFF\nNOFF\n1 1 0\n0 0 0 0 0 1\n", colour, not_coff},
      {"five numbers", "bad", head + "0 0 0 1 1\n", colour, bad_colours},
      {"a word", "bad", head + "red\n", colour, bad_colours},
      {"too few lines", "bad", head, colour, bad_colours},
      {"huge count", "bad", "COFF\n2147483647 1 0\n0 0 0 1 1 1 1\n", colour, bad_colours},
      {"colour of 2048 characters", "bad", head + "0 0 0 1 1 " + std::string(2048, '1') + "\n",
       colour, bad_colours},
  });
}
