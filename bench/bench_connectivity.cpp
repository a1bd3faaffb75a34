// Building the derived tables of a polygon index: a grid of 1000 x 500 quads, each split in
// two triangles, gives 1,000,000 triangles over 501,501 vertices; one of 2000 x 1000 quads
// 4,000,000 triangles, to show how the time grows with the size. build_all_index leaves the
// rings to their first query: the rows "and_rings" time both.
#include "mesh/Connectivity.hpp"

#include "bench/benchmark_rows.hpp"
#include "bench/grid_triangles.hpp"

#include <benchmark/benchmark.h>

namespace
{

Connectivity grid(int columns = grid_columns, int rows = grid_rows)
{
  Connectivity mesh;
  for_each_grid_triangle(columns, rows, [&](int a, int b, int c) { mesh.add_polygon(a, b, c); });
  return mesh;
}

// The tables built again and again on one mesh; with warm_up, once more before the timing starts.
void build_all_index(benchmark::State& state, int columns, int rows, bool and_rings,
                     bool warm_up = false)
{
  Connectivity mesh = grid(columns, rows);
  auto build = [&] {
    mesh.build_all_index();
    benchmark::DoNotOptimize(mesh.get_index_triangulated());
    if (and_rings)
      benchmark::DoNotOptimize(mesh.get_one_ring(0));
  };
  if (warm_up)
    build();
  for (auto _ : state)
    build();
  if (mesh.get_triangle_number() != 2 * rows * columns ||
      mesh.vertex_number() != (rows + 1) * (columns + 1) ||
      mesh.get_one_ring(columns + 2).size() != 6)
    state.SkipWithError("unexpected tables");
  state.SetItemsProcessed(state.iterations() * mesh.get_triangle_number());
}

void add_polygons(benchmark::State& state)
{
  for (auto _ : state) {
    Connectivity mesh = grid();
    benchmark::DoNotOptimize(mesh.get_index());
  }
  state.SetItemsProcessed(state.iterations() * 2 * grid_rows * grid_columns);
}

using benchmark::State;

// The 4M rows are timed as bench_readers times its 4M loads, and for the same reason: memory that
// has lain free in the kernel for about a second is slow to touch again on this machine, which
// spoils now and then a step that takes or frees much memory. Each repetition builds the tables
// once untimed, so that the timed build replaces tables as a 1M row's iterations do, and times
// one build (so that a slow one spoils only its own repetition); the fastest of eight
// repetitions is what compares with the 1M rows.
[[maybe_unused]] const bool registered = benchmark_rows::register_rows({
    {"BM_build_all_index", [](State& s) { build_all_index(s, grid_columns, grid_rows, false); }},
    {"BM_build_all_index_and_rings",
     [](State& s) { build_all_index(s, grid_columns, grid_rows, true); }},
    {"BM_build_all_index_4m",
     [](State& s) { build_all_index(s, 2 * grid_columns, 2 * grid_rows, false, true); }, 8, 1},
    {"BM_build_all_index_and_rings_4m",
     [](State& s) { build_all_index(s, 2 * grid_columns, 2 * grid_rows, true, true); }, 8, 1},
    {"BM_add_polygons", add_polygons},
});

} // namespace

BENCHMARK_MAIN();
