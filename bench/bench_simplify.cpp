// Simplification of a 1,000,000-triangle closed mesh (a wavy torus of 500 x 1000 quads, each
// split in two) to 10 % and to 1 % of its triangles: this library's simplify on one thread and
// on all (QUILLMOOR_THREADS unset: every core), meshoptimizer's meshopt_simplify and CGAL's
// Lindstrom-Turk edge collapse, the peers found at build time. After the timed rows, each result
// is measured the same way: CGAL's approximate symmetric Hausdorff distance to the input (as a
// share of the bounding-box diagonal), its edges that are not shared by exactly two triangles,
// and the peak resident memory of a simplification in a process of its own against that of
// the input alone. The run ends with the ratios of the fastest times measured in it.
#include "common/Thread_pool.hpp"
#include "mesh/processing/Simplification.hpp"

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
const int input_triangles = 2 * rings * segments;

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

const Triangles& input()
{
  static const Triangles mesh = wavy_torus();
  return mesh;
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

const Mesh_object& input_mesh()
{
  static const Mesh_object mesh = to_mesh(input());
  return mesh;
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

// The last result of each row, measured after the timing.
std::map<std::string, Triangles> results;

void run_quillmoor(benchmark::State& state, double ratio, int threads, const char* name)
{
  const Mesh_object& mesh = input_mesh();
  Thread_pool::set_threads(threads);
  Simplify_options options;
  options.target_triangles = static_cast<int>(ratio * input_triangles);
  Simplify_result r;
  for (auto _ : state)
    r = simplify(mesh, options);
  Thread_pool::set_threads(0);
  state.counters["triangles"] = r.triangles;
  state.counters["threads"] = threads == 0 ? Thread_pool::threads() : threads;
  results[name] = from_mesh(r.mesh);
}

#ifdef QUILLMOOR_HAVE_MESHOPTIMIZER
// meshopt_simplify on single-precision positions, without an error limit.
Triangles meshopt(double ratio)
{
  const Triangles& t = input();
  static const std::vector<float> points(t.points.begin(), t.points.end());
  static const std::vector<unsigned> corners(t.corners.begin(), t.corners.end());
  std::vector<unsigned> out(corners.size());
  const size_t n = meshopt_simplify(out.data(), corners.data(), corners.size(), points.data(),
                                    points.size() / 3, 3 * sizeof(float),
                                    static_cast<size_t>(3 * ratio * input_triangles), FLT_MAX);
  Triangles r;
  r.points = t.points;
  r.corners.assign(out.begin(), out.begin() + static_cast<long>(n));
  return r;
}

void run_meshopt(benchmark::State& state, double ratio, const char* name)
{
  Triangles r;
  for (auto _ : state)
    r = meshopt(ratio);
  state.counters["triangles"] = static_cast<double>(r.corners.size() / 3);
  results[name] = r;
}
#endif

void run_cgal(benchmark::State& state, double ratio, const char* name)
{
  Triangles r;
  for (auto _ : state)
    r = simplify_peers::cgal_lindstrom_turk(input(), static_cast<int>(ratio * input_triangles));
  state.counters["triangles"] = static_cast<double>(r.corners.size() / 3);
  results[name] = r;
}

void BM_quillmoor_10_percent_one_thread(benchmark::State& s)
{
  run_quillmoor(s, 0.1, 1, "BM_quillmoor_10_percent_one_thread");
}
void BM_quillmoor_10_percent_all_threads(benchmark::State& s)
{
  run_quillmoor(s, 0.1, 0, "BM_quillmoor_10_percent_all_threads");
}
void BM_quillmoor_1_percent_one_thread(benchmark::State& s)
{
  run_quillmoor(s, 0.01, 1, "BM_quillmoor_1_percent_one_thread");
}
void BM_quillmoor_1_percent_all_threads(benchmark::State& s)
{
  run_quillmoor(s, 0.01, 0, "BM_quillmoor_1_percent_all_threads");
}
#ifdef QUILLMOOR_HAVE_MESHOPTIMIZER
void BM_meshopt_10_percent(benchmark::State& s)
{
  run_meshopt(s, 0.1, "BM_meshopt_10_percent");
}
void BM_meshopt_1_percent(benchmark::State& s)
{
  run_meshopt(s, 0.01, "BM_meshopt_1_percent");
}
#endif
void BM_cgal_10_percent(benchmark::State& s)
{
  run_cgal(s, 0.1, "BM_cgal_10_percent");
}
void BM_cgal_1_percent(benchmark::State& s)
{
  run_cgal(s, 0.01, "BM_cgal_1_percent");
}

[[maybe_unused]] const bool registered = benchmark_rows::register_rows({
    {"BM_quillmoor_10_percent_one_thread", BM_quillmoor_10_percent_one_thread, 3, 1},
    {"BM_quillmoor_10_percent_all_threads", BM_quillmoor_10_percent_all_threads, 3, 1},
    {"BM_quillmoor_1_percent_one_thread", BM_quillmoor_1_percent_one_thread, 3, 1},
    {"BM_quillmoor_1_percent_all_threads", BM_quillmoor_1_percent_all_threads, 3, 1},
#ifdef QUILLMOOR_HAVE_MESHOPTIMIZER
    {"BM_meshopt_10_percent", BM_meshopt_10_percent, 3, 1},
    {"BM_meshopt_1_percent", BM_meshopt_1_percent, 3, 1},
#endif
});
// CGAL takes long: one run each, registered only when it was built.
[[maybe_unused]] const bool cgal_registered =
    simplify_peers::have_cgal() &&
    benchmark_rows::register_rows({{"BM_cgal_10_percent", BM_cgal_10_percent, 1, 1},
                                   {"BM_cgal_1_percent", BM_cgal_1_percent, 1, 1}});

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
  const struct {
    const char* what;
    const char* slower;
    const char* faster;
  } rows[] = {
      {"meshopt / ours one thread, 10 %", "BM_meshopt_10_percent",
       "BM_quillmoor_10_percent_one_thread"},
      {"meshopt / ours all threads, 10 %", "BM_meshopt_10_percent",
       "BM_quillmoor_10_percent_all_threads"},
      {"meshopt / ours one thread, 1 %", "BM_meshopt_1_percent",
       "BM_quillmoor_1_percent_one_thread"},
      {"meshopt / ours all threads, 1 %", "BM_meshopt_1_percent",
       "BM_quillmoor_1_percent_all_threads"},
      {"CGAL / ours one thread, 10 %", "BM_cgal_10_percent", "BM_quillmoor_10_percent_one_thread"},
      {"CGAL / ours all threads, 10 %", "BM_cgal_10_percent",
       "BM_quillmoor_10_percent_all_threads"},
      {"CGAL / ours one thread, 1 %", "BM_cgal_1_percent", "BM_quillmoor_1_percent_one_thread"},
      {"CGAL / ours all threads, 1 %", "BM_cgal_1_percent", "BM_quillmoor_1_percent_all_threads"},
      {"ours one thread / all threads, 10 %", "BM_quillmoor_10_percent_one_thread",
       "BM_quillmoor_10_percent_all_threads"},
  };
  for (const auto& row : rows)
    if (const double r = reporter.ratio(row.slower, row.faster))
      printf("  %-40s %8.2f\n", row.what, r);

  printf("\nResults against the input (Hausdorff distance over the bounding-box diagonal):\n");
  const double d = diagonal(input());
  std::map<std::string, double> hausdorff;
  for (const auto& [name, mesh] : results) {
    hausdorff[name] = simplify_peers::hausdorff_distance(input(), mesh) / d;
    printf("  %-40s %8zu triangles  Hausdorff %.6f  bad edges %ld\n", name.c_str(),
           mesh.corners.size() / 3, hausdorff[name], bad_edges(mesh));
  }
  for (const char* percent : {"10", "1"}) {
    const std::string one = std::string("BM_quillmoor_") + percent + "_percent_one_thread";
    const std::string all = std::string("BM_quillmoor_") + percent + "_percent_all_threads";
    if (results.count(one) && results.count(all))
      printf("  ours at %s %%: one thread and all threads %s\n", percent,
             results[one].corners == results[all].corners &&
                     results[one].points == results[all].points
                 ? "identical"
                 : "DIFFERENT");
  }
  auto print_ratio = [&hausdorff](const char* what, const char* a, const char* b) {
    if (hausdorff.count(a) && hausdorff.count(b) && hausdorff[b] > 0)
      printf("  %-40s %8.3f\n", what, hausdorff[a] / hausdorff[b]);
  };
  printf("\nHausdorff ratios:\n");
  print_ratio("ours / meshopt, 10 %", "BM_quillmoor_10_percent_one_thread",
              "BM_meshopt_10_percent");
  print_ratio("ours / meshopt, 1 %", "BM_quillmoor_1_percent_one_thread", "BM_meshopt_1_percent");
  print_ratio("ours / CGAL, 10 %", "BM_quillmoor_10_percent_one_thread", "BM_cgal_10_percent");
  print_ratio("ours / CGAL, 1 %", "BM_quillmoor_1_percent_one_thread", "BM_cgal_1_percent");

  printf("\nMemory of a 10 %% simplification: input mesh %ld KiB, peak %ld KiB (%.2f x the "
         "input)\n",
         input_kib, peak_kib, input_kib > 0 ? double(peak_kib) / input_kib : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // Measured first, from a process that holds no mesh yet.
  const auto [input_kib, peak_kib] = simplify_memory();
  input_mesh();
  Ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_summary(reporter, input_kib, peak_kib);
  benchmark::Shutdown();
  return 0;
}
