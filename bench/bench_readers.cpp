// Reading mesh files: OFF, OBJ, binary PLY and binary STL files of a grid of 1000 x 500 quads split
// in two triangles (1,000,000 triangles over 501,501 vertices), read by this library and, side by
// side, by the peer libraries found at build time, and by one plain in-memory parse with
// std::from_chars. The files are written once into a temporary folder, removed at the end.
#include "bench/curved_grid.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Text_writer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef QUILLMOOR_HAVE_OPENMESH
// OpenMesh's property arrays append default-constructed, uninitialised vectors; GCC reports it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif
#ifdef QUILLMOOR_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif
#ifdef QUILLMOOR_HAVE_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif

namespace
{

using curved_grid::columns;
using curved_grid::rows;
using curved_grid::triangles;
using curved_grid::vertices;

// The benchmark files: the library's own writers, an OFF file without its comment header
// (which every peer reader accepts), an OBJ file, and binary PLY and STL files of the grid in
// single precision.
struct Files {
  std::string folder, off, obj, ply, stl;
  Files()
  {
    char pattern[] = "/tmp/quillmoor_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      abort();
    folder = pattern;
    off = folder + "/grid.off";
    obj = folder + "/grid.obj";
    Mesh_object mesh = curved_grid::mesh();
    Text_writer out;
    out.open(off, "w");
    out.text("OFF\n");
    out.integer(vertices);
    out.text(" ");
    out.integer(triangles);
    out.text(" 0\n");
    Off_format::write_vertex_lines(out, mesh.point_set, "");
    Off_format::write_polygon_lines(out, mesh.connectivity);
    if (!out.close())
      abort();
    mesh.save_obj_file(obj);
    ply = folder + "/grid.ply";
    stl = folder + "/grid.stl";
    for (int v = 0; v < vertices; ++v)
      for (int d = 0; d < 3; ++d)
        mesh.set_vertex(v, d, static_cast<float>(mesh.get_vertex(v, d)));
    mesh.save_mesh_file(ply);
    mesh.save_mesh_file(stl);
  }
  ~Files() { std::filesystem::remove_all(folder); }
};

const Files& files()
{
  static Files made;
  return made;
}

void check(benchmark::State& state, bool ok)
{
  if (!ok)
    state.SkipWithError("unexpected mesh");
  state.SetItemsProcessed(state.iterations() * triangles);
}

// On a shared machine the fastest of several repetitions (--benchmark_repetitions=N) is the
// steadiest figure to compare.
double fastest(const std::vector<double>& times)
{
  return *std::min_element(times.begin(), times.end());
}

bool expected(const Mesh_object& mesh)
{
  // The last triangle's third corner is the vertex above the last cell's first.
  const int last_cell = (rows - 1) * (columns + 1) + columns - 1;
  return mesh.get_vertex_number() == vertices && mesh.get_triangle_number() == triangles &&
         mesh.get_index(triangles - 1, 2) == last_cell + columns + 1;
}

void BM_quillmoor_load_off_file(benchmark::State& state)
{
  Mesh_object mesh;
  for (auto _ : state) {
    mesh.load_off_file(files().off);
    benchmark::DoNotOptimize(mesh.get_index());
  }
  check(state, expected(mesh));
}
BENCHMARK(BM_quillmoor_load_off_file)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

// The two reading passes alone: load_off_file less the build_all_index it ends with, timed
// again on a copy of the loaded index.
void BM_quillmoor_off_reading_passes(benchmark::State& state)
{
  using clock = std::chrono::steady_clock;
  Mesh_object mesh;
  for (auto _ : state) {
    const auto start = clock::now();
    mesh.load_off_file(files().off);
    const auto loaded = clock::now();
    Connectivity copy = mesh.connectivity;
    const auto copied = clock::now();
    copy.build_all_index();
    const auto built = clock::now();
    benchmark::DoNotOptimize(copy.get_index_triangulated());
    state.SetIterationTime(
        std::chrono::duration<double>((loaded - start) - (built - copied)).count());
  }
  check(state, expected(mesh));
}
BENCHMARK(BM_quillmoor_off_reading_passes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

void BM_quillmoor_load_obj_file(benchmark::State& state)
{
  Mesh_object mesh;
  for (auto _ : state) {
    mesh.load_obj_file(files().obj);
    benchmark::DoNotOptimize(mesh.get_index());
  }
  check(state, expected(mesh));
}
BENCHMARK(BM_quillmoor_load_obj_file)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

// The practical limit: the file read into memory once, its numbers converted with
// std::from_chars into a float and an int array sized from the counts.
void BM_from_chars_parse_off(benchmark::State& state)
{
  size_t checked_corners = 0;
  for (auto _ : state) {
    FILE* file = fopen(files().off.c_str(), "rb");
    std::string text(std::filesystem::file_size(files().off), '\0');
    if (fread(&text[0], 1, text.size(), file) != text.size())
      abort();
    fclose(file);
    const char* p = text.data() + 4; // past "OFF\n"
    const char* end = text.data() + text.size();
    auto skip = [&] {
      while (p < end && (*p == ' ' || *p == '\n'))
        ++p;
    };
    int counts[3];
    for (int& n : counts) {
      skip();
      p = std::from_chars(p, end, n).ptr;
    }
    std::vector<float> xyz(3 * static_cast<size_t>(counts[0]));
    for (float& x : xyz) {
      skip();
      p = std::from_chars(p, end, x).ptr;
    }
    std::vector<int> corners;
    corners.reserve(4 * static_cast<size_t>(counts[1]));
    for (int f = 0; f < counts[1]; ++f) {
      int m, v;
      skip();
      p = std::from_chars(p, end, m).ptr;
      for (int j = 0; j < m; ++j) {
        skip();
        p = std::from_chars(p, end, v).ptr;
        corners.push_back(v);
      }
      corners.push_back(-1);
    }
    benchmark::DoNotOptimize(xyz.data());
    benchmark::DoNotOptimize(corners.data());
    checked_corners = corners.size();
  }
  check(state, checked_corners == 4 * static_cast<size_t>(triangles));
}
BENCHMARK(BM_from_chars_parse_off)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

// Binary PLY through the entry point, which builds the polygon tables at the end.
void BM_quillmoor_load_ply(benchmark::State& state)
{
  Mesh_object mesh;
  for (auto _ : state) {
    mesh.load_mesh_file(files().ply);
    benchmark::DoNotOptimize(mesh.get_index());
  }
  check(state, expected(mesh));
}
BENCHMARK(BM_quillmoor_load_ply)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// load_mesh_file less the build_all_index it ends with, timed again on a copy of the index.
void reading_passes(benchmark::State& state, const std::string& file, Mesh_object& mesh)
{
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto start = clock::now();
    mesh.load_mesh_file(file);
    const auto loaded = clock::now();
    Connectivity copy = mesh.connectivity;
    const auto copied = clock::now();
    copy.build_all_index();
    const auto built = clock::now();
    benchmark::DoNotOptimize(copy.get_index_triangulated());
    state.SetIterationTime(
        std::chrono::duration<double>((loaded - start) - (built - copied)).count());
  }
}

void BM_quillmoor_ply_reading_passes(benchmark::State& state)
{
  Mesh_object mesh;
  reading_passes(state, files().ply, mesh);
  check(state, expected(mesh));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(files().ply)));
}
BENCHMARK(BM_quillmoor_ply_reading_passes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

// The floor for any reader: the file's bytes read into memory and nothing else.
void BM_read_ply_bytes(benchmark::State& state)
{
  const std::string& file = files().ply;
  for (auto _ : state) {
    FILE* in = fopen(file.c_str(), "rb");
    std::string bytes(std::filesystem::file_size(file), '\0');
    if (fread(&bytes[0], 1, bytes.size(), in) != bytes.size())
      abort();
    fclose(in);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * triangles);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_read_ply_bytes)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// STL corners are welded into vertices numbered in order of first use: the counts tell.
bool expected_welded(const Mesh_object& mesh)
{
  return mesh.get_vertex_number() == vertices && mesh.get_triangle_number() == triangles;
}

// Binary STL: facets welded by position, then the polygon tables.
void BM_quillmoor_load_stl(benchmark::State& state)
{
  Mesh_object mesh;
  for (auto _ : state) {
    mesh.load_mesh_file(files().stl);
    benchmark::DoNotOptimize(mesh.get_index());
  }
  check(state, expected_welded(mesh));
}
BENCHMARK(BM_quillmoor_load_stl)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_quillmoor_stl_reading_passes(benchmark::State& state)
{
  Mesh_object mesh;
  reading_passes(state, files().stl, mesh);
  check(state, expected_welded(mesh));
}
BENCHMARK(BM_quillmoor_stl_reading_passes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

#ifdef QUILLMOOR_HAVE_OPENMESH
// OpenMesh's PLY reader into its triangle mesh, with its half-edge connectivity.
void BM_openmesh_read_ply(benchmark::State& state)
{
  using Mesh = OpenMesh::TriMesh_ArrayKernelT<>;
  size_t faces = 0, points = 0;
  for (auto _ : state) {
    Mesh mesh;
    if (!OpenMesh::IO::read_mesh(mesh, files().ply))
      state.SkipWithError("OpenMesh cannot read the file");
    faces = mesh.n_faces();
    points = mesh.n_vertices();
  }
  check(state, faces == triangles && points == vertices);
}
BENCHMARK(BM_openmesh_read_ply)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
#endif

#ifdef QUILLMOOR_HAVE_ASSIMP
// assimp's importer on the binary PLY file without any post-processing step.
void BM_assimp_read_ply(benchmark::State& state)
{
  unsigned faces = 0, points = 0;
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(files().ply, 0);
    if (scene == nullptr || scene->mNumMeshes != 1) {
      state.SkipWithError("assimp cannot read the file");
      break;
    }
    faces = scene->mMeshes[0]->mNumFaces;
    points = scene->mMeshes[0]->mNumVertices;
  }
  check(state, faces == triangles && points >= vertices);
}
BENCHMARK(BM_assimp_read_ply)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// assimp on the binary STL file with its vertex-joining step. The importer gives every corner
// its facet's normal, which the join compares too: the normals are removed first, so that
// corners are joined by position alone, as our reader welds them.
void BM_assimp_read_stl_joined(benchmark::State& state)
{
  unsigned faces = 0, points = 0;
  for (auto _ : state) {
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS);
    const aiScene* scene =
        importer.ReadFile(files().stl, aiProcess_RemoveComponent | aiProcess_JoinIdenticalVertices);
    if (scene == nullptr || scene->mNumMeshes != 1) {
      state.SkipWithError("assimp cannot read the file");
      break;
    }
    faces = scene->mMeshes[0]->mNumFaces;
    points = scene->mMeshes[0]->mNumVertices;
  }
  check(state, faces == triangles && points == vertices);
}
BENCHMARK(BM_assimp_read_stl_joined)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
#endif

#ifdef QUILLMOOR_HAVE_OPENMESH
// OpenMesh's OFF reader into its triangle mesh, which builds its half-edge connectivity.
void BM_openmesh_read_off(benchmark::State& state)
{
  using Mesh = OpenMesh::TriMesh_ArrayKernelT<>;
  size_t faces = 0, points = 0;
  for (auto _ : state) {
    Mesh mesh;
    if (!OpenMesh::IO::read_mesh(mesh, files().off))
      state.SkipWithError("OpenMesh cannot read the file");
    faces = mesh.n_faces();
    points = mesh.n_vertices();
  }
  check(state, faces == triangles && points == vertices);
}
BENCHMARK(BM_openmesh_read_off)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
#endif

#ifdef QUILLMOOR_HAVE_ASSIMP
// assimp's importer on the OFF file without any post-processing step.
void BM_assimp_read_off(benchmark::State& state)
{
  unsigned faces = 0, points = 0;
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(files().off, 0);
    if (scene == nullptr || scene->mNumMeshes != 1) {
      state.SkipWithError("assimp cannot read the file");
      break;
    }
    faces = scene->mMeshes[0]->mNumFaces;
    points = scene->mMeshes[0]->mNumVertices;
  }
  // assimp stores one vertex per face corner.
  check(state, faces == triangles && points >= vertices);
}
BENCHMARK(BM_assimp_read_off)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
#endif

#ifdef QUILLMOOR_HAVE_TINYOBJLOADER
void BM_tinyobjloader_load_obj(benchmark::State& state)
{
  size_t corners = 0, coordinates = 0;
  for (auto _ : state) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, files().obj.c_str(), nullptr,
                          false) ||
        shapes.size() != 1) {
      state.SkipWithError("tinyobjloader cannot read the file");
      break;
    }
    corners = shapes[0].mesh.indices.size();
    coordinates = attrib.vertices.size();
  }
  check(state, corners == 3 * static_cast<size_t>(triangles) &&
                   coordinates == 3 * static_cast<size_t>(vertices));
}
BENCHMARK(BM_tinyobjloader_load_obj)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
#endif

} // namespace

BENCHMARK_MAIN();
