// File errors in the throwing failure mode: the exception carries exactly the reader's or
// writer's line, a failed load leaves its object empty (as after destroy()) and ready for the
// next load, and a failed save leaves the target file as it was, with no temporary file.
#include "mesh/Mesh_object.hpp"
#include "mesh/Mesh_object_loader.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"

#include <functional>

using Throw_mode_files = Files_test;

namespace
{

// Three vertices and one polygon with corners 0, 1, 2. The tests load it as the good file after a
// failure, and their checks for 3 vertices and those corners depend on this text.
const std::string triangle_off = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

// A named mesh with vertices, polygons, normals and colours, so that emptying shows.
Mesh_object filled_mesh()
{
  // Each step here gives expect_empty something to catch. Without the name, for example, its check
  // for NO_NAME would hold even if a failed load never touched the name.
  Mesh_object mesh = Mesh_object::build_cube();
  mesh.set_name("full");
  mesh.build_normal_per_polygon();
  mesh.fill_color(1, 0, 0, 1);
  return mesh;
}

// Uses EXPECT rather than ASSERT, so one run shows all the parts a failed load left behind, under
// the caller's trace.
void expect_empty(const Mesh_object& mesh)
{
  EXPECT_EQ(mesh.get_vertex_number(), 0);
  EXPECT_EQ(mesh.size_index(), 0);
  EXPECT_EQ(mesh.polygon_number(), 0);
  EXPECT_EQ(mesh.get_triangle_number(), 0);
  // The attribute slots, such as normals and colours, must be gone as well as the vertices and
  // polygons they belong to.
  EXPECT_TRUE(mesh.v_parameter.empty());
  EXPECT_EQ(mesh.get_name(), "NO_NAME");
}

} // namespace

TEST_F(Throw_mode_files, FailedMeshLoadsLeaveTheMeshEmptyAndReadyForTheNext)
{
  // The header announces four vertices and one face, but the text stops after the vertices. The
  // row that uses it adds a word where the face's line belongs.
  const std::string square_g = "4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
  // The mesh each read fills; every row starts it full again.
  Mesh_object mesh;
  Mesh_object_loader loader;
  // The calls capture the mesh by reference, so each row reads into the mesh that the loop has
  // just refilled and then checks.
  const File_call off = [&](const std::string& f) { mesh.load_off_file(f); };
  const File_call obj = [&](const std::string& f) { mesh.load_obj_file(f); };
  const File_call g = [&](const std::string& f) { mesh.load_g_file(f); };
  // The loader's two calls add attributes to a mesh they are given by pointer. Their failure must
  // still empty the whole mesh, not just the attribute being read.
  const File_call texture = [&](const std::string& f) { loader.load_obj_texture(f, &mesh); };
  const File_call colour = [&](const std::string& f) {
    loader.load_color_per_vertex_coff(f, &mesh);
  };
  // In a message, %s stands for the path of the row's file. The bad numbers lie just outside the
  // range: with three vertices, OFF allows 0 to 2, so 3 fails. OBJ counts from 1, so 0 fails, and
  // backwards from -1, so -3 is the first vertex and -4 fails.
  const Read_failure cases[] = {
      {"OFF, no file", nullptr, "", off, "ERROR loading %s in load_off_file in Point_set\n"},
      {"OFF, no keyword", "bad", "3 1 0\n", off, "ERROR file %s is not off file (in Point_set)\n"},
      {"OFF, vertex beyond the file's", "bad", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", off,
       "ERROR in load_off_file %s in Connectivity, polygon 0 uses vertex 3 but the file has 3 "
       "vertices\n"},
      {"OFF, two corners", "bad", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1\n", off,
       "Error polygon size [2] in add_polygon<3\n"},
      {"OFF, number of 2048 characters", "bad", "OFF\n3 1 0\n0 0 " + std::string(2048, '1') + "\n",
       off, "ERROR loading %s in Point_set\n"},
      {"OBJ, vertex number 0", "bad", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", obj,
       "Error reading connectivity in %s\n"},
      {"OBJ, relative vertex number before the first", "bad",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -4\n", obj, "Error reading connectivity in %s\n"},
      {"G, a word where a face is due", "bad", square_g + "face\n", g,
       "ERROR loading polygons in load_g_file %s in Connectivity\n"},
      {"OBJ texture, relative pair numbers", "bad", "f 1/1 2/-1 3/-2\n", texture,
       "Error reading texture in load_obj_texture in Mesh_object_loader\n"},
      {"COFF colours, five numbers", "bad", "COFF\n2 1 0\n0 0 0 1 1 1 1\n0 0 0 1 1\n", colour,
       "ERROR loading %s in Mesh_object_loader in load_color_per_vertex_coff\n"},
  };
  const std::string good = write("good.off", triangle_off);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = file_of(c);
    // Needed in every row, since the row before ended with the good triangle loaded, which has no
    // name, normals or colours to lose.
    mesh = filled_mesh();
    EXPECT_THROWS_FAILURE(c.read(file), with_path(c.message, file));
    expect_empty(mesh);
    // The good file is always OFF, whichever reader failed, so nothing an OBJ, G or texture read
    // leaves behind may disturb another reader.
    EXPECT_EQ(mesh.load_off_file(good), 0);
    EXPECT_EQ(mesh.get_vertex_number(), 3);
    // Corners left over from the cube or from the bad file would show here as a different polygon
    // 0.
    EXPECT_EQ(mesh.get_index_of_polygon(0), (std::vector<int>{0, 1, 2}));
  }
}

TEST_F(Throw_mode_files, FailedLoadsByExtensionLeaveTheMeshEmpty)
{
  // A header for one vertex and one face, to which a row adds the body. In "3 0 0 0" the 3 is the
  // corner count and the zeros are vertex 0 three times: a valid number, so the reading itself
  // succeeds.
  const std::string ply_head = "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n"
                               "property float y\nproperty float z\nelement face 1\n"
                               "property list uchar int vertex_indices\nend_header\n";
  // The file names matter here, because load_mesh_file picks its reader by the extension.
  const struct {
    const char* name;
    const char* file;
    std::string text;
    const char* message;
  } cases[] = {
      {"no such extension", "mesh.xyz", "",
       "ERROR in load_mesh_file, %s has none of the "
       "extensions .off .obj .g .ply .stl .gltf .glb\n"},
      {"PLY without a ply line", "bad.ply", "format ascii 1.0\n",
       "ERROR in PLY file %s: it does not begin with a ply line\n"},
      // Read whole, then refused by the ring tables once the vertex is in the mesh.
      {"PLY face on a single vertex", "one.ply", ply_head + "0 0 0\n3 0 0 0\n",
       "Error in build_one_ring, max_index=0\n"},
      {"OFF, as load_off_file", "bad.off", "OFF\n3 1 0\n0 0 0\n",
       "ERROR loading %s in Point_set\n"},
  };
  // An STL file, a format none of the failing rows uses, so the next load also changes reader. Its
  // single facet gives the 3 vertices and 1 polygon expected below.
  const std::string good = write("good.stl", "solid t\nfacet normal 0 0 1\nouter loop\n"
                                             "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                                             "endloop\nendfacet\nendsolid t\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write(c.file, c.text);
    Mesh_object mesh = filled_mesh();
    EXPECT_THROWS_FAILURE(mesh.load_mesh_file(file), with_path(c.message, file));
    expect_empty(mesh);
    EXPECT_EQ(mesh.load_mesh_file(good), 0);
    EXPECT_EQ(mesh.get_vertex_number(), 3);
    EXPECT_EQ(mesh.polygon_number(), 1);
  }
}

// Point_set and Connectivity each read their own part of an OFF file, so each is tested alone with
// a fault in that part.
TEST_F(Throw_mode_files, FailedHalfLoadsLeaveTheirHalfEmpty)
{
  const std::string bad_vertex = write("bad_vertex.off", "OFF\n3 1 0\n0 0 0\n1 0 x\n");
  // The header promises two faces and only one follows. The first is read before the failure, so
  // the zero counts below show that it is dropped too.
  const std::string bad_face = write("bad_face.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  const std::string good = write("good.off", triangle_off);

  Point_set points;
  // Loaded first so that the failing load has earlier points to clear.
  points.load_off_file(good);
  EXPECT_THROWS_FAILURE(points.load_off_file(bad_vertex),
                        with_path("ERROR loading %s in Point_set\n", bad_vertex));
  EXPECT_EQ(points.size(), 0);
  EXPECT_EQ(points.load_off_file(good), 0);
  EXPECT_EQ(points.size(), 3);

  Connectivity polygons;
  polygons.load_off_file(good);
  EXPECT_THROWS_FAILURE(
      polygons.load_off_file(bad_face),
      with_path("ERROR loading polygons in load_off_file %s in Connectivity\n", bad_face));
  EXPECT_EQ(polygons.size_index(), 0);
  EXPECT_EQ(polygons.polygon_number(), 0);
  EXPECT_EQ(polygons.load_off_file(good), 0);
  EXPECT_EQ(polygons_of(polygons), (Polygons{{0, 1, 2}}));
}

TEST_F(Throw_mode_files, FailedSavesLeaveTheTargetAsItWasAndNoTemporaryFile)
{
  Mesh_object mesh = Mesh_object::build_cube();
  // The name appears in the messages of the mesh's own saves, as Mesh [box].
  mesh.set_name("box");
  using Save = std::function<void(const std::string&)>;
  const struct {
    const char* name;
    Save save;
    const char* message;
  } cases[] = {
      {"save OFF", [&](const std::string& f) { mesh.save_off_file(f); },
       "ERROR closing %s in write_off_file in Mesh [box]\n"},
      {"save OBJ", [&](const std::string& f) { mesh.save_obj_file(f); },
       "ERROR closing %s in write_obj_type in Mesh [box]\n"},
      {"visible scene", [&](const std::string& f) { mesh.point_set.export_visible_off(f, 10); },
       "ERROR closing %s in export_visible_off in Point_set\n"},
      {"vertex lines appended", [&](const std::string& f) { mesh.point_set.write_off_type(f); },
       "ERROR closing %s in write_off_type in Point_set\n"},
      {"face lines appended", [&](const std::string& f) { mesh.connectivity.write_obj_type(f); },
       "ERROR closing %s in write_obj_type in Connectivity\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each row, since the row before ended with a successful save. It must come
    // before the limit is set, and at 17 bytes it is shorter than the limit anyway.
    const std::string file = write("kept", "the earlier file\n");
    {
      // Makes the save fail partway, once the output passes 60 bytes. The inner block ends the
      // limit before the second save.
      File_size_limit limit(60);
      EXPECT_THROWS_FAILURE(c.save(file), with_path(c.message, file));
    }
    EXPECT_EQ(read(file), "the earlier file\n");
    // The one entry is the kept file; a leftover temporary file would make it two.
    EXPECT_EQ(entries(), 1);
    // The same save without the limit succeeds and passes 60 bytes, so it was the limit that
    // stopped the first one. A shape whose output fitted in 60 bytes would not test the failure.
    c.save(file);
    EXPECT_GT(read(file).size(), 60u);
  }

  // The folder does not exist, so the save fails on opening rather than closing and gives a
  // different message. The count below still finds just the file from the loop.
  const std::string nowhere = path("no/such.off");
  EXPECT_THROWS_FAILURE(mesh.save_off_file(nowhere),
                        with_path("ERROR loading %s in save_off_file in Mesh [box]\n", nowhere));
  EXPECT_EQ(entries(), 1);
}
