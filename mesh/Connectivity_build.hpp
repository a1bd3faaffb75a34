// What the sources of Connectivity's derived tables and rings share: the table types, the
// size of a part of a parallel step and the faults a build reports. Internal to the library.
#pragma once

#include "../common/Table_allocator.hpp"
#include "Connectivity.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmoor
{
namespace connectivity_build
{

// Entries of a built index handled by one part of a parallel step, at the least.
constexpr std::size_t least_entries_per_part = std::size_t(1) << 16;

// The types of the large tables (Connectivity's own).
template <typename T> using Table = std::vector<T, Table_allocator<T>>;
using Ring_start = std::uint32_t;

// A fault a step of the build found, reported once its threads have ended.
enum class Fault { none, short_polygon, unterminated, no_vertex, too_many_vertices, outside };

inline Fault ring_fault(int max_index)
{
  if (max_index <= 0)
    return Fault::no_vertex;
  return max_index >= Connectivity::max_ring_vertices ? Fault::too_many_vertices : Fault::none;
}

} // namespace connectivity_build
} // namespace quillmoor
