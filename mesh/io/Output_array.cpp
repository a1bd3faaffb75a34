// Output_array: huge pages asked for, and fresh pages made on several threads.
#include "mesh/io/Output_array.hpp"

#include "common/Thread_pool.hpp"

#include <cstdint>
#include <sys/mman.h>

namespace quillmoor
{

namespace
{

constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;

// The whole huge pages inside [block, block + bytes): [first, last), empty when there are none.
void huge_pages_inside(void* block, std::size_t bytes, std::uintptr_t& first, std::uintptr_t& last)
{
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  first = (start + huge_page - 1) & ~(huge_page - 1);
  last = (start + bytes) & ~(huge_page - 1);
  if (last < first)
    last = first;
}

} // namespace

void Output_array::ask_huge_pages(void* block, std::size_t bytes)
{
  std::uintptr_t first, last;
  huge_pages_inside(block, bytes, first, last);
  if (last > first)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void Output_array::make_pages(void* block, std::size_t bytes)
{
  std::uintptr_t first, last;
  huge_pages_inside(block, bytes, first, last);
  if (last == first)
    return;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  // Each thread makes whole huge pages of the block; what fails (an older kernel) is left to
  // the first touches.
  const std::size_t pages = (last - first) / huge_page;
  const int parts = Thread_pool::parts(pages, 2);
  if (parts > 1)
    Thread_pool::run(parts, [&](int p) {
      const std::uintptr_t from = first + Thread_pool::part_start(pages, parts, p) * huge_page;
      const std::uintptr_t to = first + Thread_pool::part_start(pages, parts, p + 1) * huge_page;
      madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    });
#endif
}

} // namespace quillmoor
