// A user's program: loads an OFF mesh, builds its normals, prints what it holds and saves it.
#include <quillmoor/algebra/V_3D.hpp>
#include <quillmoor/mesh/Mesh_object.hpp>
#include <quillmoor/version.hpp>
#ifdef CONSUMER_RENDER
#include <quillmoor/render/Navigator_tool.hpp>
#endif

#include <cstdio>

#ifdef QUILLMOOR_NO_GLOBAL_NAMES
// The user's own classes of the library's names.
struct Matrix {
  int rows;
};
struct Polygon {
  int corners;
};
using Mesh = quillmoor::Mesh_object;
using Point = quillmoor::V_3D;
#else
using Mesh = Mesh_object;
using Point = V_3D;
#endif

static void print_point(const char* label, Point p)
{
  std::printf("%s %g %g %g\n", label, p.x, p.y, p.z);
}

int main(int argc, char** argv)
{
  // Both paths are required. A wrong count ends with code 2 before any file is touched.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.off OUT.off\n", argv[0]);
    return 2;
  }
  Mesh mesh;
  mesh.load_off_file(argv[1]);
  mesh.build_normal_per_polygon();
  std::printf("Quillmoor %s (%d)\n", QUILLMOOR_VERSION_STRING, QUILLMOOR_VERSION);
  std::printf("%d vertices, %d polygons\n", mesh.get_vertex_number(), mesh.polygon_number());
  // The box corners need only the loaded points, but normal 0 needs the build_normal_per_polygon()
  // call above and a mesh with at least one polygon.
  print_point("min", mesh.get_min_point());
  print_point("max", mesh.get_max_point());
  print_point("normal 0", mesh.get_polygon_normal(0));
  mesh.save_off_file(argv[2]);
  // A second, fresh mesh reads the written file back, so the counts printed next come from the
  // disk and not from the mesh in memory.
  Mesh saved;
  saved.load_off_file(argv[2]);
  std::printf("saved %d vertices, %d polygons\n", saved.get_vertex_number(),
              saved.polygon_number());
#ifdef QUILLMOOR_NO_GLOBAL_NAMES
  // Brace initialisation with a single int fits the structs defined above, so these lines compile
  // only if the plain names mean the user's own types.
  Matrix matrix{4};
  Polygon polygon{mesh.polygon_size(0)};
  std::printf("own Matrix %d rows, own Polygon %d corners\n", matrix.rows, polygon.corners);
#endif
#ifdef CONSUMER_RENDER
  quillmoor::Navigator_tool navigator;
  navigator.set_width(640);
  std::printf("navigator width %g\n", navigator.get_width());
#endif
  return 0;
}
