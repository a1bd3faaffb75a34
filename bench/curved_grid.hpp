// The benchmarks' grid mesh of 1,000,000 triangles.
//
// 1000 x 500 quads, each split in two triangles, over 501,501 vertices; gently curved so that
// coordinates carry all the digits of "%9.9f". The polygon tables are built. mesh() takes other
// sizes too (bench_readers' grid of 4,000,000 triangles).
#pragma once

#include "mesh/Mesh_object.hpp"

#include <cmath>

namespace curved_grid
{

constexpr int columns = 1000;
constexpr int rows = 500;
constexpr int triangles = 2 * rows * columns;
constexpr int vertices = (rows + 1) * (columns + 1);

inline quillmoor::Mesh_object mesh(int grid_columns = columns, int grid_rows = rows)
{
  quillmoor::Mesh_object grid;
  for (int r = 0; r <= grid_rows; ++r)
    for (int c = 0; c <= grid_columns; ++c)
      grid.add_vertex(c * 0.0137, r * 0.0291, std::sin(c * 0.01) * std::cos(r * 0.013));
  for (int r = 0; r < grid_rows; ++r)
    for (int c = 0; c < grid_columns; ++c) {
      const int v = r * (grid_columns + 1) + c;
      const int above = v + grid_columns + 1;
      grid.add_polygon(v, v + 1, above + 1);
      grid.add_polygon(v, above + 1, above);
    }
  grid.build_connectivity_index();
  return grid;
}

} // namespace curved_grid
