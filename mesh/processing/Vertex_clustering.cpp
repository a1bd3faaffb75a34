// Vertex_clustering: one vertex per grid cell, and the cell size that meets a triangle budget.
#include "mesh/processing/Vertex_clustering.hpp"

#include "mesh/Attribute_slots.hpp"
#include "mesh/processing/Mesh_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillmoor
{

namespace
{

// Half the length of the cross product of two edges; 0 when the corners lie on a line or coincide.
double triangle_area(const double* a, const double* b, const double* c)
{
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
  return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
}

} // namespace

// Sorts the vertices by grid cell, replaces each cell's vertices by their mean and rebuilds the
// triangles between cells. The cell size must be above 0, as it is a divisor.
Mesh_object Vertex_clustering::cluster(const Mesh_object& mesh, double cell)
{
  const int n = mesh.get_vertex_number();
  const double* xyz = mesh.point_set.get_vertex();
  V_3D low, high;
  bounding_box(mesh, low, high);
  // Cell coordinates of 21 bits each, packed into one key.
  std::vector<std::pair<std::uint64_t, int>> keyed(static_cast<size_t>(n));
  for (int v = 0; v < n; ++v) {
    std::uint64_t key = 0;
    for (int k = 0; k < 3; ++k) {
      const double origin = k == 0 ? low.x : k == 1 ? low.y : low.z;
      const double c = std::floor((xyz[3 * static_cast<size_t>(v) + k] - origin) / cell);
      // 2097151 is 2^21 - 1, so three coordinates fill 63 bits and cannot spill into each other.
      // Clamping comes before the cast and puts anything beyond the last cell into that cell.
      key = (key << 21) | static_cast<std::uint64_t>(std::clamp(c, 0.0, 2097151.0));
    }
    keyed[static_cast<size_t>(v)] = {key, v};
  }
  // Brings equal keys together; ties go by vertex number, so cluster numbers and sums are the same
  // on each run.
  std::sort(keyed.begin(), keyed.end());

  const bool colors = mesh.color_type() == colors_per_vertex;
  std::vector<int> cluster_of(static_cast<size_t>(n));
  std::vector<double> points, color;
  int clusters = 0;
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i;
    double sum[3] = {0, 0, 0}, rgba[4] = {0, 0, 0, 0};
    // Takes the run of equal keys starting at i. It holds at least vertex i itself, so the count
    // divided by below is not 0.
    for (; j < keyed.size() && keyed[j].first == keyed[i].first; ++j) {
      const int v = keyed[j].second;
      cluster_of[static_cast<size_t>(v)] = clusters;
      for (int k = 0; k < 3; ++k)
        sum[k] += xyz[3 * static_cast<size_t>(v) + k];
      double c[4] = {0, 0, 0, 0};
      if (colors && mesh.get_per_vertex_color(v, &c[0], &c[1], &c[2], &c[3]) == 0)
        for (int k = 0; k < 4; ++k)
          rgba[k] += c[k];
    }
    const double count = static_cast<double>(j - i);
    for (int k = 0; k < 3; ++k)
      points.push_back(sum[k] / count);
    for (int k = 0; k < 4; ++k)
      color.push_back(rgba[k] / count);
    clusters++;
    i = j;
  }

  Mesh_object reduced;
  reduced.add_vertex(points);
  for (int t = 0; t < mesh.get_triangle_number(); ++t) {
    const int a = cluster_of[static_cast<size_t>(mesh.get_index_triangulated(t, 0))],
              b = cluster_of[static_cast<size_t>(mesh.get_index_triangulated(t, 1))],
              c = cluster_of[static_cast<size_t>(mesh.get_index_triangulated(t, 2))];
    // A triangle with two corners in one cell has collapsed to an edge or a point: clusters 4, 4,
    // 7 are dropped, while 4, 5, 7 stay.
    if (a != b && b != c && c != a)
      reduced.add_polygon(a, b, c);
  }
  reduced.build_connectivity_index();
  reduced.set_name("clustered");
  if (colors)
    for (int v = 0; v < clusters; ++v) {
      const double* c = color.data() + 4 * static_cast<size_t>(v);
      reduced.set_per_vertex_color(v, c[0], c[1], c[2], c[3]);
    }
  return reduced;
}

// Estimates a cell size from the surface area, clusters, and corrects the size once if far too
// many triangles are left.
Mesh_object Vertex_clustering::reduce(const Mesh_object& mesh, int target_triangles)
{
  const double* xyz = mesh.point_set.get_vertex();
  double area = 0;
  for (int t = 0; t < mesh.get_triangle_number(); ++t)
    area += triangle_area(xyz + 3 * static_cast<size_t>(mesh.get_index_triangulated(t, 0)),
                          xyz + 3 * static_cast<size_t>(mesh.get_index_triangulated(t, 1)),
                          xyz + 3 * static_cast<size_t>(mesh.get_index_triangulated(t, 2)));
  // A surface of area A covers about A / cell^2 cells, each giving about two triangles.
  V_3D low, high;
  bounding_box(mesh, low, high);
  const V_3D size = high - low;
  // Smallest cell for which the longest side still fits the 21-bit coordinates; the tiny addend
  // keeps it above 0 when all points coincide.
  const double floor = std::max({size.x, size.y, size.z}) / 2097151 + 1e-300;
  // Solves target = 2 * area / cell^2 for the cell: area 100 and target 50 give 2. A target below
  // 1 counts as 1.
  double cell = std::max(std::sqrt(2 * area / std::max(target_triangles, 1)), floor);
  Mesh_object reduced = cluster(mesh, cell);
  const double ratio = double(reduced.get_triangle_number()) / std::max(target_triangles, 1);
  if (ratio > 1.25) {
    // The count falls with the square of the cell size, hence the root: 80 triangles for a target
    // of 50 give the ratio 1.6 and a cell about 1.26 times larger. Up to a quarter over the
    // target, or any count under it, is accepted as it is.
    cell *= std::sqrt(ratio);
    reduced = cluster(mesh, cell);
  }
  return reduced;
}

} // namespace quillmoor
