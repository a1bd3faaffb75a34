// The large arrays the file readers fill: sized once, on huge pages.
#pragma once

#include "../../common/Table_allocator.hpp"

#include <cstddef>
#include <vector>

namespace quillmoor
{

// The kernel zeroes every fresh page at its first touch: for an array of millions of entries,
// one fault per 4 KiB page costs about as much as the filling. A block of 2 MiB or more is
// asked for huge pages (one fault per 2 MiB); smaller blocks are left as they come. (Making the
// pages on several threads first gains less than starting the threads costs.)
class Output_array
{
public:
  // The array's size made size, its first elements kept and the new ones value-initialised;
  // a block of room for exactly size elements is taken when it holds fewer.
  template <typename T> static void resize(std::vector<T>& array, std::size_t size)
  {
    if (size > array.capacity()) {
      std::vector<T> grown;
      reserve(grown, size);
      grown.insert(grown.end(), array.begin(), array.end());
      array.swap(grown);
    }
    array.resize(size);
  }

  // Room for size elements reserved, asked for huge pages.
  template <typename T> static void reserve(std::vector<T>& array, std::size_t size)
  {
    if (size > array.capacity()) {
      array.reserve(size);
      ask_huge_pages(array.data(), size * sizeof(T));
    }
  }
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Output_array;
#endif
