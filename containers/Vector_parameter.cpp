// Vector_parameter: sizing of its integer and real lists and their failure messages.
#include "containers/Vector_parameter.hpp"

#include "common/fail.hpp"

namespace quillmoor
{

// Keeps two separate arrays of numbered lists, one of ints and one of doubles, and sizes them at
// two levels. The one-argument resize calls set how many lists there are; the two-argument ones
// set the length of one list, which must already exist. A bad list number goes to quill_fail with
// the current count, and the inline getters reach the same exit through the failure functions at
// the end.
int Vector_parameter::resize_int(int count)
{
  // Growing may move the lists, so a reference taken earlier from get_int(k) must be fetched
  // again.
  v_int.resize(static_cast<std::size_t>(count));
  return 0;
}

int Vector_parameter::resize_double(int count)
{
  v_double.resize(static_cast<std::size_t>(count));
  return 0;
}

int Vector_parameter::destroy()
{
  v_int.clear();
  v_double.clear();
  return 0;
}

int Vector_parameter::size_int(int k) const
{
  // valid compares as unsigned, so with 3 lists both 3 and -1 fail the one test.
  if (!valid(k, v_int))
    quill_fail("Error in size_int(%d) in Vector_parameter, size=%d\n", k, size_int());
  return v_int[static_cast<std::size_t>(k)].size();
}

int Vector_parameter::size_double(int k) const
{
  if (!valid(k, v_double))
    quill_fail("Error in size_double(%d) in Vector_parameter, size=%d\n", k, size_double());
  return v_double[static_cast<std::size_t>(k)].size();
}

int Vector_parameter::resize_int(int k, int n)
{
  if (!valid(k, v_int))
    quill_fail("Error in resize_int(%d,%d) in Vector_parameter, size=%d\n", k, n, size_int());
  return v_int[static_cast<std::size_t>(k)].resize(n);
}

int Vector_parameter::resize_double(int k, int n)
{
  if (!valid(k, v_double))
    quill_fail("Error in resize_double(%d,%d) in Vector_parameter, size=%d\n", k, n, size_double());
  return v_double[static_cast<std::size_t>(k)].resize(n);
}

void Vector_parameter::get_int_failure(int k) const
{
  quill_fail("Error in get_int(%d) in Vector_parameter, size=%d\n", k, size_int());
}

void Vector_parameter::get_double_failure(int k) const
{
  quill_fail("Error in get_double(%d) in Vector_parameter, size=%d\n", k, size_double());
}

void Vector_parameter::get_int_failure(int k, int i) const
{
  quill_fail("Error in get_int(%d,%d) in Vector_parameter, size=%d\n", k, i, size_int());
}

void Vector_parameter::get_double_failure(int k, int i) const
{
  quill_fail("Error in get_double(%d,%d) in Vector_parameter, size=%d\n", k, i, size_double());
}

} // namespace quillmoor
