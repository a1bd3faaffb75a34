// double_vector: the out-of-line members, failure messages and streaming.
#include "containers/double_vector.hpp"

#include "common/fail.hpp"

#include <cmath>

namespace quillmoor
{

// Holds the bulk append, the checked resize and the tolerant comparison of the list of doubles; !=
// is defined through ==, so the two cannot disagree.
int double_vector::add(std::vector<double>& values)
{
  double_list.insert(double_list.end(), values.begin(), values.end());
  return 0;
}

int double_vector::resize(int n)
{
  if (n < 0)
    quill_fail("error in resize in double_vector, size[%d] is not correct\n", n);
  double_list.resize(static_cast<std::size_t>(n), 0.0);
  return 0;
}

void double_vector::index_failure(int k) const
{
  quill_fail("Error in operator [] in double_vector, k_vertex [%d] is not correct because "
             "double_list.size()=[%d] \n",
             k, size());
}

bool operator==(const double_vector& a, const double_vector& b)
{
  if (a.double_list.size() != b.double_list.size())
    return false;
  // Written as a negated <= so that a NaN difference counts as unequal. Closeness does not chain:
  // 0 equals 0.000008, which equals 0.000016, yet 0 and 0.000016 differ.
  for (std::size_t i = 0; i < a.double_list.size(); ++i)
    if (!(std::fabs(a.double_list[i] - b.double_list[i]) <= 0.00001))
      return false;
  return true;
}

bool operator!=(const double_vector& a, const double_vector& b)
{
  return !(a == b);
}

} // namespace quillmoor
