// Connectivity's derived tables: polygon sizes and starts, fan triangles and the largest
// vertex index, built in parts on threads; triangulating the index.
#include "mesh/Connectivity.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "mesh/Connectivity_build.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quillmoor
{

namespace
{

using namespace connectivity_build;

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

// What one pass over the entries [first, last) of an index finds: the largest and smallest
// entries, the terminators, whether one of them ends a polygon of fewer than 2 corners (it is
// one of the first two entries, or one of the two before it is a terminator) and, when asked
// for, whether the terminators are the entries 3, 7, 11 ... of the index and no others (every
// polygon a triangle).
struct Entry_scan {
  int largest = -2;
  int smallest = 0;
  unsigned terminators = 0;
  bool short_end = false;
  bool triangles = false;
};

// One loop without branches, which the compiler vectorises (the place of an entry among four
// taken in 32 bits, as the entries).
template <bool triangles>
Entry_scan scan_entries(const int* index, std::size_t first, std::size_t last)
{
  int largest = -2, smallest = 0;
  unsigned terminators = 0, short_end = 0, misplaced = 0;
  auto take = [&](std::size_t i) {
    const int entry = index[i];
    largest = std::max(largest, entry);
    smallest = std::min(smallest, entry);
    const unsigned end = entry == -1;
    terminators += end;
    if constexpr (triangles)
      misplaced |= end ^ ((static_cast<unsigned>(i) & 3u) == 3u);
    return end;
  };
  const std::size_t head = std::min(std::max(first, std::size_t(2)), last);
  for (std::size_t i = first; i < head; ++i)
    short_end |= take(i);
  for (std::size_t i = head; i < last; ++i)
    short_end |= take(i) & ((index[i - 1] == -1) | (index[i - 2] == -1));
  return {largest, smallest, terminators, short_end != 0, triangles && misplaced == 0};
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
  // Where the part's last terminator and its first short polygon lie is looked for after the
  // scan.
  const Entry_scan scan = scan_entries<false>(index, first, last);
  part.largest = scan.largest;
  part.smallest = scan.smallest;
  part.terminators = scan.terminators;
  if (scan.terminators > 0) {
    std::size_t i = last - 1;
    while (index[i] != -1)
      --i;
    part.last = static_cast<std::ptrdiff_t>(i);
  }
  if (scan.short_end)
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
  build_due_tables();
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
  build_due_tables();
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
  build_due_tables();
  build_due_rings();
  int largest = -2;
  for (int entry : index_polygon)
    largest = std::max(largest, entry);
  max_index = largest;
  return 0;
}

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

namespace
{

// Whether building the tables of the index would report a fault, and into triangles whether
// every polygon is a triangle: one pass in parts on the library's threads, without writing any
// table.
bool index_has_fault(const std::vector<int>& index, bool& triangles)
{
  triangles = false;
  if (index.back() != -1)
    return true;
  const int parts = Thread_pool::parts(index.size(), least_entries_per_part);
  std::vector<Entry_scan> scans(static_cast<std::size_t>(parts));
  Thread_pool::run(parts, [&](int p) {
    scans[static_cast<std::size_t>(p)] =
        scan_entries<true>(index.data(), Thread_pool::part_start(index.size(), parts, p),
                           Thread_pool::part_start(index.size(), parts, p + 1));
  });
  int largest = -2, smallest = 0;
  bool all_triangles = true;
  for (const Entry_scan& scan : scans) {
    if (scan.short_end)
      return true;
    largest = std::max(largest, scan.largest);
    smallest = std::min(smallest, scan.smallest);
    all_triangles &= scan.triangles;
  }
  triangles = all_triangles;
  return ring_fault(largest) != Fault::none || smallest < -1;
}

} // namespace

int Connectivity::build_all_index()
{
  due_tables.store(false, std::memory_order_relaxed);
  // An index the build would find a fault in is built at once, so that the fault is reported
  // here as always.
  due_triangles = false;
  if (!tables_on_first_use || index_polygon.empty() ||
      index_has_fault(index_polygon, due_triangles)) {
    build_tables_now(false);
    return 0;
  }
  // As before the first build, until the first use builds them.
  drop_rings();
  max_index = -1;
  polygon_sizes.clear();
  polygon_access.clear();
  triangulated_index.clear();
  due_tables.store(true, std::memory_order_release);
  return 0;
}

void Connectivity::build_tables_when_due() const
{
  std::lock_guard<std::mutex> lock(building_tables);
  if (due_tables.load(std::memory_order_relaxed))
    const_cast<Connectivity*>(this)->build_tables_now(true);
}

void Connectivity::build_tables_now(bool clear_due)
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
  // Only now may other threads read the tables: the rings are built or due.
  if (clear_due)
    due_tables.store(false, std::memory_order_release);
}

int Connectivity::triangulate()
{
  build_due_tables();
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

} // namespace quillmoor
