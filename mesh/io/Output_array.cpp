// Output_array: huge pages asked for.
#include "mesh/io/Output_array.hpp"

#include <cstdint>
#include <sys/mman.h>

namespace quillmoor
{

void Output_array::ask_huge_pages(void* block, std::size_t bytes)
{
  // The whole huge pages inside the block.
  constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (start + bytes) & ~(huge_page - 1);
  if (last > first)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace quillmoor
