// Connectivity: access to the index and its derived tables, and appending polygons.
#include "mesh/Connectivity.hpp"

#include "common/fail.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace quillmoor
{

namespace
{

// A position k is valid for a table of size entries when 0 <= k < size, so for an empty table
// every k is outside. The comparison is made in size_t, which keeps a large size from being
// narrowed to int.
bool outside(int k, std::size_t size)
{
  return k < 0 || static_cast<std::size_t>(k) >= size;
}

// Ring v of flat ring tables.
template <typename Starts, typename Data>
int_vector ring_of(const Starts& start, const Data& data, int v)
{
  // start must hold an entry v + 1, which callers ensure by testing v against ring_vertices().
  // With starts 0, 2, 5, vertex 1 gets data entries 2, 3 and 4; two equal starts give an empty
  // ring. The ring is a copy, so changing it leaves the tables alone.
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
  // The build must precede the size test: while the tables are due, triangulated_index does not
  // yet describe the index.
  build_due_tables();
  if (triangulated_index.size() % 3 != 0)
    quill_fail("Error size of triangulated_index [%d] is not multiple of 3\n",
               static_cast<int>(triangulated_index.size()));
  return static_cast<int>(triangulated_index.size() / 3);
}

// Tested against index_polygon itself, so entries appended since the last build are reachable
// here, terminators included, and no table needs building.
std::size_t Connectivity::entry_position(int i, const char* name) const
{
  if (outside(i, index_polygon.size()))
    quill_fail("Error in %s(%d) with size %d in Connectivity\n", name, i, size_index());
  return static_cast<std::size_t>(i);
}

// k is tested against polygon_sizes, so a polygon appended since the last build is refused until
// the tables are rebuilt: build_due_tables acts on tables marked due, not on stale ones.
void Connectivity::check_polygon(int k, const char* name) const
{
  build_due_tables();
  if (outside(k, polygon_sizes.size()))
    quill_fail("Error in %s, k_polygon(%d) is not correct with size %d in Connectivity\n", name, k,
               polygon_number());
}

std::size_t Connectivity::corner_position(int k, int j, const char* name) const
{
  check_polygon(k, name);
  const int size = polygon_sizes[static_cast<std::size_t>(k)];
  // Without the upper bound, j equal to size would land on the terminator and a larger j in the
  // next polygon.
  if (j < 0 || j >= size)
    quill_fail("Error in %s, k_index(%d) is not correct for polygon %d in Connectivity. This "
               "polygon has size=%d\n",
               name, j, k, size);
  // For the index 0 1 2 3 -1 4 5 6 -1 the starts are 0 and 5, so corner 2 of polygon 1 is position
  // 7, which holds vertex 6.
  return static_cast<std::size_t>(polygon_access[static_cast<std::size_t>(k)] + j);
}

// Overloading picks this version on any non-const object, even for a plain read, so such a read
// also builds due tables and rings. The const version returns a value and builds nothing.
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

// The caller writes through the reference after this returns, where the write can't be noticed.
// Whatever is due is therefore built now, from the unchanged index; the tables then stay as they
// were until the next build. The polygon tables come first because the rings are built from them.
int& Connectivity::entry_to_change(std::size_t i)
{
  build_due_tables();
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
  build_due_tables();
  if (outside(k, polygon_sizes.size()))
    quill_fail("Error in polygon_size in Connectivity, k_polygon[%d] with size[%d]\n", k,
               polygon_number());
  return polygon_sizes[static_cast<std::size_t>(k)];
}

int Connectivity::get_polygon_access(int k) const
{
  build_due_tables();
  if (outside(k, polygon_sizes.size()))
    quill_fail("Error in Connectivity in get_polygon_access(%d), polygon_number()=%d\n", k,
               polygon_number());
  return polygon_access[static_cast<std::size_t>(k)];
}

// The copy stops before the terminator, so its size is the polygon's corner count.
std::vector<int> Connectivity::get_index_of_polygon(int k) const
{
  check_polygon(k, "get_index");
  auto first = index_polygon.begin() + polygon_access[static_cast<std::size_t>(k)];
  return std::vector<int>(first, first + polygon_sizes[static_cast<std::size_t>(k)]);
}

std::size_t Connectivity::triangle_entry_position(int i) const
{
  build_due_tables();
  if (outside(i, triangulated_index.size()))
    quill_fail("Error in get_index_triangulated in Connectivity, k_index[%d] with size[%d]\n", i,
               static_cast<int>(triangulated_index.size()));
  return static_cast<std::size_t>(i);
}

std::size_t Connectivity::triangle_corner_position(int t, int c) const
{
  build_due_tables();
  // The size named is the number of triangles, the range of t.
  const std::size_t triangles = triangulated_index.size() / 3;
  if (outside(t, triangles))
    quill_fail("Error in get_index_triangulated in Connectivity, k_triangle[%d] with size[%d]\n", t,
               static_cast<int>(triangles));
  if (c < 0 || c > 2)
    quill_fail("Error in get_index_triangulated in Connectivity, k_index[%d] should be between 0 "
               "and 2\n",
               c);
  // Corner 1 of triangle 2 is entry 3 * 2 + 1 = 7.
  return 3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(c);
}

// A write through this reference changes the triangle table alone; index_polygon keeps its
// corners.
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
  build_due_tables();
  build_due_rings();
  // A start table holds one entry more than there are vertices: a max_index of 6 gives 8 starts
  // and 7 vertices. The test for empty keeps size() - 1 from wrapping round when no rings were
  // built.
  return rings.one_ring_start.empty() ? 0 : static_cast<int>(rings.one_ring_start.size() - 1);
}

int_vector Connectivity::get_one_ring(int v) const
{
  // The call to ring_vertices() also builds due rings, so it has to come before ring_of reads
  // them.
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
  // The vertex comes from the index as it is now, while the rings date from their last build. An
  // entry edited since may name a vertex they don't cover, hence the range test.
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
  // Tested before anything changes, so a polygon refused for having too few corners leaves the
  // index and its tables as they were.
  check_corners(corners, n);
  // Due tables and rings are built before the insertion, so they describe the polygons up to the
  // last build_all_index and not the new one. corners must not point into index_polygon, since the
  // insertion may move its storage.
  build_due_tables();
  build_due_rings();
  index_polygon.insert(index_polygon.end(), corners, corners + n);
  index_polygon.push_back(-1);
  return 0;
}

void Connectivity::check_corners(const int* corners, int n, long long polygon)
{
  // The place of a read polygon: its number, and what is wrong with it; none for others.
  auto place = [polygon](const std::string& reason) {
    // With the default polygon of -1 the place stays blank.
    Failure_place where;
    if (polygon >= 0) {
      where.polygon = polygon;
      where.reason = "polygon " + std::to_string(polygon) + " " + reason;
    }
    return where;
  };
  // This test has to come first: the shortcuts below read corners[0] to corners[2].
  if (n < 3)
    quill_fail_at(place("has " + std::to_string(n) + " corners"),
                  "Error polygon size [%d] in add_polygon<3\n", n);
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
  // Up to 8 corners are sorted in this array on the stack, so only longer polygons cost an
  // allocation.
  int small_copy[small];
  std::vector<int> large_copy;
  int* sorted = small_copy;
  if (n > small) {
    large_copy.resize(static_cast<std::size_t>(n));
    sorted = large_copy.data();
  }
  // A copy is sorted because the order of the corners carries the polygon's orientation and must
  // survive the check.
  std::copy(corners, corners + n, sorted);
  // Sorting makes equal indices neighbours: 5 2 5 7 5 becomes 2 5 5 5 7, which warns twice about
  // vertex 5.
  std::sort(sorted, sorted + n);
  for (int i = 1; i < n; ++i)
    if (sorted[i] == sorted[i - 1])
      quill_warn_at(place("names vertex " + std::to_string(sorted[i]) + " more than once"),
                    "Error polygon given in add_polygon in Connectivity is not correct, two index "
                    "are the same=degenerated polygon [%d]\n",
                    sorted[i]);
}

// first must be the first corner of a polygon, and the index must end with a terminator. Two
// terminators in a row count as a polygon of 0 corners, which fails. The pointers stay valid
// through the loop because check_corners does not touch the index.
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

// A polygon added entry by entry is complete once its -1 has been added.
int Connectivity::add_index(int entry)
{
  build_due_tables();
  build_due_rings();
  index_polygon.push_back(entry);
  return 0;
}

int Connectivity::set_index_polygon(std::vector<int>&& entries)
{
  // Built from the old entries before they are replaced, which also clears the due marks: a later
  // query then reads stale tables, as after any other change, instead of building from the new
  // entries unasked.
  build_due_tables();
  build_due_rings();
  index_polygon = std::move(entries);
  return 0;
}

std::vector<int>& Connectivity::index_to_fill()
{
  build_due_tables();
  build_due_rings();
  return index_polygon;
}

// Assigning a new object empties the tables, clears the due marks and sets max_index to -1. The
// move assignment does not carry tables_on_first_use over, so this object keeps its own setting.
int Connectivity::destroy()
{
  *this = Connectivity();
  return 0;
}

// Copies and moves

Connectivity::Connectivity(const Connectivity& other)
{
  *this = other;
}

Connectivity::Connectivity(Connectivity&& other) noexcept
{
  *this = std::move(other);
}

Connectivity& Connectivity::operator=(const Connectivity& other)
{
  if (this == &other)
    return *this;
  // Builds the source's tables, although it is const, so that the members copied below are
  // finished ones.
  other.build_due_tables();
  index_polygon = other.index_polygon;
  max_index = other.max_index;
  polygon_sizes = other.polygon_sizes;
  polygon_access = other.polygon_access;
  triangulated_index = other.triangulated_index;
  // The rings may still be due; their own assignment copies that state together with the tables.
  rings = other.rings;
  // Cleared even if this object's former tables were due, or the next query would rebuild the
  // tables just copied.
  due_tables.store(false, std::memory_order_relaxed);
  due_triangles = false;
  return *this;
}

Connectivity& Connectivity::operator=(Connectivity&& other) noexcept
{
  if (this == &other)
    return *this;
  index_polygon = std::move(other.index_polygon);
  max_index = other.max_index;
  polygon_sizes = std::move(other.polygon_sizes);
  polygon_access = std::move(other.polygon_access);
  triangulated_index = std::move(other.triangulated_index);
  rings = std::move(other.rings);
  // The due mark travels with the index, so the first query on this object builds the tables from
  // the entries it has taken over.
  due_tables.store(other.due_tables.load(std::memory_order_relaxed), std::memory_order_relaxed);
  due_triangles = other.due_triangles;
  // The source no longer holds the index its tables were due for, so its mark is cleared and a
  // later query on it builds nothing.
  other.due_tables.store(false, std::memory_order_relaxed);
  return *this;
}

} // namespace quillmoor
