// Reading mesh files: OFF, OBJ, PLY and STL (binary and ASCII) files of a grid of 1000 x 500 quads
// split in two triangles (1,000,000 triangles over 501,501 vertices), read by this library and,
// side by side, by the peer libraries found at build time, and by one plain in-memory parse with
// std::from_chars; the same grid at 2000 x 1000 (4,000,000 triangles) for the growth of the
// load time; the peak resident memory of a load, each in a process of its own. The files are
// written once into a temporary folder, removed at the end. The run ends with the ratios of
// the fastest times measured in it. QUILLMOOR_THREADS limits the library's threads.
#include "common/Thread_pool.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Gltf_format.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Ply_format.hpp"
#include "mesh/io/Saved_file_lines.hpp"
#include "mesh/io/Stl_format.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include "bench/benchmark_rows.hpp"
#include "bench/curved_grid.hpp"
#include "bench/plain_off.hpp"
#include "bench/temporary_folder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

// Every coordinate rounded to single precision, as the PLY and STL files hold them.
void round_to_floats(Mesh_object& mesh)
{
  for (int v = 0; v < mesh.get_vertex_number(); ++v)
    for (int d = 0; d < 3; ++d)
      mesh.set_vertex(v, d, static_cast<float>(mesh.get_vertex(v, d)));
}

// The benchmark files of a grid: the library's own writers, an OFF file without its comment
// header (which every peer reader accepts), an OBJ file, and binary PLY and STL files of the
// grid in single precision.
struct Files {
  Temporary_folder folder{"quillmoor_bench_"};
  std::string off = folder.file("grid.off"), obj = folder.file("grid.obj");
  std::string ply = folder.file("grid.ply"), stl = folder.file("grid.stl");
  std::string glb = folder.file("grid.glb");
  // OBJ files as save_mesh_file writes them: plain, and with per-vertex colours and two
  // materials (half the triangles each, in runs of a grid row) from a library beside it.
  std::string plain_obj = folder.file("plain.obj"), painted_obj = folder.file("painted.obj");
  std::string painted_mtl = folder.file("painted.mtl");
  Files(int columns, int rows)
  {
    Mesh_object mesh = curved_grid::mesh(columns, rows);
    write_plain_off(off, mesh);
    mesh.save_obj_file(obj);
    round_to_floats(mesh);
    mesh.save_mesh_file(ply);
    mesh.save_mesh_file(stl);
    mesh.save_mesh_file(glb);
    mesh.save_mesh_file(plain_obj);
    mesh.fill_color_rgb_coordinates();
    mesh.materials = {{"red", {1, 0, 0, 1}, ""}, {"wood", {1, 1, 1, 1}, "wood.png"}};
    for (int p = 0; p < mesh.polygon_number(); ++p)
      mesh.polygon_materials.push_back(p / (2 * columns) % 2);
    mesh.save_mesh_file(painted_obj);
  }
};

const Files& files()
{
  static Files made(columns, rows);
  return made;
}

// The grid as OBJ with a vt and a vn line per vertex and v/t/n corners (save_mesh_file's
// layout), beside the other files.
const std::string& obj_vt_vn_file()
{
  static const std::string path = [] {
    const std::string file = files().folder.file("grid_vt_vn.obj");
    Mesh_object mesh = curved_grid::mesh(columns, rows);
    mesh.build_normal_per_vertex();
    for (int v = 0; v < mesh.get_vertex_number(); ++v)
      mesh.add_intermediate_texture(mesh.get_vertex(v, 0), mesh.get_vertex(v, 1));
    for (int p = 0; p < mesh.polygon_number(); ++p)
      mesh.add_polygon_texture(mesh.get_index_of_polygon(p));
    mesh.save_mesh_file(file);
    return file;
  }();
  return path;
}

const Files& files_4m()
{
  static Files made(2 * columns, 2 * rows);
  return made;
}

void check(benchmark::State& state, bool ok)
{
  if (!ok)
    state.SkipWithError("unexpected mesh");
  state.SetItemsProcessed(state.iterations() * triangles);
}

bool expected(const Mesh_object& mesh)
{
  // The last triangle's third corner is the vertex above the last cell's first.
  const int last_cell = (rows - 1) * (columns + 1) + columns - 1;
  return mesh.get_vertex_number() == vertices && mesh.get_triangle_number() == triangles &&
         mesh.get_index(triangles - 1, 2) == last_cell + columns + 1;
}

void load(Mesh_object& mesh, const Files& grid, bool obj)
{
  if (obj)
    mesh.load_obj_file(grid.obj);
  else
    mesh.load_off_file(grid.off);
}

// The OFF or the OBJ file loaded into one mesh, again in each iteration.
void load_text_file(benchmark::State& state, bool obj)
{
  Mesh_object mesh;
  for (auto _ : state) {
    load(mesh, files(), obj);
    benchmark::DoNotOptimize(mesh.get_index());
  }
  check(state, expected(mesh));
}

// The two reading passes alone, as a load runs them (the file read once, the vertex pass and
// then the polygon pass over its text), without the tables a load builds after them.
void reading_passes(benchmark::State& state, const std::string& path,
                    const std::function<void(Text_scanner&, Point_set&, Connectivity&)>& passes)
{
  std::size_t entries = 0;
  for (auto _ : state) {
    Point_set set;
    Connectivity connectivity;
    Text_scanner in;
    if (!in.open(path))
      abort();
    passes(in, set, connectivity);
    benchmark::DoNotOptimize(connectivity.get_index());
    entries = static_cast<std::size_t>(connectivity.size_index());
  }
  check(state, entries == 4 * static_cast<std::size_t>(triangles));
}

void off_passes(Text_scanner& in, Point_set& set, Connectivity& connectivity)
{
  Off_format::read_vertices(in, set, files().off);
  Off_format::read_polygons(in, connectivity, files().off);
}

void obj_passes(Text_scanner& in, Point_set& set, Connectivity& connectivity)
{
  Obj_format::read_vertices(in, set, files().obj);
  Obj_format::read_polygons(in, connectivity, set.size(), files().obj);
}

// A load and then one ring query: a load leaves the rings to their first query, which builds
// them, so this is the load with every table.
void load_then_ring(benchmark::State& state, bool obj)
{
  Mesh_object mesh;
  for (auto _ : state) {
    load(mesh, files(), obj);
    benchmark::DoNotOptimize(mesh.connectivity.get_one_ring(0));
  }
  check(state, expected(mesh) && mesh.connectivity.get_one_ring(columns + 2).size() == 6);
}

// The grid of 4,000,000 triangles, as an OBJ or an OFF file. On this machine memory that has lain
// free in the kernel for about a second is slow to touch again: the hypervisor takes free 2 MiB
// blocks back and backs them anew on the next touch, and it does so every two seconds or so to
// the blocks freed just before. A load that meets it spends a second or more longer in the
// kernel. The 1M rows load again and again into a mesh that holds the last load, so that nearly
// every load takes memory freed a moment earlier, and a slow one weighs little on their many
// iterations. A 4M load is timed in the same state: each repetition loads the file untimed and
// then times one load into the same mesh (one, so that a slow load spoils only its own
// repetition), and the fastest of eight repetitions is what compares with the 1M rows.
void load_4m(benchmark::State& state, bool obj)
{
  Mesh_object mesh;
  load(mesh, files_4m(), obj);
  for (auto _ : state) {
    load(mesh, files_4m(), obj);
    benchmark::DoNotOptimize(mesh.get_index());
  }
  if (mesh.get_triangle_number() != 4 * triangles)
    state.SkipWithError("unexpected mesh");
  state.SetItemsProcessed(state.iterations() * 4 * triangles);
}

// The practical limit: the file read into memory once, its numbers converted with
// std::from_chars into a float and an int array sized from the counts.
void from_chars_parse_off(benchmark::State& state)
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

// A mesh file through the entry point, which builds the polygon tables at the end. STL
// corners are welded into vertices numbered in order of first use: the counts tell.
void load_mesh_file(benchmark::State& state, const std::string& path, bool welded)
{
  Mesh_object mesh;
  for (auto _ : state) {
    mesh.load_mesh_file(path);
    benchmark::DoNotOptimize(mesh.get_index());
  }
  check(state, welded
                   ? mesh.get_vertex_number() == vertices && mesh.get_triangle_number() == triangles
                   : expected(mesh));
}

// An OBJ file through load_obj_file, which reads no vt, vn, colours or materials: the file
// with vt and vn lines, or the plain one save_mesh_file writes.
void load_obj_member(benchmark::State& state, const std::string& path)
{
  Mesh_object mesh;
  for (auto _ : state) {
    mesh.load_obj_file(path);
    benchmark::DoNotOptimize(mesh.get_index());
  }
  check(state, expected(mesh));
}

void load_obj_vt_vn(benchmark::State& state)
{
  load_obj_member(state, obj_vt_vn_file());
}

// A reader alone: the file read and parsed into plain arrays (STL corners welded), before
// anything is handed to a mesh and its polygon tables are built.
template <typename Format> void read_arrays(benchmark::State& state, const std::string& path)
{
  Mesh_arrays arrays;
  for (auto _ : state) {
    Format::read(path, arrays);
    benchmark::DoNotOptimize(arrays.index.data());
  }
  check(state, arrays.vertex_count() == vertices && arrays.index.size() == 4 * size_t(triangles));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

// A point-based scene as PLY: 1,000,000 vertices of 62 float properties (x y z, nx ny nz and
// the 56 of a Gaussian splat: f_dc_0..2, f_rest_0..44, opacity, scale_0..2, rot_0..3), no
// faces, in the layout save_mesh_file writes it in (so that a save gives the same bytes).
constexpr int scene_points = 1000000, scene_floats = 62;

const std::string& scene_file()
{
  static const std::string path = [] {
    const std::string file = files().folder.file("scene.ply");
    std::string header = "ply\nformat binary_little_endian 1.0\ncomment written by Quillmoor\n"
                         "element vertex " +
                         std::to_string(scene_points) + "\n";
    std::vector<std::string> names = {"x", "y", "z", "nx", "ny", "nz"};
    for (int k = 0; k < 3; ++k)
      names.push_back("f_dc_" + std::to_string(k));
    for (int k = 0; k < 45; ++k)
      names.push_back("f_rest_" + std::to_string(k));
    names.push_back("opacity");
    for (int k = 0; k < 3; ++k)
      names.push_back("scale_" + std::to_string(k));
    for (int k = 0; k < 4; ++k)
      names.push_back("rot_" + std::to_string(k));
    for (const std::string& name : names)
      header += "property float " + name + "\n";
    header += "element face 0\nproperty list uchar int vertex_indices\nend_header\n";
    FILE* out = fopen(file.c_str(), "wb");
    fwrite(header.data(), 1, header.size(), out);
    std::vector<float> record(scene_floats);
    for (int v = 0; v < scene_points; ++v) {
      for (int k = 0; k < scene_floats; ++k)
        record[static_cast<std::size_t>(k)] = static_cast<float>((v % 1000) * 0.001 + k * 0.5);
      fwrite(record.data(), sizeof(float), record.size(), out);
    }
    if (fclose(out) != 0)
      abort();
    return file;
  }();
  return path;
}

// The scene loaded with every property, on one thread.
void load_scene(benchmark::State& state)
{
  Thread_pool::set_threads(1);
  Mesh_object mesh;
  for (auto _ : state) {
    mesh.load_mesh_file(scene_file());
    benchmark::DoNotOptimize(mesh.properties.data());
  }
  Thread_pool::set_threads(0);
  if (mesh.get_vertex_number() != scene_points || mesh.properties.size() != scene_floats - 6)
    state.SkipWithError("unexpected scene");
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(scene_file())));
}

// The scene saved and loaded again, on all threads; the saved file must be the same bytes.
void scene_round_trip(benchmark::State& state)
{
  Mesh_object mesh;
  mesh.load_mesh_file(scene_file());
  const std::string saved = files().folder.file("scene_saved.ply");
  Mesh_object again;
  for (auto _ : state) {
    mesh.save_mesh_file(saved);
    again.load_mesh_file(saved);
    benchmark::DoNotOptimize(again.properties.data());
  }
  auto bytes = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  if (bytes(saved) != bytes(scene_file()))
    state.SkipWithError("the saved scene differs from the file");
  std::filesystem::remove(saved);
}

// The floor for any reader: the file's bytes read into memory and nothing else.
void read_bytes(benchmark::State& state, const std::string& file)
{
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

// ASCII PLY (x y z, faces 3 a b c) and ASCII STL (facet normal, outer loop, three vertex lines)
// files of the grid in single precision, as scanners and CAD programs export them.
struct Ascii_files {
  Temporary_folder folder{"quillmoor_bench_ascii_"};
  std::string ply = folder.file("grid.ply"), stl = folder.file("grid.stl");
  Ascii_files()
  {
    Mesh_object mesh = curved_grid::mesh();
    round_to_floats(mesh);
    mesh.save_mesh_file(ply, true);
    mesh.save_mesh_file(stl, true);
  }
};

const Ascii_files& ascii_files()
{
  static Ascii_files made;
  return made;
}

#ifdef QUILLMOOR_HAVE_OPENMESH
// OpenMesh's reader into its triangle mesh, which builds its half-edge connectivity.
void openmesh_read(benchmark::State& state, const std::string& path)
{
  using Mesh = OpenMesh::TriMesh_ArrayKernelT<>;
  size_t faces = 0, points = 0;
  for (auto _ : state) {
    Mesh mesh;
    if (!OpenMesh::IO::read_mesh(mesh, path))
      state.SkipWithError("OpenMesh cannot read the file");
    faces = mesh.n_faces();
    points = mesh.n_vertices();
  }
  check(state, faces == triangles && points == vertices);
}
#endif

#ifdef QUILLMOOR_HAVE_ASSIMP
// assimp's importer on one file. Without joining, assimp may store one vertex per face corner.
// With it, the importer gives every corner its facet's normal, which the join compares too: the
// normals are removed first, so that corners are joined by position alone, as our STL reader
// welds them.
void assimp_read(benchmark::State& state, const std::string& path, bool join_by_position)
{
  const unsigned flags =
      join_by_position ? aiProcess_RemoveComponent | aiProcess_JoinIdenticalVertices : 0;
  unsigned faces = 0, points = 0;
  for (auto _ : state) {
    Assimp::Importer importer;
    if (join_by_position)
      importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS);
    const aiScene* scene = importer.ReadFile(path, flags);
    if (scene == nullptr || scene->mNumMeshes != 1) {
      state.SkipWithError("assimp cannot read the file");
      break;
    }
    faces = scene->mMeshes[0]->mNumFaces;
    points = scene->mMeshes[0]->mNumVertices;
  }
  check(state, faces == triangles && (join_by_position ? points == vertices : points >= vertices));
}
#endif

#ifdef QUILLMOOR_HAVE_TINYOBJLOADER
void tinyobjloader_load_obj(benchmark::State& state)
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
#endif

using benchmark::State;

// The timed rows, in the order they run. The peers read each file without any post-processing
// step, but for assimp's "joined" rows, which join the STL corners into vertices.
[[maybe_unused]] const bool registered = benchmark_rows::register_rows({
    {"BM_quillmoor_load_off_file", [](State& s) { load_text_file(s, false); }},
    {"BM_quillmoor_off_reading_passes",
     [](State& s) { reading_passes(s, files().off, off_passes); }},
    {"BM_quillmoor_obj_reading_passes",
     [](State& s) { reading_passes(s, files().obj, obj_passes); }},
    {"BM_quillmoor_load_obj_file", [](State& s) { load_text_file(s, true); }},
    {"BM_quillmoor_load_off_file_then_ring", [](State& s) { load_then_ring(s, false); }},
    {"BM_quillmoor_load_obj_file_then_ring", [](State& s) { load_then_ring(s, true); }},
    {"BM_quillmoor_load_mesh_file_off", [](State& s) { load_mesh_file(s, files().off, false); }},
    {"BM_quillmoor_load_mesh_file_obj", [](State& s) { load_mesh_file(s, files().obj, false); }},
    {"BM_quillmoor_load_obj_file_vt_vn", load_obj_vt_vn},
    {"BM_quillmoor_load_mesh_file_obj_vt_vn",
     [](State& s) { load_mesh_file(s, obj_vt_vn_file(), false); }},
    {"BM_quillmoor_load_off_file_4m", [](State& s) { load_4m(s, false); }, 8, 1},
    {"BM_quillmoor_load_obj_file_4m", [](State& s) { load_4m(s, true); }, 8, 1},
    {"BM_from_chars_parse_off", from_chars_parse_off},
    {"BM_quillmoor_load_ply", [](State& s) { load_mesh_file(s, files().ply, false); }},
    {"BM_quillmoor_ply_reader", [](State& s) { read_arrays<Ply_format>(s, files().ply); }},
    {"BM_read_ply_bytes", [](State& s) { read_bytes(s, files().ply); }},
    {"BM_quillmoor_load_scene_ply_one_thread", load_scene, 5, 1},
    {"BM_read_scene_ply_bytes", [](State& s) { read_bytes(s, scene_file()); }, 5, 1},
    {"BM_quillmoor_scene_ply_save_load", scene_round_trip, 2, 1},
    {"BM_quillmoor_load_glb", [](State& s) { load_mesh_file(s, files().glb, false); }},
    {"BM_read_glb_bytes", [](State& s) { read_bytes(s, files().glb); }},
    {"BM_quillmoor_gltf_reader", [](State& s) { read_arrays<Gltf_format>(s, files().glb); }},
    {"BM_quillmoor_load_mesh_file_saved_obj",
     [](State& s) { load_mesh_file(s, files().plain_obj, false); }},
    {"BM_quillmoor_load_obj_file_saved_obj",
     [](State& s) { load_obj_member(s, files().plain_obj); }},
    {"BM_quillmoor_load_mesh_file_obj_painted",
     [](State& s) { load_mesh_file(s, files().painted_obj, false); }},
    {"BM_quillmoor_load_stl", [](State& s) { load_mesh_file(s, files().stl, true); }},
    {"BM_quillmoor_stl_reader", [](State& s) { read_arrays<Stl_format>(s, files().stl); }},
    {"BM_quillmoor_load_ascii_ply", [](State& s) { load_mesh_file(s, ascii_files().ply, false); }},
    {"BM_quillmoor_ascii_ply_reader",
     [](State& s) { read_arrays<Ply_format>(s, ascii_files().ply); }},
    {"BM_quillmoor_load_ascii_stl", [](State& s) { load_mesh_file(s, ascii_files().stl, true); }},
    {"BM_quillmoor_ascii_stl_reader",
     [](State& s) { read_arrays<Stl_format>(s, ascii_files().stl); }},
#ifdef QUILLMOOR_HAVE_OPENMESH
    {"BM_openmesh_read_ply", [](State& s) { openmesh_read(s, files().ply); }},
    {"BM_openmesh_read_ascii_ply", [](State& s) { openmesh_read(s, ascii_files().ply); }},
#endif
#ifdef QUILLMOOR_HAVE_ASSIMP
    {"BM_assimp_read_ply", [](State& s) { assimp_read(s, files().ply, false); }},
    {"BM_assimp_read_stl_joined", [](State& s) { assimp_read(s, files().stl, true); }},
    {"BM_assimp_read_ascii_ply", [](State& s) { assimp_read(s, ascii_files().ply, false); }},
    {"BM_assimp_read_ascii_stl_joined", [](State& s) { assimp_read(s, ascii_files().stl, true); }},
    {"BM_assimp_read_glb", [](State& s) { assimp_read(s, files().glb, false); }},
#endif
#ifdef QUILLMOOR_HAVE_OPENMESH
    {"BM_openmesh_read_off", [](State& s) { openmesh_read(s, files().off); }},
#endif
#ifdef QUILLMOOR_HAVE_ASSIMP
    {"BM_assimp_read_off", [](State& s) { assimp_read(s, files().off, false); }},
#endif
#ifdef QUILLMOOR_HAVE_TINYOBJLOADER
    {"BM_tinyobjloader_load_obj", tinyobjloader_load_obj},
#endif
});

// Peak resident memory of one load, each in a process of its own. getrusage's peak survives
// fork and exec, so the processes come from a small one forked at the start of main, before
// this process holds any mesh: it forks one child per load, which loads the file and sends its
// peak (in kilobytes) before and after the load.
enum class Reader { quillmoor_off, openmesh_off, assimp_off };

struct Peaks {
  long before = -1, after = -1;
};

long peak_kilobytes()
{
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool load(Reader reader, const std::string& path)
{
  switch (reader) {
  case Reader::quillmoor_off: {
    Mesh_object mesh;
    mesh.load_off_file(path);
    return mesh.get_triangle_number() > 0;
  }
  case Reader::openmesh_off:
#ifdef QUILLMOOR_HAVE_OPENMESH
  {
    OpenMesh::TriMesh_ArrayKernelT<> mesh;
    return OpenMesh::IO::read_mesh(mesh, path);
  }
#endif
  break;
  case Reader::assimp_off:
#ifdef QUILLMOOR_HAVE_ASSIMP
  {
    Assimp::Importer importer;
    return importer.ReadFile(path, 0) != nullptr;
  }
#endif
  break;
  }
  return false;
}

// Moves size bytes through step (a read or a write), which may move fewer at a time.
template <typename Byte, typename Step> bool move_all(int fd, Byte* p, size_t size, Step step)
{
  while (size > 0) {
    const ssize_t moved = step(fd, p, size);
    if (moved <= 0)
      return false;
    p += moved;
    size -= static_cast<size_t>(moved);
  }
  return true;
}

bool read_all(int fd, void* data, size_t size)
{
  return move_all(fd, static_cast<char*>(data), size,
                  [](int f, char* p, size_t n) { return read(f, p, n); });
}

bool write_all(int fd, const void* data, size_t size)
{
  return move_all(fd, static_cast<const char*>(data), size,
                  [](int f, const char* p, size_t n) { return write(f, p, n); });
}

class Memory_probe
{
public:
  // Forks the measuring process; call first in main.
  void start()
  {
    int requests[2], answers[2];
    if (pipe(requests) != 0 || pipe(answers) != 0)
      abort();
    if (fork() == 0) {
      close(requests[1]);
      close(answers[0]);
      serve(requests[0], answers[1]);
      _exit(0);
    }
    close(requests[0]);
    close(answers[1]);
    request_fd = requests[1];
    answer_fd = answers[0];
  }

  Peaks measure(Reader reader, const std::string& path) const
  {
    const int code = static_cast<int>(reader);
    const size_t length = path.size();
    Peaks peaks;
    if (!write_all(request_fd, &code, sizeof code) ||
        !write_all(request_fd, &length, sizeof length) ||
        !write_all(request_fd, path.data(), length) || !read_all(answer_fd, &peaks, sizeof peaks))
      abort();
    return peaks;
  }

private:
  static void serve(int requests, int answers)
  {
    int code;
    size_t length;
    while (read_all(requests, &code, sizeof code) && read_all(requests, &length, sizeof length)) {
      std::string path(length, '\0');
      if (!read_all(requests, &path[0], length))
        return;
      int results[2];
      if (pipe(results) != 0)
        abort();
      const pid_t child = fork();
      if (child == 0) {
        Peaks peaks;
        peaks.before = peak_kilobytes();
        if (load(static_cast<Reader>(code), path))
          peaks.after = peak_kilobytes();
        write_all(results[1], &peaks, sizeof peaks);
        _exit(0);
      }
      close(results[1]);
      Peaks peaks;
      if (!read_all(results[0], &peaks, sizeof peaks))
        peaks = Peaks();
      close(results[0]);
      waitpid(child, nullptr, 0);
      write_all(answers, &peaks, sizeof peaks);
    }
  }

  int request_fd = -1;
  int answer_fd = -1;
};

Memory_probe& memory_probe()
{
  static Memory_probe probe;
  return probe;
}

// Bytes per triangle of the peak after the load, and the same less the process before it.
void BM_peak_memory(benchmark::State& state, Reader reader)
{
  Peaks peaks;
  for (auto _ : state)
    peaks = memory_probe().measure(reader, files().off);
  if (peaks.after < 0) {
    state.SkipWithError("the load failed");
    return;
  }
  state.counters["bytes_per_triangle"] = 1024.0 * static_cast<double>(peaks.after) / triangles;
  state.counters["bytes_per_triangle_loaded"] =
      1024.0 * static_cast<double>(peaks.after - peaks.before) / triangles;
}
BENCHMARK_CAPTURE(BM_peak_memory, quillmoor_off, Reader::quillmoor_off)->Iterations(1);
#ifdef QUILLMOOR_HAVE_OPENMESH
BENCHMARK_CAPTURE(BM_peak_memory, openmesh_off, Reader::openmesh_off)->Iterations(1);
#endif
#ifdef QUILLMOOR_HAVE_ASSIMP
BENCHMARK_CAPTURE(BM_peak_memory, assimp_off, Reader::assimp_off)->Iterations(1);
#endif

// The console report, keeping the fastest time per iteration of every benchmark (its function
// name, without the iteration and repetition settings) and the counters of its last run.
class Ratio_reporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
        continue;
      const std::string& name = run.run_name.function_name;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [entry, created] = fastest_seconds.try_emplace(name, seconds);
      if (!created)
        entry->second = std::min(entry->second, seconds);
      for (const auto& [counter, value] : run.counters)
        counters[name + " " + counter] = value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // slower / faster, or 0 when either did not run.
  double ratio(const std::string& slower, const std::string& faster) const
  {
    auto a = fastest_seconds.find(slower), b = fastest_seconds.find(faster);
    if (a == fastest_seconds.end() || b == fastest_seconds.end())
      return 0;
    return a->second / b->second;
  }

  void print_summary() const
  {
    const char* threads = std::getenv("QUILLMOOR_THREADS");
    printf("\nRatios of the fastest times of this run (QUILLMOOR_THREADS=%s):\n",
           threads != nullptr ? threads : "unset");
    const struct {
      const char* what;
      const char* slower;
      const char* faster;
    } rows[] = {
        {"tinyobjloader / OBJ load", "BM_tinyobjloader_load_obj", "BM_quillmoor_load_obj_file"},
        {"tinyobjloader / OBJ load, ring", "BM_tinyobjloader_load_obj",
         "BM_quillmoor_load_obj_file_then_ring"},
        {"OBJ load, ring / OBJ load", "BM_quillmoor_load_obj_file_then_ring",
         "BM_quillmoor_load_obj_file"},
        {"OFF load / from_chars pass", "BM_quillmoor_load_off_file", "BM_from_chars_parse_off"},
        {"OFF load, ring / from_chars pass", "BM_quillmoor_load_off_file_then_ring",
         "BM_from_chars_parse_off"},
        {"OFF load, ring / OFF load", "BM_quillmoor_load_off_file_then_ring",
         "BM_quillmoor_load_off_file"},
        {"OFF reading passes / from_chars", "BM_quillmoor_off_reading_passes",
         "BM_from_chars_parse_off"},
        {"tinyobjloader / OBJ reading passes", "BM_tinyobjloader_load_obj",
         "BM_quillmoor_obj_reading_passes"},
        {"OpenMesh read_mesh / OFF load", "BM_openmesh_read_off", "BM_quillmoor_load_off_file"},
        {"OpenMesh read_mesh / OFF load, ring", "BM_openmesh_read_off",
         "BM_quillmoor_load_off_file_then_ring"},
        {"assimp / OFF load", "BM_assimp_read_off", "BM_quillmoor_load_off_file"},
        {"load_mesh_file / load_off_file, OFF", "BM_quillmoor_load_mesh_file_off",
         "BM_quillmoor_load_off_file"},
        {"load_mesh_file / load_obj_file, OBJ", "BM_quillmoor_load_mesh_file_obj",
         "BM_quillmoor_load_obj_file"},
        {"load_mesh_file / load_obj_file, vt vn", "BM_quillmoor_load_mesh_file_obj_vt_vn",
         "BM_quillmoor_load_obj_file_vt_vn"},
        {"OFF load 4M / 1M", "BM_quillmoor_load_off_file_4m", "BM_quillmoor_load_off_file"},
        {"OBJ load 4M / 1M", "BM_quillmoor_load_obj_file_4m", "BM_quillmoor_load_obj_file"},
        {"PLY reader / raw read", "BM_quillmoor_ply_reader", "BM_read_ply_bytes"},
        {"PLY scene load, 1 thread / raw read", "BM_quillmoor_load_scene_ply_one_thread",
         "BM_read_scene_ply_bytes"},
        {"PLY scene save + load / raw read", "BM_quillmoor_scene_ply_save_load",
         "BM_read_scene_ply_bytes"},
        {"GLB load / raw read", "BM_quillmoor_load_glb", "BM_read_glb_bytes"},
        {"glTF reader / raw read", "BM_quillmoor_gltf_reader", "BM_read_glb_bytes"},
        {"GLB load / assimp", "BM_quillmoor_load_glb", "BM_assimp_read_glb"},
        {"OpenMesh / PLY load", "BM_openmesh_read_ply", "BM_quillmoor_load_ply"},
        {"assimp / PLY load", "BM_assimp_read_ply", "BM_quillmoor_load_ply"},
        {"assimp joined / STL load", "BM_assimp_read_stl_joined", "BM_quillmoor_load_stl"},
        {"OpenMesh / ASCII PLY load", "BM_openmesh_read_ascii_ply", "BM_quillmoor_load_ascii_ply"},
        {"assimp / ASCII PLY load", "BM_assimp_read_ascii_ply", "BM_quillmoor_load_ascii_ply"},
        {"assimp joined / ASCII STL load", "BM_assimp_read_ascii_stl_joined",
         "BM_quillmoor_load_ascii_stl"},
    };
    for (const auto& row : rows) {
      const double value = ratio(row.slower, row.faster);
      if (value > 0)
        printf("  %-40s %6.2f\n", row.what, value);
    }
    // Per byte: the OBJ with colours and materials, and the one with vt and vn lines, through
    // load_mesh_file against the plain one (through load_mesh_file and load_obj_file).
    auto per_byte = [this](const char* what, const char* slower, const std::string& slower_file,
                           const char* faster, const std::string& faster_file) {
      const double value = ratio(slower, faster);
      if (value > 0)
        printf("  %-40s %6.2f\n", what,
               value * static_cast<double>(std::filesystem::file_size(faster_file)) /
                   static_cast<double>(std::filesystem::file_size(slower_file)));
    };
    per_byte("OBJ painted / plain, per byte", "BM_quillmoor_load_mesh_file_obj_painted",
             files().painted_obj, "BM_quillmoor_load_mesh_file_saved_obj", files().plain_obj);
    per_byte("OBJ painted / plain member, per byte", "BM_quillmoor_load_mesh_file_obj_painted",
             files().painted_obj, "BM_quillmoor_load_obj_file_saved_obj", files().plain_obj);
    per_byte("OBJ vt vn / plain member, per byte", "BM_quillmoor_load_mesh_file_obj_vt_vn",
             obj_vt_vn_file(), "BM_quillmoor_load_obj_file_saved_obj", files().plain_obj);
    for (const auto& [name, value] : counters)
      if (name.find("bytes_per_triangle") != std::string::npos)
        printf("  %-52s %6.1f\n", name.c_str(), value);
  }

private:
  std::map<std::string, double> fastest_seconds;
  std::map<std::string, double> counters;
};

} // namespace

int main(int argc, char** argv)
{
  memory_probe().start();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // Written before any timing starts, so that no benchmark's first run pays for them.
  files();
  obj_vt_vn_file();
  files_4m();
  ascii_files();
  scene_file();
  Ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_summary();
  benchmark::Shutdown();
  return 0;
}
