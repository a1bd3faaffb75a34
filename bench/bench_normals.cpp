// Per-vertex normals of a 1,000,000-triangle mesh: a wavy grid of 1000 x 500 quads, each split
// in two triangles, over 501,501 vertices. Beside it, when OpenMesh is available, the same mesh
// as an OpenMesh TriMesh (single- and double-precision points) with update_face_normals followed
// by update_vertex_normals.
#include "mesh/Mesh_object.hpp"

#include "bench/benchmark_rows.hpp"
#include "bench/grid_triangles.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#ifdef QUILLMOOR_HAVE_OPENMESH
// OpenMesh's property arrays append default-constructed, uninitialised vectors; GCC reports it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif

namespace
{

double height(int r, int c)
{
  return 0.01 * std::sin(0.05 * c) * std::cos(0.07 * r);
}

template <typename Vertex, typename Triangle> void for_each_grid_element(Vertex add, Triangle tri)
{
  for (int r = 0; r <= grid_rows; ++r)
    for (int c = 0; c <= grid_columns; ++c)
      add(0.01 * c, 0.01 * r, height(r, c));
  for_each_grid_triangle(tri);
}

void quillmoor_normals(benchmark::State& state)
{
  Mesh_object mesh;
  for_each_grid_element([&](double x, double y, double z) { mesh.add_vertex(x, y, z); },
                        [&](int a, int b, int c) { mesh.add_polygon(a, b, c); });
  mesh.build_connectivity_index();
  for (auto _ : state) {
    mesh.build_normal_per_vertex();
    benchmark::DoNotOptimize(mesh.v_parameter.data());
  }
  // An interior vertex of the gently curved grid has a normal close to +z.
  if (mesh.polygon_number() != 2 * grid_rows * grid_columns ||
      mesh.get_vertex_normal(grid_columns + 2).z < 0.99)
    state.SkipWithError("unexpected normals");
  state.SetItemsProcessed(state.iterations() * mesh.polygon_number());
}

#ifdef QUILLMOOR_HAVE_OPENMESH
struct Double_traits : OpenMesh::DefaultTraits {
  typedef OpenMesh::Vec3d Point;
  typedef OpenMesh::Vec3d Normal;
};

template <typename Mesh> void openmesh_normals(benchmark::State& state)
{
  Mesh mesh;
  std::vector<typename Mesh::VertexHandle> handles;
  for_each_grid_element(
      [&](double x, double y, double z) {
        handles.push_back(mesh.add_vertex(typename Mesh::Point(x, y, z)));
      },
      [&](int a, int b, int c) { mesh.add_face(handles[a], handles[b], handles[c]); });
  mesh.request_face_normals();
  mesh.request_vertex_normals();
  for (auto _ : state) {
    mesh.update_face_normals();
    mesh.update_vertex_normals();
    benchmark::DoNotOptimize(mesh.vertex_normals());
  }
  if (static_cast<int>(mesh.n_faces()) != 2 * grid_rows * grid_columns ||
      mesh.normal(handles[grid_columns + 2])[2] < 0.99)
    state.SkipWithError("unexpected normals");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mesh.n_faces()));
}

#endif

[[maybe_unused]] const bool registered = benchmark_rows::register_rows({
    {"BM_quillmoor_build_normal_per_vertex", quillmoor_normals},
#ifdef QUILLMOOR_HAVE_OPENMESH
    {"BM_openmesh_float_update_normals", openmesh_normals<OpenMesh::TriMesh_ArrayKernelT<>>},
    {"BM_openmesh_double_update_normals",
     openmesh_normals<OpenMesh::TriMesh_ArrayKernelT<Double_traits>>},
#endif
});

} // namespace

BENCHMARK_MAIN();
