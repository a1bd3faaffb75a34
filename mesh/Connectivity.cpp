// Connectivity: appending, and the derived tables (sizes, access, triangles, rings) and accessors.
#include "mesh/Connectivity.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/Thread_pool.hpp"
#include "common/fail.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quillmoor
{

namespace
{

bool outside(int k, std::size_t size)
{
  return k < 0 || static_cast<std::size_t>(k) >= size;
}

// Entries of a built index handled by one part of a parallel step, at the least.
constexpr std::size_t least_entries_per_part = std::size_t(1) << 16;

// Ring v of flat ring tables.
template <typename Starts, typename Data>
int_vector ring_of(const Starts& start, const Data& data, int v)
{
  int_vector ring;
  const std::size_t first = start[static_cast<std::size_t>(v)];
  const std::size_t last = start[static_cast<std::size_t>(v) + 1];
  ring.get_vector().assign(data.begin() + static_cast<std::ptrdiff_t>(first),
                           data.begin() + static_cast<std::ptrdiff_t>(last));
  return ring;
}

// One bit per vertex: the members of the one-ring being built. Marks v and tells whether it
// was unmarked.
bool mark(std::vector<std::uint64_t>& marks, int v)
{
  const std::size_t u = static_cast<std::size_t>(v);
  const std::uint64_t bit = std::uint64_t(1) << (u % 64);
  std::uint64_t& word = marks[u / 64];
  const bool was_unmarked = (word & bit) == 0;
  word |= bit;
  return was_unmarked;
}

void unmark(std::vector<std::uint64_t>& marks, int v)
{
  const std::size_t u = static_cast<std::size_t>(v);
  marks[u / 64] &= ~(std::uint64_t(1) << (u % 64));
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

int Connectivity::ring_vertices() const
{
  return one_ring_start.empty() ? 0 : static_cast<int>(one_ring_start.size() - 1);
}

int_vector Connectivity::get_one_ring(int v) const
{
  if (outside(v, static_cast<std::size_t>(ring_vertices())))
    quill_fail("Error in get_one_ring(%d), size of one_ring=%d\n", v, ring_vertices());
  return ring_of(one_ring_start, one_ring_data, v);
}

int_vector Connectivity::get_polygon_ring(int v) const
{
  if (outside(v, static_cast<std::size_t>(ring_vertices())))
    quill_fail("Error in get_polygon_ring(%d), size of polygon_ring=%d\n", v, ring_vertices());
  return ring_of(polygon_ring_start, polygon_ring_data, v);
}

int_vector Connectivity::get_one_ring(int k, int j) const
{
  const int v = get_index(k, j);
  if (outside(v, static_cast<std::size_t>(ring_vertices())))
    quill_fail("Error in get_one_ring(%d,%d), size of one_ring=%d\n", k, j, ring_vertices());
  return ring_of(one_ring_start, one_ring_data, v);
}

int_vector Connectivity::get_polygon_ring(int k, int j) const
{
  const int v = get_index(k, j);
  if (outside(v, static_cast<std::size_t>(ring_vertices())))
    quill_fail("Error in get_polygon_ring(%d,%d), size of polygon_ring=%d\n", k, j,
               ring_vertices());
  return ring_of(polygon_ring_start, polygon_ring_data, v);
}

// Appending

int Connectivity::append_polygon(const int* corners, int n)
{
  check_corners(corners, n);
  index_polygon.insert(index_polygon.end(), corners, corners + n);
  index_polygon.push_back(-1);
  return 0;
}

void Connectivity::check_corners(const int* corners, int n)
{
  if (n < 3)
    quill_fail("Error polygon size [%d] in add_polygon<3\n", n);
  // Triangles and quads, by far the most polygons, are told free of repeats without a copy.
  const int a = corners[0], b = corners[1], c = corners[2];
  if (n == 3 && a != b && a != c && b != c)
    return;
  if (n == 4) {
    const int d = corners[3];
    if (a != b && a != c && a != d && b != c && b != d && c != d)
      return;
  }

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
}

void Connectivity::check_appended_polygons(std::size_t first)
{
  const int* corner = index_polygon.data() + first;
  const int* stop = index_polygon.data() + index_polygon.size();
  while (corner < stop) {
    const int* terminator = std::find(corner, stop, -1);
    check_corners(corner, static_cast<int>(terminator - corner));
    corner = terminator + 1;
  }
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
  triangulated_index.resize(3 * triangles);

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
  int largest = -2;
  for (int entry : index_polygon)
    largest = std::max(largest, entry);
  max_index = largest;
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

  // The rings are built by a counting sort of the corners by vertex. Each part of the work
  // owns a range of vertices: it reads every corner, in polygon order, and writes only the
  // table entries of its own vertices, so the tables do not depend on how the work is cut.
  const int vertices = max_index + 1;
  const int polygons = static_cast<int>(polygon_sizes.size());
  const int* index = index_polygon.data();
  const int parts = Thread_pool::parts(index_polygon.size(), least_entries_per_part);
  auto first_vertex = [&](int part) {
    return static_cast<int>(
        Thread_pool::part_start(static_cast<std::size_t>(vertices), parts, part));
  };
  auto mine = [](int v, int first, int last) {
    return static_cast<unsigned>(v) - static_cast<unsigned>(first) <
           static_cast<unsigned>(last - first);
  };

  // First pass: the uses of every vertex (its corners) and the polygons around it, counted at
  // its entry of the start tables; part 0 also looks for the first corner outside them.
  const std::size_t ends = static_cast<std::size_t>(vertices) + 1;
  Table<Ring_start> use_start(ends), around_start(ends);
  use_start.back() = around_start.back() = 0;
  // The last polygon that counted (later: filled in) vertex v.
  Table<int> last_polygon(static_cast<std::size_t>(vertices));
  int bad_polygon = -1, bad_corner = 0;
  Thread_pool::run(parts, [&](int part) {
    const int first = first_vertex(part), last = first_vertex(part + 1);
    std::fill(use_start.begin() + first, use_start.begin() + last, 0);
    std::fill(around_start.begin() + first, around_start.begin() + last, 0);
    std::fill(last_polygon.begin() + first, last_polygon.begin() + last, -1);
    for (int k = 0; k < polygons; ++k) {
      const int* corner = index + polygon_access[static_cast<std::size_t>(k)];
      const int n = polygon_sizes[static_cast<std::size_t>(k)];
      for (int j = 0; j < n; ++j) {
        const int c = corner[j];
        if (mine(c, first, last)) {
          const std::size_t u = static_cast<std::size_t>(c);
          ++use_start[u];
          if (last_polygon[u] != k) {
            last_polygon[u] = k;
            ++around_start[u];
          }
        } else if (part == 0 && (c < 0 || c > max_index)) {
          bad_polygon = k;
          bad_corner = c;
          return;
        }
      }
    }
  });
  if (bad_polygon >= 0)
    quill_fail("Error in build_one_ring, vertex index [%d] of polygon %d is not correct in "
               "Connectivity (max_index=%d)\n",
               bad_corner, bad_polygon, max_index);

  // Each count becomes the end of its vertex's entries; the second pass fills them from the
  // last corner backwards, which leaves every start table entry at its vertex's first entry.
  for (std::size_t u = 1; u < use_start.size(); ++u) {
    use_start[u] += use_start[u - 1];
    around_start[u] += around_start[u - 1];
  }
  Table<int> uses(use_start.back());
  Table<int> around(around_start.back());
  Thread_pool::run(parts, [&](int part) {
    const int first = first_vertex(part), last = first_vertex(part + 1);
    std::fill(last_polygon.begin() + first, last_polygon.begin() + last, -1);
    for (int k = polygons - 1; k >= 0; --k) {
      const int start = polygon_access[static_cast<std::size_t>(k)];
      for (int j = polygon_sizes[static_cast<std::size_t>(k)] - 1; j >= 0; --j) {
        const int c = index[start + j];
        if (!mine(c, first, last))
          continue;
        const std::size_t u = static_cast<std::size_t>(c);
        uses[--use_start[u]] = start + j;
        if (last_polygon[u] != k) {
          last_polygon[u] = k;
          around[--around_start[u]] = k;
        }
      }
    }
  });
  last_polygon = Table<int>();

  // The one-rings: the neighbours of v in the order the corners of the polygons around v, in
  // increasing order, meet them: corner j of a polygon adds its next corner to its own ring and
  // itself to the next's, then its previous corner to its own ring and itself to the
  // previous's; an entry already present is not added again. Each part writes its vertices'
  // rings one after the other into a list of its own, with their starts counted from it.
  Table<Ring_start> ring_start(ends);
  std::vector<Table<int>> ring_parts(static_cast<std::size_t>(parts));
  Thread_pool::run(parts, [&](int part) {
    const int first = first_vertex(part), last = first_vertex(part + 1);
    Table<int>& ring = ring_parts[static_cast<std::size_t>(part)];
    // Each use adds at most two neighbours.
    ring.reserve(2 * (use_start[static_cast<std::size_t>(last)] -
                      use_start[static_cast<std::size_t>(first)]));
    std::vector<std::uint64_t> marks((static_cast<std::size_t>(vertices) + 63) / 64, 0);
    auto add = [&](int u) {
      if (mark(marks, u))
        ring.push_back(u);
    };
    // (moment, neighbour) for the uses of v in a polygon that holds v more than once; the
    // moment is 4 j + the step of corner j (0 to 3, in the order above).
    std::vector<std::pair<std::size_t, int>> meetings;
    for (int v = first; v < last; ++v) {
      const std::size_t u = static_cast<std::size_t>(v);
      ring_start[u] = static_cast<Ring_start>(ring.size());
      std::size_t use = use_start[u];
      const std::size_t uses_end = use_start[u + 1];
      for (std::size_t a = around_start[u]; a < around_start[u + 1]; ++a) {
        const std::size_t k = static_cast<std::size_t>(around[a]);
        const int start = polygon_access[k];
        const int n = polygon_sizes[k];
        const int* corner = index + start;
        const std::size_t first_use = use;
        while (use < uses_end && uses[use] < start + n)
          ++use;
        if (use - first_use == 1) {
          // v at corner p: a middle corner meets its previous corner first (as the next of
          // it), the first and the last corner meet their next one first.
          const int p = uses[first_use] - start;
          const int next = corner[p + 1 == n ? 0 : p + 1];
          const int previous = corner[p == 0 ? n - 1 : p - 1];
          if (p == 0 || p == n - 1) {
            add(next);
            add(previous);
          } else {
            add(previous);
            add(next);
          }
          continue;
        }
        meetings.clear();
        const std::size_t size = static_cast<std::size_t>(n);
        for (std::size_t b = first_use; b < use; ++b) {
          const std::size_t p = static_cast<std::size_t>(uses[b] - start);
          const std::size_t after = p + 1 == size ? 0 : p + 1;
          const std::size_t before = p == 0 ? size - 1 : p - 1;
          meetings.emplace_back(4 * before + 1, corner[before]);
          meetings.emplace_back(4 * p, corner[after]);
          meetings.emplace_back(4 * p + 2, corner[before]);
          meetings.emplace_back(4 * after + 3, corner[after]);
        }
        std::sort(meetings.begin(), meetings.end());
        for (const auto& meeting : meetings)
          add(meeting.second);
      }
      for (std::size_t r = ring_start[u]; r < ring.size(); ++r)
        unmark(marks, ring[r]);
    }
  });
  uses = Table<int>();

  // The parts' lists, one after the other.
  std::vector<std::size_t> part_base(static_cast<std::size_t>(parts) + 1, 0);
  for (int part = 0; part < parts; ++part)
    part_base[static_cast<std::size_t>(part) + 1] =
        part_base[static_cast<std::size_t>(part)] +
        ring_parts[static_cast<std::size_t>(part)].size();
  ring_start.back() = static_cast<Ring_start>(part_base.back());
  if (parts == 1) {
    one_ring_data = std::move(ring_parts[0]);
  } else {
    one_ring_data.resize(part_base.back());
    Thread_pool::run(parts, [&](int part) {
      const std::size_t base = part_base[static_cast<std::size_t>(part)];
      Table<int>& ring = ring_parts[static_cast<std::size_t>(part)];
      std::copy(ring.begin(), ring.end(),
                one_ring_data.begin() + static_cast<std::ptrdiff_t>(base));
      ring = Table<int>();
      for (int v = first_vertex(part); v < first_vertex(part + 1); ++v)
        ring_start[static_cast<std::size_t>(v)] += static_cast<Ring_start>(base);
    });
  }
  one_ring_start = std::move(ring_start);
  polygon_ring_start = std::move(around_start);
  polygon_ring_data = std::move(around);
  return 0;
}

int Connectivity::build_all_index()
{
  Rollback_on_failure empty_tables([this] {
    max_index = -1;
    polygon_sizes.clear();
    polygon_access.clear();
    triangulated_index.clear();
    one_ring_start.clear();
    one_ring_data.clear();
    polygon_ring_start.clear();
    polygon_ring_data.clear();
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
