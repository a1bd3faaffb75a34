// compute_statistics: counts, topology, bounding box, area, volume and attribute kinds.
#include "mesh/processing/Mesh_statistics.hpp"

#include "mesh/Attribute_slots.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace quillmoor
{

namespace
{

struct Point {
  double x, y, z;
};

Point operator-(const Point& a, const Point& b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Point cross(const Point& a, const Point& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Point& a, const Point& b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Union-find over vertex numbers, with path halving.
class Vertex_sets
{
public:
  // Each vertex starts as the root of its own set; a root is recognised by being its own parent.
  explicit Vertex_sets(int n) : parent(static_cast<size_t>(n))
  {
    std::iota(parent.begin(), parent.end(), 0);
  }
  // Walks up to the vertex that is its own parent. Each step first points v at its grandparent, so
  // the chain 0 -> 1 -> 2 -> 3 becomes 0 -> 2 -> 3 and later walks are shorter.
  int root(int v)
  {
    while (parent[static_cast<size_t>(v)] != v) {
      int& p = parent[static_cast<size_t>(v)];
      p = parent[static_cast<size_t>(p)];
      v = p;
    }
    return v;
  }
  // The root of a is hung under the root of b; when both are already in one set, the root is just
  // made its own parent again.
  void join(int a, int b) { parent[static_cast<size_t>(root(a))] = root(b); }

private:
  std::vector<int> parent;
};

// The names of the type codes 1, 2 and 3, which differ between normals and colours.
const char* const normal_kinds[] = {"per polygon", "per vertex", "per corner"};
// Code 1 means per vertex here but per polygon for normals, so the two tables must not be swapped
// or merged.
const char* const color_kinds[] = {"per vertex", "per polygon", "per corner"};

// The name of an attribute's type code; "none" for 0 or any other code.
const char* kind_name(int type, const char* const (&names)[3])
{
  return type >= 1 && type <= 3 ? names[type - 1] : "none";
}

// One polygon side: the edge as (lower, higher) vertex in one key, and whether the side runs
// from the lower to the higher vertex.
struct Side {
  // The lower vertex fills the high 32 bits: sides 7 -> 3 and 3 -> 7 both give (3 << 32) | 7 and
  // differ only in upward.
  std::uint64_t edge;
  bool upward;
  bool operator<(const Side& o) const
  {
    return edge < o.edge || (edge == o.edge && upward < o.upward);
  }
};

void measure_box(const Mesh_object& mesh, Mesh_statistics& s)
{
  V_3D low, high;
  if (!bounding_box(mesh, low, high))
    return;
  s.has_bounding_box = true;
  for (int k = 0; k < 3; ++k) {
    s.box_min[k] = low[k];
    s.box_max[k] = high[k];
  }
  const V_3D size = high - low;
  s.diagonal = std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
}

// Sorting brings the sides of one edge together, so each run of equal keys is one edge. A run
// holding 3 -> 7 and 7 -> 3 has up = 1 and down = 1: neither boundary nor inconsistent. Two sides
// 3 -> 7 give up = 2, which clears the orientation flag.
void measure_edges(std::vector<Side>& sides, Mesh_statistics& s)
{
  std::sort(sides.begin(), sides.end());
  s.consistently_oriented = true;
  for (size_t i = 0; i < sides.size();) {
    size_t j = i, up = 0;
    while (j < sides.size() && sides[j].edge == sides[i].edge)
      up += sides[j++].upward;
    const size_t uses = j - i, down = uses - up;
    s.edges++;
    s.boundary_edges += uses == 1;
    s.non_manifold_edges += uses > 2;
    if (up > 1 || down > 1)
      s.consistently_oriented = false;
    i = j;
  }
}

} // namespace

bool bounding_box(const Mesh_object& mesh, V_3D& low, V_3D& high)
{
  const int n = mesh.get_vertex_number();
  if (n == 0)
    return false;
  const double* xyz = mesh.point_set.get_vertex();
  // Both corners start at the first vertex, so no seed value can end up in the box.
  double box[2][3] = {{xyz[0], xyz[1], xyz[2]}, {xyz[0], xyz[1], xyz[2]}};
  for (int v = 1; v < n; ++v)
    for (int k = 0; k < 3; ++k) {
      // Widening v before the multiplication keeps 3 * v from overflowing int on large meshes.
      const double c = xyz[3 * static_cast<size_t>(v) + k];
      box[0][k] = std::min(box[0][k], c);
      box[1][k] = std::max(box[1][k], c);
    }
  low = V_3D(box[0][0], box[0][1], box[0][2]);
  high = V_3D(box[1][0], box[1][1], box[1][2]);
  return true;
}

Mesh_statistics compute_statistics(const Mesh_object& mesh)
{
  Mesh_statistics s;
  const int n = mesh.point_set.size();
  const double* xyz = mesh.point_set.get_vertex();
  s.vertices = n;
  // Has to come before centre, which is taken from the box; without vertices the box stays zero.
  measure_box(mesh, s);
  auto point = [xyz](int v) {
    const double* p = xyz + 3 * static_cast<size_t>(v);
    return Point{p[0], p[1], p[2]};
  };
  // Volumes are summed relative to the box centre, which keeps the terms small.
  const Point centre = {(s.box_min[0] + s.box_max[0]) / 2, (s.box_min[1] + s.box_max[1]) / 2,
                        (s.box_min[2] + s.box_max[2]) / 2};

  const int* index = mesh.connectivity.get_index();
  const int entries = mesh.connectivity.size_index();
  std::vector<Side> sides;
  std::vector<char> used(static_cast<size_t>(n), 0);
  Vertex_sets sets(n);
  std::vector<int> corners, sorted, triangles;
  double signed_volume = 0;
  int valid_polygons = 0;
  for (int i = 0; i < entries;) {
    corners.clear();
    while (i < entries && index[i] != -1)
      corners.push_back(index[i++]);
    ++i; // the terminator
    const int m = static_cast<int>(corners.size());
    // Two terminators in a row enclose no corners and count as no polygon.
    if (m == 0)
      continue;
    s.polygons++;
    s.polygon_sizes[m]++;
    // Must come before the corners are used: below they subscript used, the sets and xyz without a
    // further check.
    if (std::any_of(corners.begin(), corners.end(), [n](int v) { return v < 0 || v >= n; })) {
      s.invalid_polygons++;
      continue;
    }
    valid_polygons++;
    s.triangles += std::max(0, m - 2);

    // A sorted copy puts equal vertices side by side; corners itself must keep its order, which
    // gives the sides their direction.
    sorted = corners;
    std::sort(sorted.begin(), sorted.end());
    const bool repeated = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();

    double perimeter = 0;
    for (int k = 0; k < m; ++k) {
      const int a = corners[static_cast<size_t>(k)], b = corners[static_cast<size_t>((k + 1) % m)];
      used[static_cast<size_t>(a)] = 1;
      // Linking every corner to the first is enough to put the whole polygon in one set.
      sets.join(a, corners[0]);
      const Point side = point(b) - point(a);
      perimeter += std::sqrt(dot(side, side));
      if (a != b)
        sides.push_back(
            {(std::uint64_t(std::min(a, b)) << 32) | std::uint64_t(std::max(a, b)), a < b});
    }
    // The triangles the STL export and the viewer have: the polygon's own for concave ones.
    triangles.clear();
    // The triples are positions within corners (0 to m - 1), hence the lookup through corners
    // below. Fewer than 3 corners give no triangles, so the area stays 0.
    Polygon_triangulation::triangulate(xyz, corners.data(), m, triangles);
    double twice_area = 0;
    for (size_t t = 0; t < triangles.size(); t += 3) {
      const Point p0 = point(corners[static_cast<size_t>(triangles[t])]),
                  p1 = point(corners[static_cast<size_t>(triangles[t + 1])]),
                  p2 = point(corners[static_cast<size_t>(triangles[t + 2])]);
      const Point c = cross(p1 - p0, p2 - p0);
      twice_area += std::sqrt(dot(c, c));
      // Adds six times the signed volume of the tetrahedron from the centre to this triangle; the
      // division by 6 waits until the sum is complete.
      signed_volume += dot(p0 - centre, cross(p1 - centre, p2 - centre));
    }
    s.area += twice_area / 2;
    // The limit scales with the polygon's size: a unit square has area 1 against 1e-12 * 16. Using
    // <= also catches corners that all coincide, where both sides are 0.
    if (m < 3 || repeated || twice_area / 2 <= 1e-12 * perimeter * perimeter)
      s.degenerate_polygons++;
  }

  measure_edges(sides, s);
  for (int v = 0; v < n; ++v) {
    // An unused vertex is still its own root, so it has to be ruled out before roots are counted
    // as components.
    if (!used[static_cast<size_t>(v)])
      s.unreferenced_vertices++;
    else if (sets.root(v) == v)
      s.components++;
  }
  // With no valid polygon there are no boundary edges either, so that count alone would call an
  // empty mesh closed.
  s.closed = valid_polygons > 0 && s.boundary_edges == 0;
  if (valid_polygons == 0)
    s.consistently_oriented = false;
  if (s.closed && s.consistently_oriented) {
    s.has_volume = true;
    s.volume = std::fabs(signed_volume) / 6;
    // The sum is positive when the triangles run counter-clockwise seen from outside.
    s.outward = signed_volume > 0;
  }

  s.normals = kind_name(mesh.normal_type(), normal_kinds);
  s.colors = kind_name(mesh.color_type(), color_kinds);
  if (mesh.texture_type() != -1) {
    const Vector_parameter& texture = mesh.v_parameter[texture_slot];
    // The pool holds u and v as separate values, so 10 values make 5 pairs.
    s.texture_pairs = texture.size_double() > 0 ? texture.size_double(0) / 2 : 0;
  }
  return s;
}

} // namespace quillmoor
