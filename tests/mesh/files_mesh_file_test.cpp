/*
 * Checks that meshes survive being saved by save_mesh_file and loaded by load_mesh_file, with the
 * format chosen by the file's extension. The round-trip tests share one path: a small torus gets
 * the attributes of one case, may be rounded to floats, is written, is read into a fresh mesh, and
 * both meshes are compared. What a format cannot hold is removed from the expected side before
 * comparing, so a loss that is not listed fails. The later tests feed handwritten files to the
 * loader to pin down how it treats normals, texture pairs, extensions and failures. Files are made
 * through the fixture's path() and write().
 */
#include "mesh/Mesh_object.hpp"
#include "mesh/Mesh_object_loader.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"
#include "mesh_attributes.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

using Mesh_file_test = Files_test;

namespace
{

// A torus of quads whose coordinates need every bit of a double.
Mesh_object torus()
{
  // The 4 by 5 grid gives 20 vertices and 20 quads, the numbers the OFF header is checked for in
  // ExtensionsChooseTheFormat.
  Mesh_object mesh = Mesh_object::build_torus(1.0, 0.3, 4, 5);
  // The name is part of an expected failure line, "in Mesh [torus]", so changing it breaks that
  // check.
  mesh.set_name("torus");
  return mesh;
}

// Each corner its own texture pair, so that the corners of a vertex differ (seams).
void corner_texture(Mesh_object& mesh)
{
  // Runs on over all polygons and goes up once for each pair added, so a pair's number is its
  // place in the pool: the second quad gets pairs 4 to 7. It counts from 0, so the mesh must have
  // no pairs yet.
  int next = 0;
  for (int p = 0; p < mesh.polygon_number(); ++p) {
    std::vector<int> pairs;
    for (int k = 0; k < mesh.polygon_size(p); ++k) {
      pairs.push_back(next++);
      // Values such as 1.0 / 3 have no finite binary form, so a file written with too few digits
      // gives a different double back.
      mesh.add_intermediate_texture(0.1 * p + 0.01 * k, 1.0 / (3 + p + k));
    }
    mesh.add_polygon_texture(pairs);
  }
}

// One pair per vertex, shared by its corners.
void vertex_texture(Mesh_object& mesh)
{
  // Pair v is added as the v-th pair, which lets a polygon's vertex indices serve below as its
  // pair numbers too. This holds only if the pool starts empty.
  for (int v = 0; v < mesh.get_vertex_number(); ++v)
    mesh.add_intermediate_texture(mesh.get_vertex(v, 0) / 3, std::sqrt(0.5 + v));
  for (int p = 0; p < mesh.polygon_number(); ++p)
    mesh.add_polygon_texture(mesh.get_index_of_polygon(p));
}

// One way to dress the torus: name labels the failure trace, and add changes the mesh in place
// before it is saved.
struct Attribute_case {
  const char* name;
  std::function<void(Mesh_object&)> add;
};

// The PLY, OFF and OBJ, and STL round trips all run through this table, so a new entry must also
// fit what those tests expect each format to drop.
const Attribute_case attribute_cases[] = {
    {"positions only", [](Mesh_object&) {}},
    {"vertex normals", [](Mesh_object& m) { m.build_normal_per_vertex(); }},
    {"polygon normals", [](Mesh_object& m) { m.build_normal_per_polygon(); }},
    {"vertex colours", [](Mesh_object& m) { m.fill_color_rgb_coordinates(); }},
    {"polygon colours of bytes",
     [](Mesh_object& m) {
       // Each component is a whole number of 255ths (p stays below 20), so a colour stored as
       // bytes can come back exactly.
       for (int p = 0; p < m.polygon_number(); ++p)
         m.set_per_polygon_color(p, p / 255.0, 1, 0, 128 / 255.0);
     }},
    {"vertex texture coordinates", vertex_texture},
    {"corner texture coordinates", corner_texture},
    {"everything",
     [](Mesh_object& m) {
       m.build_normal_per_vertex();
       m.fill_color_rgb_coordinates();
       // Moves alpha by a half once the colours exist; the OBJ test has to put it back to 1 in its
       // expected values, as v lines carry no alpha.
       m.increase_alpha(-0.5);
       corner_texture(m);
     }},
};

// Every stored value made a float first, for the readers that are single precision.
void make_single_precision(Mesh_object& mesh)
{
  // Changes the mesh in place, so a comparison made afterwards is against the rounded values and
  // not the original doubles.
  for (int v = 0; v < mesh.get_vertex_number(); ++v)
    for (int d = 0; d < 3; ++d)
      mesh.set_vertex(v, d, static_cast<float>(mesh.get_vertex(v, d)));
  // get_double(k, i) gives a reference, so the assignment rounds the stored normals, colours and
  // texture pairs themselves.
  for (Vector_parameter& slot : mesh.v_parameter)
    for (int k = 0; k < slot.size_double(); ++k)
      for (int i = 0; i < slot.size_double(k); ++i)
        slot.get_double(k, i) = static_cast<float>(slot.get_double(k, i));
}

// Both meshes are kept because the saved one, with its attributes and rounding, is what the loaded
// one is compared with.
struct Round_trip {
  Mesh_object saved, loaded;
};

// The torus with the attributes of c (in single precision where singles), saved to file by
// save_mesh_file (in ASCII where ascii) and loaded back by load_mesh_file.
Round_trip round_trip(const Attribute_case& c, const std::string& file, bool ascii, bool singles)
{
  // The order matters: attributes first, rounding second. Normals built after the rounding would
  // be doubles again, and a single-precision reader could not give them back exactly.
  Round_trip r{torus(), Mesh_object()};
  c.add(r.saved);
  if (singles)
    make_single_precision(r.saved);
  r.saved.save_mesh_file(file, ascii);
  r.loaded.load_mesh_file(file);
  return r;
}

} // namespace

// PLY is the strictest case: nothing is rounded and nothing is removed from the expected side, so
// the doubles must match exactly, in the text form too.
TEST_F(Mesh_file_test, PlyRoundTripsKeepEverything)
{
  for (const bool ascii : {false, true})
    for (const auto& c : attribute_cases) {
      SCOPED_TRACE(std::string(ascii ? "ascii, " : "binary, ") + c.name);
      const Round_trip r = round_trip(c, path("round.ply"), ascii, false);
      EXPECT_EQ(coordinates_of(r.loaded.point_set), coordinates_of(r.saved.point_set));
      EXPECT_EQ(polygons_of(r.loaded.connectivity), polygons_of(r.saved.connectivity));
      EXPECT_EQ(attributes_of(r.loaded), attributes_of(r.saved));
    }
}

TEST_F(Mesh_file_test, OffAndObjRoundTripsKeepWhatTheyHold)
{
  // Their readers are single precision: every stored value is made a float first.
  for (const char* name : {"round.off", "round.obj"})
    for (const auto& c : attribute_cases) {
      SCOPED_TRACE(std::string(name) + ", " + c.name);
      const Round_trip r = round_trip(c, path(name), false, true);
      EXPECT_EQ(coordinates_of(r.loaded.point_set), coordinates_of(r.saved.point_set));
      EXPECT_EQ(polygons_of(r.loaded.connectivity), polygons_of(r.saved.connectivity));
      // A copy of what was saved, cut down step by step to what the format holds; the result must
      // equal the loaded attributes as a whole.
      Attributes saved = attributes_of(r.saved);
      // OFF keeps per-vertex colours (COFF), OBJ texture coordinates, normals and per-vertex
      // colours without their alpha (v x y z r g b).
      const bool off = std::string(name) == "round.off";
      // Type 1 is colours per vertex. Polygon colours are expected to be gone, which reads as type
      // -1 with an empty list.
      if (saved.color_type != 1)
        saved.color_type = -1, saved.colors.clear();
      // Colours lie four to a vertex, so alpha is at 3, 7, 11 and so on. The loop does nothing for
      // OFF, which keeps alpha, nor where the colours were cleared above.
      for (std::size_t k = 3; !off && k < saved.colors.size(); k += 4)
        saved.colors[k] = 1;
      if (off || saved.texture_type != 0)
        saved.texture_type = -1, saved.pairs.clear();
      if (off)
        saved.normal_type = -1, saved.normals.clear();
      EXPECT_EQ(attributes_of(r.loaded), saved);
    }
}

// The loader picks the simplest storage that agrees with what the corners name: one normal per
// polygon, one per vertex, or one per corner when neither fits.
TEST_F(Mesh_file_test, ObjNormalsAreKeptAsTheCornersNameThem)
{
  // Four vn lines with different values, so a mix-up shows, and a fifth vertex that no face uses,
  // to see what normal it gets.
  const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 2\n"
                             "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0.5 0.5 0\nvt 0 0\n";
  // The same four normals as in the text above, counted from 0 here and from 1 in the file.
  const std::vector<double> vn[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.5, 0.5, 0}};
  // In "conflicting corners" vertex 1 names normal 1 in the first face and 2 in the second, and
  // the first face mixes three normals, so only storage per corner fits. Negative numbers count
  // back from the last vn line read: with four lines, -4 is 1 and -1 is 4.
  const struct {
    const char* name;
    std::string faces;
    // The expected normal_type(): -1 for none, 1 per polygon, 2 per vertex, 3 per polygon corner.
    int type;
    // The vn line (from 1) each corner names, in corner order; none for no normals.
    std::vector<int> named;
  } cases[] = {
      {"each vertex its own", "f 1//1 2//2 3//3\nf 1//1 3//3 4//4\n", 2, {1, 2, 3, 1, 3, 4}},
      {"vertices in another order", "f 1//4 2//3 3//2\nf 1//4 3//2 4//1\n", 2, {4, 3, 2, 4, 2, 1}},
      {"each polygon its own", "f 1//1 2//1 3//1\nf 1//2 3//2 4//2\n", 1, {1, 1, 1, 2, 2, 2}},
      {"conflicting corners", "f 1//1 2//2 3//3\nf 1//2 3//3 4//4\n", 3, {1, 2, 3, 2, 3, 4}},
      {"v/t/n corners, relative numbers",
       "f 1/1/-4 2/1/-3 3/1/-2\nf 1/1/1 3/-1/3 4/1/-1\n",
       2,
       {1, 2, 3, 1, 3, 4}},
      {"a corner without a normal", "f 1//1 2//2 3//3\nf 1 3 4\n", -1, {}},
      {"v/t corners", "f 1/1 2/1 3/1\n", -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("normals.obj", square + c.faces);
    Mesh_object mesh;
    mesh.load_mesh_file(file);
    // Stops the test on a mismatch, since the type decides below which getter is asked.
    ASSERT_EQ(mesh.normal_type(), c.type);
    for (int p = 0, corner = 0; c.type > 0 && p < mesh.polygon_number(); ++p)
      for (int k = 0; k < mesh.polygon_size(p); ++k, ++corner) {
        const V_3D n = c.type == 1   ? mesh.get_polygon_normal(p)
                       : c.type == 2 ? mesh.get_vertex_normal(p, k)
                                     : mesh.get_polygon_and_vertex_normal(p, k);
        EXPECT_EQ((std::vector<double>{n.x, n.y, n.z}),
                  vn[c.named[static_cast<std::size_t>(corner)] - 1]);
      }
    // The positions and polygons are those load_obj_file gives.
    Mesh_object plain;
    plain.load_obj_file(file);
    EXPECT_EQ(coordinates_of(mesh.point_set), coordinates_of(plain.point_set));
    EXPECT_EQ(polygons_of(mesh.connectivity), polygons_of(plain.connectivity));
    // Vertex 4 is in no face, and with five vertices and four vn lines there is no line of its own
    // number: its normal is zero.
    if (c.type == 2) {
      const V_3D unused = mesh.get_vertex_normal(4);
      EXPECT_EQ((std::vector<double>{unused.x, unused.y, unused.z}),
                (std::vector<double>{0, 0, 0}));
    }
  }

  // A file with one vn line per vertex, as save_mesh_file writes them, gives a vertex no face
  // uses the normal of its own number.
  Mesh_object mesh;
  mesh.load_mesh_file(write("saved.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nvn 0 0 1\n"
                                         "vn 0 0 1\nvn 0 0 1\nvn 0 1 0\nf 1//1 2//2 3//3\n"));
  ASSERT_EQ(mesh.normal_type(), 2);
  // Index 3 is the fourth vertex, used by no face; the fourth vn line, 0 1 0, is the one that ends
  // up on it.
  EXPECT_EQ(mesh.get_vertex_normal(3).y, 1);

  const std::string beyond = write("beyond.obj", square + "f 1//1 2//2 3//5\n");
  EXPECT_FAILS_WITH(
      Mesh_object().load_mesh_file(beyond),
      with_path("ERROR in load_mesh_file, a face corner of %s names normal 5 but the file has 4 "
                "normals\n",
                beyond));
  // The line with two numbers comes fifth and no corner names it, yet the load must still fail.
  const std::string short_normal = write("short.obj", square + "vn 1 2\nf 1//1 2//2 3//3\n");
  EXPECT_FAILS_WITH(Mesh_object().load_mesh_file(short_normal),
                    with_path("ERROR loading %s in load_mesh_file\n", short_normal));
}

// STL holds loose triangles, so the quads come back split and the shared vertices have to be
// joined again by position.
TEST_F(Mesh_file_test, StlRoundTripsKeepTrianglesInSinglePrecision)
{
  for (const bool ascii : {false, true})
    for (const auto& c : attribute_cases) {
      SCOPED_TRACE(std::string(ascii ? "ascii, " : "binary, ") + c.name);
      const Round_trip r = round_trip(c, path("round.STL"), ascii, false);
      const Mesh_object &mesh = r.saved, &loaded = r.loaded;
      // Vertices are numbered in order of first use; compare the triangles' corners.
      ASSERT_EQ(loaded.get_vertex_number(), mesh.get_vertex_number());
      // From here a loaded polygon is one triangle of the saved mesh, so t can number both.
      ASSERT_EQ(loaded.polygon_number(), mesh.get_triangle_number());
      // The saved mesh still has its doubles; rounding the expected side to float here stands for
      // what the file does to the coordinates.
      for (int t = 0; t < mesh.get_triangle_number(); ++t)
        for (int k = 0; k < 3; ++k)
          for (int d = 0; d < 3; ++d)
            ASSERT_EQ(loaded.get_vertex(t, k, d),
                      static_cast<float>(mesh.get_vertex(mesh.get_index_triangulated(t, k), d)));
      // Whatever the case added, the loaded mesh must report no normals, colours or texture.
      EXPECT_EQ(loaded.normal_type(), -1);
      EXPECT_EQ(loaded.color_type(), -1);
      EXPECT_EQ(loaded.texture_type(), -1);
    }
}

// Passes one mesh through a chain of formats, so that a small change in any step is carried on and
// found.
TEST_F(Mesh_file_test, ConversionsKeepPositionsAndPolygons)
{
  // Single-precision positions, which every format keeps.
  Mesh_object mesh = torus();
  make_single_precision(mesh);
  const std::vector<double> positions = coordinates_of(mesh.point_set);
  const Polygons quads = polygons_of(mesh.connectivity);
  // The order covers PLY to and from both OFF and OBJ, and OFF to OBJ; the mixed letter cases
  // check that the extension is matched without regard to case.
  const char* chain[] = {"a.off", "b.PLY", "c.obj", "d.ply", "e.Off", "f.OBJ"};
  for (const char* name : chain) {
    SCOPED_TRACE(name);
    mesh.save_mesh_file(path(name));
    Mesh_object loaded;
    loaded.load_mesh_file(path(name));
    EXPECT_EQ(coordinates_of(loaded.point_set), positions);
    EXPECT_EQ(polygons_of(loaded.connectivity), quads);
    // The next step saves what was just loaded, while the comparison stays with the first
    // positions and polygons.
    mesh = loaded;
  }
}

TEST_F(Mesh_file_test, ExtensionsChooseTheFormat)
{
  Mesh_object mesh = torus();
  const std::string off = path("mesh.OFF");
  mesh.save_mesh_file(off);
  // The header counts are vertices, faces and edges; the edge count is written as 0.
  EXPECT_EQ(read(off).find("OFF\n20 20 0\n") != std::string::npos, true);
  const std::string ply = path("mesh.Ply");
  mesh.save_mesh_file(ply, true);
  // 21 characters are exactly the first two lines, 4 for "ply" and 17 for the format line, with
  // their line ends.
  EXPECT_EQ(read(ply).substr(0, 21), "ply\nformat ascii 1.0\n");

  const std::string coff = write("colours.off", "COFF\n3 1 0\n0 0 0 1 0 0 1\n1 0 0 0 1 0 "
                                                "1\n0 1 0 0 0 1 0.5\n3 0 1 2\n");
  Mesh_object coloured;
  coloured.load_mesh_file(coff);
  EXPECT_EQ(attributes_of(coloured).colors,
            (std::vector<double>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0.5}));

  // No such file is written: the expected line is about the extension, so that is judged before
  // the file is opened.
  const std::string unknown = path("mesh.dae");
  EXPECT_FAILS_WITH(Mesh_object().load_mesh_file(unknown),
                    with_path("ERROR in load_mesh_file, %s has none of the extensions .off .obj .g "
                              ".ply .stl .gltf .glb\n",
                              unknown));
  // The dot belongs to the folder, and "2/mesh" must not be taken for an extension.
  const std::string dotted_folder = path("v1.2/mesh");
  EXPECT_FAILS_WITH(
      mesh.save_mesh_file(dotted_folder),
      with_path(
          "ERROR in save_mesh_file, %s has none of the extensions .off .obj .ply .stl .gltf .glb\n",
          dotted_folder));
  const std::string no_folder = path("missing/mesh.ply");
  EXPECT_FAILS_WITH(mesh.save_mesh_file(no_folder.c_str()),
                    with_path("ERROR saving %s in save_mesh_file in Mesh [torus]\n", no_folder));
  // mesh.OFF, mesh.Ply and colours.off: the refused and failed saves leave no file behind.
  EXPECT_EQ(entries(), 3);
}

TEST_F(Mesh_file_test, AFailedLoadLeavesTheMeshEmptyInTheThrowingMode)
{
  // The vertices are read before the polygon tables refuse faces that use vertex 0 alone.
  const std::string file =
      write("bad.ply", "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\n"
                       "property float y\nproperty float z\nelement face 1\n"
                       "property list uchar int vertex_indices\nproperty uchar red\n"
                       "end_header\n0 0 0\n1 0 0\n3 0 0 0 255\n");
  // Starts as a full torus, so the zeros below show that both the old content and the two vertices
  // already read are gone.
  Mesh_object mesh = torus();
  EXPECT_THROWS_FAILURE(mesh.load_mesh_file(file), "Error in build_one_ring, max_index=0\n");
  EXPECT_EQ(mesh.get_vertex_number(), 0);
  EXPECT_EQ(mesh.size_index(), 0);
  EXPECT_EQ(mesh.color_type(), -1);
}

namespace
{

// The outcome of one load in the throwing mode: the failure line, or the mesh's polygons and
// texture slot.
struct Obj_outcome {
  // Empty when the load succeeded; otherwise the other members keep their defaults, so two failed
  // loads are equal when their lines are.
  std::string failure;
  std::vector<int> index;
  // Lists of pair numbers, one closed by -1 for each polygon, in the same layout as index.
  std::vector<int> pair_numbers;
  std::vector<double> pairs;
  int normal_type = -1;
  bool operator==(const Obj_outcome& o) const
  {
    return failure == o.failure && index == o.index && pair_numbers == o.pair_numbers &&
           pairs == o.pairs && normal_type == o.normal_type;
  }
};

Obj_outcome obj_outcome(const std::function<void(Mesh_object&)>& load)
{
  // Must be alive before load runs, as it makes a failure arrive as the exception caught below.
  Throwing_failures mode;
  Obj_outcome outcome;
  Mesh_object mesh;
  try {
    load(mesh);
  } catch (const quillmoor::Failure& failure) {
    outcome.failure = failure.what();
    return outcome;
  }
  // Copied out, since the mesh ends with this function.
  outcome.index.assign(mesh.get_index(), mesh.get_index() + mesh.size_index());
  if (mesh.texture_type() == 0) {
    // Slot 2 holds the texture: its int list 2 has the pair numbers and its double list 0 the
    // coordinates.
    outcome.pair_numbers = mesh.v_parameter[2].get_int(2).get_vector();
    const double_vector& pool = mesh.v_parameter[2].get_double(0);
    for (int i = 0; i < pool.size(); ++i)
      outcome.pairs.push_back(pool[i]);
  }
  outcome.normal_type = mesh.normal_type();
  return outcome;
}

} // namespace

// load_mesh_file reads the vt pairs and the pair numbers in its vertex and face passes, on any
// number of threads: the same as load_obj_file and then load_obj_texture, where the pair lists
// line up with the polygons (else load_mesh_file drops them), and the same texture failures.
TEST_F(Mesh_file_test, ObjTextureAsTheTextureLoaderReadsIt)
{
  const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  // The cases cover both sides of the comparison: texts that load, and texts with a fault, where
  // the same fault must be reported first although load_mesh_file reads everything together.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"pairs before the faces", square + "vt 0 0\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\nf 1/1 3/3 4/2\n"},
      {"pairs after the faces, counted back",
       square + "f 1/-1 2/-2 3/-3\nvt 0 0\nvt 1 0\nvt 1 1\n"
                "f 1/-1 3/-3 4/-2\nvt 0.5 0.5\nf 2/-1 3/-1 4/-1\n"},
      {"v/t/n corners", square + "vt 0 0\nvt 1 0\nvn 0 0 1\nf 1/1/1 2/2/1 3/1/1\n"},
      {"a face that names no pair", square + "vt 0 0\nvt 1 0\nf 1/1 2/2 3/1\nf 1 3 4\n"},
      {"a corner running on over a line end", square + "vt 0 0\nvt 1 0\nf 1/1 2/2\n 3/1\n"},
      {"a pair line of three numbers, comments", square + "# vt 9 9\nvt 0 0 0\nvt 1 0 # x\n"
                                                          "f 1/1 2/2 3/1\n"},
      {"a pair line on two lines", square + "vt 0\n0.5\nvt 1 0\nf 1/1 2/2 3/1\n"},
      {"a pair line that cannot be read", square + "vt 0 x\nf 1/1 2/1 3/1\n"},
      {"a pair line that cannot be read after the faces", square + "f 1/1 2/1 3/1\nvt 0 x\n"},
      {"pair number 0", square + "vt 0 0\nf 1/1 2/0 3/1\n"},
      {"counted back past the first", square + "vt 0 0\nf 1/1 2/-2 3/1\n"},
      {"no pairs, counted back", square + "f 1/-1 2/-1 3/-1\n"},
      {"a vertex fault before a pair fault", square + "vt 0 x\nv 1 y 1\nf 1/1 2/1 3/1\n"},
      {"a fault of the polygon tables before a pair fault", "v 0 0 0\nv 1 0 0\nf 1 1 1\nvt 0 x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("texture.obj", c.text);
    // The reference takes two steps: the polygons first, then the texture. A fault in the first
    // step therefore hides one in the second, and load_mesh_file has to report in that order too.
    Obj_outcome expected = obj_outcome([&](Mesh_object& mesh) {
      mesh.load_obj_file(file);
      quillmoor::Mesh_object_loader().load_obj_texture(file, &mesh);
    });
    // Counts the closing -1 marks, which gives the number of polygons in a list.
    auto polygons = [](const std::vector<int>& list) {
      return std::count(list.begin(), list.end(), -1);
    };
    // Two polygons but one pair list, for example, cannot be matched up, so no texture is expected
    // at all. A failed reference is left as it is.
    if (expected.failure.empty() &&
        (polygons(expected.pair_numbers) != polygons(expected.index) || expected.pairs.empty())) {
      expected.pair_numbers.clear();
      expected.pairs.clear();
    }
    on_compared_thread_counts([&] {
      Obj_outcome loaded = obj_outcome([&](Mesh_object& mesh) { mesh.load_mesh_file(file); });
      // Normals are not compared here: load_mesh_file may take them from vn lines, which this
      // reference is not meant to judge.
      loaded.normal_type = expected.normal_type;
      EXPECT_TRUE(loaded == expected) << loaded.failure;
    });
  }
}
