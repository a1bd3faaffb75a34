// A user's program whose own common/fail.hpp, mesh/Mesh_object.hpp and algebra/Matrix.hpp come
// first on its include path, beside the library's headers of the same names: each include finds
// its own file, the user's here and the library's inside the library's headers.
#include "algebra/Matrix.hpp"
#include "common/fail.hpp"
#include "mesh/Mesh_object.hpp"
#include <quillmoor/algebra/Matrix.hpp>
#include <quillmoor/mesh/Mesh_object.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IN.off\n", argv[0]);
    return 2;
  }
  quillmoor::Mesh_object mesh;
  mesh.load_off_file(argv[1]);
  const quillmoor::Matrix identity;
  const app::Matrix matrix;
  const app::Mesh_object own;
  std::printf("library: %d vertices, %d polygons, identity(3, 3) %g\n", mesh.get_vertex_number(),
              mesh.polygon_number(), identity(3, 3));
  std::printf("user: Matrix of %d rows, Mesh_object of %d parts, fail status %d\n", matrix.rows,
              own.parts, app::fail_status());
  return 0;
}
