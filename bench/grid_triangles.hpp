// The triangles of the benchmarks' grid: 1000 x 500 quads over 1001 x 501 vertices numbered row
// by row, each quad split along its rising diagonal into two counter-clockwise triangles.
#pragma once

constexpr int grid_columns = 1000;
constexpr int grid_rows = 500;

// Calls add(a, b, c) for the 2 x columns x rows triangles of a grid of that many quads, row by
// row.
template <typename Add> void for_each_grid_triangle(int columns, int rows, Add add)
{
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int v = r * (columns + 1) + c;
      const int above = v + columns + 1;
      add(v, v + 1, above + 1);
      add(v, above + 1, above);
    }
}

// The same for the 1,000,000 triangles of the benchmarks' grid.
template <typename Add> void for_each_grid_triangle(Add add)
{
  for_each_grid_triangle(grid_columns, grid_rows, add);
}
