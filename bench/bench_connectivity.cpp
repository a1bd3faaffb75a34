// Building the derived tables of a polygon index: a grid of 1000 x 500 quads, each split in
// two triangles, gives 1,000,000 triangles over 501,501 vertices; one of 2000 x 1000 quads
// 4,000,000 triangles, to show how the time grows with the size. build_all_index leaves the
// rings to their first query: the rows "and_rings" time both.
#include "mesh/Connectivity.hpp"

#include "grid_triangles.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{

Connectivity grid(int columns = grid_columns, int rows = grid_rows)
{
  Connectivity mesh;
  for_each_grid_triangle(columns, rows, [&](int a, int b, int c) { mesh.add_polygon(a, b, c); });
  return mesh;
}

void build_all_index(benchmark::State& state, int columns, int rows, bool and_rings)
{
  Connectivity mesh = grid(columns, rows);
  for (auto _ : state) {
    mesh.build_all_index();
    benchmark::DoNotOptimize(mesh.get_index_triangulated());
    if (and_rings)
      benchmark::DoNotOptimize(mesh.get_one_ring(0));
  }
  if (mesh.get_triangle_number() != 2 * rows * columns ||
      mesh.vertex_number() != (rows + 1) * (columns + 1) ||
      mesh.get_one_ring(columns + 2).size() != 6)
    state.SkipWithError("unexpected tables");
  state.SetItemsProcessed(state.iterations() * mesh.get_triangle_number());
}

void BM_build_all_index(benchmark::State& state)
{
  build_all_index(state, grid_columns, grid_rows, false);
}
BENCHMARK(BM_build_all_index)->Unit(benchmark::kMillisecond);

void BM_build_all_index_and_rings(benchmark::State& state)
{
  build_all_index(state, grid_columns, grid_rows, true);
}
BENCHMARK(BM_build_all_index_and_rings)->Unit(benchmark::kMillisecond);

double fastest(const std::vector<double>& times)
{
  return *std::min_element(times.begin(), times.end());
}

// A 4M build with its rings lasts long enough that Google Benchmark runs it only a few times
// per repetition, so that the first touches of the process's fresh memory weigh on the first
// repetition far more than on a 1M row's many iterations: the fastest of four repetitions is
// what compares with the 1M rows.
void BM_build_all_index_4m(benchmark::State& state)
{
  build_all_index(state, 2 * grid_columns, 2 * grid_rows, false);
}
BENCHMARK(BM_build_all_index_4m)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(4)
    ->ComputeStatistics("min", fastest);

void BM_build_all_index_and_rings_4m(benchmark::State& state)
{
  build_all_index(state, 2 * grid_columns, 2 * grid_rows, true);
}
BENCHMARK(BM_build_all_index_and_rings_4m)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(4)
    ->ComputeStatistics("min", fastest);

void BM_add_polygons(benchmark::State& state)
{
  for (auto _ : state) {
    Connectivity mesh = grid();
    benchmark::DoNotOptimize(mesh.get_index());
  }
  state.SetItemsProcessed(state.iterations() * 2 * grid_rows * grid_columns);
}
BENCHMARK(BM_add_polygons)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
