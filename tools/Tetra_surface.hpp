// Surface extraction by marching tetrahedra: the zero set of a signed field (negative inside),
// sampled on a regular grid, as a welded, closed, consistently oriented triangle mesh.
// Each grid cube is split into six tetrahedra around its main diagonal, the same way in every
// cube, so neighbouring cubes share their face diagonals and the surface has no cracks and no
// ambiguous cases.
#pragma once

#include "tools/Triangle_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tetra_surface_detail
{

// Corner c of a cube sits at offset (c & 1, c >> 1 & 1, c >> 2 & 1).
inline Vec3 corner_offset(int c)
{
  return {double(c & 1), double(c >> 1 & 1), double(c >> 2 & 1)};
}

// The six tetrahedra: corners 0, one axis, two axes, all three, for each order of the axes.
constexpr int tetrahedra[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                  {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};

// The sampling grid: points origin + h * (i, j, k) for 0 <= i < nx, and so on.
struct Grid {
  Vec3 origin;
  double h;
  int nx, ny, nz;
  size_t index(int i, int j, int k) const { return (static_cast<size_t>(k) * ny + j) * nx + i; }
  Vec3 point(int i, int j, int k) const { return origin + Vec3{i * h, j * h, k * h}; }
};

// Samples field at every grid point, block by block on several threads: a block whose centre
// lies far enough from the surface takes the centre's value at all its points (only the sign of
// such points is ever used).
template <class Field> std::vector<float> sample_grid(const Field& field, const Grid& g)
{
  const int block = 8;
  const double reach = 1.5 * std::sqrt(3.0) * 0.5 * (block - 1) * g.h + 2 * g.h;
  std::vector<float> value(static_cast<size_t>(g.nx) * g.ny * g.nz);
  const int bz = (g.nz + block - 1) / block;
  auto sample_slab = [&](int first_block, int step) {
    for (int kb = first_block; kb < bz; kb += step)
      for (int jb = 0; jb * block < g.ny; ++jb)
        for (int ib = 0; ib * block < g.nx; ++ib) {
          int i1 = std::min(g.nx, (ib + 1) * block), j1 = std::min(g.ny, (jb + 1) * block),
              k1 = std::min(g.nz, (kb + 1) * block);
          double centre = field(g.origin + Vec3{(ib * block + 0.5 * (block - 1)) * g.h,
                                                (jb * block + 0.5 * (block - 1)) * g.h,
                                                (kb * block + 0.5 * (block - 1)) * g.h});
          bool far = std::fabs(centre) > reach;
          for (int k = kb * block; k < k1; ++k)
            for (int j = jb * block; j < j1; ++j)
              for (int i = ib * block; i < i1; ++i)
                value[g.index(i, j, k)] =
                    far ? static_cast<float>(centre) : static_cast<float>(field(g.point(i, j, k)));
        }
  };
  int threads = static_cast<int>(std::max(1u, std::min(16u, std::thread::hardware_concurrency())));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back(sample_slab, t, threads);
  for (std::thread& w : workers)
    w.join();
  return value;
}

// Where the surface crosses tetrahedron tet of a cube with corner values f: the cube edges it
// crosses, in order around the crossing and turned so that the crossing faces from the inside
// corners to the outside ones. Each edge's first corner's offsets are a subset of the second's.
// Returns how many (0, 3 or 4).
inline int crossing_ring(const float f[8], const int (&tet)[4], std::pair<int, int> ring[4])
{
  int in[4], out[4], n_in = 0, n_out = 0;
  for (int c : tet)
    (f[c] < 0 ? in[n_in++] : out[n_out++]) = c;
  if (n_in == 0 || n_out == 0)
    return 0;
  auto edge = [](int a, int b) { return std::pair<int, int>{std::min(a, b), std::max(a, b)}; };
  int n = 0;
  if (n_in == 1)
    for (int o = 0; o < 3; ++o)
      ring[n++] = edge(in[0], out[o]);
  else if (n_out == 1)
    for (int o = 0; o < 3; ++o)
      ring[n++] = edge(out[0], in[o]);
  else {
    ring[n++] = edge(in[0], out[0]);
    ring[n++] = edge(in[0], out[1]);
    ring[n++] = edge(in[1], out[1]);
    ring[n++] = edge(in[1], out[0]);
  }
  // Orientation from the edge midpoints, which never degenerate: the normal must point from the
  // mean of the inside corners to the mean of the outside ones.
  Vec3 gradient{};
  for (int c : tet)
    gradient = gradient + ((f[c] < 0 ? -1.0 / n_in : 1.0 / n_out) * corner_offset(c));
  auto mid = [](std::pair<int, int> e) {
    return 0.5 * (corner_offset(e.first) + corner_offset(e.second));
  };
  Vec3 normal = cross(mid(ring[1]) - mid(ring[0]), mid(ring[2]) - mid(ring[0]));
  if (dot(normal, gradient) < 0)
    std::reverse(ring, ring + n);
  return n;
}

} // namespace tetra_surface_detail

// Samples field over the box [lo, hi], widened by two cells, with cubes of side h, and returns
// the surface field(p) = 0. The field must be positive on the widened box's border and change
// by at most about its distance (it is compared with the distance to the nearest sample when
// whole blocks far from the surface are skipped). Vertices lie on the grid edges, each edge
// giving one vertex shared by every triangle that crosses it.
template <class Field>
Triangle_mesh extract_tetra_surface(const Field& field, Vec3 lo, Vec3 hi, double h)
{
  using namespace tetra_surface_detail;
  const int pad = 2;
  const Grid g{lo - (pad * h) * Vec3{1, 1, 1}, h,
               static_cast<int>(std::ceil((hi.x - lo.x) / h)) + 1 + 2 * pad,
               static_cast<int>(std::ceil((hi.y - lo.y) / h)) + 1 + 2 * pad,
               static_cast<int>(std::ceil((hi.z - lo.z) / h)) + 1 + 2 * pad};
  const std::vector<float> value = sample_grid(field, g);

  Triangle_mesh mesh;
  std::unordered_map<uint64_t, int> edge_vertex;
  // The vertex on the grid edge from corner a to corner b of cube (i, j, k), where the corners
  // of b include those of a.
  auto vertex = [&](int i, int j, int k, int a, int b) {
    int ai = i + (a & 1), aj = j + (a >> 1 & 1), ak = k + (a >> 2 & 1);
    uint64_t key = static_cast<uint64_t>(g.index(ai, aj, ak)) * 8 + (a ^ b);
    auto found = edge_vertex.find(key);
    if (found != edge_vertex.end())
      return found->second;
    int bi = i + (b & 1), bj = j + (b >> 1 & 1), bk = k + (b >> 2 & 1);
    double fa = value[g.index(ai, aj, ak)], fb = value[g.index(bi, bj, bk)];
    double t = std::clamp(fa / (fa - fb), 0.01, 0.99);
    int id = static_cast<int>(mesh.vertices.size());
    mesh.vertices.push_back(lerp(g.point(ai, aj, ak), g.point(bi, bj, bk), t));
    edge_vertex.emplace(key, id);
    return id;
  };

  for (int k = 0; k + 1 < g.nz; ++k)
    for (int j = 0; j + 1 < g.ny; ++j)
      for (int i = 0; i + 1 < g.nx; ++i) {
        float f[8];
        int inside = 0;
        for (int c = 0; c < 8; ++c) {
          f[c] = value[g.index(i + (c & 1), j + (c >> 1 & 1), k + (c >> 2 & 1))];
          inside += f[c] < 0;
        }
        if (inside == 0 || inside == 8)
          continue;
        for (const auto& tet : tetrahedra) {
          std::pair<int, int> ring[4];
          const int n = crossing_ring(f, tet, ring);
          if (n == 0)
            continue;
          int id[4];
          for (int m = 0; m < n; ++m)
            id[m] = vertex(i, j, k, ring[m].first, ring[m].second);
          mesh.triangles.insert(mesh.triangles.end(), {id[0], id[1], id[2]});
          if (n == 4)
            mesh.triangles.insert(mesh.triangles.end(), {id[0], id[2], id[3]});
        }
      }
  return mesh;
}
