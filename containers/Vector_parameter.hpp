/// \file
/// A record of numbered integer lists and numbered real lists; a mesh keeps one per attribute kind.
#pragma once

#include "double_vector.hpp"
#include "int_vector.hpp"

#include <cstddef>
#include <vector>

namespace quillmoor
{

/// A record of numbered integer lists and numbered real lists; a mesh keeps one per attribute kind.
///
/// The record gives its lists no meaning; the owner decides what each holds. Every list
/// number is bounds-tested here (a bad one prints a message and ends the process), every
/// element number by the list's own operator[].
class Vector_parameter
{
public:
  /// The number of integer lists and of real lists.
  ///@{
  int size_int() const { return static_cast<int>(v_int.size()); }
  int size_double() const { return static_cast<int>(v_double.size()); }
  ///@}

  /// Set the number of lists: surplus lists at the end are dropped, new ones are empty.
  /// The count must not be negative (it is not tested). Return 0.
  ///@{
  int resize_int(int count);
  int resize_double(int count);
  ///@}
  /// Removes every list of both kinds; returns 0.
  int destroy();

  /// List k.
  ///@{
  int_vector& get_int(int k)
  {
    if (!valid(k, v_int))
      get_int_failure(k);
    return v_int[static_cast<std::size_t>(k)];
  }
  const int_vector& get_int(int k) const
  {
    if (!valid(k, v_int))
      get_int_failure(k);
    return v_int[static_cast<std::size_t>(k)];
  }
  double_vector& get_double(int k)
  {
    if (!valid(k, v_double))
      get_double_failure(k);
    return v_double[static_cast<std::size_t>(k)];
  }
  const double_vector& get_double(int k) const
  {
    if (!valid(k, v_double))
      get_double_failure(k);
    return v_double[static_cast<std::size_t>(k)];
  }
  ///@}

  /// Number of elements of list k.
  ///@{
  int size_int(int k) const;
  int size_double(int k) const;
  ///@}
  /// Resize list k to n elements, new ones 0; return 0.
  ///@{
  int resize_int(int k, int n);
  int resize_double(int k, int n);
  ///@}

  /// Element i of list k.
  ///@{
  int& get_int(int k, int i)
  {
    if (!valid(k, v_int))
      get_int_failure(k, i);
    return v_int[static_cast<std::size_t>(k)][i];
  }
  int get_int(int k, int i) const
  {
    if (!valid(k, v_int))
      get_int_failure(k, i);
    return v_int[static_cast<std::size_t>(k)][i];
  }
  double& get_double(int k, int i)
  {
    if (!valid(k, v_double))
      get_double_failure(k, i);
    return v_double[static_cast<std::size_t>(k)][i];
  }
  double get_double(int k, int i) const
  {
    if (!valid(k, v_double))
      get_double_failure(k, i);
    return v_double[static_cast<std::size_t>(k)][i];
  }
  ///@}

private:
  template <class List> static bool valid(int k, const std::vector<List>& lists)
  {
    return static_cast<unsigned>(k) < static_cast<unsigned>(lists.size());
  }
  [[noreturn]] void get_int_failure(int k) const;
  [[noreturn]] void get_double_failure(int k) const;
  [[noreturn]] void get_int_failure(int k, int i) const;
  [[noreturn]] void get_double_failure(int k, int i) const;

  std::vector<int_vector> v_int;
  std::vector<double_vector> v_double;
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Vector_parameter;
#endif
