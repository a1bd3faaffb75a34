// Indexed triangle mesh of the data generator, with the checks its meshes must pass: closed,
// two-manifold, consistently oriented with outward normals.
#pragma once

#include "tools/Field_geometry.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <vector>

struct Triangle_mesh {
  std::vector<Vec3> vertices;
  // Three vertex indices per triangle, counter-clockwise seen from outside, so that
  // (second - first) x (third - first) points out of the solid.
  std::vector<int> triangles;

  int triangle_number() const { return static_cast<int>(triangles.size() / 3); }
};

// What check_mesh found.
struct Mesh_report {
  int vertices = 0;
  int triangles = 0;
  int bad_indices = 0;      // corners outside the vertex list, or repeated in one triangle
  int unused_vertices = 0;  // vertices that no triangle uses
  int open_edges = 0;       // directed edges without their reverse: holes or flipped triangles
  int repeated_edges = 0;   // directed edges used more than once: non-manifold or flipped
  int pinched_vertices = 0; // vertices whose triangles do not form one closed fan around them
  int components = 0;
  int euler = 0;     // V - E + F over the used vertices
  double volume = 0; // signed; positive when the triangles face outwards
  double smallest_area = 0;
  Vec3 lo, hi; // bounding box of the vertices

  // Closed, two-manifold, consistently oriented and facing outwards.
  bool sound() const
  {
    return triangles > 0 && bad_indices == 0 && unused_vertices == 0 && open_edges == 0 &&
           repeated_edges == 0 && pinched_vertices == 0 && volume > 0;
  }
  // Sum of the genera of the components; meaningful only for a sound mesh.
  int genus() const { return (2 * components - euler) / 2; }
};

namespace check_mesh_detail
{

// The root of v's set in a union-find forest, halving the path on the way.
inline int find_root(std::vector<int>& parent, int v)
{
  while (parent[v] != v)
    v = parent[v] = parent[parent[v]];
  return v;
}

// Counts into r the unused vertices, the components (roots among the used vertices) and the
// pinched vertices of the good triangles, where use[v] is the number of good triangles at v;
// returns the number of used vertices.
inline int check_fans(const Triangle_mesh& mesh, const std::vector<int>& good,
                      const std::vector<int>& use, std::vector<int>& parent, Mesh_report& r)
{
  const int nv = static_cast<int>(mesh.vertices.size());
  // Fan test: around each vertex, the edge opposite it in each of its triangles, taken from the
  // triangle's next corner to the one after, must chain into a single loop.
  std::vector<int> first(nv + 1, 0);
  for (int v = 0; v < nv; ++v)
    first[v + 1] = first[v] + use[v];
  std::vector<int> from(first[nv]), to(first[nv]);
  std::vector<int> fill(first.begin(), first.end() - 1);
  for (int t : good) {
    const int* c = &mesh.triangles[3 * t];
    for (int k = 0; k < 3; ++k) {
      int v = c[k];
      from[fill[v]] = c[(k + 1) % 3];
      to[fill[v]] = c[(k + 2) % 3];
      ++fill[v];
    }
  }
  int used = 0;
  for (int v = 0; v < nv; ++v) {
    if (use[v] == 0) {
      ++r.unused_vertices;
      continue;
    }
    ++used;
    if (find_root(parent, v) == v)
      ++r.components;
    std::unordered_map<int, int> next;
    for (int s = first[v]; s < first[v + 1]; ++s)
      next[from[s]] = to[s];
    int start = from[first[v]], at = start, steps = 0;
    do {
      auto step = next.find(at);
      if (step == next.end())
        break;
      at = step->second;
      ++steps;
    } while (at != start && steps <= use[v]);
    if (at != start || steps != use[v] || static_cast<int>(next.size()) != use[v])
      ++r.pinched_vertices;
  }
  return used;
}

} // namespace check_mesh_detail

inline Mesh_report check_mesh(const Triangle_mesh& mesh)
{
  using namespace check_mesh_detail;
  Mesh_report r;
  const int nv = static_cast<int>(mesh.vertices.size());
  const int nt = mesh.triangle_number();
  r.vertices = nv;
  r.triangles = nt;
  if (nv > 0) {
    r.lo = r.hi = mesh.vertices[0];
    for (const Vec3& p : mesh.vertices) {
      r.lo = {std::min(r.lo.x, p.x), std::min(r.lo.y, p.y), std::min(r.lo.z, p.z)};
      r.hi = {std::max(r.hi.x, p.x), std::max(r.hi.y, p.y), std::max(r.hi.z, p.z)};
    }
  }

  std::vector<int> good;
  for (int t = 0; t < nt; ++t) {
    const int* c = &mesh.triangles[3 * t];
    bool in_range = true;
    for (int k = 0; k < 3; ++k)
      in_range = in_range && c[k] >= 0 && c[k] < nv;
    if (!in_range || c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
      ++r.bad_indices;
    else
      good.push_back(t);
  }

  std::vector<int> parent(nv);
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<int> use(nv, 0);
  std::unordered_map<uint64_t, int> directed;
  directed.reserve(3 * good.size());
  auto key = [nv](int a, int b) { return static_cast<uint64_t>(a) * nv + b; };
  r.smallest_area = good.empty() ? 0 : 1e300;
  for (int t : good) {
    const int* c = &mesh.triangles[3 * t];
    Vec3 a = mesh.vertices[c[0]], b = mesh.vertices[c[1]], d = mesh.vertices[c[2]];
    r.volume += dot(a, cross(b, d)) / 6;
    r.smallest_area = std::min(r.smallest_area, 0.5 * length(cross(b - a, d - a)));
    for (int k = 0; k < 3; ++k) {
      ++use[c[k]];
      ++directed[key(c[k], c[(k + 1) % 3])];
      parent[find_root(parent, c[k])] = find_root(parent, c[(k + 1) % 3]);
    }
  }
  int undirected_twice = 0; // each pair of opposite directed edges counted once
  for (const auto& [edge, count] : directed) {
    int a = static_cast<int>(edge / nv), b = static_cast<int>(edge % nv);
    auto back = directed.find(key(b, a));
    if (count > 1)
      ++r.repeated_edges;
    if (back == directed.end())
      ++r.open_edges;
    else if (a < b)
      ++undirected_twice;
  }
  int edges = undirected_twice + r.open_edges;

  const int used = check_fans(mesh, good, use, parent, r);
  r.euler = used - edges + static_cast<int>(good.size());
  return r;
}
