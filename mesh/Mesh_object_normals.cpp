// Mesh_object normals (attribute slot 0): the three builds, the crease test and access.
#include "mesh/Mesh_object.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"
#include "common/rounded_pi.hpp"
#include "mesh/Attribute_slots.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace quillmoor
{

namespace
{

// Position 3k + j of the x, y, z of normal k.
int position(long long k, int j)
{
  return list_position(k, 3, j);
}

V_3D read_normal(const double_vector& normals, long long k)
{
  return V_3D(normals[position(k, 0)], normals[position(k, 1)], normals[position(k, 2)]);
}

// Whether some pair of polygons of the ring has normals more than threshold apart by
// V_3D::angle, exactly as when every pair a < b of the ring is tested; two shortcuts keep a
// vertex of many polygons cheap, and each gives the answer of that all-pairs test:
// - Equal normals. V_3D::angle is a function of its two operands, so normals with the same bits
//   give the same angle to any other normal: after sorting by bits, one normal per group stands
//   for the group against the others, and one pair inside a group (a normal with itself, which
//   rounding can put above a tiny or negative threshold) stands for every pair inside it.
// - Many distinct normals close together. If all lie within radius of their mean direction,
//   no two are more than 2 * radius apart (the triangle inequality on the sphere); V_3D::angle
//   rounds each of the three angles by less than 1e-3 radians, so when 2 * radius stays more
//   than 4e-3 below the threshold no computed pair angle can exceed it. A radius that is not a
//   number (a normal that is not) proves nothing, and the pairs are tested.
// Otherwise every pair of distinct normals is tested.
bool ring_has_crease(const double_vector& polygon_normals, const int_vector& ring, double threshold)
{
  struct Entry {
    std::array<std::uint64_t, 3> bits;
    V_3D normal;
  };
  std::vector<Entry> entries(static_cast<size_t>(ring.size()));
  for (int a = 0; a < ring.size(); ++a) {
    Entry& e = entries[static_cast<size_t>(a)];
    e.normal = read_normal(polygon_normals, ring[a]);
    const double xyz[3] = {e.normal.x, e.normal.y, e.normal.z};
    std::memcpy(e.bits.data(), xyz, sizeof xyz);
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.bits < b.bits; });
  std::vector<V_3D> distinct;
  for (size_t a = 0; a < entries.size(); ++a) {
    if (a > 0 && entries[a].bits == entries[a - 1].bits) {
      const bool first_repeat = a == 1 || entries[a - 1].bits != entries[a - 2].bits;
      if (first_repeat && entries[a].normal.angle(entries[a].normal) > threshold)
        return true;
      continue;
    }
    distinct.push_back(entries[a].normal);
  }
  // Below this many, testing the pairs costs less than the mean and the radius.
  if (distinct.size() > 16) {
    V_3D sum;
    for (const V_3D& n : distinct)
      sum += n;
    const V_3D centre = sum.normalized();
    double radius = 0;
    for (const V_3D& n : distinct) {
      const double a = centre.angle(n);
      if (!(a <= radius))
        radius = a;
    }
    if (threshold - 2 * radius > 4e-3)
      return false;
  }
  for (size_t a = 0; a < distinct.size(); ++a)
    for (size_t b = a + 1; b < distinct.size(); ++b)
      if (distinct[a].angle(distinct[b]) > threshold)
        return true;
  return false;
}

void write_normal(double_vector& normals, long long k, const V_3D& n)
{
  normals[position(k, 0)] = n.x;
  normals[position(k, 1)] = n.y;
  normals[position(k, 2)] = n.z;
}

// Empties the normal slot down to integer list 0 = [type] and real list 0 = n zeros, reusing
// the storage of the previous normals. Returns the first of the n values (null when n is 0),
// for the loops below, which compute their positions from tested counts.
double* reset_normals(Vector_parameter& slot, int type, int n)
{
  slot.resize_int(1);
  int_vector& type_list = slot.get_int(0);
  type_list.resize(0);
  type_list.add(type);
  slot.resize_double(1);
  double_vector& normals = slot.get_double(0);
  normals.resize(0);
  normals.resize(n);
  return n > 0 ? &normals[0] : nullptr;
}

// Fails with the message of a range-checked accessor: access calls it on an index already found
// out of range, so the accessor reports that index as it always does and does not return. The
// raw loops below test their indices themselves and leave the wording to the accessors.
template <typename Access> void fail_as_accessor(Access access)
{
  access();
}

// Calls visit(p, normal, start, size) for every polygon p in order, with the normalised
// (second - first) x (third - first) corner and the polygon's place in index_polygon. Indices and
// coordinates are read raw; anything out of range fails as its checked accessor would.
template <typename Visit>
void for_each_polygon_normal(const Connectivity& connectivity, const Point_set& point_set,
                             Visit visit)
{
  const int* index = connectivity.get_index();
  const int n_index = connectivity.size_index();
  const double* vertex = point_set.get_vertex();
  const unsigned n_vertex = static_cast<unsigned>(point_set.size());
  const int n_polygon = connectivity.polygon_number();
  for (int p = 0; p < n_polygon; ++p) {
    const int start = connectivity.get_polygon_access(p);
    const int size = connectivity.polygon_size(p);
    // Corner by corner: the index of corner j, then its point.
    int corner[3];
    for (int j = 0; j < 3; ++j) {
      if (j >= size)
        fail_as_accessor([&] { connectivity(p, j); });
      if (start + j >= n_index)
        fail_as_accessor([&] { connectivity.get_index(start + j); });
      corner[j] = index[start + j];
      if (static_cast<unsigned>(corner[j]) >= n_vertex)
        fail_as_accessor([&] { point_set(corner[j]); });
    }
    const double* a = vertex + 3 * corner[0];
    const double* b = vertex + 3 * corner[1];
    const double* c = vertex + 3 * corner[2];
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // ab x ac, as V_3D::vector_prod
    visit(p,
          V_3D(ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
               ab[0] * ac[1] - ab[1] * ac[0])
              .normalized(),
          start, size);
  }
}

} // namespace

void Mesh_object::drop_normals_after_failure()
{
  if (!v_parameter.empty())
    v_parameter[normal_slot] = Vector_parameter();
}

int Mesh_object::build_normal_per_polygon()
{
  Rollback_on_failure drop_normals([this] { drop_normals_after_failure(); });
  double* normals =
      reset_normals(attribute_slot(normal_slot), normals_per_polygon, 3 * polygon_number());
  for_each_polygon_normal(connectivity, point_set, [&](int p, const V_3D& n, int, int) {
    normals[3 * p] = n.x;
    normals[3 * p + 1] = n.y;
    normals[3 * p + 2] = n.z;
  });
  return 0;
}

// Adding each polygon's normal to its vertices, polygons in increasing order and each once per
// vertex, sums the polygon ring of every vertex in ring order (with the tables current, as every
// normal build needs) without copying the rings out of the table.
int Mesh_object::build_normal_per_vertex()
{
  Rollback_on_failure drop_normals([this] { drop_normals_after_failure(); });
  const int n_vertex = point_set.size();
  double* normals = reset_normals(attribute_slot(normal_slot), normals_per_vertex, 3 * n_vertex);
  const int* index = connectivity.get_index();
  const int n_index = connectivity.size_index();
  // The vertices some polygon uses; the others keep the zero normal.
  std::vector<unsigned char> used(static_cast<size_t>(n_vertex), 0);
  // For polygons of more than three corners, the last polygon added to each vertex, so that a
  // vertex a polygon lists twice takes its normal once; made at the first such polygon.
  std::vector<int> last_polygon;
  auto add = [&](int v, const V_3D& n) {
    used[static_cast<size_t>(v)] = 1;
    normals[3 * v] += n.x;
    normals[3 * v + 1] += n.y;
    normals[3 * v + 2] += n.z;
  };
  for_each_polygon_normal(connectivity, point_set, [&](int p, const V_3D& n, int start, int size) {
    const int end = start + size;
    if (end > n_index)
      connectivity.get_index(end - 1);
    if (size == 3) {
      // All three corners are vertices of the set (for_each_polygon_normal tested them).
      const int a = index[start], b = index[start + 1], c = index[start + 2];
      add(a, n);
      if (b != a)
        add(b, n);
      if (c != a && c != b)
        add(c, n);
      return;
    }
    if (last_polygon.empty())
      last_polygon.assign(static_cast<size_t>(n_vertex), -1);
    for (int k = start; k < end; ++k) {
      const int v = index[k];
      if (static_cast<unsigned>(v) < static_cast<unsigned>(n_vertex) && last_polygon[v] != p) {
        last_polygon[v] = p;
        add(v, n);
      }
    }
  });
  // A vertex no polygon uses (one beyond the highest index the polygons use included) keeps
  // the zero normal.
  for (int i = 0; i < n_vertex; ++i) {
    if (!used[static_cast<size_t>(i)])
      continue;
    const V_3D n = V_3D(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]).normalized();
    normals[3 * i] = n.x;
    normals[3 * i + 1] = n.y;
    normals[3 * i + 2] = n.z;
  }
  return 0;
}

int Mesh_object::build_normal_intermediate(double crease_angle)
{
  Rollback_on_failure drop_normals([this] { drop_normals_after_failure(); });
  const double threshold =
      crease_angle > rounded_pi ? rounded_pi * crease_angle / 180 : crease_angle;
  const int result = build_normal_per_polygon();
  Vector_parameter& slot = v_parameter[normal_slot];
  const int n_polygon = polygon_number();
  slot.resize_int(2);
  slot.resize_int(1, n_polygon);
  const double_vector& polygon_normals = slot.get_double(0);

  // The crease test and the smooth sum depend on the vertex only: both are worked out at the
  // vertex's first corner and reused at its other corners.
  enum : signed char { unseen, smooth, creased };
  const size_t n_vertex = static_cast<size_t>(std::max(0, connectivity.vertex_number()));
  std::vector<signed char> vertex_state(n_vertex, unseen);
  std::vector<V_3D> smooth_normal(n_vertex);
  auto test_vertex = [&](int p, int k, V_3D& smooth_n) -> signed char {
    const int_vector ring = connectivity.get_polygon_ring(p, k);
    if (ring_has_crease(polygon_normals, ring, threshold))
      return creased;
    V_3D sum;
    for (int a = 0; a < ring.size(); ++a)
      sum += read_normal(polygon_normals, ring[a]);
    smooth_n = sum.normalized();
    return smooth;
  };

  double_vector corner_normals;
  int corner = 0;
  for (int p = 0; p < n_polygon; ++p) {
    slot.get_int(1, p) = corner;
    const int n_corner = connectivity.polygon_size(p);
    for (int k = 0; k < n_corner; ++k, ++corner) {
      const int v = connectivity.get_index(p, k);
      V_3D n;
      if (v >= 0 && static_cast<size_t>(v) < n_vertex) {
        const size_t i = static_cast<size_t>(v);
        if (vertex_state[i] == unseen)
          vertex_state[i] = test_vertex(p, k, smooth_normal[i]);
        n = vertex_state[i] == creased ? read_normal(polygon_normals, p) : smooth_normal[i];
      } else {
        // Not in the tables: get_polygon_ring reports it.
        V_3D smooth_n;
        n = test_vertex(p, k, smooth_n) == creased ? read_normal(polygon_normals, p) : smooth_n;
      }
      corner_normals.add(n.x);
      corner_normals.add(n.y);
      corner_normals.add(n.z);
    }
  }
  slot.get_double(0) = std::move(corner_normals);
  slot.get_int(0, 0) = normals_per_corner;
  return result;
}

V_3D Mesh_object::get_polygon_normal(int k_polygon) const
{
  const int type = normal_type();
  if (type != normals_per_polygon ||
      real_list_size(v_parameter[normal_slot]) != 3 * polygon_number())
    quill_fail("Error in get_polygon_normal(%d), normal are not calculated for each polygons "
               "(type=%d)\n",
               k_polygon, type);
  return read_normal(v_parameter[normal_slot].get_double(0), k_polygon);
}

V_3D Mesh_object::get_vertex_normal(int k_vertex) const
{
  const int type = normal_type();
  if (type != normals_per_vertex || real_list_size(v_parameter[normal_slot]) != 3 * vertex_number())
    quill_fail("Error in get_vertex_normal(%d), normal are not calculated for each vertex "
               "(type=%d)\n",
               k_vertex, type);
  return read_normal(v_parameter[normal_slot].get_double(0), k_vertex);
}

V_3D Mesh_object::get_vertex_normal(int k_polygon, int k_index) const
{
  return get_vertex_normal(connectivity.get_index(k_polygon, k_index));
}

V_3D Mesh_object::get_polygon_and_vertex_normal(int k_polygon, int k_index) const
{
  const int type = normal_type();
  if (type != normals_per_corner)
    quill_fail("Error in get_polygon_and_vertex_normal(%d,%d), normal are not calculated for "
               "each polygons_and_vertex (type=%d)\n",
               k_polygon, k_index, type);
  const Vector_parameter& slot = v_parameter[normal_slot];
  if (slot.size_int() < 2 || slot.size_int(1) < polygon_number() || slot.size_double() < 1)
    quill_fail("Error in get_polygon_and_vertex_normal(%d,%d), size are not correct\n", k_polygon,
               k_index);
  const long long corner = static_cast<long long>(slot.get_int(1, k_polygon)) + k_index;
  const int size = slot.size_double(0);
  if (3 * corner + 2 >= size)
    quill_fail("Error in get_polygon_and_vertex_normal(%d,%d), recored normal have size %d and "
               "not %d\n",
               k_polygon, k_index, size, static_cast<int>(corner));
  return read_normal(slot.get_double(0), corner);
}

int Mesh_object::set_vertex_normal(int k_vertex, const V_3D& normal)
{
  const int type = normal_type();
  if (type != normals_per_vertex || real_list_size(v_parameter[normal_slot]) != 3 * vertex_number())
    quill_fail("Error in set_vertex_normal(%d), normal are not calculated for each vertex "
               "(type=%d)\n",
               k_vertex, type);
  write_normal(v_parameter[normal_slot].get_double(0), k_vertex, normal);
  return 0;
}

int Mesh_object::set_vertex_normal(int k_polygon, int k_index, const V_3D& normal)
{
  return set_vertex_normal(connectivity.get_index(k_polygon, k_index), normal);
}

} // namespace quillmoor
