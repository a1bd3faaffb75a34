// The allocator of the large derived tables: elements left default-initialised, and blocks of
// 2 MiB or more on huge pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace quillmoor
{

// The size of a transparent huge page.
constexpr std::size_t huge_page_bytes = std::size_t(2) << 20;

// Asks for huge pages over the whole huge pages within [block, block + bytes): for a block
// written once from start to end, the first touches of fresh small pages cost more than the
// writing.
inline void ask_huge_pages(void* block, std::size_t bytes)
{
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
  const std::uintptr_t last = (start + bytes) & ~(huge_page_bytes - 1);
  if (last > first)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// For tables sized first and then filled entry by entry: the elements made by resize(n) or
// the size constructor hold indeterminate values until written (ints are not zeroed first).
//
// A large block is its own anonymous mapping with transparent huge pages asked for, so that
// filling it takes one page fault per 2 MiB instead of one per 4 KiB; the first touches of
// fresh small pages cost more than a table's whole fill. The mapping ends with the block (its
// last part on small pages), so no memory is held beyond it. Smaller blocks come from the heap,
// and so does every block under AddressSanitizer, which sees overruns of heap blocks only.
template <typename T> class Table_allocator
{
public:
  using value_type = T;

  Table_allocator() = default;
  template <typename U> Table_allocator(const Table_allocator<U>&) noexcept {}

  T* allocate(std::size_t n)
  {
    if (n > max_elements)
      throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < mapped_bytes)
      return std::allocator<T>().allocate(n);
    void* block =
        mmap(nullptr, rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
      throw std::bad_alloc();
    madvise(block, rounded(bytes), MADV_HUGEPAGE);
    return static_cast<T*>(block);
  }

  void deallocate(T* p, std::size_t n) noexcept
  {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < mapped_bytes)
      std::allocator<T>().deallocate(p, n);
    else
      munmap(p, rounded(bytes));
  }

  template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
  template <typename U, typename... Args> void construct(U* p, Args&&... args)
  {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U> bool operator==(const Table_allocator<U>&) const noexcept { return true; }
  template <typename U> bool operator!=(const Table_allocator<U>&) const noexcept { return false; }

private:
#ifdef __SANITIZE_ADDRESS__
  static constexpr std::size_t mapped_bytes = std::size_t(-1);
#else
  // From one huge page on: the tables of a million polygons (4 MB) are read at random.
  static constexpr std::size_t mapped_bytes = huge_page_bytes;
#endif
  static constexpr std::size_t max_elements = (std::size_t(-1) - huge_page_bytes) / sizeof(T);
  static constexpr std::size_t page = 4096;
  static std::size_t rounded(std::size_t bytes)
  {
    return (bytes + page - 1) & ~(page - 1);
  }
};

} // namespace quillmoor
