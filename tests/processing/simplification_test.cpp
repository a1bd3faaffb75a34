#include "mesh/processing/Simplification.hpp"

#include "tools/Dragon_shape.hpp"
#include "tools/Tetra_surface.hpp"

#include "failure.hpp"
#include "thread_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace
{

using P3 = std::array<double, 3>;

P3 sub(P3 a, P3 b)
{
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot3(P3 a, P3 b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
P3 cross3(P3 a, P3 b)
{
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
P3 mix(P3 a, P3 b, P3 c, double wa, double wb, double wc)
{
  return {wa * a[0] + wb * b[0] + wc * c[0], wa * a[1] + wb * b[1] + wc * c[1],
          wa * a[2] + wb * b[2] + wc * c[2]};
}

P3 point(const Mesh_object& m, int v)
{
  return {m.get_vertex(v, 0), m.get_vertex(v, 1), m.get_vertex(v, 2)};
}

// Corner c of triangle t of a triangle mesh (one polygon per triangle).
int corner(const Mesh_object& m, int t, int c)
{
  return m.get_index(t, c);
}

// Distance from p to the triangle abc (closest point by regions).
double triangle_distance(P3 p, P3 a, P3 b, P3 c)
{
  const P3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
  const double d1 = dot3(ab, ap), d2 = dot3(ac, ap);
  auto length = [](P3 v) { return std::sqrt(dot3(v, v)); };
  if (d1 <= 0 && d2 <= 0)
    return length(ap);
  const P3 bp = sub(p, b);
  const double d3 = dot3(ab, bp), d4 = dot3(ac, bp);
  if (d3 >= 0 && d4 <= d3)
    return length(bp);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0)
    return length(sub(p, mix(a, b, c, 1 - d1 / (d1 - d3), d1 / (d1 - d3), 0)));
  const P3 cp = sub(p, c);
  const double d5 = dot3(ab, cp), d6 = dot3(ac, cp);
  if (d6 >= 0 && d5 <= d6)
    return length(cp);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0)
    return length(sub(p, mix(a, b, c, 1 - d2 / (d2 - d6), 0, d2 / (d2 - d6))));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return length(sub(p, mix(a, b, c, 0, 1 - w, w)));
  }
  const double denom = 1 / (va + vb + vc);
  return length(sub(p, mix(a, b, c, 1 - (vb + vc) * denom, vb * denom, vc * denom)));
}

// The original triangle nearest to p, and the distance.
std::pair<int, double> nearest_triangle(const Mesh_object& m, P3 p)
{
  std::pair<int, double> best{-1, 1e300};
  for (int t = 0; t < m.polygon_number(); ++t) {
    const double d = triangle_distance(p, point(m, corner(m, t, 0)), point(m, corner(m, t, 1)),
                                       point(m, corner(m, t, 2)));
    if (d < best.second)
      best = {t, d};
  }
  return best;
}

P3 triangle_normal(const Mesh_object& m, int t)
{
  const P3 a = point(m, corner(m, t, 0));
  return cross3(sub(point(m, corner(m, t, 1)), a), sub(point(m, corner(m, t, 2)), a));
}

// The edges of a triangle mesh: open (one triangle), shared by more than two triangles, or
// shared by two in the same direction; and V - E + F over the vertices used.
struct Topology {
  int open_edges = 0;
  int crowded_edges = 0;
  int misoriented_edges = 0;
  int euler = 0;
  std::set<std::pair<P3, P3>> boundary;
};

Topology topology(const Mesh_object& m)
{
  std::map<std::pair<int, int>, std::pair<int, int>> edges; // count, direction sum
  std::set<int> used;
  for (int t = 0; t < m.polygon_number(); ++t)
    for (int c = 0; c < 3; ++c) {
      const int a = corner(m, t, c), b = corner(m, t, (c + 1) % 3);
      used.insert(a);
      auto& e = edges[{std::min(a, b), std::max(a, b)}];
      ++e.first;
      e.second += a < b ? 1 : -1;
    }
  Topology r;
  for (const auto& [key, e] : edges) {
    r.open_edges += e.first == 1;
    r.crowded_edges += e.first > 2;
    r.misoriented_edges += e.first == 2 && e.second != 0;
    if (e.first == 1) {
      P3 a = point(m, key.first), b = point(m, key.second);
      r.boundary.insert({std::min(a, b), std::max(a, b)});
    }
  }
  r.euler = static_cast<int>(used.size()) - static_cast<int>(edges.size()) + m.polygon_number();
  return r;
}

double diagonal(const Mesh_object& m)
{
  const V_3D d = m.get_max_point() - m.get_min_point();
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Triangles over the vertices, the polygon tables built.
Mesh_object triangles_mesh(const std::vector<P3>& points, const std::vector<int>& corners)
{
  Mesh_object m;
  for (const P3& p : points)
    m.add_vertex(p[0], p[1], p[2]);
  for (std::size_t t = 0; t < corners.size(); t += 3)
    m.add_polygon(corners[t], corners[t + 1], corners[t + 2]);
  m.build_connectivity_index();
  return m;
}

// The mesh with each polygon cut into a fan of triangles.
Mesh_object fanned(const Mesh_object& m)
{
  std::vector<P3> points;
  for (int v = 0; v < m.get_vertex_number(); ++v)
    points.push_back(point(m, v));
  std::vector<int> corners;
  for (int p = 0; p < m.polygon_number(); ++p)
    for (int k = 1; k + 1 < m.polygon_size(p); ++k)
      corners.insert(corners.end(), {m.get_index(p, 0), m.get_index(p, k), m.get_index(p, k + 1)});
  return triangles_mesh(points, corners);
}

// Unit sphere of rings x segments, triangles facing outwards.
Mesh_object sphere(int rings, int segments)
{
  const double pi = std::acos(-1.0);
  std::vector<P3> points{{0, 0, 1}};
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const double theta = pi * i / rings, phi = 2 * pi * j / segments;
      points.push_back(
          {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)});
    }
  points.push_back({0, 0, -1});
  const int south = static_cast<int>(points.size()) - 1;
  auto ring = [segments](int i, int j) { return 1 + (i - 1) * segments + (j % segments); };
  std::vector<int> corners;
  for (int j = 0; j < segments; ++j) {
    corners.insert(corners.end(), {0, ring(1, j), ring(1, j + 1)});
    for (int i = 1; i + 1 < rings; ++i)
      corners.insert(corners.end(), {ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j),
                                     ring(i + 1, j + 1), ring(i, j + 1)});
    corners.insert(corners.end(), {ring(rings - 1, j), south, ring(rings - 1, j + 1)});
  }
  return triangles_mesh(points, corners);
}

// A curved n x n grid over [0, 1]^2, open at its border, facing +z. With texture, the cells of
// the left half map to u in [0, 0.4] and those of the right half to u in [0.6, 1]: the middle
// column of vertices is a seam with a pair on each side.
Mesh_object grid(int n, bool textured)
{
  std::vector<P3> points;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) {
      const double u = double(x) / n, v = double(y) / n;
      points.push_back({u, v, 0.15 * std::sin(3 * u) * std::cos(2 * v)});
    }
  std::vector<int> corners;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x;
      corners.insert(corners.end(), {a, a + 1, a + n + 2, a, a + n + 2, a + n + 1});
    }
  Mesh_object m = triangles_mesh(points, corners);
  if (!textured)
    return m;
  m.set_intermediate_texture();
  m.set_texture_number(3);
  auto pair = [&m, n](int x, int y, bool left) {
    const double u = left ? 0.4 * x / (n / 2.0) : 0.6 + 0.4 * (x - n / 2) / (n / 2.0);
    m.add_intermediate_texture(u, double(y) / n);
  };
  // Pairs: left side for columns 0..n/2, then right side for columns n/2..n.
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n / 2; ++x)
      pair(x, y, true);
  for (int y = 0; y <= n; ++y)
    for (int x = n / 2; x <= n; ++x)
      pair(x, y, false);
  const int half = n / 2 + 1, left_pairs = half * (n + 1);
  auto pair_of = [&](int vertex, bool left) {
    const int x = vertex % (n + 1), y = vertex / (n + 1);
    return left ? y * half + x : left_pairs + y * half + (x - n / 2);
  };
  for (std::size_t t = 0; t < corners.size(); t += 3) {
    const bool left = (corners[t] % (n + 1)) < n / 2;
    m.add_polygon_texture(
        {pair_of(corners[t], left), pair_of(corners[t + 1], left), pair_of(corners[t + 2], left)});
  }
  return m;
}

Mesh_object torus()
{
  return Mesh_object::build_torus(1, 0.35, 16, 40);
}

Mesh_object dragon()
{
  Dragon_shape shape;
  Triangle_mesh t = extract_tetra_surface([&shape](Vec3 p) { return shape.distance(p); },
                                          shape.box_min(), shape.box_max(), 0.02);
  std::vector<P3> points;
  for (const Vec3& p : t.vertices)
    points.push_back({p.x, p.y, p.z});
  return triangles_mesh(points, t.triangles);
}

// Texture pair of corner c of triangle t.
std::pair<double, double> pair_at(const Mesh_object& m, int t, int c)
{
  double u = 0, v = 0;
  const Vector_parameter& slot = m.v_parameter[2];
  const int pair = slot.get_int(2)[m.get_polygon_access(t) + c];
  u = slot.get_double(0)[2 * pair];
  v = slot.get_double(0)[2 * pair + 1];
  return {u, v};
}

// Every value that makes up the mesh, for comparing results exactly.
std::vector<double> everything(const Simplify_result& r)
{
  std::vector<double> all{double(r.triangles), r.error};
  const Mesh_object& m = r.mesh;
  for (int v = 0; v < m.get_vertex_number(); ++v)
    for (int k = 0; k < 3; ++k)
      all.push_back(m.get_vertex(v, k));
  for (int i = 0; i < m.size_index(); ++i)
    all.push_back(m.get_index(i));
  for (const Vector_parameter& slot : m.v_parameter) {
    for (int l = 0; l < slot.size_int(); ++l)
      for (int k = 0; k < slot.size_int(l); ++k)
        all.push_back(slot.get_int(l)[k]);
    for (int l = 0; l < slot.size_double(); ++l)
      for (int k = 0; k < slot.size_double(l); ++k)
        all.push_back(slot.get_double(l)[k]);
  }
  return all;
}

Simplify_options to_triangles(int n, bool lock = false)
{
  Simplify_options o;
  o.target_triangles = n;
  o.lock_boundary = lock;
  return o;
}

} // namespace

TEST(Simplify, TableOfMeshes)
{
  const struct {
    const char* name;
    std::function<Mesh_object()> make;
    Simplify_options options;
    int expected; // triangles reached, or one fewer where a last collapse takes two
    bool closed;
    bool seam;
    int sampled_every = 1; // triangles measured against the input
  } cases[] = {
      {"sphere", [] { return sphere(24, 48); }, to_triangles(200), 200, true, false},
      {"torus of quads", torus, to_triangles(300), 300, true, false},
      {"textured grid with a seam", [] { return grid(24, true); }, to_triangles(150), 150, false,
       true},
      {"open grid", [] { return grid(20, false); }, to_triangles(100), 100, false, false},
      {"open grid, boundary locked", [] { return grid(20, false); }, to_triangles(100, true), 100,
       false, false},
      {"dragon", dragon, to_triangles(2000), 2000, true, false, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh_object input = c.make();
    const Mesh_object input_triangles = fanned(input);
    const Topology before = topology(input_triangles);
    Simplify_result r;
    {
      Thread_settings one(1);
      r = simplify(input, c.options);
    }
    EXPECT_LE(r.triangles, c.expected);
    EXPECT_GE(r.triangles, c.expected - 1);
    EXPECT_EQ(r.mesh.polygon_number(), r.triangles);
    EXPECT_GT(r.error, 0);

    const Topology after = topology(r.mesh);
    EXPECT_EQ(after.crowded_edges, 0);
    EXPECT_EQ(after.misoriented_edges, 0);
    EXPECT_EQ(after.euler, before.euler);
    if (c.closed) {
      EXPECT_EQ(after.open_edges, 0);
    }
    if (c.options.lock_boundary) {
      EXPECT_EQ(after.boundary, before.boundary);
    } else if (!c.closed) {
      EXPECT_GT(after.open_edges, 0);
    }

    // Each triangle faces as the input did around its corners: at an input vertex its normal,
    // at a vertex placed anew the input's normal where the input is nearest to it (the normals
    // of the corners of the input triangle nearest to it, searched among those around the
    // sixteen input vertices nearest to it).
    // The error is a root mean square distance to the input's planes: the sampled distances
    // to the input are on average within it, and nowhere more than four times it.
    std::vector<P3> vertex_normals(static_cast<std::size_t>(input.get_vertex_number()));
    std::vector<std::vector<int>> fan_of(static_cast<std::size_t>(input.get_vertex_number()));
    for (int t = 0; t < input_triangles.polygon_number(); ++t)
      for (int k = 0; k < 3; ++k) {
        P3& n = vertex_normals[corner(input_triangles, t, k)];
        n = mix(n, triangle_normal(input_triangles, t), n, 1, 1, 0);
        fan_of[corner(input_triangles, t, k)].push_back(t);
      }
    std::map<P3, P3> normal_at;
    for (int v = 0; v < input.get_vertex_number(); ++v)
      normal_at[point(input, v)] = vertex_normals[v];
    // The input vertices by x, searched outwards from a point's x until the sixteenth nearest
    // is nearer than the x distance.
    std::vector<std::pair<P3, int>> by_x;
    for (int w = 0; w < input.get_vertex_number(); ++w)
      by_x.push_back({point(input, w), w});
    std::sort(by_x.begin(), by_x.end());
    for (int v = 0; v < r.mesh.get_vertex_number(); ++v) {
      const P3 p = point(r.mesh, v);
      if (normal_at.count(p) != 0)
        continue;
      std::vector<std::pair<double, int>> near; // the nearest, a max-heap of at most 16
      auto consider = [&](std::size_t i) {
        const P3 d = sub(by_x[i].first, p);
        near.push_back({dot3(d, d), by_x[i].second});
        std::push_heap(near.begin(), near.end());
        if (near.size() > 16) {
          std::pop_heap(near.begin(), near.end());
          near.pop_back();
        }
      };
      auto far_in_x = [&](std::size_t i) {
        const double dx = by_x[i].first[0] - p[0];
        return near.size() == 16 && dx * dx > near.front().first;
      };
      const std::size_t middle =
          std::lower_bound(by_x.begin(), by_x.end(), std::pair<P3, int>{p, -1}) - by_x.begin();
      for (std::size_t i = middle; i < by_x.size() && !far_in_x(i); ++i)
        consider(i);
      for (std::size_t i = middle; i-- > 0 && !far_in_x(i);)
        consider(i);
      double nearest = 1e300;
      for (const auto& [distance, w] : near)
        for (int i : fan_of[w]) {
          const int a = corner(input_triangles, i, 0), b = corner(input_triangles, i, 1),
                    d = corner(input_triangles, i, 2);
          const double distance = triangle_distance(
              p, point(input_triangles, a), point(input_triangles, b), point(input_triangles, d));
          if (distance < nearest) {
            nearest = distance;
            normal_at[p] = mix(vertex_normals[a], vertex_normals[b], vertex_normals[d], 1 / 3.,
                               1 / 3., 1 / 3.);
          }
        }
    }
    const double allowed = r.error * diagonal(input) * (1 + 1e-9) + 1e-12;
    double farthest = 0, sum = 0;
    int samples = 0;
    int flipped = 0;
    for (int t = 0; t < r.mesh.polygon_number(); ++t) {
      const P3 a = point(r.mesh, corner(r.mesh, t, 0)), b = point(r.mesh, corner(r.mesh, t, 1)),
               d = point(r.mesh, corner(r.mesh, t, 2));
      const P3 around = mix(normal_at[a], normal_at[b], normal_at[d], 1, 1, 1);
      flipped += dot3(triangle_normal(r.mesh, t), around) <= 0;
      if (t % c.sampled_every != 0)
        continue;
      for (P3 s : {mix(a, b, d, 1 / 3., 1 / 3., 1 / 3.), mix(a, b, d, .5, .5, 0),
                   mix(a, b, d, 0, .5, .5), mix(a, b, d, .5, 0, .5)}) {
        const double distance = nearest_triangle(input_triangles, s).second;
        farthest = std::max(farthest, distance);
        sum += distance;
        ++samples;
      }
    }
    EXPECT_EQ(flipped, 0);
    EXPECT_LE(sum / samples, allowed);
    EXPECT_LE(farthest, 4 * allowed);

    if (c.seam) {
      // Every corner keeps a pair its vertex had on the same side, and a triangle's three
      // corners are all on one side of the seam.
      std::set<std::pair<P3, std::pair<double, double>>> pairs_before;
      for (int t = 0; t < input.polygon_number(); ++t)
        for (int k = 0; k < 3; ++k)
          pairs_before.insert({point(input, corner(input, t, k)), pair_at(input, t, k)});
      ASSERT_EQ(r.mesh.texture_type(), 0);
      EXPECT_EQ(r.mesh.get_texture_number(), 3);
      int mixed = 0, foreign = 0;
      for (int t = 0; t < r.mesh.polygon_number(); ++t) {
        int left = 0;
        for (int k = 0; k < 3; ++k) {
          const auto uv = pair_at(r.mesh, t, k);
          left += uv.first <= 0.4 + 1e-12;
          foreign += pairs_before.count({point(r.mesh, corner(r.mesh, t, k)), uv}) == 0;
        }
        mixed += left != 0 && left != 3;
      }
      EXPECT_EQ(mixed, 0);
      EXPECT_EQ(foreign, 0);
    }

    std::vector<double> single = everything(r);
    for (int threads : {2, 8}) {
      Thread_settings settings(threads);
      EXPECT_EQ(everything(simplify(input, c.options)), single) << threads << " threads";
    }
  }
}

TEST(Simplify, RatioAndErrorStops)
{
  const Mesh_object ball = sphere(20, 40);
  const int triangles = ball.polygon_number();
  Simplify_options by_ratio;
  by_ratio.ratio = 0.1;
  EXPECT_EQ(simplify(ball, by_ratio).triangles, triangles / 10);

  // An error stop alone: every collapse within it, and a tighter one keeps more.
  Simplify_options loose, tight;
  loose.max_error = 0.02;
  tight.max_error = 0.002;
  const Simplify_result a = simplify(ball, loose), b = simplify(ball, tight);
  EXPECT_LE(a.error, 0.02);
  EXPECT_LE(b.error, 0.002);
  EXPECT_LT(a.triangles, b.triangles);
  EXPECT_LT(b.triangles, triangles);

  // Whichever stop comes first: the count here.
  Simplify_options both = loose;
  both.target_triangles = triangles / 2;
  EXPECT_EQ(simplify(ball, both).triangles, triangles / 2);
}

TEST(Simplify, IrreducibleMeshesStopWithWhatTheyReached)
{
  // A sphere ends as a tetrahedron, a torus keeps its hole; neither is an error.
  const Simplify_result ball = simplify(sphere(8, 12), to_triangles(0));
  EXPECT_EQ(ball.triangles, 4);
  EXPECT_EQ(topology(ball.mesh).open_edges, 0);
  const Simplify_result ring = simplify(torus(), to_triangles(0));
  EXPECT_GT(ring.triangles, 4);
  EXPECT_EQ(topology(ring.mesh).euler, 0);
  EXPECT_EQ(topology(ring.mesh).open_edges, 0);
  // A lone triangle cannot lose anything.
  const Simplify_result one =
      simplify(triangles_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}), to_triangles(0));
  EXPECT_EQ(one.triangles, 1);
  EXPECT_EQ(one.error, 0);
}

TEST(Simplify, ConcavePolygonsCutIntoTrianglesThatCoverThem)
{
  // A U whose first corner does not see its whole: its fan would overlap the notch. Kept whole
  // (a target of all its triangles), the triangles cover the U once: area 5, all facing +z.
  Mesh_object u;
  for (const P3& p : std::vector<P3>{
           {0, 2, 0}, {0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {2, 2, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}})
    u.add_vertex(p[0], p[1], p[2]);
  for (int v : {0, 1, 2, 3, 4, 5, 6, 7, -1})
    u.add_index(v);
  u.build_connectivity_index();
  const Simplify_result r = simplify(u, to_triangles(6));
  ASSERT_EQ(r.triangles, 6);
  double area = 0;
  for (int t = 0; t < r.mesh.polygon_number(); ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(r.mesh.polygon_size(t), 3);
    const P3 a = point(r.mesh, r.mesh.get_index(t, 0)), b = point(r.mesh, r.mesh.get_index(t, 1)),
             c = point(r.mesh, r.mesh.get_index(t, 2));
    const double z = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    EXPECT_GT(z, 0);
    area += z / 2;
  }
  EXPECT_NEAR(area, 5, 1e-12);
}

TEST(Simplify, DegenerateTrianglesAndAttributesCarried)
{
  // A triangle repeating a vertex is left out; per-vertex normals and colours follow their
  // vertices.
  Mesh_object ball = sphere(10, 20);
  for (int v : {0, 0, 1, -1})
    ball.add_index(v);
  ball.build_connectivity_index();
  ball.build_normal_per_vertex();
  ball.fill_color_rgb_coordinates();
  const Simplify_result r = simplify(ball, to_triangles(60));
  EXPECT_EQ(r.triangles, 60);
  ASSERT_EQ(r.mesh.normal_type(), 2);
  ASSERT_EQ(r.mesh.color_type(), 1);
  for (int v = 0; v < r.mesh.get_vertex_number(); ++v) {
    SCOPED_TRACE(v);
    const V_3D p = r.mesh.get_vertex_v3d(v), n = r.mesh.get_vertex_normal(v);
    // On the unit sphere the vertex normal points along the vertex.
    EXPECT_GT(n.x * p.x + n.y * p.y + n.z * p.z, 0.9);
    double red, green, blue, alpha;
    ASSERT_EQ(r.mesh.get_per_vertex_color(v, &red, &green, &blue, &alpha), 0);
    EXPECT_NEAR(red, (p.x + 1) / 2, 1e-9);
  }
}

TEST(Simplify, LodChainNestsItsLevels)
{
  const Mesh_object input = dragon();
  const std::vector<int> budgets{8000, 2000, 400, 200};
  const std::vector<Simplify_result> levels = lod_chain(input, budgets);
  ASSERT_EQ(levels.size(), budgets.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(levels[i].triangles, budgets[i]);
    EXPECT_EQ(topology(levels[i].mesh).open_edges, 0);
    if (i > 0) {
      EXPECT_GE(levels[i].error, levels[i - 1].error);
    }
  }
  EXPECT_TRUE(lod_chain(input, {}).empty());
}

TEST(Simplify, BadOptionsAndInput)
{
  const Mesh_object ball = sphere(6, 8);
  Mesh_object points_only;
  points_only.add_vertex(0, 0, 0);
  Mesh_object beyond;
  beyond.add_vertex(0, 0, 0);
  beyond.add_vertex(1, 0, 0);
  beyond.add_polygon(0, 1, 5);
  auto with = [](std::function<void(Simplify_options&)> set) {
    Simplify_options o;
    set(o);
    return o;
  };
  expect_failures({
      {"ratio 0", [&] { simplify(ball, with([](auto& o) { o.ratio = 0; })); },
       "Error in simplify, the ratio 0 is not in (0, 1]\n"},
      {"ratio above 1", [&] { simplify(ball, with([](auto& o) { o.ratio = 1.5; })); },
       "Error in simplify, the ratio 1.5 is not in (0, 1]\n"},
      {"negative count", [&] { simplify(ball, to_triangles(-3)); },
       "Error in simplify, the triangle count -3 is negative\n"},
      {"negative error", [&] { simplify(ball, with([](auto& o) { o.max_error = -0.5; })); },
       "Error in simplify, the error -0.5 is negative\n"},
      {"no stop", [&] { simplify(ball, Simplify_options()); },
       "Error in simplify, no stop given: a triangle count, a ratio or an error\n"},
      {"no polygons", [&] { simplify(points_only, to_triangles(0)); },
       "Error in simplify, the mesh has no polygons\n"},
      {"vertex beyond", [&] { simplify(beyond, to_triangles(0)); },
       "Error in simplify, polygon 0 uses vertex 5 of a mesh of 2 vertices\n"},
      {"growing budgets",
       [&] {
         lod_chain(ball, {10, 20});
       },
       "Error in lod_chain, level 1's budget 20 is above the level before's 10\n"},
      {"negative budget", [&] { lod_chain(ball, {-1}); },
       "Error in lod_chain, the triangle count -1 is negative\n"},
  });
}
