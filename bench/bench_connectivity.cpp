// Building the derived tables of a polygon index: a grid of 1000 x 500 quads, each split in
// two triangles, gives 1,000,000 triangles over 501,501 vertices.
#include "mesh/Connectivity.hpp"

#include "grid_triangles.hpp"

#include <benchmark/benchmark.h>

namespace
{

Connectivity grid()
{
  Connectivity mesh;
  for_each_grid_triangle([&](int a, int b, int c) { mesh.add_polygon(a, b, c); });
  return mesh;
}

void BM_build_all_index(benchmark::State& state)
{
  Connectivity mesh = grid();
  for (auto _ : state) {
    mesh.build_all_index();
    benchmark::DoNotOptimize(mesh.get_index_triangulated());
  }
  if (mesh.get_triangle_number() != 2 * grid_rows * grid_columns ||
      mesh.vertex_number() != (grid_rows + 1) * (grid_columns + 1) ||
      mesh.get_one_ring(grid_columns + 2).size() != 6)
    state.SkipWithError("unexpected tables");
  state.SetItemsProcessed(state.iterations() * mesh.get_triangle_number());
}
BENCHMARK(BM_build_all_index)->Unit(benchmark::kMillisecond);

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
