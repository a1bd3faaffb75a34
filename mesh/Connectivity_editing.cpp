// Editing single polygons of a Connectivity, searching, and the free operators.
#include "mesh/Connectivity.hpp"

#include "common/fail.hpp"

#include <algorithm>
#include <ostream>

namespace quillmoor
{

namespace
{

// The message delete_polygon shares with set_index.
[[noreturn]] void bad_polygon_for_set_index(int k, int entries)
{
  quill_fail("Error k_polygon[%d] is not correct in set_index in Connectivity (number of polygon: "
             "%d)\n",
             k, entries);
}

// Corner values are copied unshifted, so the polygons of both operands refer to the same vertex
// numbering. The callers run build_all_index once, after their last append.
void append_polygons(Connectivity& to, const Connectivity& from)
{
  for (int k = 0; k < from.polygon_number(); ++k)
    to.add_polygon(from.get_index_of_polygon(k));
}

} // namespace

int Connectivity::set_index(int k, int j, int value)
{
  // The range check below reads polygon_access directly, so tables still due have to be built
  // before it.
  build_due_tables();
  const int entries = static_cast<int>(polygon_access.size());
  if (k < 0 || k >= entries)
    bad_polygon_for_set_index(k, entries);
  const int size = polygon_size(k);
  if (j < 0 || j >= size)
    quill_fail("Error k_index[%d] is not correct with size[%d] of polygon[%d]\n", j, size, k);
  // Rings still due are built from the corners as they were before the write. This function does
  // not rebuild them afterwards; build_one_ring does that on request.
  build_due_rings();
  index_polygon[static_cast<std::size_t>(polygon_access[static_cast<std::size_t>(k)] + j)] = value;
  return 0;
}

// Replaces the corners of polygon k, possibly by a different number of them. The new index is put
// together in a separate vector from the entries before k, the new corners with their -1, and the
// entries from polygon k + 1 on. Both checks come before the swap, so a refused call leaves
// index_polygon as it was.
int Connectivity::set_polygon(int k, const std::vector<int>& corners)
{
  build_due_tables();
  const int entries = static_cast<int>(polygon_access.size());
  if (k < 0 || k >= entries)
    quill_fail("Error k_polygon[%d] is not correct in set_polygon in Connectivity (number of "
               "polygon: %d)\n",
               k, entries);
  auto start = index_polygon.begin() + polygon_access[static_cast<std::size_t>(k)];
  std::vector<int> index(index_polygon.begin(), start);
  if (corners.size() < 3)
    quill_fail("Error polygon size [%d] is <3 in set_polygon(%d) in Connectivity\n",
               static_cast<int>(corners.size()), k);
  index.insert(index.end(), corners.begin(), corners.end());
  index.push_back(-1);
  if (k + 1 < entries)
    index.insert(index.end(),
                 index_polygon.begin() + polygon_access[static_cast<std::size_t>(k) + 1],
                 index_polygon.end());
  index_polygon.swap(index);
  // A new size shifts the start of every later polygon, so the derived tables have to be made
  // again.
  build_all_index();
  return 0;
}

int Connectivity::delete_polygon(int k)
{
  build_due_tables();
  const int entries = static_cast<int>(polygon_access.size());
  if (k < 0 || k >= entries)
    bad_polygon_for_set_index(k, entries);
  auto start = index_polygon.begin() + polygon_access[static_cast<std::size_t>(k)];
  // Erasing up to the next polygon's start takes the -1 of k along: in 0 1 2 -1 2 1 3 -1, deleting
  // polygon 0 removes four entries and leaves 2 1 3 -1. Later polygons move down by one number.
  if (k + 1 < entries)
    index_polygon.erase(start,
                        index_polygon.begin() + polygon_access[static_cast<std::size_t>(k) + 1]);
  else
    index_polygon.erase(start, index_polygon.end());
  build_all_index();
  return 0;
}

int Connectivity::find_polygon(const std::vector<int>& corners) const
{
  build_due_tables();
  std::vector<int> sorted(corners);
  std::sort(sorted.begin(), sorted.end());
  // A repeated corner would spoil the pair count below: 1 1 2 against itself gives 2 + 2 + 1 = 5
  // pairs, not 3.
  auto repeated = std::adjacent_find(sorted.begin(), sorted.end());
  if (repeated != sorted.end())
    quill_fail("Error polygon given in find_polygon in Connectivity is not correct, two index are "
               "the same=degenerated polygon [%d]\n",
               *repeated);

  const std::size_t length = corners.size();
  for (std::size_t n = 0; n < polygon_sizes.size(); ++n) {
    // Pairs (entry of corners, corner of n) with equal values; 0 unless the sizes agree.
    std::size_t equal_pairs = 0;
    if (static_cast<std::size_t>(polygon_sizes[n]) == length) {
      const int* corner = index_polygon.data() + polygon_access[n];
      // Order and direction do not matter: 2 0 1 finds the polygon 0 1 2 with 1 + 1 + 1 = 3 pairs.
      for (int value : corners)
        equal_pairs += static_cast<std::size_t>(std::count(corner, corner + length, value));
    }
    if (equal_pairs == length)
      return static_cast<int>(n);
  }
  return -1;
}

// Removes the first match only and returns -1 when there is none. A polygon with a repeated corner
// fails in find_polygon instead.
int Connectivity::delete_given_polygon(std::vector<int> corners)
{
  const int k = find_polygon(corners);
  if (k == -1)
    return -1;
  delete_polygon(k);
  return 0;
}

int Connectivity::flip_polygon(int k)
{
  if (k < 0 || k >= polygon_number())
    quill_fail("Error in flip_polygon(%d), N_polygon=%d\n", k, polygon_number());
  build_due_rings();
  auto first = index_polygon.begin() + polygon_access[static_cast<std::size_t>(k)];
  // The first corner stays in place while the rest are reversed: 4 5 6 7 becomes 4 7 6 5.
  std::reverse(first + 1, first + polygon_sizes[static_cast<std::size_t>(k)]);
  return 0;
}

int Connectivity::flip_polygon()
{
  for (int k = 0; k < polygon_number(); ++k)
    flip_polygon(k);
  return 0;
}

Connectivity operator+(const Connectivity& a, const std::vector<int>& polygon)
{
  Connectivity sum;
  append_polygons(sum, a);
  sum.add_polygon(polygon);
  sum.build_all_index();
  return sum;
}

Connectivity operator+(const std::vector<int>& polygon, const Connectivity& a)
{
  // The polygon still goes after those of a, as the last one.
  return a + polygon;
}

Connectivity operator+(const Connectivity& a, const Connectivity& b)
{
  Connectivity sum;
  append_polygons(sum, a);
  append_polygons(sum, b);
  sum.build_all_index();
  return sum;
}

Connectivity operator-(const Connectivity& a, const std::vector<int>& polygon)
{
  Connectivity difference(a);
  difference.delete_given_polygon(polygon);
  return difference;
}

Connectivity operator-(const Connectivity& a, const Connectivity& b)
{
  Connectivity difference(a);
  // Each polygon of b removes at most one match, and one without a match is skipped. Searching
  // anew each time allows for the numbers shifted by earlier deletions.
  for (int k = 0; k < b.polygon_number(); ++k)
    difference.delete_given_polygon(b.get_index_of_polygon(k));
  return difference;
}

// Compares polygon by polygon and corner by corner, so 0 1 2 and 1 2 0 differ here although
// find_polygon matches them.
bool operator==(const Connectivity& a, const Connectivity& b)
{
  if (a.polygon_number() != b.polygon_number())
    return false;
  for (int k = 0; k < a.polygon_number(); ++k) {
    const int size = a.polygon_size(k);
    if (size != b.polygon_size(k))
      return false;
    const int* corner_a = a.get_index() + a.get_polygon_access(k);
    const int* corner_b = b.get_index() + b.get_polygon_access(k);
    if (!std::equal(corner_a, corner_a + size, corner_b))
      return false;
  }
  return true;
}

bool operator!=(const Connectivity& a, const Connectivity& b)
{
  return !(a == b);
}

// Writes one line per polygon, its size and then its corners, such as 3 [0,1,2].
std::ostream& operator<<(std::ostream& out, const Connectivity& c)
{
  for (int k = 0; k < c.polygon_number(); ++k) {
    const int size = c.polygon_size(k);
    const int* corner = c.get_index() + c.get_polygon_access(k);
    out << size << " [";
    for (int j = 0; j < size; ++j) {
      if (j > 0)
        out << ',';
      out << corner[j];
    }
    out << "]" << std::endl;
  }
  return out;
}

} // namespace quillmoor
