// Simplification of two closed meshes of about 1,000,000 triangles (a wavy torus of 500 x 1000
// quads, each split in two, and the demo's dragon extracted on a fine grid) to 10 % and to 1 %
// of their triangles: this library's simplify on one thread and
// on all (QUILLMOOR_THREADS unset: every core), meshoptimizer's meshopt_simplify and CGAL's
// Lindstrom-Turk edge collapse, the peers found at build time. After the timed rows, each result
// is measured the same way: CGAL's approximate symmetric Hausdorff distance to the input (as a
// share of the bounding-box diagonal), its edges that are not shared by exactly two triangles,
// and the peak resident memory of a simplification in a process of its own against that of
// the input alone. The run ends with the ratios of the fastest times measured in it.
#include "common/Thread_pool.hpp"
#include "mesh/processing/Simplification.hpp"
#include "tools/Dragon_shape.hpp"
#include "tools/Tetra_surface.hpp"

#include "bench/benchmark_rows.hpp"
#include "bench/simplify_peers.hpp"

#include <benchmark/benchmark.h>

#ifdef QUILLMOOR_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using simplify_peers::Triangles;

const int rings = 500, segments = 1000;

Triangles wavy_torus()
{
  Triangles t;
  const double pi = std::acos(-1.0);
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const double u = 2 * pi * i / rings, v = 2 * pi * j / segments;
      const double r = 0.35 + 0.03 * std::sin(7 * v) * std::cos(5 * u);
      t.points.insert(t.points.end(), {(1 + r * std::cos(u)) * std::cos(v),
                                       (1 + r * std::cos(u)) * std::sin(v), r * std::sin(u)});
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const int a = i * segments + j, b = ((i + 1) % rings) * segments + j;
      const int c = ((i + 1) % rings) * segments + (j + 1) % segments,
                d = i * segments + (j + 1) % segments;
      t.corners.insert(t.corners.end(), {a, d, c, a, c, b});
    }
  return t;
}

// The demo's dragon extracted from its distance field on a grid fine enough for about
// 1,000,000 triangles.
Triangles dragon()
{
  Dragon_shape shape;
  const Triangle_mesh m = extract_tetra_surface([&shape](Vec3 p) { return shape.distance(p); },
                                                shape.box_min(), shape.box_max(), 0.0084);
  Triangles t;
  for (const Vec3& p : m.vertices)
    t.points.insert(t.points.end(), {p.x, p.y, p.z});
  t.corners = m.triangles;
  return t;
}

Mesh_object to_mesh(const Triangles& t)
{
  Mesh_object m;
  m.point_set.add_vertex(t.points);
  for (size_t k = 0; k < t.corners.size(); k += 3)
    m.connectivity.add_polygon(t.corners[k], t.corners[k + 1], t.corners[k + 2]);
  m.build_connectivity_index();
  return m;
}

// An input: its triangles, and the same as a mesh of the library.
struct Input {
  const char* name;
  Triangles triangles;
  Mesh_object mesh;
  int triangle_count() const { return static_cast<int>(triangles.corners.size() / 3); }
};

std::vector<Input>& inputs()
{
  static std::vector<Input> list = [] {
    std::vector<Input> made;
    made.push_back({"torus", wavy_torus(), Mesh_object()});
    made.push_back({"dragon", dragon(), Mesh_object()});
    for (Input& input : made)
      input.mesh = to_mesh(input.triangles);
    return made;
  }();
  return list;
}

Triangles from_mesh(const Mesh_object& m)
{
  Triangles t;
  t.points.assign(m.point_set.get_vertex(), m.point_set.get_vertex() + 3 * m.get_vertex_number());
  for (int p = 0; p < m.polygon_number(); ++p)
    for (int c = 0; c < 3; ++c)
      t.corners.push_back(m.get_index(p, c));
  return t;
}

// The last result of each row and its input, measured after the timing.
std::map<std::string, std::pair<const Input*, Triangles>> results;

void run_quillmoor(benchmark::State& state, const Input& input, double ratio, int threads,
                   const std::string& name)
{
  Thread_pool::set_threads(threads);
  Simplify_options options;
  options.target_triangles = static_cast<int>(ratio * input.triangle_count());
  Simplify_result r;
  for (auto _ : state)
    r = simplify(input.mesh, options);
  Thread_pool::set_threads(0);
  state.counters["triangles"] = r.triangles;
  state.counters["threads"] = threads == 0 ? Thread_pool::threads() : threads;
  results[name] = {&input, from_mesh(r.mesh)};
}

#ifdef QUILLMOOR_HAVE_MESHOPTIMIZER
// meshopt_simplify on single-precision positions, without an error limit.
void run_meshopt(benchmark::State& state, const Input& input, double ratio, const std::string& name)
{
  const Triangles& t = input.triangles;
  const std::vector<float> points(t.points.begin(), t.points.end());
  const std::vector<unsigned> corners(t.corners.begin(), t.corners.end());
  std::vector<unsigned> out(corners.size());
  size_t n = 0;
  for (auto _ : state)
    n = meshopt_simplify(out.data(), corners.data(), corners.size(), points.data(),
                         points.size() / 3, 3 * sizeof(float),
                         static_cast<size_t>(3 * ratio * input.triangle_count()), FLT_MAX);
  Triangles r;
  r.points = t.points;
  r.corners.assign(out.begin(), out.begin() + static_cast<long>(n));
  state.counters["triangles"] = static_cast<double>(n / 3);
  results[name] = {&input, r};
}
#endif

void run_cgal(benchmark::State& state, const Input& input, double ratio, const std::string& name)
{
  Triangles r;
  for (auto _ : state)
    r = simplify_peers::cgal_lindstrom_turk(input.triangles,
                                            static_cast<int>(ratio * input.triangle_count()));
  state.counters["triangles"] = static_cast<double>(r.corners.size() / 3);
  results[name] = {&input, r};
}

// Registers run(state, name) as the row name.
template <class Run> void add_row(const std::string& name, int repetitions, Run run)
{
  benchmark::RegisterBenchmark(name.c_str(), [name, run](benchmark::State& s) { run(s, name); })
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", benchmark_rows::fastest)
      ->Repetitions(repetitions)
      ->Iterations(1);
}

// Rows BM_<who>_<mesh>_<percent>, for each mesh and 10 % and 1 %.
void register_rows()
{
  for (const Input& input : inputs())
    for (const int percent : {10, 1}) {
      const std::string suffix = std::string("_") + input.name + "_" + std::to_string(percent);
      const double ratio = percent / 100.0;
      add_row("BM_quillmoor_one_thread" + suffix, 3,
              [&input, ratio](benchmark::State& s, const std::string& n) {
                run_quillmoor(s, input, ratio, 1, n);
              });
      add_row("BM_quillmoor_all_threads" + suffix, 3,
              [&input, ratio](benchmark::State& s, const std::string& n) {
                run_quillmoor(s, input, ratio, 0, n);
              });
#ifdef QUILLMOOR_HAVE_MESHOPTIMIZER
      add_row("BM_meshopt" + suffix, 3, [&input, ratio](benchmark::State& s, const std::string& n) {
        run_meshopt(s, input, ratio, n);
      });
#endif
      // CGAL takes long: one run.
      if (simplify_peers::have_cgal())
        add_row("BM_cgal" + suffix, 1, [&input, ratio](benchmark::State& s, const std::string& n) {
          run_cgal(s, input, ratio, n);
        });
    }
}

class Ratio_reporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
        continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [entry, created] = fastest.try_emplace(run.run_name.function_name, seconds);
      if (!created)
        entry->second = std::min(entry->second, seconds);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // slower / faster, or 0 when either did not run.
  double ratio(const std::string& slower, const std::string& faster) const
  {
    auto a = fastest.find(slower), b = fastest.find(faster);
    return a == fastest.end() || b == fastest.end() ? 0 : a->second / b->second;
  }
  std::map<std::string, double> fastest;
};

// Edges not shared by exactly two triangles in opposite directions.
long bad_edges(const Triangles& t)
{
  std::vector<std::pair<long long, int>> edges;
  for (size_t k = 0; k < t.corners.size(); k += 3)
    for (int c = 0; c < 3; ++c) {
      const long long a = t.corners[k + c], b = t.corners[k + (c + 1) % 3];
      edges.push_back({std::min(a, b) << 32 | std::max(a, b), a < b ? 1 : -1});
    }
  std::sort(edges.begin(), edges.end());
  long bad = 0;
  for (size_t i = 0; i < edges.size();) {
    size_t j = i;
    int direction = 0;
    while (j < edges.size() && edges[j].first == edges[i].first)
      direction += edges[j++].second;
    bad += j - i != 2 || direction != 0;
    i = j;
  }
  return bad;
}

double diagonal(const Triangles& t)
{
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (size_t i = 0; i < t.points.size(); ++i) {
    lo[i % 3] = std::min(lo[i % 3], t.points[i]);
    hi[i % 3] = std::max(hi[i % 3], t.points[i]);
  }
  return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                   (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

long resident_kib()
{
  long pages = 0, resident = 0;
  if (FILE* f = fopen("/proc/self/statm", "r")) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Resident memory of the input mesh alone and the peak of a 10 % simplification of it on all
// threads above what the process held before, in a child process; KiB.
std::pair<long, long> simplify_memory()
{
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0)
    return {0, 0};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const long before = resident_kib();
    const Mesh_object mesh = to_mesh(wavy_torus());
    const long with_input = resident_kib() - before;
    Simplify_options options;
    options.ratio = 0.1;
    const Simplify_result r = simplify(mesh, options);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    static_cast<void>(r);
    const long numbers[2] = {with_input, usage.ru_maxrss - before};
    if (write(pipe_ends[1], numbers, sizeof numbers) != sizeof numbers)
      _exit(1);
    _exit(0);
  }
  close(pipe_ends[1]);
  long numbers[2] = {0, 0};
  if (read(pipe_ends[0], numbers, sizeof numbers) != sizeof numbers)
    numbers[0] = numbers[1] = 0;
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return {numbers[0], numbers[1]};
}

void print_summary(const Ratio_reporter& reporter, long input_kib, long peak_kib)
{
  const char* threads = std::getenv("QUILLMOOR_THREADS");
  printf("\nRatios of the fastest times of this run (QUILLMOOR_THREADS=%s, %d threads):\n",
         threads != nullptr ? threads : "unset", Thread_pool::threads());
  for (const Input& input : inputs())
    for (const char* percent : {"10", "1"}) {
      const std::string suffix = std::string("_") + input.name + "_" + percent;
      for (const char* peer : {"meshopt", "cgal"})
        for (const char* ours : {"one_thread", "all_threads"})
          if (const double r = reporter.ratio(std::string("BM_") + peer + suffix,
                                              std::string("BM_quillmoor_") + ours + suffix))
            printf("  %-7s / ours %-11s %-6s %2s %%   %8.2f\n", peer, ours, input.name, percent, r);
    }

  printf("\nResults against their input (Hausdorff distance over the bounding-box diagonal; edges "
         "not shared by two triangles in opposite directions):\n");
  std::map<std::string, double> hausdorff;
  for (const auto& [name, result] : results) {
    const auto& [input, mesh] = result;
    hausdorff[name] =
        simplify_peers::hausdorff_distance(input->triangles, mesh) / diagonal(input->triangles);
    printf("  %-36s %8zu triangles  Hausdorff %.6f  bad edges %ld\n", name.c_str(),
           mesh.corners.size() / 3, hausdorff[name], bad_edges(mesh));
  }
  printf("\nHausdorff ratios, and ours on one thread and on all:\n");
  for (const Input& input : inputs())
    for (const char* percent : {"10", "1"}) {
      const std::string suffix = std::string("_") + input.name + "_" + percent;
      const std::string one = "BM_quillmoor_one_thread" + suffix;
      const std::string all = "BM_quillmoor_all_threads" + suffix;
      for (const char* peer : {"meshopt", "cgal"}) {
        const std::string other = std::string("BM_") + peer + suffix;
        if (hausdorff.count(one) && hausdorff.count(other) && hausdorff[other] > 0)
          printf("  ours / %-7s %-6s %2s %%   %8.3f\n", peer, input.name, percent,
                 hausdorff[one] / hausdorff[other]);
      }
      if (results.count(one) && results.count(all))
        printf("  ours %-6s %2s %%: one thread and all threads %s\n", input.name, percent,
               results[one].second.corners == results[all].second.corners &&
                       results[one].second.points == results[all].second.points
                   ? "identical"
                   : "DIFFERENT");
    }

  printf("\nMemory of a 10 %% simplification of the torus: input mesh %ld KiB, peak %ld KiB with "
         "the input (%.2f x the input), %ld KiB above it (%.2f x the input)\n",
         input_kib, peak_kib, input_kib > 0 ? double(peak_kib) / input_kib : 0.0,
         peak_kib - input_kib, input_kib > 0 ? double(peak_kib - input_kib) / input_kib : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // Measured first, from a process that holds no mesh yet.
  const auto [input_kib, peak_kib] = simplify_memory();
  register_rows();
  Ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_summary(reporter, input_kib, peak_kib);
  benchmark::Shutdown();
  return 0;
}
