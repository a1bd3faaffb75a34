// Loads a mesh file, builds its normals, prints its counts and bounding box, and saves it.
// Usage: load_mesh IN OUT, each an .off or .obj file.
#include <quillmoor/mesh/Mesh_object.hpp>

#include <cstdio>
#include <string>

static bool is_obj(const std::string& path)
{
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".obj") == 0;
}

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.off|IN.obj OUT.off|OUT.obj\n", argv[0]);
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[2];

  // A file that cannot be read ends the program with a one-line message (status 255).
  quillmoor::Mesh_object mesh;
  if (is_obj(in))
    mesh.load_obj_file(in);
  else
    mesh.load_off_file(in);

  mesh.build_normal_per_vertex();
  const quillmoor::V_3D low = mesh.get_min_point();
  const quillmoor::V_3D high = mesh.get_max_point();
  const quillmoor::V_3D normal = mesh.get_vertex_normal(0);
  std::printf("%d vertices, %d polygons\n", mesh.vertex_number(), mesh.polygon_number());
  std::printf("bounding box (%g, %g, %g) to (%g, %g, %g)\n", low.x, low.y, low.z, high.x, high.y,
              high.z);
  std::printf("normal of vertex 0 (%g, %g, %g)\n", normal.x, normal.y, normal.z);

  if (is_obj(out))
    mesh.save_obj_file(out);
  else
    mesh.save_off_file(out);
  std::printf("saved %s\n", out.c_str());
  return 0;
}
