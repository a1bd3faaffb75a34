/// \file
/// A growable list of doubles whose every indexed access is bounds-tested.
#pragma once

#include <cstddef>
#include <vector>

namespace quillmoor
{

/// A growable list of doubles whose every indexed access is bounds-tested: an index out of range
/// prints one line and ends the process (a failure).
class double_vector
{
public:
  /// The number of elements.
  int size() const { return static_cast<int>(double_list.size()); }

  /// Appending members return 0; values is left unchanged.
  ///@{
  int add(double value)
  {
    double_list.push_back(value);
    return 0;
  }
  int add(std::vector<double>& values);
  ///@}

  /// An index outside [0, size()) prints a message and ends the process.
  ///@{
  double& operator[](int k)
  {
    check_index(k);
    return double_list[static_cast<std::size_t>(k)];
  }
  double operator[](int k) const
  {
    check_index(k);
    return double_list[static_cast<std::size_t>(k)];
  }
  ///@}

  /// Shortens to n elements or lengthens with 0.0; returns 0. A negative n ends the process.
  int resize(int n);

private:
  friend bool operator==(const double_vector& a, const double_vector& b);

  void check_index(int k) const
  {
    if (static_cast<unsigned>(k) >= static_cast<unsigned>(double_list.size()))
      index_failure(k);
  }
  [[noreturn]] void index_failure(int k) const;

  std::vector<double> double_list;
};

/// Same size and every pair of elements within 0.00001 (absolute).
///@{
bool operator==(const double_vector& a, const double_vector& b);
bool operator!=(const double_vector& a, const double_vector& b);
///@}

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::double_vector;
#endif
