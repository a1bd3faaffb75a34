/// \file
/// A growable list of ints whose every indexed access is bounds-tested.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <vector>

namespace quillmoor
{

/// A growable list of ints whose every indexed access is bounds-tested: an index out of range
/// prints one line and ends the process (a failure). The polygon rings and vertex lists of a mesh
/// are int_vectors.
class int_vector
{
public:
  int_vector() = default;
  /// A list holding a copy of values.
  int_vector(const std::vector<int>& values) : int_list(values) {}

  /// The number of elements.
  int size() const { return static_cast<int>(int_list.size()); }

  /// Appending members return 0.
  ///@{
  int add(int value)
  {
    int_list.push_back(value);
    return 0;
  }
  int add(const std::vector<int>& values);
  ///@}
  /// Appends value unless it is already present; returns 0 when appended, -1 otherwise.
  int add_unique(int value);

  /// Position of the first element equal to value, -1 when there is none.
  int exists(int value) const;

  /// An index outside [0, size()) prints a message and ends the process.
  ///@{
  int& operator[](int k)
  {
    check_index(k);
    return int_list[static_cast<std::size_t>(k)];
  }
  int operator[](int k) const
  {
    check_index(k);
    return int_list[static_cast<std::size_t>(k)];
  }
  ///@}

  /// Shortens to n elements or lengthens with zeros; returns 0. A negative n ends the process.
  int resize(int n);

  /// get_vector and to_vector are synonyms: the wrapped array itself.
  ///@{
  std::vector<int>& get_vector() { return int_list; }
  const std::vector<int>& get_vector() const { return int_list; }
  ///@}
  /// The wrapped array itself, as get_vector().
  ///@{
  std::vector<int>& to_vector() { return int_list; }
  const std::vector<int>& to_vector() const { return int_list; }
  ///@}

private:
  void check_index(int k) const
  {
    if (static_cast<unsigned>(k) >= static_cast<unsigned>(int_list.size()))
      index_failure(k);
  }
  [[noreturn]] void index_failure(int k) const;

  std::vector<int> int_list;
};

/// Same size and the same elements in the same order.
///@{
bool operator==(const int_vector& a, const int_vector& b);
bool operator!=(const int_vector& a, const int_vector& b);
///@}
/// Adds offset to every element; used to shift the vertex indices of a polygon.
int_vector operator+(const int_vector& v, int offset);
/// Elements separated by "," with no spaces and no line end; nothing for an empty list.
std::ostream& operator<<(std::ostream& out, const int_vector& v);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::int_vector;
#endif
