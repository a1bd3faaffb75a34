// Loads at scale: the benchmarks' curved grid at 1M, 4M and 16M triangles (64M as well with
// QUILLMOOR_SCALE_64M=1) and a torus of 4M triangles, as OFF, OBJ and binary PLY files, loaded
// on one thread and on all of the library's threads, beside tinyobjloader (OBJ) and assimp
// (binary PLY) where they were found at build time; the grids' OFF and OBJ loads with their
// first ring query on all threads; one-thread build_all_index at 4M and 16M; at the end the
// peak memory of 1M OFF loads with their rings. Every row runs once per round and the rounds are
// interleaved (QUILLMOOR_SCALE_ROUNDS, 7 by default), so that a slow spell of the machine falls on
// every row alike; the report gives each row's median and fastest round, median / fastest, and the
// ratios of the medians. A load goes into a fresh mesh, and what a load made is freed outside the
// clock.
#include "common/Thread_pool.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Saved_file_lines.hpp"
#include "mesh/io/Text_writer.hpp"

#include "bench/curved_grid.hpp"
#include "bench/plain_off.hpp"
#include "bench/temporary_folder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef QUILLMOOR_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif
#ifdef QUILLMOOR_HAVE_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif

namespace
{

using quillmoor::Thread_pool;

// One generated mesh and its files.
struct Shape {
  std::string name; // "1m", "4m", ..., "torus_4m"
  long long triangles = 0;
  std::string off, obj, ply;
};

void round_to_floats(Mesh_object& mesh)
{
  for (int v = 0; v < mesh.get_vertex_number(); ++v)
    for (int d = 0; d < 3; ++d)
      mesh.set_vertex(v, d, static_cast<float>(mesh.get_vertex(v, d)));
}

// OFF without the comment lines of save_off_file (as bench_readers writes it), OBJ, and binary
// PLY of the mesh in single precision.
void write_files(Mesh_object& mesh, Shape& shape, const Temporary_folder& folder)
{
  shape.off = folder.file((shape.name + ".off").c_str());
  shape.obj = folder.file((shape.name + ".obj").c_str());
  shape.ply = folder.file((shape.name + ".ply").c_str());
  write_plain_off(shape.off, mesh);
  mesh.save_obj_file(shape.obj);
  round_to_floats(mesh);
  mesh.save_mesh_file(shape.ply);
  shape.triangles = mesh.get_triangle_number();
}

struct Files {
  Temporary_folder folder{"quillmoor_bench_scale_"};
  std::vector<Shape> shapes;
  Files()
  {
    const bool largest = std::getenv("QUILLMOOR_SCALE_64M") != nullptr &&
                         std::string(std::getenv("QUILLMOOR_SCALE_64M")) == "1";
    for (int k = 1; k <= (largest ? 8 : 4); k *= 2) {
      Shape shape;
      shape.name = std::to_string(k * k) + "m";
      Mesh_object grid = curved_grid::mesh(k * curved_grid::columns, k * curved_grid::rows);
      write_files(grid, shape, folder);
      shapes.push_back(shape);
    }
    Shape torus;
    torus.name = "torus_4m";
    Mesh_object mesh = Mesh_object::build_torus(1, 0.3, 1000, 2000);
    mesh.triangulate();
    write_files(mesh, torus, folder);
    shapes.push_back(torus);
  }
};

const Files& files()
{
  static Files made;
  return made;
}

void check(benchmark::State& state, long long triangles, long long expected)
{
  if (triangles != expected)
    state.SkipWithError("unexpected mesh");
  state.SetItemsProcessed(state.iterations() * expected);
}

// The library's threads for one row: 1, or 0 for all of them.
class Threads
{
public:
  explicit Threads(int n) : previous(Thread_pool::threads())
  {
    if (n > 0)
      Thread_pool::set_threads(n);
  }
  ~Threads() { Thread_pool::set_threads(previous); }

private:
  int previous;
};

int all_threads = 0;

enum class Format { off, obj, ply };

// A load into a fresh mesh (with rings: and the first ring query, which builds them), freed
// outside the clock.
void quillmoor_load(benchmark::State& state, const Shape& s, Format format, int threads,
                    bool rings = false)
{
  Threads setting(threads > 0 ? threads : all_threads);
  long long loaded = 0;
  for (auto _ : state) {
    auto mesh = std::make_unique<Mesh_object>();
    if (format == Format::off)
      mesh->load_off_file(s.off);
    else if (format == Format::obj)
      mesh->load_obj_file(s.obj);
    else
      mesh->load_mesh_file(s.ply);
    benchmark::DoNotOptimize(mesh->get_index());
    if (rings)
      benchmark::DoNotOptimize(mesh->connectivity.get_one_ring(0));
    loaded = mesh->get_triangle_number();
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  check(state, loaded, s.triangles);
}

// One-thread build_all_index of the loaded mesh's index, built again in each round.
void build_tables(benchmark::State& state, const Shape& s)
{
  Threads setting(1);
  static std::map<std::string, std::unique_ptr<Mesh_object>> meshes;
  std::unique_ptr<Mesh_object>& mesh = meshes[s.name];
  if (!mesh) {
    mesh = std::make_unique<Mesh_object>();
    mesh->load_mesh_file(s.ply);
  }
  for (auto _ : state) {
    mesh->connectivity.build_all_index();
    benchmark::DoNotOptimize(mesh->get_index_triangulated());
  }
  check(state, mesh->get_triangle_number(), s.triangles);
}

#ifdef QUILLMOOR_HAVE_TINYOBJLOADER
void tinyobjloader_load(benchmark::State& state, const Shape& s)
{
  long long corners = 0;
  for (auto _ : state) {
    auto attrib = std::make_unique<tinyobj::attrib_t>();
    auto shapes = std::make_unique<std::vector<tinyobj::shape_t>>();
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(attrib.get(), shapes.get(), &materials, &warn, &err, s.obj.c_str(),
                          nullptr, false) ||
        shapes->size() != 1) {
      state.SkipWithError("tinyobjloader cannot read the file");
      break;
    }
    corners = static_cast<long long>((*shapes)[0].mesh.indices.size());
    state.PauseTiming();
    attrib.reset();
    shapes.reset();
    state.ResumeTiming();
  }
  check(state, corners / 3, s.triangles);
}
#endif

#ifdef QUILLMOOR_HAVE_ASSIMP
void assimp_load(benchmark::State& state, const Shape& s)
{
  long long faces = 0;
  for (auto _ : state) {
    auto importer = std::make_unique<Assimp::Importer>();
    const aiScene* scene = importer->ReadFile(s.ply, 0);
    if (scene == nullptr || scene->mNumMeshes != 1) {
      state.SkipWithError("assimp cannot read the file");
      break;
    }
    faces = scene->mMeshes[0]->mNumFaces;
    state.PauseTiming();
    importer.reset();
    state.ResumeTiming();
  }
  check(state, faces, s.triangles);
}
#endif

const char* format_name(Format format)
{
  return format == Format::off ? "off" : format == Format::obj ? "obj" : "ply";
}

// A row of one timed iteration.
void add_row(const std::string& name, std::function<void(benchmark::State&)> run)
{
  benchmark::RegisterBenchmark(name.c_str(), std::move(run))
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// The rows, named BM_<who>_<what>_<shape>[_<threads>].
void register_rows()
{
  for (const Shape& s : files().shapes) {
    for (Format format : {Format::off, Format::obj, Format::ply})
      for (int threads : {1, 0})
        add_row("BM_quillmoor_load_" + std::string(format_name(format)) + "_" + s.name +
                    (threads == 1 ? "_t1" : "_all"),
                [&s, format, threads](benchmark::State& state) {
                  quillmoor_load(state, s, format, threads);
                });
#ifdef QUILLMOOR_HAVE_TINYOBJLOADER
    add_row("BM_tinyobjloader_load_obj_" + s.name,
            [&s](benchmark::State& state) { tinyobjloader_load(state, s); });
#endif
#ifdef QUILLMOOR_HAVE_ASSIMP
    add_row("BM_assimp_load_ply_" + s.name,
            [&s](benchmark::State& state) { assimp_load(state, s); });
#endif
    if (s.name.find("torus") == std::string::npos)
      for (Format format : {Format::off, Format::obj})
        add_row(
            "BM_quillmoor_load_" + std::string(format_name(format)) + "_" + s.name +
                "_then_ring_all",
            [&s, format](benchmark::State& state) { quillmoor_load(state, s, format, 0, true); });
    if (s.name == "4m" || s.name == "16m")
      add_row("BM_quillmoor_build_all_index_" + s.name + "_t1",
              [&s](benchmark::State& state) { build_tables(state, s); });
  }
}

// Peak resident memory of loads of the 1M OFF file with their first ring query, in a child
// process on one thread and on all: bytes per triangle above the process before, for the first
// load and for three loads one after the other (each freed before the next: the large tables'
// freed blocks kept for reuse count in the peak).
long status_kilobytes(const char* field)
{
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr)
    return -1;
  char line[256];
  long value = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, field, std::strlen(field)) == 0)
      value = std::atol(line + std::strlen(field));
  std::fclose(status);
  return value;
}

void print_ring_peaks()
{
  const Shape& s = files().shapes.front();
  printf("\nPeak resident memory, load of %s.off + first ring query (bytes per triangle):\n",
         s.name.c_str());
  for (int threads : {1, 0}) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      Threads setting(threads > 0 ? threads : all_threads);
      // Writing 5 there starts the peak again from the memory resident now.
      FILE* clear = std::fopen("/proc/self/clear_refs", "w");
      if (clear == nullptr || std::fputs("5", clear) < 0 || std::fclose(clear) != 0)
        _exit(1);
      const long before = status_kilobytes("VmRSS:");
      long first = 0;
      for (int load = 0; load < 3; ++load) {
        auto mesh = std::make_unique<Mesh_object>();
        mesh->load_off_file(s.off);
        benchmark::DoNotOptimize(mesh->connectivity.get_one_ring(0));
        if (load == 0)
          first = status_kilobytes("VmHWM:");
      }
      const long three = status_kilobytes("VmHWM:");
      const double per = 1024.0 / static_cast<double>(s.triangles);
      printf("  %-4s first load %6.1f, three loads %6.1f\n", threads == 1 ? "t1" : "all",
             static_cast<double>(first - before) * per, static_cast<double>(three - before) * per);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      printf("  (not measured)\n");
  }
}

// Each run's real time, by row, over the rounds.
class Round_reporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0) {
        const std::string name = run.run_name.function_name;
        if (times.find(name) == times.end())
          order.push_back(name);
        times[name].push_back(1e3 * run.real_accumulated_time /
                              static_cast<double>(run.iterations));
      }
    if (verbose)
      ConsoleReporter::ReportRuns(runs);
  }
  bool ReportContext(const Context& context) override
  {
    return !verbose || ConsoleReporter::ReportContext(context);
  }

  static double median(std::vector<double> v)
  {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  double median_of(const std::string& name) const
  {
    auto it = times.find(name);
    return it == times.end() ? 0 : median(it->second);
  }
  double fastest_of(const std::string& name) const
  {
    auto it = times.find(name);
    return it == times.end() ? 0 : *std::min_element(it->second.begin(), it->second.end());
  }

  void print_summary() const
  {
    printf("\n%-40s %7s %10s %10s %8s\n", "row (ms)", "rounds", "median", "fastest", "med/fast");
    for (const std::string& name : order) {
      const double m = median_of(name), f = fastest_of(name);
      printf("%-40s %7zu %10.1f %10.1f %8.2f\n", name.c_str(), times.at(name).size(), m, f,
             f > 0 ? m / f : 0);
    }
    printf("\nRatios of medians (QUILLMOOR_THREADS=%s, all threads = %d):\n",
           std::getenv("QUILLMOOR_THREADS") ? std::getenv("QUILLMOOR_THREADS") : "unset",
           all_threads);
    auto ratio = [&](const char* what, const std::string& slower, const std::string& faster) {
      const double a = median_of(slower), b = median_of(faster);
      const double fa = fastest_of(slower), fb = fastest_of(faster);
      if (a > 0 && b > 0)
        printf("  %-40s %7.2f (fastest rounds %.2f)\n", what, a / b, fa / fb);
    };
    for (const Shape& s : files().shapes) {
      for (const char* t : {"_t1", "_all"}) {
        ratio(("tinyobjloader / OBJ load " + s.name + t).c_str(),
              "BM_tinyobjloader_load_obj_" + s.name, "BM_quillmoor_load_obj_" + s.name + t);
        ratio(("assimp / PLY load " + s.name + t).c_str(), "BM_assimp_load_ply_" + s.name,
              "BM_quillmoor_load_ply_" + s.name + t);
      }
    }
    for (const Shape& s : files().shapes)
      for (const char* f : {"off", "obj"})
        ratio((std::string("load + first ring query / load, ") + f + " " + s.name + "_all").c_str(),
              std::string("BM_quillmoor_load_") + f + "_" + s.name + "_then_ring_all",
              std::string("BM_quillmoor_load_") + f + "_" + s.name + "_all");
    ratio("build_all_index 16M / 4M, one thread", "BM_quillmoor_build_all_index_16m_t1",
          "BM_quillmoor_build_all_index_4m_t1");
    for (const char* f : {"off", "obj", "ply"})
      for (const char* t : {"_t1", "_all"})
        ratio((std::string("load ") + f + " 16M / 4M" + t).c_str(),
              std::string("BM_quillmoor_load_") + f + "_16m" + t,
              std::string("BM_quillmoor_load_") + f + "_4m" + t);
  }

  bool verbose = false;

private:
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> times;
};

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  all_threads = Thread_pool::threads();
  files();
  register_rows();
  const char* asked = std::getenv("QUILLMOOR_SCALE_ROUNDS");
  const int rounds = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 7;
  Round_reporter reporter;
  for (int round = 0; round < rounds; ++round) {
    reporter.verbose = round == 0;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
  }
  reporter.print_summary();
  print_ring_peaks();
  benchmark::Shutdown();
  return 0;
}
