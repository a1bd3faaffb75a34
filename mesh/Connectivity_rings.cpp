// Connectivity's rings: the one-ring and polygon ring of every vertex, built at the first query
// in parts on threads (Ring_build_in_parts) or in order on the calling thread
// (Ring_build_in_order).
#include "mesh/Connectivity.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "mesh/Connectivity_build.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

namespace quillmoor
{

namespace
{

using namespace connectivity_build;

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

// Adds the neighbours vertex meets in polygon corner[0, n) (which holds it), in their order;
// plain: a triangle of three different vertices.
template <bool plain, typename Add>
inline void add_polygon_neighbours(const int* corner, int n, int vertex, Meetings& meetings,
                                   const Add& add)
{
  const int a = corner[0], b = corner[1], c = n == 3 ? corner[2] : 0;
  if (plain || (n == 3 && a != b && a != c && b != c)) {
    // The other two corners in their order in the triangle, chosen without a branch (which way
    // it goes is as good as random).
    add(a ^ ((a ^ b) & -static_cast<int>(a == vertex)));
    add(c ^ ((c ^ b) & -static_cast<int>(c == vertex)));
    return;
  }
  const int j = static_cast<int>(std::find(corner, corner + n, vertex) - corner);
  if (std::find(corner + j + 1, corner + n, vertex) == corner + n) {
    add_corner_neighbours(corner, n, j, add);
    return;
  }
  order_repeated_meetings(corner, n, vertex, meetings);
  for (const auto& meeting : meetings)
    add(meeting.second);
}

// What the parts of the ring build share. The corners are counting-sorted by vertex in two
// steps: each part takes the polygons whose terminators lie in its range of the index and
// writes their corners' positions into buckets of 2^shift vertices, one after the other in
// polygon order; then each part owns a run of buckets, sorts each bucket by vertex, builds the
// polygon rings of its vertices and counts their one-rings. Once every part has counted, the
// one-ring table is made at its size and each part writes its vertices' one-rings into it from
// their polygon rings: no table of room for the one-rings is held beside the final one. The tables
// never depend on how the work is cut. On several threads the work is cut into a few parts per
// thread, each thread taking the next part not yet taken at each step, so that a thread that is
// slowed (or kept from running a while) holds up the others less.
struct Ring_build_in_parts {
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
  // The one-ring starts, first counted from each part's first.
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
    // The one-ring being counted: room for the two entries each use of its vertex can add, and
    // one more (an entry is written before it is known to be new).
    std::vector<int> ring;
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
  void write_one_rings(int part, Scratch& scratch, Table<int>& one_ring);
};

void Ring_build_in_parts::run(const Thread_pool::Team& team, const int* index_entries,
                              const Table<int>& polygon_sizes, const Table<int>& polygon_access,
                              int largest, Table<int>& one_ring)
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
  Scratch scratch;
  scratch.marks.assign(static_cast<std::size_t>(vertices), 0);
  each_part(2, [&](int p) { build(p, scratch); });
  team.sync();
  if (part == 0) {
    gather();
    one_ring.resize(ring_start.back());
  }
  team.sync();
  each_part(3, [&](int p) { write_one_rings(p, scratch, one_ring); });
}

// Rebases the part's starts, and writes its vertices' one-rings from their polygon rings.
void Ring_build_in_parts::write_one_rings(int part, Scratch& scratch, Table<int>& one_ring)
{
  rebase(part);
  const std::size_t p = static_cast<std::size_t>(part);
  const std::size_t v_first = static_cast<std::size_t>(first_vertex(first_bucket[p]));
  const std::size_t v_last = static_cast<std::size_t>(first_vertex(first_bucket[p + 1]));
  unsigned char* const marks = scratch.marks.data();
  int* const out = one_ring.data();
  const int* const polygon_of = around.data();
  const int* const entries = index;
  const int* const size_of = sizes;
  const int* const start_of = access;
  const bool only_triangles = triangles;
  std::size_t size = ring_base[p];
  std::size_t end = size;
  // The entry written after a ring is full goes here, not into the next vertex's (which may
  // be another part's).
  int spare = 0;
  auto add = [&](int u) {
    *(size < end ? out + size : &spare) = u;
    unsigned char& m = marks[static_cast<std::size_t>(u)];
    size += 1u - m;
    m = 1;
  };
  for (std::size_t v = v_first; v < v_last; ++v) {
    const int vertex = static_cast<int>(v);
    const std::size_t first = ring_start[v];
    end = v + 1 < v_last ? ring_start[v + 1] : ring_base[p] + ring_count[p];
    const std::size_t r_end =
        v + 1 < v_last ? around_start[v + 1] : around_base[p] + around_count[p];
    for (std::size_t r = around_start[v]; r < r_end; ++r) {
      const std::size_t k = static_cast<std::size_t>(polygon_of[r]);
      const int* corner =
          entries + (only_triangles ? 4 * k : static_cast<std::size_t>(start_of[k]));
      add_polygon_neighbours<false>(corner, only_triangles ? 3 : size_of[k], vertex,
                                    scratch.meetings, add);
    }
    for (std::size_t r = first; r < end; ++r)
      marks[static_cast<std::size_t>(out[r])] = 0;
  }
}

void Ring_build_in_parts::lay_out(int team_size)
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
  around_count.resize(count);
  ring_count.resize(count);
  around_base.resize(count);
  ring_base.resize(count);
  around_start.resize(static_cast<std::size_t>(vertices) + 1);
  ring_start.resize(static_cast<std::size_t>(vertices) + 1);
}

// Writes the part's words of the terminator bits and counts its corners by bucket.
void Ring_build_in_parts::count(int part)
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
void Ring_build_in_parts::place_buckets()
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
}

void Ring_build_in_parts::scatter(int part)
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

// Sorts the part's buckets by vertex, builds the polygon rings of their vertices and counts their
// one-rings. The polygon ring entries replace the sorted positions in place (never more of them
// than positions), moved together later when a polygon held a vertex more than once.
void Ring_build_in_parts::build(int part, Scratch& scratch)
{
  const std::size_t p = static_cast<std::size_t>(part);
  const std::size_t bucket_first = first_bucket[p], bucket_last = first_bucket[p + 1];
  // The one-ring entries before the vertex's, and the vertex's in scratch.ring.
  std::size_t size = 0;
  std::size_t ring_size = 0;
  int* ring_data = nullptr;
  unsigned char* const marks = scratch.marks.data();
  auto add = [&](int u) {
    ring_data[ring_size] = u;
    unsigned char& m = marks[static_cast<std::size_t>(u)];
    ring_size += 1u - m;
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
      if (scratch.ring.size() < 2 * (uses_end - use) + 1)
        scratch.ring.resize(2 * (uses_end - use) + 1);
      ring_data = scratch.ring.data();
      ring_size = 0;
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
      for (std::size_t r = 0; r < ring_size; ++r)
        marks[static_cast<std::size_t>(ring_data[r])] = 0;
      size += ring_size;
    }
  }
  around_count[p] = written - bucket_start[bucket_first];
  ring_count[p] = size;
}

// Places the parts' entries one after the other and makes room for the one-rings.
void Ring_build_in_parts::gather()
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
}

void Ring_build_in_parts::rebase(int part)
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

// The rings on the calling thread, without the buckets and part tables of Ring_build_in_parts: the
// polygons around each vertex are counted straight into the polygon-ring starts and written
// into the polygon-ring table in polygon order (so each vertex's in increasing order); then
// each vertex's one-ring is built from the corners of its polygons. A mesh of triangles only
// (by far the most common) is read by position, triangle k at entry 4 k.
struct Ring_build_in_order {
  Ring_build_in_order(const int* index_entries, const Table<int>& polygon_sizes,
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

bool Ring_build_in_order::run()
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
template <bool only_triangles> bool Ring_build_in_order::count()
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
void Ring_build_in_order::place()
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

template <bool plain_triangles> void Ring_build_in_order::build()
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
      add_polygon_neighbours<plain_triangles>(corner, n, vertex, meetings, add);
    }
  }
  ring_first_of[vertices] = static_cast<Ring_start>(size);
  one_ring.resize(size);
}

} // namespace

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
    Ring_build_in_order in_order(index_polygon.data(), polygon_sizes, polygon_access, max_index);
    if (!in_order.run())
      fail_outside(in_order.outside);
    keep(in_order.ring_start, in_order.one_ring, in_order.around_start, in_order.around);
    return;
  }
  Ring_build_in_parts in_parts;
  Table<int> one_ring;
  Thread_pool::run_team(parts, [&](const Thread_pool::Team& team) {
    in_parts.run(team, index_polygon.data(), polygon_sizes, polygon_access, max_index, one_ring);
  });
  if (in_parts.bad >= 0)
    fail_outside(in_parts.outside[static_cast<std::size_t>(in_parts.bad)]);
  keep(in_parts.ring_start, one_ring, in_parts.around_start, in_parts.around);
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

} // namespace quillmoor
