// The arrays the file readers fill on several threads: sized once, their fresh pages made on
// several threads.
#pragma once

#include <cstddef>
#include <vector>

namespace quillmoor
{

// The kernel zeroes every fresh page at its first touch: for an array of millions of entries,
// filled in parts on several threads, that zeroing on the one thread that sizes the array costs
// as much as the filling. A large block is asked for huge pages (one fault per 2 MiB) and its
// pages are made on several threads before the elements are; blocks under 2 MiB are left as
// they come.
class Output_array
{
public:
  // The array's size made size, its first elements kept and the new ones value-initialised;
  // a block of room for exactly size elements is taken when it holds fewer.
  template <typename T> static void resize(std::vector<T>& array, std::size_t size)
  {
    if (size > array.capacity()) {
      std::vector<T> grown;
      grown.reserve(size);
      make_pages(grown.data(), size * sizeof(T));
      grown.insert(grown.end(), array.begin(), array.end());
      array.swap(grown);
    }
    array.resize(size);
  }

  // Room for size elements reserved, asked for huge pages (their pages made as they are
  // filled), for an array filled on one thread.
  template <typename T> static void reserve(std::vector<T>& array, std::size_t size)
  {
    if (size > array.capacity()) {
      array.reserve(size);
      ask_huge_pages(array.data(), size * sizeof(T));
    }
  }

private:
  static void ask_huge_pages(void* block, std::size_t bytes);
  // ask_huge_pages, then the block's pages made on several threads.
  static void make_pages(void* block, std::size_t bytes);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Output_array;
#endif
