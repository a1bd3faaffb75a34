#include "mesh/Connectivity.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quillmoor
{

namespace
{

bool outside(int k, std::size_t size)
{
  return k < 0 || static_cast<std::size_t>(k) >= size;
}

// Appends value unless present. The rings are reserved to their largest size beforehand.
inline void add_unique(std::vector<int>& list, int value)
{
  for (int entry : list)
    if (entry == value)
      return;
  list.push_back(value);
}

// Rings up to this length are searched by a scan. A longer ring also keeps its entries in a
// hash set, so that a vertex shared by very many polygons (the tip of a fan) costs no scan of
// its whole ring per corner.
constexpr std::size_t longest_scanned_ring = 32;
using Long_rings = std::unordered_map<int, std::unordered_set<int>>;

[[gnu::noinline]] void add_to_long_ring(std::vector<int>& ring, int v, int value,
                                        Long_rings& long_rings)
{
  auto [members, created] = long_rings.try_emplace(v);
  if (created)
    members->second.insert(ring.begin(), ring.end());
  if (members->second.insert(value).second)
    ring.push_back(value);
}

// Appends value to ring, the one_ring of vertex v, unless present.
inline void add_unique(std::vector<int>& ring, int v, int value, Long_rings& long_rings)
{
  if (ring.size() < longest_scanned_ring)
    add_unique(ring, value);
  else
    add_to_long_ring(ring, v, value, long_rings);
}

} // namespace

// Access

int Connectivity::get_triangle_number() const
{
  if (triangulated_index.size() % 3 != 0)
    quill_fail("Error size of triangulated_index [%d] is not multiple of 3\n",
               static_cast<int>(triangulated_index.size()));
  return static_cast<int>(triangulated_index.size() / 3);
}

std::size_t Connectivity::entry_position(int i, const char* name) const
{
  if (outside(i, index_polygon.size()))
    quill_fail("Error in %s(%d) with size %d in Connectivity\n", name, i, size_index());
  return static_cast<std::size_t>(i);
}

void Connectivity::check_polygon(int k, const char* name) const
{
  if (outside(k, polygon_sizes.size()))
    quill_fail("Error in %s, k_polygon(%d) is not correct with size %d in Connectivity\n", name, k,
               polygon_number());
}

std::size_t Connectivity::corner_position(int k, int j, const char* name) const
{
  check_polygon(k, name);
  const int size = polygon_sizes[static_cast<std::size_t>(k)];
  if (j < 0 || j >= size)
    quill_fail("Error in %s, k_index(%d) is not correct for polygon %d in Connectivity. This "
               "polygon has size=%d\n",
               name, j, k, size);
  return static_cast<std::size_t>(polygon_access[static_cast<std::size_t>(k)] + j);
}

int& Connectivity::operator[](int i)
{
  return index_polygon[entry_position(i, "operator[]")];
}

int Connectivity::operator[](int i) const
{
  return index_polygon[entry_position(i, "operator[]")];
}

int& Connectivity::operator()(int i)
{
  return index_polygon[entry_position(i, "operator()")];
}

int Connectivity::operator()(int i) const
{
  return index_polygon[entry_position(i, "operator()")];
}

int& Connectivity::get_index(int i)
{
  return index_polygon[entry_position(i, "get_index")];
}

int Connectivity::get_index(int i) const
{
  return index_polygon[entry_position(i, "get_index")];
}

int& Connectivity::get_index(int k, int j)
{
  return index_polygon[corner_position(k, j, "get_index")];
}

int Connectivity::get_index(int k, int j) const
{
  return index_polygon[corner_position(k, j, "get_index")];
}

int& Connectivity::operator()(int k, int j)
{
  return index_polygon[corner_position(k, j, "operator()")];
}

int Connectivity::operator()(int k, int j) const
{
  return index_polygon[corner_position(k, j, "operator()")];
}

int Connectivity::polygon_size(int k) const
{
  if (outside(k, polygon_sizes.size()))
    quill_fail("Error in polygon_size in Connectivity, k_polygon[%d] with size[%d]\n", k,
               polygon_number());
  return polygon_sizes[static_cast<std::size_t>(k)];
}

int Connectivity::get_polygon_access(int k) const
{
  if (outside(k, polygon_sizes.size()))
    quill_fail("Error in Connectivity in get_polygon_access(%d), polygon_number()=%d\n", k,
               polygon_number());
  return polygon_access[static_cast<std::size_t>(k)];
}

std::vector<int> Connectivity::get_index_of_polygon(int k) const
{
  check_polygon(k, "get_index");
  auto first = index_polygon.begin() + polygon_access[static_cast<std::size_t>(k)];
  return std::vector<int>(first, first + polygon_sizes[static_cast<std::size_t>(k)]);
}

std::size_t Connectivity::triangle_entry_position(int i) const
{
  if (outside(i, triangulated_index.size()))
    quill_fail("Error in get_index_triangulated in Connectivity, k_index[%d] with size[%d]\n", i,
               static_cast<int>(triangulated_index.size()));
  return static_cast<std::size_t>(i);
}

std::size_t Connectivity::triangle_corner_position(int t, int c) const
{
  // The size named is the number of triangles, the range of t.
  const std::size_t triangles = triangulated_index.size() / 3;
  if (outside(t, triangles))
    quill_fail("Error in get_index_triangulated in Connectivity, k_triangle[%d] with size[%d]\n", t,
               static_cast<int>(triangles));
  if (c < 0 || c > 2)
    quill_fail("Error in get_index_triangulated in Connectivity, k_index[%d] should be between 0 "
               "and 2\n",
               c);
  return 3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(c);
}

int& Connectivity::get_index_triangulated(int i)
{
  return triangulated_index[triangle_entry_position(i)];
}

int Connectivity::get_index_triangulated(int i) const
{
  return triangulated_index[triangle_entry_position(i)];
}

int& Connectivity::get_index_triangulated(int t, int c)
{
  return triangulated_index[triangle_corner_position(t, c)];
}

int Connectivity::get_index_triangulated(int t, int c) const
{
  return triangulated_index[triangle_corner_position(t, c)];
}

int_vector Connectivity::get_one_ring(int v) const
{
  if (outside(v, one_ring.size()))
    quill_fail("Error in get_one_ring(%d), size of one_ring=%d\n", v,
               static_cast<int>(one_ring.size()));
  return one_ring[static_cast<std::size_t>(v)];
}

int_vector Connectivity::get_polygon_ring(int v) const
{
  if (outside(v, polygon_ring.size()))
    quill_fail("Error in get_polygon_ring(%d), size of polygon_ring=%d\n", v,
               static_cast<int>(polygon_ring.size()));
  return polygon_ring[static_cast<std::size_t>(v)];
}

int_vector Connectivity::get_one_ring(int k, int j) const
{
  const int v = get_index(k, j);
  if (outside(v, one_ring.size()))
    quill_fail("Error in get_one_ring(%d,%d), size of one_ring=%d\n", k, j,
               static_cast<int>(one_ring.size()));
  return one_ring[static_cast<std::size_t>(v)];
}

int_vector Connectivity::get_polygon_ring(int k, int j) const
{
  const int v = get_index(k, j);
  if (outside(v, polygon_ring.size()))
    quill_fail("Error in get_polygon_ring(%d,%d), size of polygon_ring=%d\n", k, j,
               static_cast<int>(polygon_ring.size()));
  return polygon_ring[static_cast<std::size_t>(v)];
}

// Appending

int Connectivity::append_polygon(const int* corners, int n)
{
  if (n < 3)
    quill_fail("Error polygon size [%d] in add_polygon<3\n", n);

  // Repeated vertex indices are reported in increasing order, once per extra occurrence.
  constexpr int small = 8;
  int small_copy[small];
  std::vector<int> large_copy;
  int* sorted = small_copy;
  if (n > small) {
    large_copy.resize(static_cast<std::size_t>(n));
    sorted = large_copy.data();
  }
  std::copy(corners, corners + n, sorted);
  std::sort(sorted, sorted + n);
  for (int i = 1; i < n; ++i)
    if (sorted[i] == sorted[i - 1])
      quill_warn("Error polygon given in add_polygon in Connectivity is not correct, two index are "
                 "the same=degenerated polygon [%d]\n",
                 sorted[i]);

  index_polygon.insert(index_polygon.end(), corners, corners + n);
  index_polygon.push_back(-1);
  return 0;
}

int Connectivity::add_polygon(const std::vector<int>& corners)
{
  return append_polygon(corners.data(), static_cast<int>(corners.size()));
}

int Connectivity::add_polygon(const int_vector& corners)
{
  return add_polygon(corners.get_vector());
}

int Connectivity::add_polygon(int c0, int c1, int c2)
{
  const int corners[] = {c0, c1, c2};
  return append_polygon(corners, 3);
}

int Connectivity::add_polygon(int c0, int c1, int c2, int c3)
{
  const int corners[] = {c0, c1, c2, c3};
  return append_polygon(corners, 4);
}

int Connectivity::add_index(int entry)
{
  index_polygon.push_back(entry);
  return 0;
}

int Connectivity::set_index_polygon(std::vector<int>&& entries)
{
  index_polygon = std::move(entries);
  return 0;
}

// Derived tables

int Connectivity::build_size_and_polygon_access()
{
  Rollback_on_failure empty_tables([this] {
    polygon_sizes.clear();
    polygon_access.clear();
  });
  polygon_sizes.clear();
  polygon_access.clear();
  // An empty index holds no polygon: both tables stay empty.
  if (index_polygon.empty())
    return 0;

  const std::size_t terminators =
      static_cast<std::size_t>(std::count(index_polygon.begin(), index_polygon.end(), -1));
  polygon_sizes.reserve(terminators);
  polygon_access.reserve(terminators + 1);

  const int* index = index_polygon.data();
  const int length = size_index();
  polygon_access.push_back(0);
  int counter = 0;
  for (int i = 0; i < length; ++i) {
    if (i > 0 && index[i - 1] == -1)
      polygon_access.push_back(i);
    if (index[i] != -1) {
      ++counter;
      continue;
    }
    if (counter < 2)
      quill_fail("Error in build_size_and_polygon_access in Connectivity, polygon_size[%d] is "
                 "less than 2 at index[%d]\n",
                 counter, i);
    polygon_sizes.push_back(counter);
    counter = 0;
  }
  if (index_polygon.back() != -1)
    quill_fail("Error index_polygon of size(%d) does not end with -1 [%d]\n", length,
               index_polygon.back());
  return 0;
}

int Connectivity::build_triangulated_index()
{
  std::size_t triangles = 0;
  for (int size : polygon_sizes)
    triangles += static_cast<std::size_t>(size - 2);
  triangulated_index.assign(3 * triangles, 0);

  int* out = triangulated_index.data();
  const std::size_t polygons = polygon_sizes.size();
  for (std::size_t k = 0; k < polygons; ++k) {
    const int* corner = index_polygon.data() + polygon_access[k];
    const int n = polygon_sizes[k];
    for (int j = 2; j < n; ++j) {
      *out++ = corner[0];
      *out++ = corner[j - 1];
      *out++ = corner[j];
    }
  }
  return 0;
}

int Connectivity::find_max_index()
{
  max_index = -2;
  for (int entry : index_polygon)
    if (entry > max_index)
      max_index = entry;
  return 0;
}

int Connectivity::build_one_ring()
{
  if (max_index <= 0)
    quill_fail("Error in build_one_ring, max_index=0\n");
  if (max_index >= max_ring_vertices)
    quill_fail("Error in build_one_ring, vertex index [%d] is too large: the ring tables hold at "
               "most %d vertices in Connectivity\n",
               max_index, max_ring_vertices);

  // First pass: every corner must index the tables; count its uses to size the rings. Each
  // use of v adds at most its two polygon neighbours to one_ring[v] and one polygon to
  // polygon_ring[v], so the rings never grow past what is reserved here.
  const std::size_t vertices = static_cast<std::size_t>(max_index) + 1;
  const std::size_t polygons = polygon_sizes.size();
  std::vector<int> uses(vertices, 0);
  for (std::size_t k = 0; k < polygons; ++k) {
    const int* corner = index_polygon.data() + polygon_access[k];
    const int n = polygon_sizes[k];
    for (int j = 0; j < n; ++j) {
      if (corner[j] < 0 || corner[j] > max_index)
        quill_fail("Error in build_one_ring, vertex index [%d] of polygon %d is not correct in "
                   "Connectivity (max_index=%d)\n",
                   corner[j], static_cast<int>(k), max_index);
      ++uses[static_cast<std::size_t>(corner[j])];
    }
  }

  one_ring.clear();
  one_ring.resize(vertices);
  polygon_ring.clear();
  polygon_ring.resize(vertices);
  for (std::size_t v = 0; v < vertices; ++v) {
    if (uses[v] == 0)
      continue;
    one_ring[v].get_vector().reserve(2 * static_cast<std::size_t>(uses[v]));
    polygon_ring[v].get_vector().reserve(static_cast<std::size_t>(uses[v]));
  }

  Long_rings long_rings;
  for (std::size_t k = 0; k < polygons; ++k) {
    const int* corner = index_polygon.data() + polygon_access[k];
    const int n = polygon_sizes[k];
    for (int j = 0; j < n; ++j) {
      const int c = corner[j];
      const int next = corner[j + 1 == n ? 0 : j + 1];
      const int prev = corner[j == 0 ? n - 1 : j - 1];
      std::vector<int>& ring_c = one_ring[static_cast<std::size_t>(c)].get_vector();
      add_unique(ring_c, c, next, long_rings);
      add_unique(one_ring[static_cast<std::size_t>(next)].get_vector(), next, c, long_rings);
      add_unique(ring_c, c, prev, long_rings);
      add_unique(one_ring[static_cast<std::size_t>(prev)].get_vector(), prev, c, long_rings);
      // Polygons arrive in increasing order, so k can only be present as the last entry.
      std::vector<int>& around = polygon_ring[static_cast<std::size_t>(c)].get_vector();
      if (around.empty() || around.back() != static_cast<int>(k))
        around.push_back(static_cast<int>(k));
    }
  }
  return 0;
}

int Connectivity::build_all_index()
{
  Rollback_on_failure empty_tables([this] {
    max_index = -1;
    polygon_sizes.clear();
    polygon_access.clear();
    triangulated_index.clear();
    one_ring.clear();
    polygon_ring.clear();
  });
  int result = build_size_and_polygon_access();
  result += build_triangulated_index();
  find_max_index();
  result += build_one_ring();
  return result;
}

int Connectivity::triangulate()
{
  if (triangulated_index.size() % 3 != 0)
    quill_fail("Error in triangulate() in Connectivity, size of triangulated_index is not "
               "multiple of 3 (%d)\n",
               static_cast<int>(triangulated_index.size()));
  index_polygon.clear();
  index_polygon.reserve(triangulated_index.size() / 3 * 4);
  for (std::size_t t = 0; t < triangulated_index.size(); t += 3)
    add_polygon(triangulated_index[t], triangulated_index[t + 1], triangulated_index[t + 2]);
  return build_all_index();
}

int Connectivity::destroy()
{
  *this = Connectivity();
  return 0;
}

} // namespace quillmoor
