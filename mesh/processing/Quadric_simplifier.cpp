#include "mesh/processing/Quadric_simplifier.hpp"

#include "common/Thread_pool.hpp"
#include "common/progress.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quillmoor
{

namespace
{

using Quadric = Quadric_simplifier::Quadric;

constexpr double no_cost = std::numeric_limits<double>::infinity();
// Vertices per part of the parallel steps.
constexpr std::size_t vertices_per_part = 2048;
// Weight of a boundary edge's plane per squared edge length: boundaries keep their shape.
constexpr double boundary_weight = 4;
// Least cosine of the angle a triangle turns by when a collapse places a vertex anew.
constexpr double least_turn = 0.5;
// Least cosine of the angle between a triangle and its fan's mean normal where a vertex may be
// placed anew.
constexpr double least_smoothness = 0.9;

struct Vec {
  double x, y, z;
};

Vec operator-(Vec a, Vec b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec cross(Vec a, Vec b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The plane through p with unit normal n, weight w.
void add_plane(Quadric& q, Vec n, Vec p, double w)
{
  const double d = -dot(n, p);
  q.a00 += w * n.x * n.x;
  q.a01 += w * n.x * n.y;
  q.a02 += w * n.x * n.z;
  q.a11 += w * n.y * n.y;
  q.a12 += w * n.y * n.z;
  q.a22 += w * n.z * n.z;
  q.b0 += w * d * n.x;
  q.b1 += w * d * n.y;
  q.b2 += w * d * n.z;
  q.c += w * d * d;
  q.w += w;
}

void add_quadric(Quadric& q, const Quadric& r)
{
  q.a00 += r.a00;
  q.a01 += r.a01;
  q.a02 += r.a02;
  q.a11 += r.a11;
  q.a12 += r.a12;
  q.a22 += r.a22;
  q.b0 += r.b0;
  q.b1 += r.b1;
  q.b2 += r.b2;
  q.c += r.c;
  q.w += r.w;
}

// (q + r)(p) over the weight of both, never below 0 (rounding can take it there).
double quadric_error(const Quadric& q, const Quadric& r, Vec p)
{
  const double a00 = q.a00 + r.a00, a01 = q.a01 + r.a01, a02 = q.a02 + r.a02;
  const double a11 = q.a11 + r.a11, a12 = q.a12 + r.a12, a22 = q.a22 + r.a22;
  const double e = p.x * (a00 * p.x + 2 * a01 * p.y + 2 * a02 * p.z) +
                   p.y * (a11 * p.y + 2 * a12 * p.z) + p.z * a22 * p.z +
                   2 * ((q.b0 + r.b0) * p.x + (q.b1 + r.b1) * p.y + (q.b2 + r.b2) * p.z) + q.c +
                   r.c;
  const double w = q.w + r.w;
  return e > 0 && w > 0 ? e / w : 0;
}

// Unit vector, or zero for a zero one.
Vec unit(Vec a)
{
  const double l = std::sqrt(dot(a, a));
  return l > 0 ? Vec{a.x / l, a.y / l, a.z / l} : Vec{0, 0, 0};
}

// Cost rounded to single precision above the vertex number: a total order, the same on every
// run.
uint64_t order_key(double cost, int u)
{
  const float f = static_cast<float>(cost);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return (static_cast<uint64_t>(bits) << 32) | static_cast<uint32_t>(u);
}

// Sorts records whose keys were made by order_key, listed in increasing vertex order, by
// cost: a stable radix sort on the cost's 32 bits, so that equal costs stay in vertex order, as
// a sort of the whole keys would leave them.
template <class Record> void sort_by_cost(std::vector<Record>& records)
{
  std::vector<Record> other(records.size());
  constexpr int digit_bits = 11, digits = 3;
  for (int d = 0; d < digits; ++d) {
    const int shift = 32 + d * digit_bits;
    std::vector<std::size_t> count((1u << digit_bits) + 1, 0);
    for (const Record& r : records)
      ++count[((r.key >> shift) & ((1u << digit_bits) - 1)) + 1];
    for (std::size_t i = 1; i < count.size(); ++i)
      count[i] += count[i - 1];
    for (const Record& r : records)
      other[count[(r.key >> shift) & ((1u << digit_bits) - 1)]++] = r;
    records.swap(other);
  }
}

} // namespace

// Per-thread lists of the evaluation: a vertex's neighbours, each with the third corners of
// the triangles on their edge (the ones a collapse removes) and the wedges of both ends there.
struct Quadric_simplifier::Scratch {
  using Neighbour = Scratch_neighbour;
  std::vector<Neighbour> neighbours;
  std::vector<int> other;
  std::vector<int> u_wedges;
  std::vector<int> order;
};

namespace
{

// Adds a to the distinct list (with its count of appearances).
void count_neighbour(std::vector<int>& list, std::vector<int>& counts, int a)
{
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == a) {
      ++counts[i];
      return;
    }
  list.push_back(a);
  counts.push_back(1);
}

bool contains(const std::vector<int>& list, int a)
{
  return std::find(list.begin(), list.end(), a) != list.end();
}

} // namespace

Quadric_simplifier::Quadric_simplifier(const double* positions, int vertex_number,
                                       std::vector<int> input_corners,
                                       std::vector<int> corner_wedges,
                                       std::vector<double> wedge_attributes,
                                       int attribute_dimension, bool lock)
    : points(positions, positions + 3 * static_cast<std::size_t>(vertex_number)),
      position(points.data()), vertex_count(vertex_number), dimension(attribute_dimension),
      lock_boundary(lock), attributes(std::move(wedge_attributes))
{
  // The triangles kept in place of the input's, those that repeat a vertex left out.
  const bool with_wedges = !corner_wedges.empty();
  const std::size_t input_triangles = input_corners.size() / 3;
  corners = std::move(input_corners);
  if (with_wedges)
    wedges = std::move(corner_wedges);
  sources.reserve(input_triangles);
  std::size_t kept = 0;
  for (std::size_t t = 0; t < input_triangles; ++t) {
    const int* c = &corners[3 * t];
    if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
      continue;
    for (int k = 0; k < 3; ++k) {
      corners[3 * kept + k] = corners[3 * t + k];
      if (with_wedges)
        wedges[3 * kept + k] = wedges[3 * t + k];
    }
    sources.push_back(static_cast<int>(t));
    ++kept;
  }
  corners.resize(3 * kept);
  corners.shrink_to_fit();
  if (with_wedges) {
    wedges.resize(3 * kept);
    wedges.shrink_to_fit();
  }
  if (!with_wedges)
    dimension = 0;
  build_corner_table();

  // Each vertex sums the planes of its triangles, and of its boundary edges a plane through the
  // edge at right angles to its triangle, in corner order.
  quadrics.assign(static_cast<std::size_t>(vertex_count), Quadric());
  input_normals.assign(3 * static_cast<std::size_t>(vertex_count), 0.0f);
  const int parts = Thread_pool::parts(static_cast<std::size_t>(vertex_count), vertices_per_part);
  Thread_pool::run(parts, [&](int part) {
    std::vector<int> neighbours, counts;
    const int first = static_cast<int>(Thread_pool::part_start(vertex_count, parts, part));
    const int last = static_cast<int>(Thread_pool::part_start(vertex_count, parts, part + 1));
    auto point = [this](int v) {
      const double* p = position + 3 * static_cast<std::size_t>(v);
      return Vec{p[0], p[1], p[2]};
    };
    for (int u = first; u < last; ++u) {
      neighbours.clear();
      counts.clear();
      for (int k = corner_start[u]; k < corner_start[u + 1]; ++k) {
        const int t = vertex_corners[k] / 3, c = vertex_corners[k] % 3;
        count_neighbour(neighbours, counts, corners[3 * t + (c + 1) % 3]);
        count_neighbour(neighbours, counts, corners[3 * t + (c + 2) % 3]);
      }
      Quadric& q = quadrics[u];
      Vec normal_sum{0, 0, 0};
      for (int k = corner_start[u]; k < corner_start[u + 1]; ++k) {
        const int t = vertex_corners[k] / 3, c = vertex_corners[k] % 3;
        const Vec p0 = point(corners[3 * t]), p1 = point(corners[3 * t + 1]),
                  p2 = point(corners[3 * t + 2]);
        const Vec normal = cross(p1 - p0, p2 - p0);
        const Vec n = unit(normal);
        normal_sum = Vec{normal_sum.x + normal.x, normal_sum.y + normal.y, normal_sum.z + normal.z};
        const double area = 0.5 * std::sqrt(dot(normal, normal));
        add_plane(q, n, p0, area);
        // The edges at u: (u, next) and (previous, u).
        const int next = corners[3 * t + (c + 1) % 3], previous = corners[3 * t + (c + 2) % 3];
        for (int e = 0; e < 2; ++e) {
          const int a = e == 0 ? next : previous;
          const std::size_t i =
              std::find(neighbours.begin(), neighbours.end(), a) - neighbours.begin();
          if (counts[i] != 1)
            continue;
          const Vec edge = point(a) - point(u);
          add_plane(q, unit(cross(edge, n)), point(u), boundary_weight * dot(edge, edge));
        }
      }
      float* stored = &input_normals[3 * static_cast<std::size_t>(u)];
      stored[0] = static_cast<float>(normal_sum.x);
      stored[1] = static_cast<float>(normal_sum.y);
      stored[2] = static_cast<float>(normal_sum.z);
    }
  });

  best_cost.assign(static_cast<std::size_t>(vertex_count), no_cost);
  best_target.assign(static_cast<std::size_t>(vertex_count), -1);
  stale.assign(static_cast<std::size_t>(vertex_count), 1);
  movable.assign(static_cast<std::size_t>(vertex_count), 0);
  if (dimension == 0)
    Thread_pool::run(parts, [&](int part) {
      const int first = static_cast<int>(Thread_pool::part_start(vertex_count, parts, part));
      const int last = static_cast<int>(Thread_pool::part_start(vertex_count, parts, part + 1));
      for (int u = first; u < last; ++u)
        movable[u] = closed_fan(u) ? 2 | smooth_fan(u) : 0;
    });
  touched.assign(static_cast<std::size_t>(vertex_count), 0);
  vertex_map.resize(static_cast<std::size_t>(vertex_count));
  for (int v = 0; v < vertex_count; ++v)
    vertex_map[v] = v;
  if (dimension > 0) {
    const int wedge_count = static_cast<int>(attributes.size() / dimension);
    wedge_map.resize(static_cast<std::size_t>(wedge_count));
    for (int w = 0; w < wedge_count; ++w)
      wedge_map[w] = w;
  }
}

double Quadric_simplifier::largest_error() const
{
  return std::sqrt(largest_cost);
}

void Quadric_simplifier::build_corner_table()
{
  corner_start.assign(static_cast<std::size_t>(vertex_count) + 1, 0);
  for (int v : corners)
    ++corner_start[v + 1];
  for (int v = 0; v < vertex_count; ++v)
    corner_start[v + 1] += corner_start[v];
  vertex_corners.resize(corners.size());
  std::vector<int> fill(corner_start.begin(), corner_start.end() - 1);
  for (std::size_t k = 0; k < corners.size(); ++k)
    vertex_corners[fill[corners[k]]++] = static_cast<int>(k);
}

bool Quadric_simplifier::gather(int u, Scratch& s) const
{
  const int begin = corner_start[u], end = corner_start[u + 1];
  s.neighbours.clear();
  if (begin == end)
    return false;
  auto entry = [&s, this](int v) -> Scratch::Neighbour& {
    for (Scratch::Neighbour& n : s.neighbours)
      if (n.v == v)
        return n;
    // Its quadric is read soon, from anywhere in memory.
    __builtin_prefetch(&quadrics[v]);
    __builtin_prefetch(reinterpret_cast<const char*>(&quadrics[v]) + 64);
    s.neighbours.push_back({v, 0, {-1, -1}, {-1, -1}, {-1, -1}, 0, {0, 0, 0}});
    return s.neighbours.back();
  };
  for (int k = begin; k < end; ++k) {
    const int corner = vertex_corners[k];
    const int t = corner / 3, c = corner % 3;
    const int ca = 3 * t + (c + 1) % 3, cb = 3 * t + (c + 2) % 3;
    const int a = corners[ca], b = corners[cb];
    for (int e = 0; e < 2; ++e) {
      Scratch::Neighbour& n = entry(e == 0 ? a : b);
      if (n.count < 2) {
        n.opposite[n.count] = e == 0 ? b : a;
        if (dimension > 0) {
          n.pair_u[n.count] = wedges[corner];
          n.pair_v[n.count] = wedges[e == 0 ? ca : cb];
        }
      }
      ++n.count;
    }
  }
  // One fan around u: closed (as many neighbours as triangles, every edge in two) or open
  // (one neighbour more, two boundary edges).
  const int triangles = end - begin;
  const int n = static_cast<int>(s.neighbours.size());
  int boundary = 0;
  for (const Scratch::Neighbour& x : s.neighbours) {
    if (x.count > 2)
      return false;
    boundary += x.count == 1;
  }
  if (!(boundary == 0 && n == triangles) && !(boundary == 2 && n == triangles + 1))
    return false;
  if (boundary > 0 && lock_boundary)
    return false;
  if (dimension > 0) {
    s.u_wedges.clear();
    for (int k = begin; k < end; ++k) {
      const int w = wedges[vertex_corners[k]];
      if (!contains(s.u_wedges, w))
        s.u_wedges.push_back(w);
    }
  }
  // A boundary vertex moves only along the boundary; the costs of the others.
  s.order.clear();
  for (int i = 0; i < n; ++i) {
    Scratch::Neighbour& x = s.neighbours[i];
    if (boundary > 0 && x.count != 1)
      continue;
    double cost = placement(u, x.v, x.point);
    if (dimension > 0) {
      // Every wedge of u must go to one wedge of v, given by the removed triangles.
      bool mapped = true;
      for (int a : s.u_wedges) {
        int b = -1;
        for (int m = 0; m < x.count; ++m)
          if (x.pair_u[m] == a) {
            mapped = mapped && (b < 0 || b == x.pair_v[m]);
            b = x.pair_v[m];
          }
        if (b < 0 || !mapped) {
          mapped = false;
          break;
        }
        const double* p = &attributes[static_cast<std::size_t>(a) * dimension];
        const double* q = &attributes[static_cast<std::size_t>(b) * dimension];
        for (int d = 0; d < dimension; ++d)
          cost += (p[d] - q[d]) * (p[d] - q[d]);
      }
      if (!mapped)
        continue;
    }
    x.cost = cost;
    s.order.push_back(i);
  }
  return !s.order.empty();
}

void Quadric_simplifier::evaluate(int u, Scratch& s)
{
  best_cost[u] = no_cost;
  best_target[u] = -1;
  if (!gather(u, s))
    return;
  // The candidates cheapest first (by cost, then neighbour), until one is allowed: mostly the
  // first, so they are picked one by one rather than sorted.
  for (;;) {
    std::size_t pick = s.order.size();
    for (std::size_t k = 0; k < s.order.size(); ++k) {
      if (s.order[k] < 0)
        continue;
      if (pick == s.order.size()) {
        pick = k;
        continue;
      }
      const Scratch::Neighbour &a = s.neighbours[s.order[k]], &b = s.neighbours[s.order[pick]];
      if (a.cost < b.cost || (a.cost == b.cost && a.v < b.v))
        pick = k;
    }
    if (pick == s.order.size())
      return;
    const Scratch::Neighbour& x = s.neighbours[s.order[pick]];
    if (allowed(u, x, s)) {
      best_cost[u] = x.cost;
      best_target[u] = x.v;
      return;
    }
    s.order[pick] = -1;
  }
}

bool Quadric_simplifier::closed_fan(int u) const
{
  // Closed when every neighbour is met twice, as often as there are triangles; a neighbour met
  // once is on a boundary, three times on an edge of more than two triangles.
  int neighbours[64], counts[64];
  int n = 0;
  const int triangles = corner_start[u + 1] - corner_start[u];
  if (triangles < 3 || triangles > 32)
    return false;
  for (int k = corner_start[u]; k < corner_start[u + 1]; ++k) {
    const int t = vertex_corners[k] / 3, c = vertex_corners[k] % 3;
    for (int e = 1; e <= 2; ++e) {
      const int a = corners[3 * t + (c + e) % 3];
      int i = 0;
      while (i < n && neighbours[i] != a)
        ++i;
      if (i == n) {
        neighbours[n] = a;
        counts[n++] = 0;
      }
      ++counts[i];
    }
  }
  if (n != triangles)
    return false;
  for (int i = 0; i < n; ++i)
    if (counts[i] != 2)
      return false;
  return true;
}

bool Quadric_simplifier::smooth_fan(int u) const
{
  const int triangles = corner_start[u + 1] - corner_start[u];
  // No triangle turned by more than about 25 degrees from the fan's mean normal, so
  // that creases and corners keep their vertices.
  Vec unit_normals[32];
  if (triangles > 32)
    return false;
  Vec mean{0, 0, 0};
  for (int k = corner_start[u]; k < corner_start[u + 1]; ++k) {
    const int t = vertex_corners[k] / 3;
    const double* p0 = position + 3 * static_cast<std::size_t>(corners[3 * t]);
    const double* p1 = position + 3 * static_cast<std::size_t>(corners[3 * t + 1]);
    const double* p2 = position + 3 * static_cast<std::size_t>(corners[3 * t + 2]);
    const Vec a{p0[0], p0[1], p0[2]};
    const Vec m = unit(cross(Vec{p1[0], p1[1], p1[2]} - a, Vec{p2[0], p2[1], p2[2]} - a));
    unit_normals[k - corner_start[u]] = m;
    mean = Vec{mean.x + m.x, mean.y + m.y, mean.z + m.z};
  }
  mean = unit(mean);
  for (int i = 0; i < triangles; ++i)
    if (dot(unit_normals[i], mean) < least_smoothness)
      return false;
  // And facing as the input did there.
  const float* in = &input_normals[3 * static_cast<std::size_t>(u)];
  return dot(mean, unit(Vec{in[0], in[1], in[2]})) >= least_smoothness;
}

double Quadric_simplifier::placement(int u, int v, double* point) const
{
  const double* pv = position + 3 * static_cast<std::size_t>(v);
  const Quadric &qu = quadrics[u], &qv = quadrics[v];
  std::copy(pv, pv + 3, point);
  if (movable[u] != 3 || movable[v] != 3)
    return quadric_error(qu, qv, Vec{pv[0], pv[1], pv[2]});
  Quadric q = qu;
  add_quadric(q, qv);
  auto times_a = [&q](Vec x) {
    return Vec{q.a00 * x.x + q.a01 * x.y + q.a02 * x.z, q.a01 * x.x + q.a11 * x.y + q.a12 * x.z,
               q.a02 * x.x + q.a12 * x.y + q.a22 * x.z};
  };
  const Vec b{q.b0, q.b1, q.b2};
  // (x^T A x + 2 b.x + c) / w, never below 0.
  auto error = [&](Vec x) {
    const double e = dot(x, times_a(x)) + 2 * dot(b, x) + q.c;
    return e > 0 && q.w > 0 ? e / q.w : 0;
  };
  const Vec at_v{pv[0], pv[1], pv[2]};
  const double* pu = position + 3 * static_cast<std::size_t>(u);
  const Vec d{pu[0] - pv[0], pu[1] - pv[1], pu[2] - pv[2]};
  Vec chosen = at_v;
  // The minimum of the quadric, A x = -b, where A is far from singular and x near the edge.
  const double c00 = q.a11 * q.a22 - q.a12 * q.a12, c01 = q.a02 * q.a12 - q.a01 * q.a22,
               c02 = q.a01 * q.a12 - q.a02 * q.a11;
  const double det = q.a00 * c00 + q.a01 * c01 + q.a02 * c02;
  const double trace = q.a00 + q.a11 + q.a22;
  bool solved = false;
  if (det > 1e-12 * trace * trace * trace) {
    const double c11 = q.a00 * q.a22 - q.a02 * q.a02, c12 = q.a01 * q.a02 - q.a00 * q.a12,
                 c22 = q.a00 * q.a11 - q.a01 * q.a01;
    const Vec x{-(c00 * b.x + c01 * b.y + c02 * b.z) / det,
                -(c01 * b.x + c11 * b.y + c12 * b.z) / det,
                -(c02 * b.x + c12 * b.y + c22 * b.z) / det};
    const Vec off{x.x - pv[0] - 0.5 * d.x, x.y - pv[1] - 0.5 * d.y, x.z - pv[2] - 0.5 * d.z};
    if (dot(off, off) <= dot(d, d)) {
      chosen = x;
      solved = true;
    }
  }
  if (!solved) {
    // The best point of the edge v + t d, t in [0, 1]: the error is a parabola in t.
    const double curvature = dot(d, times_a(d));
    const double slope = dot(times_a(at_v), d) + dot(b, d);
    const double t =
        curvature > 0 ? std::min(1.0, std::max(0.0, -slope / curvature)) : (slope < 0 ? 1.0 : 0.0);
    chosen = Vec{pv[0] + t * d.x, pv[1] + t * d.y, pv[2] + t * d.z};
  }
  const double at_chosen = error(chosen);
  const double at_end = error(at_v);
  if (!(at_chosen < at_end))
    return at_end;
  point[0] = chosen.x;
  point[1] = chosen.y;
  point[2] = chosen.z;
  return at_chosen;
}

bool Quadric_simplifier::allowed(int u, const Scratch_neighbour& edge, Scratch& s) const
{
  const int v = edge.v;
  // Link condition: the neighbours u and v share are the third corners of their triangles.
  s.other.clear();
  for (int k = corner_start[v]; k < corner_start[v + 1]; ++k) {
    const int t = vertex_corners[k] / 3, c = vertex_corners[k] % 3;
    s.other.push_back(corners[3 * t + (c + 1) % 3]);
    s.other.push_back(corners[3 * t + (c + 2) % 3]);
  }
  for (const Scratch::Neighbour& x : s.neighbours)
    if (x.v != v && x.v != edge.opposite[0] && x.v != edge.opposite[1] && contains(s.other, x.v))
      return false;
  // No third corner may be left with fewer than three edges (two on a boundary): one of two
  // triangles goes, or one of three closed around it.
  for (int m = 0; m < edge.count; ++m) {
    const int o = edge.opposite[m];
    const int triangles = corner_start[o + 1] - corner_start[o];
    if (triangles <= 1)
      return false;
    if (triangles == 3) {
      s.other.clear();
      for (int k = corner_start[o]; k < corner_start[o + 1]; ++k) {
        const int t = vertex_corners[k] / 3, c = vertex_corners[k] % 3;
        for (int e = 1; e <= 2; ++e)
          if (!contains(s.other, corners[3 * t + (c + e) % 3]))
            s.other.push_back(corners[3 * t + (c + e) % 3]);
      }
      if (s.other.size() == 3)
        return false;
    }
  }
  // No triangle that stays may turn over or lose its area, against itself or the input's
  // normals at its corners.
  auto point = [this](int w) {
    const double* p = position + 3 * static_cast<std::size_t>(w);
    return Vec{p[0], p[1], p[2]};
  };
  auto normal = [this](int w) {
    const float* n = &input_normals[3 * static_cast<std::size_t>(w)];
    return Vec{n[0], n[1], n[2]};
  };
  // The triangles of u, and of v when v moves, with that corner at the collapse's point.
  const Vec to{edge.point[0], edge.point[1], edge.point[2]}, nv = normal(v);
  const Vec pv = point(v);
  const bool v_moves = to.x != pv.x || to.y != pv.y || to.z != pv.z;
  // The input's normal at the kept vertex: v's, or where it moves, u's and v's.
  const Vec nu = normal(u);
  const Vec moved = v_moves ? Vec{nu.x + nv.x, nu.y + nv.y, nu.z + nv.z} : nv;
  for (const int w : {u, v}) {
    if (w == v && !v_moves)
      break;
    const int other = w == u ? v : u;
    const Vec pw = point(w);
    for (int k = corner_start[w]; k < corner_start[w + 1]; ++k) {
      const int t = vertex_corners[k] / 3, c = vertex_corners[k] % 3;
      const int a = corners[3 * t + (c + 1) % 3], b = corners[3 * t + (c + 2) % 3];
      if (a == other || b == other)
        continue;
      const Vec pa = point(a), pb = point(b);
      const Vec before = cross(pa - pw, pb - pw), after = cross(pa - to, pb - to);
      const Vec na = normal(a), nb = normal(b);
      const Vec around{moved.x + na.x + nb.x, moved.y + na.y + nb.y, moved.z + na.z + nb.z};
      // A point off v keeps each triangle within 60 degrees of itself and of the input.
      const double least = v_moves ? least_turn : 0;
      if (dot(before, after) <= least * std::sqrt(dot(before, before) * dot(after, after)) ||
          dot(after, around) <= least * std::sqrt(dot(after, after) * dot(around, around)))
        return false;
      if (v_moves && (dot(after, na) <= 0 || dot(after, nb) <= 0 || dot(after, nv) <= 0 ||
                      dot(after, nu) <= 0))
        return false;
    }
  }
  return true;
}

int Quadric_simplifier::reduce(int target, double max_error)
{
  const double max_cost = max_error * max_error;
  const bool reported = Progress_task::reports_here();
  while (triangle_number() > target) {
    const int before = triangle_number();
    if (pass(target, max_cost) == 0)
      break;
    // Progress in triangles removed, pass by pass.
    if (reported) {
      Progress_task::advance(before - triangle_number());
      Progress_task::cancel_point();
    }
  }
  return triangle_number();
}

int Quadric_simplifier::pass(int target, double max_cost)
{
  const int parts = Thread_pool::parts(static_cast<std::size_t>(vertex_count), vertices_per_part);
  auto each_stale = [&](auto&& step) {
    Thread_pool::run(parts, [&](int part) {
      Scratch s;
      const int first = static_cast<int>(Thread_pool::part_start(vertex_count, parts, part));
      const int last = static_cast<int>(Thread_pool::part_start(vertex_count, parts, part + 1));
      for (int u = first; u < last; ++u)
        if (stale[u])
          step(u, s);
    });
  };
  each_stale([this](int u, Scratch& s) { evaluate(u, s); });

  // The candidates with their targets, so that the taking runs down one list in cost order.
  struct Candidate {
    uint64_t key;
    int v;
  };
  std::vector<Candidate> order;
  for (int u = 0; u < vertex_count; ++u)
    if (best_target[u] >= 0 && best_cost[u] <= max_cost)
      order.push_back({order_key(best_cost[u], u), best_target[u]});
  if (order.empty())
    return 0;
  sort_by_cost(order);
  // Collapses costing much more than the one that would reach the target in a single pass wait
  // for the next pass, where the cheap ones they neighboured have been redone.
  const std::size_t goal = static_cast<std::size_t>(triangle_number() - target) / 2;
  const double pass_cost =
      goal < order.size() ? 1.5 * best_cost[static_cast<uint32_t>(order[goal].key)] : no_cost;

  int left = triangle_number();
  int taken = 0;
  std::vector<int> moved;
  auto touch_ring = [&](int w) {
    for (int k = corner_start[w]; k < corner_start[w + 1]; ++k) {
      const int t = vertex_corners[k] / 3, c = vertex_corners[k] % 3;
      for (int e = 1; e <= 2; ++e) {
        const int a = corners[3 * t + (c + e) % 3];
        if (!touched[a]) {
          touched[a] = 1;
          moved.push_back(a);
        }
      }
    }
  };
  for (const Candidate& candidate : order) {
    if (left <= target)
      break;
    const int u = static_cast<int>(static_cast<uint32_t>(candidate.key));
    if (taken > 0 && best_cost[u] > pass_cost)
      break;
    // Taken when the vertices whose fans it reads (u, v and the third corners of the edge's
    // triangles) are as the pass found them: then it is still allowed after the collapses
    // taken before it, and their checks hold after it. A vertex whose fan changes (u's
    // neighbours, and v's when v moves) is touched.
    const int v = candidate.v;
    if (touched[u] || touched[v])
      continue;
    // The third corners of the triangles on the edge, as when it was checked: u's fan is.
    int removed = 0;
    bool opposite_touched = false;
    for (int k = corner_start[u]; k < corner_start[u + 1]; ++k) {
      const int t = vertex_corners[k] / 3, c = vertex_corners[k] % 3;
      const int a = corners[3 * t + (c + 1) % 3], b = corners[3 * t + (c + 2) % 3];
      if (a == v || b == v) {
        ++removed;
        opposite_touched = opposite_touched || touched[a == v ? b : a];
      }
    }
    if (opposite_touched)
      continue;
    if (dimension > 0)
      for (int k = corner_start[u]; k < corner_start[u + 1]; ++k) {
        const int corner = vertex_corners[k];
        const int t = corner / 3, c = corner % 3;
        for (int e = 1; e <= 2; ++e)
          if (corners[3 * t + (c + e) % 3] == v)
            wedge_map[wedges[corner]] = wedges[3 * t + (c + e) % 3];
      }
    double to[3];
    placement(u, v, to);
    double* pv = &points[3 * static_cast<std::size_t>(v)];
    if (to[0] != pv[0] || to[1] != pv[1] || to[2] != pv[2]) {
      touch_ring(v);
      std::copy(to, to + 3, pv);
    }
    touch_ring(u);
    if (!touched[u]) {
      touched[u] = 1;
      moved.push_back(u);
    }
    vertex_map[u] = v;
    best_target[u] = -1;
    add_quadric(quadrics[v], quadrics[u]);
    largest_cost = std::max(largest_cost, best_cost[u]);
    left -= removed;
    ++taken;
  }

  // The triangles with their corners moved; those on a collapsed edge go.
  std::size_t kept = 0;
  const std::size_t triangles = sources.size();
  for (std::size_t t = 0; t < triangles; ++t) {
    int c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = vertex_map[corners[3 * t + k]];
    if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
      continue;
    for (int k = 0; k < 3; ++k) {
      corners[3 * kept + k] = c[k];
      if (dimension > 0)
        wedges[3 * kept + k] = wedge_map[wedges[3 * t + k]];
    }
    sources[kept] = sources[t];
    ++kept;
  }
  corners.resize(3 * kept);
  if (dimension > 0)
    wedges.resize(3 * kept);
  sources.resize(kept);
  build_corner_table();

  // Every vertex within two edges of a collapse is evaluated again: its own fan or a
  // neighbour's changed.
  std::fill(stale.begin(), stale.end(), 0);
  for (std::size_t t = 0; t < kept; ++t)
    if (touched[corners[3 * t]] || touched[corners[3 * t + 1]] || touched[corners[3 * t + 2]])
      stale[corners[3 * t]] = stale[corners[3 * t + 1]] = stale[corners[3 * t + 2]] = 1;
  // Which vertices may move, known before any collapse is costed (a cost reads it at both
  // ends), changes with a vertex's fan: only for the touched ones.
  if (dimension == 0) {
    const int moved_parts = Thread_pool::parts(moved.size(), vertices_per_part);
    Thread_pool::run(moved_parts, [&](int part) {
      const std::size_t first = Thread_pool::part_start(moved.size(), moved_parts, part);
      const std::size_t last = Thread_pool::part_start(moved.size(), moved_parts, part + 1);
      for (std::size_t i = first; i < last; ++i)
        if (movable[moved[i]] != 0)
          movable[moved[i]] = 2 | smooth_fan(moved[i]);
    });
  }
  for (int w : moved)
    touched[w] = 0;
  return taken;
}

} // namespace quillmoor
