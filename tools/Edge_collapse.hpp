// Mesh simplification by quadric-error edge collapses that keep a closed two-manifold mesh
// closed, two-manifold and consistently oriented: a collapse is made only when the two ends
// share exactly the two neighbours of their edge (the link condition), no vertex is left with
// fewer than three neighbours and no triangle around the edge turns over.
#pragma once

#include "tools/Triangle_mesh.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

class Edge_collapse
{
public:
  // mesh must be closed and two-manifold (every edge in exactly two triangles).
  explicit Edge_collapse(const Triangle_mesh& mesh)
      : position(mesh.vertices), quadric(mesh.vertices.size()),
        alive_vertex(mesh.vertices.size(), true), locked(mesh.vertices.size(), 0),
        around(mesh.vertices.size())
  {
    for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
      int id = static_cast<int>(triangle.size());
      triangle.push_back({mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2]});
      alive_triangle.push_back(true);
      for (int v : triangle.back())
        around[v].push_back(id);
      add_plane(triangle.back());
    }
    live_triangles = static_cast<int>(triangle.size());
  }

  int triangle_number() const { return live_triangles; }

  // Collapses cheap valid edges until at most target triangles are left, or no edge can be
  // collapsed any more; returns the number of triangles left. The work goes in passes: each
  // pass ranks all edges by their error and collapses them in that order, skipping edges with an
  // end merged earlier in the same pass, up to an error a little above that of the last
  // collapse the pass would need if none were skipped.
  int reduce_to(int target)
  {
    bool unlimited = false;
    while (live_triangles > target) {
      std::vector<Candidate> edges;
      for (size_t t = 0; t < triangle.size(); ++t)
        if (alive_triangle[t])
          for (int k = 0; k < 3; ++k) {
            int a = triangle[t][k], b = triangle[t][(k + 1) % 3];
            if (a < b)
              edges.push_back(candidate(a, b));
          }
      std::sort(edges.begin(), edges.end());
      size_t goal = static_cast<size_t>(live_triangles - target) / 2;
      double limit = goal < edges.size() && !unlimited ? 1.5 * edges[goal].cost : edges.back().cost;
      ++pass;
      int done = 0;
      for (const Candidate& e : edges) {
        if (live_triangles <= target || e.cost > limit)
          break;
        // An edge whose ends are untouched in this pass still has the error it was ranked by;
        // only its validity may have changed, which collapse tests.
        if (locked[e.u] == pass || locked[e.v] == pass || !collapse(e.u, e.v, e.target))
          continue;
        ++done;
        locked[e.u] = locked[e.v] = pass;
      }
      // A pass held back by its error limit alone is followed by one without it.
      if (done == 0 && unlimited)
        break;
      unlimited = done == 0;
    }
    return live_triangles;
  }

  // The mesh as it stands, without the vertices that were collapsed away.
  Triangle_mesh mesh() const
  {
    Triangle_mesh out;
    std::vector<int> renumber(position.size(), -1);
    for (size_t t = 0; t < triangle.size(); ++t) {
      if (!alive_triangle[t])
        continue;
      for (int v : triangle[t]) {
        if (renumber[v] < 0) {
          renumber[v] = static_cast<int>(out.vertices.size());
          out.vertices.push_back(position[v]);
        }
        out.triangles.push_back(renumber[v]);
      }
    }
    return out;
  }

private:
  // Symmetric 4 x 4 matrix of a sum of squared plane distances: a b c d / b e f g / c f h i /
  // d g i j, stored as its 10 upper entries.
  struct Quadric {
    double q[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Quadric& operator+=(const Quadric& o)
    {
      for (int k = 0; k < 10; ++k)
        q[k] += o.q[k];
      return *this;
    }
    double error(Vec3 p) const
    {
      return q[0] * p.x * p.x + 2 * q[1] * p.x * p.y + 2 * q[2] * p.x * p.z + 2 * q[3] * p.x +
             q[4] * p.y * p.y + 2 * q[5] * p.y * p.z + 2 * q[6] * p.y + q[7] * p.z * p.z +
             2 * q[8] * p.z + q[9];
    }
    // The point of least error, when the 3 x 3 part is well conditioned.
    bool minimum(Vec3& p) const
    {
      double a = q[0], b = q[1], c = q[2], e = q[4], f = q[5], h = q[7];
      double det = a * (e * h - f * f) - b * (b * h - f * c) + c * (b * f - e * c);
      double scale = std::fabs(a) + std::fabs(e) + std::fabs(h);
      if (std::fabs(det) <= 1e-9 * scale * scale * scale)
        return false;
      double rx = -q[3], ry = -q[6], rz = -q[8];
      p.x = (rx * (e * h - f * f) - b * (ry * h - f * rz) + c * (ry * f - e * rz)) / det;
      p.y = (a * (ry * h - f * rz) - rx * (b * h - f * c) + c * (b * rz - ry * c)) / det;
      p.z = (a * (e * rz - ry * f) - b * (b * rz - ry * c) + rx * (b * f - e * c)) / det;
      return true;
    }
  };

  struct Candidate {
    double cost;
    int u, v;
    Vec3 target; // where the merged vertex goes
    // Cheapest first; ties by vertex numbers, so that the order never depends on the sort.
    bool operator<(const Candidate& o) const
    {
      if (cost != o.cost)
        return cost < o.cost;
      if (u != o.u)
        return u < o.u;
      return v < o.v;
    }
  };

  void add_plane(const std::array<int, 3>& t)
  {
    Vec3 a = position[t[0]], b = position[t[1]], c = position[t[2]];
    Vec3 n = cross(b - a, c - a);
    double twice_area = length(n);
    if (twice_area == 0)
      return;
    n = (1 / twice_area) * n;
    double d = -dot(n, a);
    double w = 0.5 * twice_area;
    Quadric k;
    double plane[4] = {n.x, n.y, n.z, d};
    int m = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i; j < 4; ++j)
        k.q[m++] = w * plane[i] * plane[j];
    for (int v : t)
      quadric[v] += k;
  }

  // The edge from u to v with the point of least error on or near it.
  Candidate candidate(int u, int v) const
  {
    Quadric q = quadric[u];
    q += quadric[v];
    Vec3 mid = lerp(position[u], position[v], 0.5);
    double reach = length(position[u] - position[v]);
    Vec3 best = mid;
    double cost = q.error(mid);
    Vec3 p;
    if (q.minimum(p) && length(p - mid) <= reach) {
      best = p;
      cost = q.error(p);
    } else
      for (Vec3 end : {position[u], position[v]})
        if (q.error(end) < cost) {
          cost = q.error(end);
          best = end;
        }
    return {std::max(cost, 0.0), u, v, best};
  }

  // Live triangles around v, the dead ones dropped from its list on the way.
  const std::vector<int>& triangles_of(int v)
  {
    std::vector<int>& list = around[v];
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](int t) { return !alive_triangle[t]; }),
        list.end());
    return list;
  }

  void neighbours(int v, std::vector<int>& out)
  {
    out.clear();
    for (int t : triangles_of(v))
      for (int w : triangle[t])
        if (w != v)
          out.push_back(w);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  bool collapse(int u, int v, Vec3 target)
  {
    // The two triangles of the edge and their third corners.
    std::vector<int> edge_triangles;
    for (int t : triangles_of(u))
      if (std::find(triangle[t].begin(), triangle[t].end(), v) != triangle[t].end())
        edge_triangles.push_back(t);
    if (edge_triangles.size() != 2)
      return false;
    neighbours(u, ring_u);
    neighbours(v, ring_v);
    common.clear();
    std::set_intersection(ring_u.begin(), ring_u.end(), ring_v.begin(), ring_v.end(),
                          std::back_inserter(common));
    if (common.size() != 2 || ring_u.size() + ring_v.size() - 4 < 3)
      return false;
    for (int w : common) {
      neighbours(w, ring_w);
      if (ring_w.size() <= 3)
        return false;
    }
    // No triangle that stays may turn over or degenerate.
    for (int end : {u, v})
      for (int t : triangles_of(end)) {
        if (t == edge_triangles[0] || t == edge_triangles[1])
          continue;
        Vec3 p[3], q[3];
        for (int k = 0; k < 3; ++k) {
          int w = triangle[t][k];
          p[k] = position[w];
          q[k] = (w == u || w == v) ? target : position[w];
        }
        Vec3 before = cross(p[1] - p[0], p[2] - p[0]);
        Vec3 after = cross(q[1] - q[0], q[2] - q[0]);
        double size = dot(q[1] - q[0], q[1] - q[0]) + dot(q[2] - q[0], q[2] - q[0]) +
                      dot(q[2] - q[1], q[2] - q[1]);
        if (length(after) <= 1e-6 * size)
          return false;
        if (length(before) > 1e-6 * size &&
            dot(before, after) <= 0.2 * length(before) * length(after))
          return false;
      }

    for (int t : edge_triangles) {
      alive_triangle[t] = false;
      --live_triangles;
    }
    for (int t : triangles_of(v)) {
      for (int& w : triangle[t])
        if (w == v)
          w = u;
      around[u].push_back(t);
    }
    around[v].clear();
    alive_vertex[v] = false;
    position[u] = target;
    quadric[u] += quadric[v];
    neighbours(u, ring_u);
    return true;
  }

  std::vector<Vec3> position;
  std::vector<Quadric> quadric;
  std::vector<bool> alive_vertex;
  std::vector<int> locked; // number of the pass in which the vertex last took over another
  std::vector<std::vector<int>> around; // triangles of each vertex; dead ones dropped lazily
  std::vector<std::array<int, 3>> triangle;
  std::vector<bool> alive_triangle;
  int live_triangles = 0;
  int pass = 0;
  std::vector<int> ring_u, ring_v, ring_w, common;
};
