// The examples of the user's guide (docs/guide.md), one program: each part between its
// [name] markers is shown in the guide. Writes its files into the folder given (default: the
// working folder) and prints what each part finds.
// Usage: guide [FOLDER]
#include <quillmoor/common/fail.hpp>
#include <quillmoor/geometry/Polygon.hpp>
#include <quillmoor/geometry/Segment.hpp>
#include <quillmoor/mesh/Mesh_object.hpp>
#include <quillmoor/version.hpp>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using quillmoor::Mesh_object;
using quillmoor::V_3D;

static void load_and_save(const std::string& folder)
{
  //! [files]
  // A torus, saved as binary PLY and read back: the format follows the extension.
  Mesh_object torus = Mesh_object::build_torus(2.0, 0.5, 8, 16);
  torus.build_normal_per_vertex();
  torus.save_mesh_file(folder + "/torus.ply");

  Mesh_object loaded;
  loaded.load_mesh_file(folder + "/torus.ply");
  std::printf("read %d vertices, %d polygons, normal type %d\n", loaded.get_vertex_number(),
              loaded.polygon_number(), loaded.normal_type());
  //! [files]
}

static void mesh_model()
{
  //! [model]
  // Two triangles of a unit square: four vertices, then the polygons by vertex number.
  Mesh_object square;
  square.add_vertex(V_3D(0, 0, 0));
  square.add_vertex(V_3D(1, 0, 0));
  square.add_vertex(V_3D(1, 1, 0));
  square.add_vertex(V_3D(0, 1, 0));
  square.add_polygon(std::vector<int>{0, 1, 2});
  square.add_polygon(std::vector<int>{0, 2, 3});
  // The derived tables (sizes, starts, triangulation, rings) follow the polygons only after a
  // build.
  square.build_connectivity_index();

  // The polygon index: each polygon's corners, then -1.
  for (int i = 0; i < square.connectivity.size_index(); ++i)
    std::printf("%d ", square.connectivity.get_index(i));
  std::printf("\n");
  // Vertex 0's polygons and neighbours, from the rings.
  std::printf("polygons around vertex 0: %d, neighbours: %d\n",
              square.get_polygon_ring(0).size(), square.get_one_ring(0).size());
  // Colours in attribute slot 1, per vertex.
  square.fill_color(0.2, 0.4, 0.6, 1.0);
  std::printf("colour type %d, texture type %d\n", square.color_type(), square.texture_type());
  //! [model]
}

static void queries()
{
  //! [queries]
  const Mesh_object cube = Mesh_object::build_cube();
  int nearest = -1;
  const double distance = cube.get_closest_distance(V_3D(1.2, 1.1, 0.9), &nearest);
  const std::vector<int> low = cube.point_set.inside_box(V_3D(-1, -1, -1), V_3D(2, 2, 0.5));
  std::printf("nearest vertex %d at %.3f; %zu vertices below z = 0.5\n", nearest, distance,
              low.size());

  // Geometry on V_3D points: a segment and a polygon.
  const quillmoor::Segment diagonal(V_3D(0, 0, 0), V_3D(1, 1, 0));
  const quillmoor::Polygon square(V_3D(0, 0, 0), V_3D(1, 0, 0), V_3D(1, 1, 0), V_3D(0, 1, 0));
  std::printf("segment length %.4f, distance to (1, 0, 0) %.4f, square normal z %.1f\n",
              diagonal.length(), diagonal.distance_to_point(V_3D(1, 0, 0)), square.normal().z);
  //! [queries]
}

static void normals()
{
  //! [normals]
  Mesh_object cube = Mesh_object::build_cube();
  cube.build_normal_per_polygon(); // type 1: one normal per polygon
  const V_3D face = cube.get_polygon_normal(0);
  cube.build_normal_per_vertex(); // type 2: replaces them by one normal per vertex
  const V_3D corner = cube.get_vertex_normal(0);
  cube.build_normal_intermediate(30.0); // type 3: per corner, creases above 30 degrees kept
  std::printf("face 0 (%g, %g, %g), vertex 0 (%.3f, %.3f, %.3f), type %d\n", face.x, face.y,
              face.z, corner.x, corner.y, corner.z, cube.normal_type());
  //! [normals]
}

static void failures()
{
  //! [failures]
  // By default a failure prints its line and ends the process with status 255. Installed, the
  // throwing handler makes it a quillmoor::Failure instead.
  quillmoor::throw_on_failure();
  Mesh_object mesh;
  try {
    mesh.load_mesh_file("missing.off");
  } catch (const quillmoor::Failure& failure) {
    std::printf("caught: %s; the mesh holds %d vertices\n", failure.what(),
                mesh.get_vertex_number());
  }
  // Warnings go to standard output unless a handler takes them.
  std::vector<std::string> warnings;
  const quillmoor::Warning_handler earlier =
      quillmoor::set_warning_handler([&](const std::string& line) { warnings.push_back(line); });
  mesh.add_polygon(std::vector<int>{0, 1, 1}); // a repeated corner: warned about, kept
  quillmoor::set_warning_handler(earlier);
  std::printf("%zu warning: %s", warnings.size(), warnings.empty() ? "\n" : warnings[0].c_str());
  //! [failures]
}

static void threads()
{
  //! [threads]
  // Const queries may run on several threads at once, the rings included (their first query
  // builds them once).
  Mesh_object sphere = Mesh_object::build_parametric_sphere(32, 64);
  std::vector<int> ring_sizes(4);
  std::vector<std::thread> team;
  for (int t = 0; t < 4; ++t)
    team.emplace_back([&, t] { ring_sizes[t] = sphere.get_one_ring(100 * t).size(); });
  for (std::thread& member : team)
    member.join();
  std::printf("ring sizes %d %d %d %d\n", ring_sizes[0], ring_sizes[1], ring_sizes[2],
              ring_sizes[3]);
  //! [threads]
}

int main(int argc, char** argv)
{
  const std::string folder = argc > 1 ? argv[1] : ".";
  std::printf("Quillmoor %s\n", QUILLMOOR_VERSION_STRING);
  load_and_save(folder);
  mesh_model();
  queries();
  normals();
  failures();
  threads();
  return 0;
}
