// int_vector: the out-of-line members, arithmetic, failure messages and streaming.
#include "containers/int_vector.hpp"

#include "common/fail.hpp"

#include <algorithm>
#include <ostream>

namespace quillmoor
{

// Appends to, searches, resizes, compares, shifts and prints a list of ints. add_unique relies on
// exists, so its cost grows with the list, and the free functions go through get_vector instead of
// private access. Unlike the list of doubles, equality here is exact.
int int_vector::add(const std::vector<int>& values)
{
  // values must not be this list's own get_vector(): insert may not read from the vector it grows.
  int_list.insert(int_list.end(), values.begin(), values.end());
  return 0;
}

int int_vector::add_unique(int value)
{
  if (exists(value) != -1)
    return -1;
  int_list.push_back(value);
  return 0;
}

int int_vector::exists(int value) const
{
  auto found = std::find(int_list.begin(), int_list.end(), value);
  // The iterator distance is the position: 7 in {4, 7, 7} gives 1.
  return found == int_list.end() ? -1 : static_cast<int>(found - int_list.begin());
}

int int_vector::resize(int n)
{
  if (n < 0)
    quill_fail("error in resize in int_vector, size[%d] is not correct\n", n);
  int_list.resize(static_cast<std::size_t>(n), 0);
  return 0;
}

void int_vector::index_failure(int k) const
{
  quill_fail("Error in operator [] in int_vector, k_vertex [%d] is not correct because "
             "int_list.size()=[%d] \n",
             k, size());
}

bool operator==(const int_vector& a, const int_vector& b)
{
  return a.get_vector() == b.get_vector();
}

bool operator!=(const int_vector& a, const int_vector& b)
{
  return !(a == b);
}

int_vector operator+(const int_vector& v, int offset)
{
  // Works on a copy, so v is unchanged: {0, 1, 2} + 10 gives {10, 11, 12}.
  int_vector shifted(v);
  for (int& value : shifted.get_vector())
    value += offset;
  return shifted;
}

std::ostream& operator<<(std::ostream& out, const int_vector& v)
{
  const std::vector<int>& values = v.get_vector();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0)
      out << ',';
    out << values[i];
  }
  return out;
}

} // namespace quillmoor
