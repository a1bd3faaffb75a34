// Connectivity: appending, and the derived tables (sizes, access, triangles, rings) and accessors.
#include "mesh/Connectivity.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/Thread_pool.hpp"
#include "common/fail.hpp"

#include <algorithm>
#include <atomic>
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

// Parts per thread of the ring build's steps on several threads.
constexpr int parts_per_thread = 4;

// Set bits of a word, without the library call that a build for any x86-64 makes of the
// builtin.
inline unsigned bit_count(std::uint64_t x)
{
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<unsigned>((x * 0x0101010101010101u) >> 56);
}

// The types of the large tables (Connectivity's own).
template <typename T> using Table = std::vector<T, Table_allocator<T>>;
using Ring_start = std::uint32_t;

// Writes the fan of a polygon of n corners, (c0, c(j-1), cj) for j = 2 .. n-1; returns the end.
int* write_fan(const int* corner, int n, int* out)
{
  for (int j = 2; j < n; ++j) {
    *out++ = corner[0];
    *out++ = corner[j - 1];
    *out++ = corner[j];
  }
  return out;
}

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
  return entry_to_change(entry_position(i, "operator[]"));
}

int Connectivity::operator[](int i) const
{
  return index_polygon[entry_position(i, "operator[]")];
}

int& Connectivity::operator()(int i)
{
  return entry_to_change(entry_position(i, "operator()"));
}

int Connectivity::operator()(int i) const
{
  return index_polygon[entry_position(i, "operator()")];
}

int& Connectivity::get_index(int i)
{
  return entry_to_change(entry_position(i, "get_index"));
}

int Connectivity::get_index(int i) const
{
  return index_polygon[entry_position(i, "get_index")];
}

int& Connectivity::get_index(int k, int j)
{
  return entry_to_change(corner_position(k, j, "get_index"));
}

int& Connectivity::entry_to_change(std::size_t i)
{
  build_due_rings();
  return index_polygon[i];
}

int Connectivity::get_index(int k, int j) const
{
  return index_polygon[corner_position(k, j, "get_index")];
}

int& Connectivity::operator()(int k, int j)
{
  return entry_to_change(corner_position(k, j, "operator()"));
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
  build_due_rings();
  return rings.one_ring_start.empty() ? 0 : static_cast<int>(rings.one_ring_start.size() - 1);
}

int_vector Connectivity::get_one_ring(int v) const
{
  if (outside(v, static_cast<std::size_t>(ring_vertices())))
    quill_fail("Error in get_one_ring(%d), size of one_ring=%d\n", v, ring_vertices());
  return ring_of(rings.one_ring_start, rings.one_ring_data, v);
}

int_vector Connectivity::get_polygon_ring(int v) const
{
  if (outside(v, static_cast<std::size_t>(ring_vertices())))
    quill_fail("Error in get_polygon_ring(%d), size of polygon_ring=%d\n", v, ring_vertices());
  return ring_of(rings.polygon_ring_start, rings.polygon_ring_data, v);
}

int_vector Connectivity::get_one_ring(int k, int j) const
{
  const int v = get_index(k, j);
  if (outside(v, static_cast<std::size_t>(ring_vertices())))
    quill_fail("Error in get_one_ring(%d,%d), size of one_ring=%d\n", k, j, ring_vertices());
  return ring_of(rings.one_ring_start, rings.one_ring_data, v);
}

int_vector Connectivity::get_polygon_ring(int k, int j) const
{
  const int v = get_index(k, j);
  if (outside(v, static_cast<std::size_t>(ring_vertices())))
    quill_fail("Error in get_polygon_ring(%d,%d), size of polygon_ring=%d\n", k, j,
               ring_vertices());
  return ring_of(rings.polygon_ring_start, rings.polygon_ring_data, v);
}

// Appending

int Connectivity::append_polygon(const int* corners, int n)
{
  check_corners(corners, n);
  build_due_rings();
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
  build_due_rings();
  index_polygon.push_back(entry);
  return 0;
}

int Connectivity::set_index_polygon(std::vector<int>&& entries)
{
  build_due_rings();
  index_polygon = std::move(entries);
  return 0;
}

std::vector<int>& Connectivity::index_to_fill()
{
  build_due_rings();
  return index_polygon;
}

// Derived tables

namespace
{

// A fault a step of the build found, reported once its threads have ended.
enum class Fault { none, short_polygon, unterminated, no_vertex, too_many_vertices, outside };

Fault ring_fault(int max_index)
{
  if (max_index <= 0)
    return Fault::no_vertex;
  return max_index >= Connectivity::max_ring_vertices ? Fault::too_many_vertices : Fault::none;
}

// The polygon sizes and starts, with the fan triangles when asked for, and the largest entry.
// Each part reads a range of the index, and a polygon belongs to the part that holds its
// terminator: a first pass counts each part's polygons, corners and faults, and a second one
// writes them at their places, known from the counts of the parts before.
struct Polygon_work {
  Polygon_work(const std::vector<int>& index, Table<int>& sizes, Table<int>& access,
               Table<int>* triangles, int most_parts)
      : index(index.data()), length(index.size()), sizes(sizes), access(access),
        triangles(triangles), parts(static_cast<std::size_t>(most_parts))
  {
  }

  const int* index;
  std::size_t length;
  Table<int>& sizes;
  Table<int>& access;
  Table<int>* triangles; // none: not built

  struct Part {
    std::size_t terminators = 0;
    std::ptrdiff_t last = -1;        // position of the part's last terminator
    std::ptrdiff_t first_short = -1; // terminator of its first polygon of fewer than 2 corners
    int largest = -2;
    int smallest = 0;
    std::ptrdiff_t before = -1; // the last terminator before the part
    std::size_t first_polygon = 0, first_triangle = 0;
  };
  std::vector<Part> parts;
  Fault fault = Fault::none;
  std::ptrdiff_t short_at = -1;
  int largest = -2;
  int smallest = 0;

  void run(const Thread_pool::Team& team);
  void place(int count);
};

void Polygon_work::run(const Thread_pool::Team& team)
{
  const int count = team.size();
  const std::size_t first = Thread_pool::part_start(length, count, team.rank());
  const std::size_t last = Thread_pool::part_start(length, count, team.rank() + 1);
  Part& part = parts[static_cast<std::size_t>(team.rank())];
  // One loop without branches, which the compiler vectorises: the largest and smallest
  // entries, the terminators, and whether one of them ends a polygon of fewer than 2 corners
  // (it is one of the first two entries, or one of the two before it is a terminator). Where
  // the part's last terminator and its first short polygon lie is looked for afterwards.
  int largest = -2, smallest = 0;
  unsigned terminators = 0, short_end = 0;
  auto take = [&](int entry) {
    largest = std::max(largest, entry);
    smallest = std::min(smallest, entry);
    const unsigned end = entry == -1;
    terminators += end;
    return end;
  };
  const std::size_t head = std::min(std::max(first, std::size_t(2)), last);
  for (std::size_t i = first; i < head; ++i)
    short_end |= take(index[i]);
  for (std::size_t i = head; i < last; ++i)
    short_end |= take(index[i]) & ((index[i - 1] == -1) | (index[i - 2] == -1));
  part.largest = largest;
  part.smallest = smallest;
  part.terminators = terminators;
  if (terminators > 0) {
    std::size_t i = last - 1;
    while (index[i] != -1)
      --i;
    part.last = static_cast<std::ptrdiff_t>(i);
  }
  if (short_end != 0)
    for (std::size_t i = first; i < last; ++i)
      if (index[i] == -1 && (i < 2 || index[i - 1] == -1 || index[i - 2] == -1)) {
        part.first_short = static_cast<std::ptrdiff_t>(i);
        break;
      }
  team.sync();
  if (team.rank() == 0)
    place(count);
  team.sync();
  if (fault != Fault::none)
    return;

  std::size_t k = part.first_polygon;
  std::ptrdiff_t before = part.before;
  int* out = triangles != nullptr ? triangles->data() + 3 * part.first_triangle : nullptr;
  for (std::size_t i = first; i < last; ++i) {
    if (index[i] != -1)
      continue;
    const int n = static_cast<int>(static_cast<std::ptrdiff_t>(i) - before - 1);
    sizes[k] = n;
    access[k] = static_cast<int>(before + 1);
    if (out != nullptr)
      out = write_fan(index + before + 1, n, out);
    before = static_cast<std::ptrdiff_t>(i);
    ++k;
  }
}

// The first fault in index order, or the place of every part's polygons and triangles.
void Polygon_work::place(int count)
{
  std::ptrdiff_t before = -1;
  std::size_t polygons = 0, corners_less_two = 0;
  for (int p = 0; p < count; ++p) {
    Part& each = parts[static_cast<std::size_t>(p)];
    if (short_at < 0)
      short_at = each.first_short;
    largest = std::max(largest, each.largest);
    smallest = std::min(smallest, each.smallest);
    each.before = before;
    each.first_polygon = polygons;
    each.first_triangle = corners_less_two;
    if (each.terminators > 0) {
      // The part's polygons hold the entries after the terminator before it up to its last
      // one; each has 2 corners more than triangles.
      const std::size_t corners = static_cast<std::size_t>(each.last - before) - each.terminators;
      corners_less_two += corners - 2 * each.terminators;
      polygons += each.terminators;
      before = each.last;
    }
  }
  if (short_at >= 0)
    fault = Fault::short_polygon;
  else if (index[length - 1] != -1)
    fault = Fault::unterminated;
  if (fault != Fault::none)
    return;
  sizes.resize(polygons);
  access.resize(polygons);
  if (triangles != nullptr)
    triangles->resize(3 * corners_less_two);
}

} // namespace

int Connectivity::build_size_and_polygon_access()
{
  build_due_rings();
  Rollback_on_failure empty_tables([this] {
    polygon_sizes.clear();
    polygon_access.clear();
  });
  build_polygon_tables(false);
  return 0;
}

int Connectivity::build_triangulated_index()
{
  std::size_t triangles = 0;
  for (int size : polygon_sizes)
    triangles += static_cast<std::size_t>(std::max(size - 2, 0));
  triangulated_index.resize(3 * triangles);

  int* out = triangulated_index.data();
  const std::size_t polygons = polygon_sizes.size();
  for (std::size_t k = 0; k < polygons; ++k)
    out = write_fan(index_polygon.data() + polygon_access[k], polygon_sizes[k], out);
  return 0;
}

int Connectivity::find_max_index()
{
  build_due_rings();
  int largest = -2;
  for (int entry : index_polygon)
    largest = std::max(largest, entry);
  max_index = largest;
  return 0;
}

namespace
{

// The one-rings: the neighbours of v in the order the corners of the polygons around v, in
// increasing order, meet them: corner j of a polygon adds its next corner to its own ring and
// itself to the next's, then its previous corner to its own ring and itself to the
// previous's; an entry already present is not added again. (moment, neighbour) pairs order the
// meetings of a polygon that holds v more than once.
using Meetings = std::vector<std::pair<std::size_t, int>>;

// Adds the neighbours v meets in a polygon of n corners that holds v once, at corner j: a
// middle corner meets its previous corner first (as the next of it), the first and the last
// corner meet their next one first.
template <typename Add> void add_corner_neighbours(const int* corner, int n, int j, const Add& add)
{
  const int next = corner[j + 1 == n ? 0 : j + 1];
  const int previous = corner[j == 0 ? n - 1 : j - 1];
  const int first = j == 0 || j == n - 1 ? next : previous;
  add(first);
  add(first ^ next ^ previous);
}

// The meetings of v in a polygon that holds v at several corners, in their order: the moment
// of a meeting is 4 j + the step of corner j (0 to 3, in the order of build).
void order_repeated_meetings(const int* corner, int n, int v, Meetings& meetings)
{
  meetings.clear();
  const std::size_t count = static_cast<std::size_t>(n);
  for (std::size_t j = 0; j < count; ++j) {
    if (corner[j] != v)
      continue;
    const std::size_t after = j + 1 == count ? 0 : j + 1;
    const std::size_t before = j == 0 ? count - 1 : j - 1;
    meetings.emplace_back(4 * before + 1, corner[before]);
    meetings.emplace_back(4 * j, corner[after]);
    meetings.emplace_back(4 * j + 2, corner[before]);
    meetings.emplace_back(4 * after + 3, corner[after]);
  }
  std::sort(meetings.begin(), meetings.end());
}

// What the parts of the ring build share. The corners are counting-sorted by vertex in two
// steps: each part takes the polygons whose terminators lie in its range of the index and
// writes their corners' positions into buckets of 2^shift vertices, one after the other in
// polygon order; then each part owns a run of buckets, sorts each bucket by vertex, and builds
// the rings of its vertices. The tables never depend on how the work is cut. On several
// threads the work is cut into a few parts per thread, each thread taking the next part not
// yet taken at each step, so that a thread that is slowed (or kept from running a while) holds
// up the others less.
struct Ring_work {
  // The polygons, set by lay_out.
  const int* index = nullptr;
  const int* sizes = nullptr;
  const int* access = nullptr;
  std::size_t polygons = 0;
  int vertices = 0;
  int max_index = 0;

  int parts = 1;
  // The next part of each parallel step no thread has taken yet.
  std::atomic<int> taken[4] = {{0}, {0}, {0}, {0}};
  int shift = 0;
  std::size_t buckets = 0;
  // Per part (and one more at the end): the first entry of its range of the index, a multiple
  // of 64 but for the end, and the first polygon whose terminator lies there.
  std::vector<std::size_t> first_entry, first_polygon;
  // The terminators of the polygons as one bit per index entry, and per 64-bit word the
  // terminators before it: the polygon of entry i is the number of terminators before i.
  Table<std::uint64_t> ends;
  Table<std::uint32_t> ends_before;
  // Part p's corners in bucket b at entry p * buckets + b; then where p writes its next one.
  std::vector<std::uint32_t> placed;
  // Where each bucket's corners begin among all, and the first bucket each part owns.
  std::vector<std::uint32_t> bucket_start;
  std::vector<std::size_t> first_bucket;
  // Per part: its first corner outside [0, max_index] as (polygon, vertex); polygon -1: none.
  std::vector<std::pair<std::ptrdiff_t, int>> outside;
  std::ptrdiff_t bad = -1; // the part that reports
  // Per part: whether all its polygons are triangles; then whether all of them are, so that
  // the polygon of entry i is i / 4.
  std::vector<char> part_triangles;
  bool triangles = false;

  // The positions of the corners sorted by vertex, then in place the polygon rings.
  Table<int> around;
  Table<Ring_start> around_start;
  // The parts' one-rings, their starts counted from each part's first: part p's begin at
  // ring_from[p], with room for the two entries each use of its vertices can add, and one more
  // (an entry is written before it is known to be new).
  Table<int> rings;
  std::vector<std::size_t> ring_from;
  Table<Ring_start> ring_start;
  // The polygon ring and one-ring entries of each part, and where they go in the tables.
  std::vector<std::size_t> around_count, ring_count, around_base, ring_base;

  std::size_t end_of(std::size_t k) const
  {
    return static_cast<std::size_t>(access[k]) + static_cast<std::size_t>(sizes[k]);
  }
  int first_vertex(std::size_t bucket) const
  {
    return static_cast<int>(
        std::min<std::size_t>(bucket << shift, static_cast<std::size_t>(vertices)));
  }

  // Builds the rings of the polygons of the tables given (largest > 0, their largest vertex
  // index) into the tables of the object, one_ring taking the one-ring entries.
  void run(const Thread_pool::Team& team, const int* index_entries, const Table<int>& polygon_sizes,
           const Table<int>& polygon_access, int largest, Table<int>& one_ring);
  // What a thread's builds of one-rings reuse from part to part.
  struct Scratch {
    // One byte per vertex, set while it is in the one-ring being built: with one bit each, the
    // two neighbours of a corner often share a word and the second mark waits on the first
    // one's store (bytes measured faster).
    std::vector<unsigned char> marks;
    Meetings meetings;
    // A bucket's positions by vertex, and where each vertex's end among them.
    std::vector<int> sorted;
    std::vector<std::uint32_t> ends_in_bucket;
  };

  // Runs step(part) for every part not yet taken in the step.
  template <typename Step> void each_part(int step_number, const Step& step)
  {
    for (int p; (p = taken[step_number].fetch_add(1, std::memory_order_relaxed)) < parts;)
      step(p);
  }
  void lay_out(int team_size);
  void count(int part);
  void place_buckets();
  void scatter(int part);
  void build(int part, Scratch& scratch);
  void gather();
  void rebase(int part);
  void place_one_rings(int part, Table<int>& one_ring);
};

void Ring_work::run(const Thread_pool::Team& team, const int* index_entries,
                    const Table<int>& polygon_sizes, const Table<int>& polygon_access, int largest,
                    Table<int>& one_ring)
{
  const int part = team.rank();
  if (part == 0) {
    index = index_entries;
    sizes = polygon_sizes.data();
    access = polygon_access.data();
    polygons = polygon_sizes.size();
    max_index = largest;
    vertices = largest + 1;
    lay_out(team.size());
  }
  team.sync();
  each_part(0, [&](int p) { count(p); });
  team.sync();
  if (part == 0)
    place_buckets();
  team.sync();
  if (bad >= 0)
    return;
  each_part(1, [&](int p) { scatter(p); });
  team.sync();
  {
    Scratch scratch;
    scratch.marks.assign(static_cast<std::size_t>(vertices), 0);
    each_part(2, [&](int p) { build(p, scratch); });
  }
  team.sync();
  if (part == 0) {
    gather();
    if (parts == 1)
      one_ring = std::move(rings);
    else
      one_ring.resize(ring_start.back());
  }
  team.sync();
  each_part(3, [&](int p) { place_one_rings(p, one_ring); });
}

void Ring_work::place_one_rings(int part, Table<int>& one_ring)
{
  rebase(part);
  if (parts > 1) {
    const std::size_t p = static_cast<std::size_t>(part);
    const int* from = rings.data() + ring_from[p];
    std::copy(from, from + ring_count[p], one_ring.data() + ring_base[p]);
  }
}

void Ring_work::lay_out(int team_size)
{
  parts = team_size == 1 ? 1 : parts_per_thread * team_size;
  // One bucket per vertex on one thread; else some 64 buckets per thread, so that each part's
  // vertices are sorted in small steps and the parts can be given equal numbers of corners.
  shift = 0;
  if (parts > 1)
    while ((static_cast<std::size_t>(vertices) >> shift) > 64 * static_cast<std::size_t>(team_size))
      ++shift;
  buckets = ((static_cast<std::size_t>(vertices) - 1) >> shift) + 1;
  const std::size_t extent = polygons == 0 ? 0 : end_of(polygons - 1) + 1;
  const std::size_t count = static_cast<std::size_t>(parts);
  first_entry.resize(count + 1);
  first_polygon.resize(count + 1);
  for (int p = 0; p <= parts; ++p) {
    const std::size_t entry =
        p == parts ? extent : Thread_pool::part_start(extent, parts, p) & ~std::size_t(63);
    first_entry[static_cast<std::size_t>(p)] = entry;
    // The first polygon ending at or after entry.
    std::size_t low = 0, high = polygons;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (end_of(middle) < entry)
        low = middle + 1;
      else
        high = middle;
    }
    first_polygon[static_cast<std::size_t>(p)] = low;
  }
  const std::size_t words = (extent + 63) / 64;
  ends.resize(words);
  ends_before.resize(words);
  placed.assign(count * buckets, 0);
  bucket_start.resize(buckets + 1);
  first_bucket.resize(count + 1);
  outside.assign(count, {-1, 0});
  part_triangles.assign(count, 1);
  ring_from.resize(count);
  around_count.resize(count);
  ring_count.resize(count);
  around_base.resize(count);
  ring_base.resize(count);
  around_start.resize(static_cast<std::size_t>(vertices) + 1);
  ring_start.resize(static_cast<std::size_t>(vertices) + 1);
}

// Writes the part's words of the terminator bits and counts its corners by bucket.
void Ring_work::count(int part)
{
  const std::size_t p = static_cast<std::size_t>(part);
  std::uint32_t* in_bucket = placed.data() + p * buckets;
  std::size_t word = first_entry[p] / 64;
  const std::size_t words_end = (first_entry[p + 1] + 63) / 64;
  std::uint32_t before = static_cast<std::uint32_t>(first_polygon[p]);
  std::uint64_t bits = 0;
  bool all_triangles = true;
  auto store_word = [&] {
    ends[word] = bits;
    ends_before[word] = before;
    before += bit_count(bits);
    bits = 0;
    ++word;
  };
  for (std::size_t k = first_polygon[p]; k < first_polygon[p + 1]; ++k) {
    const std::size_t end = end_of(k);
    while (end / 64 != word)
      store_word();
    bits |= std::uint64_t(1) << (end % 64);
    const int* corner = index + access[k];
    const int n = sizes[k];
    all_triangles &= n == 3;
    for (int j = 0; j < n; ++j) {
      const int c = corner[j];
      if (static_cast<unsigned>(c) > static_cast<unsigned>(max_index)) {
        outside[p] = {static_cast<std::ptrdiff_t>(k), c};
        return;
      }
      ++in_bucket[static_cast<unsigned>(c) >> shift];
    }
  }
  while (word < words_end)
    store_word();
  part_triangles[p] = all_triangles;
}

// Turns the counts into write positions (bucket by bucket, part by part in each), and shares
// the buckets out among the parts by their numbers of corners.
void Ring_work::place_buckets()
{
  for (int p = 0; p < parts; ++p)
    if (outside[static_cast<std::size_t>(p)].first >= 0) {
      bad = p;
      return;
    }
  triangles = std::all_of(part_triangles.begin(), part_triangles.end(), [](char t) { return t; });
  std::uint32_t corners = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucket_start[b] = corners;
    for (std::size_t p = 0; p < static_cast<std::size_t>(parts); ++p) {
      const std::uint32_t n = placed[p * buckets + b];
      placed[p * buckets + b] = corners;
      corners += n;
    }
  }
  bucket_start[buckets] = corners;
  first_bucket[0] = 0;
  for (int p = 1; p < parts; ++p) {
    const std::uint32_t share = static_cast<std::uint32_t>(static_cast<std::uint64_t>(corners) *
                                                           static_cast<std::uint64_t>(p) /
                                                           static_cast<std::uint64_t>(parts));
    first_bucket[static_cast<std::size_t>(p)] = static_cast<std::size_t>(
        std::lower_bound(bucket_start.begin(), bucket_start.end() - 1, share) -
        bucket_start.begin());
  }
  first_bucket[static_cast<std::size_t>(parts)] = buckets;
  around.resize(corners);
  for (std::size_t p = 0; p < static_cast<std::size_t>(parts); ++p)
    ring_from[p] = 2 * (bucket_start[first_bucket[p]] + p);
  rings.resize(2 * (static_cast<std::size_t>(corners) + static_cast<std::size_t>(parts)));
}

void Ring_work::scatter(int part)
{
  const std::size_t p = static_cast<std::size_t>(part);
  std::uint32_t* next = placed.data() + p * buckets;
  int* out = around.data();
  for (std::size_t k = first_polygon[p]; k < first_polygon[p + 1]; ++k) {
    const int start = access[k];
    const int n = sizes[k];
    for (int j = 0; j < n; ++j)
      out[next[static_cast<unsigned>(index[start + j]) >> shift]++] = start + j;
  }
}

// Sorts the part's buckets by vertex and builds the rings of their vertices. The polygon ring
// entries replace the sorted positions in place (never more of them than positions), moved
// together later when a polygon held a vertex more than once.
void Ring_work::build(int part, Scratch& scratch)
{
  const std::size_t p = static_cast<std::size_t>(part);
  const std::size_t bucket_first = first_bucket[p], bucket_last = first_bucket[p + 1];
  int* ring_data = rings.data() + ring_from[p];
  std::size_t size = 0;
  unsigned char* const marks = scratch.marks.data();
  auto add = [&](int u) {
    ring_data[size] = u;
    unsigned char& m = marks[static_cast<std::size_t>(u)];
    size += 1u - m;
    m = 1;
  };
  auto& meetings = scratch.meetings;
  auto& sorted = scratch.sorted;
  auto& ends_in_bucket = scratch.ends_in_bucket;
  int* data = around.data();
  std::size_t written = bucket_start[bucket_first];
  // The inputs held apart from the object, which the stores above could otherwise change for
  // all the compiler knows.
  const int* const entries = index;
  const int* const size_of = sizes;
  const int* const start_of = access;
  const std::uint64_t* const end_bits = ends.data();
  const std::uint32_t* const ends_until = ends_before.data();
  const bool only_triangles = triangles;
  auto polygon_at = [&](std::size_t i) -> std::size_t {
    if (only_triangles)
      return i / 4;
    const std::uint64_t before = (std::uint64_t(1) << (i % 64)) - 1;
    return ends_until[i / 64] + bit_count(end_bits[i / 64] & before);
  };

  for (std::size_t b = bucket_first; b < bucket_last; ++b) {
    const std::size_t bucket_first_use = bucket_start[b], bucket_end_use = bucket_start[b + 1];
    const int v_first = first_vertex(b), v_last = first_vertex(b + 1);
    if (shift > 0) {
      ends_in_bucket.assign(static_cast<std::size_t>(v_last - v_first) + 1, 0);
      for (std::size_t r = bucket_first_use; r < bucket_end_use; ++r)
        ++ends_in_bucket[static_cast<std::size_t>(entries[data[r]] - v_first) + 1];
      for (std::size_t i = 1; i < ends_in_bucket.size(); ++i)
        ends_in_bucket[i] += ends_in_bucket[i - 1];
      sorted.resize(bucket_end_use - bucket_first_use);
      for (std::size_t r = bucket_first_use; r < bucket_end_use; ++r)
        sorted[ends_in_bucket[static_cast<std::size_t>(entries[data[r]] - v_first)]++] = data[r];
      std::copy(sorted.begin(), sorted.end(), data + static_cast<std::ptrdiff_t>(bucket_first_use));
    }
    std::size_t use = bucket_first_use;
    for (int v = v_first; v < v_last; ++v) {
      const std::size_t u = static_cast<std::size_t>(v);
      const std::size_t uses_end =
          shift > 0 ? bucket_first_use + ends_in_bucket[static_cast<std::size_t>(v - v_first)]
                    : bucket_end_use;
      ring_start[u] = static_cast<Ring_start>(size);
      around_start[u] = static_cast<Ring_start>(written);
      const std::size_t ring_first = size;
      while (use < uses_end) {
        const int position = data[use];
        const std::size_t k = polygon_at(static_cast<std::size_t>(position));
        const int start = only_triangles ? position & ~3 : start_of[k];
        const int n = only_triangles ? 3 : size_of[k];
        const int* corner = entries + start;
        std::size_t group_end = use + 1;
        while (group_end < uses_end && data[group_end] < start + n)
          ++group_end;
        if (group_end == use + 1)
          add_corner_neighbours(corner, n, position - start, add);
        else {
          order_repeated_meetings(corner, n, v, meetings);
          for (const auto& meeting : meetings)
            add(meeting.second);
        }
        data[written++] = static_cast<int>(k);
        use = group_end;
      }
      for (std::size_t r = ring_first; r < size; ++r)
        marks[static_cast<std::size_t>(ring_data[r])] = 0;
    }
  }
  around_count[p] = written - bucket_start[bucket_first];
  ring_count[p] = size;
}

// Places the parts' entries one after the other and makes room for the one-rings.
void Ring_work::gather()
{
  std::size_t around_total = 0, ring_total = 0;
  for (std::size_t p = 0; p < static_cast<std::size_t>(parts); ++p) {
    around_base[p] = around_total;
    ring_base[p] = ring_total;
    const std::size_t from = bucket_start[first_bucket[p]];
    if (from != around_total)
      std::copy(around.begin() + static_cast<std::ptrdiff_t>(from),
                around.begin() + static_cast<std::ptrdiff_t>(from + around_count[p]),
                around.begin() + static_cast<std::ptrdiff_t>(around_total));
    around_total += around_count[p];
    ring_total += ring_count[p];
  }
  around.resize(around_total);
  around_start.back() = static_cast<Ring_start>(around_total);
  ring_start.back() = static_cast<Ring_start>(ring_total);
  if (parts == 1)
    rings.resize(ring_total);
}

void Ring_work::rebase(int part)
{
  const std::size_t p = static_cast<std::size_t>(part);
  const int v_first = first_vertex(first_bucket[p]), v_last = first_vertex(first_bucket[p + 1]);
  const Ring_start moved = static_cast<Ring_start>(bucket_start[first_bucket[p]] - around_base[p]);
  const Ring_start base = static_cast<Ring_start>(ring_base[p]);
  for (int v = v_first; v < v_last; ++v) {
    around_start[static_cast<std::size_t>(v)] -= moved;
    ring_start[static_cast<std::size_t>(v)] += base;
  }
}

// The rings on the calling thread, without the buckets and part tables of Ring_work: the
// polygons around each vertex are counted straight into the polygon-ring starts and written
// into the polygon-ring table in polygon order (so each vertex's in increasing order); then
// each vertex's one-ring is built from the corners of its polygons. A mesh of triangles only
// (by far the most common) is read by position, triangle k at entry 4 k.
struct Ring_walk {
  Ring_walk(const int* index_entries, const Table<int>& polygon_sizes,
            const Table<int>& polygon_access, int largest)
      : index(index_entries), sizes(polygon_sizes.data()), access(polygon_access.data()),
        polygons(polygon_sizes.size()), vertices(static_cast<std::size_t>(largest) + 1),
        triangles(
            std::all_of(polygon_sizes.begin(), polygon_sizes.end(), [](int n) { return n == 3; }))
  {
  }

  // Builds the tables below; false when a corner lies outside [0, largest].
  bool run();

  Table<Ring_start> around_start;
  Table<int> around;
  Table<Ring_start> ring_start;
  Table<int> one_ring;
  // The first corner outside as (polygon, vertex).
  std::pair<std::ptrdiff_t, int> outside{-1, 0};

private:
  const int* index;
  const int* sizes;
  const int* access;
  std::size_t polygons;
  std::size_t vertices;
  bool triangles;
  // Triangles only, each of three different vertices: no polygon needs a test.
  bool plain = false;
  std::size_t corners = 0;
  // One byte per vertex, each 0 between polygons: the vertices of a polygon already met.
  std::vector<unsigned char> met;

  template <bool only_triangles> bool count();
  void place();
  template <bool plain_triangles> void build();

  const int* corners_of(std::size_t k) const
  {
    return triangles ? index + 4 * k : index + access[k];
  }
  int size_of(std::size_t k) const { return triangles ? 3 : sizes[k]; }
  // Calls each(v) for the vertices of a polygon, once each.
  template <typename Each> void each_vertex_once(const int* corner, int n, const Each& each)
  {
    if (n == 3) {
      const int a = corner[0], b = corner[1], c = corner[2];
      each(a);
      if (b != a)
        each(b);
      if (c != a && c != b)
        each(c);
      return;
    }
    if (met.empty())
      met.assign(vertices, 0);
    for (int j = 0; j < n; ++j) {
      unsigned char& m = met[static_cast<std::size_t>(corner[j])];
      if (m == 0)
        each(corner[j]);
      m = 1;
    }
    for (int j = 0; j < n; ++j)
      met[static_cast<std::size_t>(corner[j])] = 0;
  }
};

bool Ring_walk::run()
{
  if (!(triangles ? count<true>() : count<false>()))
    return false;
  place();
  if (plain)
    build<true>();
  else
    build<false>();
  return true;
}

// Counts the polygons around each vertex into around_start[v + 2], after checking each
// polygon's corners.
template <bool only_triangles> bool Ring_walk::count()
{
  around_start.assign(vertices + 2, 0);
  Ring_start* const in = around_start.data() + 2;
  const unsigned largest = static_cast<unsigned>(vertices - 1);
  auto is_outside = [largest](int c) { return static_cast<unsigned>(c) > largest; };
  bool repeats = false;
  for (std::size_t k = 0; k < polygons; ++k) {
    const int* corner = only_triangles ? index + 4 * k : corners_of(k);
    const int n = only_triangles ? 3 : size_of(k);
    bool over = false;
    for (int j = 0; j < n; ++j)
      over |= is_outside(corner[j]);
    if (over) {
      outside = {static_cast<std::ptrdiff_t>(k), *std::find_if(corner, corner + n, is_outside)};
      return false;
    }
    corners += static_cast<std::size_t>(n);
    if (n != 3) {
      each_vertex_once(corner, n, [&](int v) { ++in[v]; });
      continue;
    }
    const int a = corner[0], b = corner[1], c = corner[2];
    const bool ab = a == b, ac = a == c, bc = b == c;
    repeats |= ab | ac | bc;
    ++in[a];
    in[b] += !ab;
    in[c] += !ac & !bc;
  }
  plain = triangles && !repeats;
  return true;
}

// Turns the counts into starts and writes each polygon's number into the rings of its
// vertices: around_start[v + 1] is where the next polygon of v goes, and once every polygon is
// written, the start of v + 1.
void Ring_walk::place()
{
  Ring_start total = 0;
  for (std::size_t v = 2; v < vertices + 2; ++v) {
    total += around_start[v];
    around_start[v] = total;
  }
  around.resize(total);
  Ring_start* const next = around_start.data() + 1;
  int* const out = around.data();
  if (plain)
    for (std::size_t k = 0; k < polygons; ++k) {
      const int* corner = index + 4 * k;
      const int polygon = static_cast<int>(k);
      out[next[corner[0]]++] = polygon;
      out[next[corner[1]]++] = polygon;
      out[next[corner[2]]++] = polygon;
    }
  else
    for (std::size_t k = 0; k < polygons; ++k) {
      const int polygon = static_cast<int>(k);
      each_vertex_once(corners_of(k), size_of(k), [&](int v) { out[next[v]++] = polygon; });
    }
  around_start.pop_back();
}

template <bool plain_triangles> void Ring_walk::build()
{
  ring_start.resize(vertices + 1);
  // Each corner adds at most its two neighbours, and an entry is written before it is known to
  // be new.
  one_ring.resize(2 * corners + 1);
  // Per vertex, the last vertex whose one-ring took it: nothing to clear after each ring.
  Table<int> taken_by(vertices);
  std::fill(taken_by.begin(), taken_by.end(), -1);
  int* const ring = one_ring.data();
  int* const last_taker = taken_by.data();
  std::size_t size = 0;
  int vertex = 0;
  auto add = [&](int u) {
    ring[size] = u;
    int& taker = last_taker[static_cast<std::size_t>(u)];
    size += taker != vertex;
    taker = vertex;
  };
  Meetings meetings;
  const int* const entries = index;
  const int* const polygon_of = around.data();
  const Ring_start* const first_of = around_start.data();
  Ring_start* const ring_first_of = ring_start.data();
  for (std::size_t v = 0; v < vertices; ++v) {
    vertex = static_cast<int>(v);
    ring_first_of[v] = static_cast<Ring_start>(size);
    const std::size_t r_end = first_of[v + 1];
    for (std::size_t r = first_of[v]; r < r_end; ++r) {
      const std::size_t k = static_cast<std::size_t>(polygon_of[r]);
      const int* corner = plain_triangles ? entries + 4 * k : corners_of(k);
      const int n = plain_triangles ? 3 : size_of(k);
      const int a = corner[0], b = corner[1], c = n == 3 ? corner[2] : 0;
      if (plain_triangles || (n == 3 && a != b && a != c && b != c)) {
        // The other two corners in their order in the triangle, chosen without a branch (which
        // way it goes is as good as random).
        add(a ^ ((a ^ b) & -static_cast<int>(a == vertex)));
        add(c ^ ((c ^ b) & -static_cast<int>(c == vertex)));
        continue;
      }
      const int j = static_cast<int>(std::find(corner, corner + n, vertex) - corner);
      if (std::find(corner + j + 1, corner + n, vertex) == corner + n) {
        add_corner_neighbours(corner, n, j, add);
        continue;
      }
      order_repeated_meetings(corner, n, vertex, meetings);
      for (const auto& meeting : meetings)
        add(meeting.second);
    }
  }
  ring_first_of[vertices] = static_cast<Ring_start>(size);
  one_ring.resize(size);
}

} // namespace

int Connectivity::build_polygon_tables(bool whole)
{
  // The polygon tables of an empty index are empty, and its max_index -2.
  polygon_sizes.clear();
  polygon_access.clear();
  if (whole) {
    triangulated_index.clear();
    max_index = -2;
  }
  if (index_polygon.empty())
    return 0;
  Polygon_work polygons(index_polygon, polygon_sizes, polygon_access,
                        whole ? &triangulated_index : nullptr,
                        Thread_pool::parts(index_polygon.size(), least_entries_per_part));
  Thread_pool::run_team(static_cast<int>(polygons.parts.size()),
                        [&](const Thread_pool::Team& team) { polygons.run(team); });

  if (polygons.fault == Fault::short_polygon) {
    const std::size_t i = static_cast<std::size_t>(polygons.short_at);
    const int counter = i == 0 || index_polygon[i - 1] == -1 ? 0 : 1;
    quill_fail("Error in build_size_and_polygon_access in Connectivity, polygon_size[%d] is "
               "less than 2 at index[%d]\n",
               counter, static_cast<int>(i));
  }
  if (polygons.fault == Fault::unterminated)
    quill_fail("Error index_polygon of size(%d) does not end with -1 [%d]\n", size_index(),
               index_polygon.back());
  if (whole)
    max_index = polygons.largest;
  return polygons.smallest;
}

void Connectivity::build_rings() const
{
  const Fault fault = ring_fault(max_index);
  if (fault == Fault::no_vertex)
    quill_fail("Error in build_one_ring, max_index=0\n");
  if (fault == Fault::too_many_vertices)
    quill_fail("Error in build_one_ring, vertex index [%d] is too large: the ring tables hold at "
               "most %d vertices in Connectivity\n",
               max_index, max_ring_vertices);
  auto fail_outside = [this](const std::pair<std::ptrdiff_t, int>& outside) {
    quill_fail("Error in build_one_ring, vertex index [%d] of polygon %d is not correct in "
               "Connectivity (max_index=%d)\n",
               outside.second, static_cast<int>(outside.first), max_index);
  };
  auto keep = [this](Table<Ring_start>& one_ring_start, Table<int>& one_ring,
                     Table<Ring_start>& polygon_ring_start, Table<int>& polygon_ring) {
    rings.one_ring_start = std::move(one_ring_start);
    rings.one_ring_data = std::move(one_ring);
    rings.polygon_ring_start = std::move(polygon_ring_start);
    rings.polygon_ring_data = std::move(polygon_ring);
    rings.due.store(false, std::memory_order_release);
  };
  const int parts = Thread_pool::parts(index_polygon.size(), least_entries_per_part);
  if (parts == 1) {
    Ring_walk walk(index_polygon.data(), polygon_sizes, polygon_access, max_index);
    if (!walk.run())
      fail_outside(walk.outside);
    keep(walk.ring_start, walk.one_ring, walk.around_start, walk.around);
    return;
  }
  Ring_work ring_work;
  Table<int> one_ring;
  Thread_pool::run_team(parts, [&](const Thread_pool::Team& team) {
    ring_work.run(team, index_polygon.data(), polygon_sizes, polygon_access, max_index, one_ring);
  });
  if (ring_work.bad >= 0)
    fail_outside(ring_work.outside[static_cast<std::size_t>(ring_work.bad)]);
  keep(ring_work.ring_start, one_ring, ring_work.around_start, ring_work.around);
}

void Connectivity::build_due_rings() const
{
  if (!rings.due.load(std::memory_order_acquire))
    return;
  std::lock_guard<std::mutex> lock(rings.building);
  if (rings.due.load(std::memory_order_relaxed))
    build_rings();
}

void Connectivity::drop_rings()
{
  rings.due.store(false, std::memory_order_relaxed);
  rings.one_ring_start = Table<Ring_start>();
  rings.one_ring_data = Table<int>();
  rings.polygon_ring_start = Table<Ring_start>();
  rings.polygon_ring_data = Table<int>();
}

Connectivity::Rings::Rings(const Rings& other)
{
  *this = other;
}

Connectivity::Rings::Rings(Rings&& other) noexcept
{
  *this = std::move(other);
}

Connectivity::Rings& Connectivity::Rings::operator=(const Rings& other)
{
  if (this == &other)
    return *this;
  std::lock_guard<std::mutex> lock(other.building);
  one_ring_start = other.one_ring_start;
  one_ring_data = other.one_ring_data;
  polygon_ring_start = other.polygon_ring_start;
  polygon_ring_data = other.polygon_ring_data;
  due.store(other.due.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return *this;
}

Connectivity::Rings& Connectivity::Rings::operator=(Rings&& other) noexcept
{
  one_ring_start = std::move(other.one_ring_start);
  one_ring_data = std::move(other.one_ring_data);
  polygon_ring_start = std::move(other.polygon_ring_start);
  polygon_ring_data = std::move(other.polygon_ring_data);
  due.store(other.due.load(std::memory_order_relaxed), std::memory_order_relaxed);
  other.due.store(false, std::memory_order_relaxed);
  return *this;
}

int Connectivity::build_one_ring()
{
  build_rings();
  return 0;
}

int Connectivity::build_all_index()
{
  Rollback_on_failure empty_tables([this] {
    max_index = -1;
    polygon_sizes.clear();
    polygon_access.clear();
    triangulated_index.clear();
    drop_rings();
  });
  drop_rings();
  // The rings are left to their first query, unless building them reports a fault: max_index
  // was checked just above, and a corner outside [0, max_index] can only be below -1.
  const int smallest = build_polygon_tables(true);
  if (ring_fault(max_index) != Fault::none || smallest < -1)
    build_rings();
  else
    rings.due.store(true, std::memory_order_release);
  return 0;
}

int Connectivity::triangulate()
{
  if (triangulated_index.size() % 3 != 0)
    quill_fail("Error in triangulate() in Connectivity, size of triangulated_index is not "
               "multiple of 3 (%d)\n",
               static_cast<int>(triangulated_index.size()));
  // The rings are rebuilt from the new index below.
  drop_rings();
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
