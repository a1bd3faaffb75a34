// Welding the corners of STL facets into shared vertices: corners whose positions are equal
// (as floats, or as the doubles of exact ASCII reads) get one vertex, numbered in order of
// first use, on several threads for a large input with the result of a single pass.
#pragma once

#include "../../common/Table_allocator.hpp"
#include "../../common/Thread_pool.hpp"
#include "../../common/progress.hpp"
#include "Byte_order.hpp"
#include "Mesh_arrays.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quillmoor
{
namespace stl
{

// Binary facets of at least this many bytes per part are read on several threads: files
// under 1 MiB are read by one.
constexpr std::size_t least_bytes_per_part = std::size_t(1) << 19;
// A corner's position as the bits of x y z (floats, or the doubles of exact ASCII reads), with
// -0 taken as 0, so that positions that compare equal have one key (NaN positions, which equal
// none, are never looked up).
template <typename Real> struct Corner_key_of {
  using Bits = std::conditional_t<std::is_same_v<Real, float>, std::uint32_t, std::uint64_t>;
  Bits bits[3];

  static Corner_key_of of(const Real* xyz)
  {
    Corner_key_of key;
    for (int k = 0; k < 3; ++k) {
      // Adding 0 turns -0 into 0.
      const Real value = xyz[k] + Real(0);
      std::memcpy(&key.bits[k], &value, sizeof value);
    }
    return key;
  }

  static Corner_key_of at(const unsigned char* p)
  {
    const float xyz[3] = {byte_order::load_little<float>(p), byte_order::load_little<float>(p + 4),
                          byte_order::load_little<float>(p + 8)};
    return of(xyz);
  }

  // A NaN coordinate: exponent bits all set and a mantissa.
  bool not_a_number() const
  {
    constexpr Bits sign = Bits(1) << (8 * sizeof(Bits) - 1);
    constexpr Bits infinity =
        std::is_same_v<Real, float> ? Bits(0x7F800000u) : Bits(0x7FF0000000000000ull);
    for (Bits b : bits)
      if ((b & ~sign) > infinity)
        return true;
    return false;
  }

  bool operator==(const Corner_key_of& other) const
  {
    return bits[0] == other.bits[0] && bits[1] == other.bits[1] && bits[2] == other.bits[2];
  }

  std::uint64_t hash() const
  {
    std::uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ bits[1]) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ bits[2]) * 0x165667B19E3779F9ull;
    return h ^ (h >> 29);
  }
};

// An open-addressing table from corner keys to numbers (a vertex or a corner), kept at most
// half full. Each slot holds its key beside the number, so that a probe touches one place in
// memory.
template <typename Corner_key> class Key_table
{
public:
  // Sized for about expected keys.
  explicit Key_table(std::size_t expected)
  {
    std::size_t size = 16;
    while (size < 2 * expected)
      size *= 2;
    slots.assign(size, Slot{});
  }

  // The number of key, or number when the key is new (then added with it).
  int find_or_add(const Corner_key& key, std::uint64_t hash, int number)
  {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots[at];
      if (slot.number < 0) {
        slot.key = key;
        slot.number = number;
        if (2 * ++used > slots.size())
          grow();
        return number;
      }
      if (slot.key == key)
        return slot.number;
    }
  }

  // Empties the table, keeping its size.
  void clear()
  {
    if (used > 0)
      std::fill(slots.begin(), slots.end(), Slot{});
    used = 0;
  }

  // Brings the slot where a key of this hash is looked for into the cache ahead of its use.
  void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots[hash & (slots.size() - 1)]); }

private:
  struct Slot {
    Corner_key key = {{0, 0, 0}};
    int number = -1; // -1 for a free slot
  };

  void grow()
  {
    Table<Slot> old(2 * slots.size(), Slot{});
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
      if (slot.number < 0)
        continue;
      std::size_t at = slot.key.hash() & mask;
      while (slots[at].number >= 0)
        at = (at + 1) & mask;
      slots[at] = slot;
    }
  }

  template <typename T> using Table = std::vector<T, Table_allocator<T>>;
  Table<Slot> slots; // a power of two of them
  std::size_t used = 0;
};

// The coordinates of corner c as doubles.
template <typename Corners>
void corner_coordinates(const Corners& corners, std::size_t c, double* xyz)
{
  typename Corners::Real read[3];
  corners.xyz(c, read);
  for (int k = 0; k < 3; ++k)
    xyz[k] = read[k];
}

// Corners of a group of this many at the most: their table stays in the cache.
constexpr std::size_t corners_per_group = std::size_t(1) << 16;

// A position first used in a group of corners, by its number in the group, with its key.
template <typename Corner_key> struct Dealt_unit {
  Corner_key key;
  int number;
};

// The positions first used in a group of corners, in order of first use: each one's first
// corner; and, when the group is merged with others, each one dealt by its key's hash into a
// bucket, in order of first use within each.
template <typename Corner_key> struct Group_vertices {
  std::vector<int> firsts;
  std::vector<std::vector<Dealt_unit<Corner_key>>> buckets;
};

// Gives corners[c] the number of its vertex at numbers[entry(c)]: the positions of the corners
// (compared as floats, a NaN one never equal) numbered in order of first use, with each
// vertex's coordinates in positions. The corners are welded in groups whose tables stay in
// the cache, the groups in parts on several threads for a large input; then the groups'
// vertices are merged in group order through tables by hash, so that every result is the one
// a single pass over the corners gives.
template <typename Corners>
void weld(const Corners& corners, std::size_t input_bytes, int* numbers,
          std::vector<double>& positions)
{
  using Real = typename Corners::Real;
  using Corner_key = Corner_key_of<Real>;
  using Key_table = stl::Key_table<Corner_key>;
  using Dealt_unit = stl::Dealt_unit<Corner_key>;
  const std::size_t n = corners.count;
  const int parts = Thread_pool::parts(input_bytes, least_bytes_per_part);
  const std::size_t groups = std::max({(n + corners_per_group - 1) / corners_per_group,
                                       static_cast<std::size_t>(parts), std::size_t(1)});
  // Buckets of the merge, each merged on its own (none when there is one group).
  const std::size_t buckets = groups == 1 ? 0 : std::min<std::size_t>(groups, 256);
  auto bucket_of = [&](const Corner_key& key) {
    return static_cast<std::size_t>(((key.hash() >> 32) * buckets) >> 32);
  };
  auto group_start = [&](std::size_t g) {
    return Thread_pool::part_start(n, static_cast<int>(groups), static_cast<int>(g));
  };
  auto part_groups = [&](int p, std::size_t& first, std::size_t& last) {
    first = Thread_pool::part_start(groups, parts, p);
    last = Thread_pool::part_start(groups, parts, p + 1);
  };
  std::vector<Group_vertices<Corner_key>> found(groups);
  // The load's progress: the input's bytes, group by group of the first pass (the longest).
  const bool reported = Progress_task::reports_here();
  const double bytes_per_corner = n > 0 ? static_cast<double>(input_bytes) / n : 0;
  Thread_pool::run(parts, [&](int p) {
    std::size_t first, last;
    part_groups(p, first, last);
    Key_table table(group_start(1) / 6);
    for (std::size_t g = first; g < last; ++g) {
      if (reported && g > first)
        Progress_task::advance(bytes_per_corner * (group_start(g) - group_start(g - 1)));
      table.clear();
      Group_vertices<Corner_key>& group = found[g];
      group.buckets.resize(buckets);
      const std::size_t begin = group_start(g), end = group_start(g + 1);
      // Table probes miss the cache: the slots of the corners a few ahead are fetched
      // meanwhile.
      constexpr std::size_t ahead = 16;
      for (std::size_t c = begin; c < end; ++c) {
        Real xyz[3];
        if (c + ahead < end) {
          corners.xyz(c + ahead, xyz);
          table.prefetch(Corner_key::of(xyz).hash());
        }
        corners.xyz(c, xyz);
        const Corner_key key = Corner_key::of(xyz);
        const int next = static_cast<int>(group.firsts.size());
        const int number = key.not_a_number() ? next : table.find_or_add(key, key.hash(), next);
        if (number == next) {
          group.firsts.push_back(static_cast<int>(c));
          if (buckets > 0)
            group.buckets[bucket_of(key)].push_back({key, number});
        }
        numbers[corners.entry(c)] = number;
      }
    }
    if (reported && last > first)
      Progress_task::advance(bytes_per_corner * (group_start(last) - group_start(last - 1)));
  });
  if (reported)
    Progress_task::cancel_point();
  if (groups == 1) {
    const std::vector<int>& firsts = found[0].firsts;
    Mesh_arrays::reserve_in_huge_pages(positions, 3 * firsts.size());
    positions.resize(3 * firsts.size());
    for (std::size_t v = 0; v < firsts.size(); ++v)
      corner_coordinates(corners, static_cast<std::size_t>(firsts[v]), &positions[3 * v]);
    return;
  }

  // The groups' vertices as units, u = unit_start[g] + number in group g: in order of their
  // first corners in the file. The owner of a unit is the first unit at its position; each
  // bucket is merged in unit order, and the owners each group has are counted.
  std::vector<std::size_t> unit_start(groups + 1, 0);
  for (std::size_t g = 0; g < groups; ++g)
    unit_start[g + 1] = unit_start[g] + found[g].firsts.size();
  const std::size_t units = unit_start.back();
  std::vector<int, Table_allocator<int>> owner(units);
  std::vector<std::size_t> owners(static_cast<std::size_t>(parts) * groups, 0);
  Thread_pool::run(parts, [&](int p) {
    std::size_t* owned = &owners[static_cast<std::size_t>(p) * groups];
    Key_table table(units / buckets);
    for (std::size_t b = Thread_pool::part_start(buckets, parts, p);
         b < Thread_pool::part_start(buckets, parts, p + 1); ++b) {
      table.clear();
      for (std::size_t g = 0; g < groups; ++g)
        for (const Dealt_unit& dealt : found[g].buckets[b]) {
          const int u = static_cast<int>(unit_start[g]) + dealt.number;
          const int first =
              dealt.key.not_a_number() ? u : table.find_or_add(dealt.key, dealt.key.hash(), u);
          owner[static_cast<std::size_t>(u)] = first;
          owned[g] += first == u;
        }
    }
  });
  for (Group_vertices<Corner_key>& group : found)
    group.buckets = {};

  // The owners become the vertices, numbered in unit order; every unit takes its owner's.
  std::vector<int> group_vertices(groups + 1, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    std::size_t count = 0;
    for (std::size_t p = 0; p < static_cast<std::size_t>(parts); ++p)
      count += owners[p * groups + g];
    group_vertices[g + 1] = group_vertices[g] + static_cast<int>(count);
  }
  Mesh_arrays::reserve_in_huge_pages(positions,
                                     3 * static_cast<std::size_t>(group_vertices.back()));
  positions.resize(3 * static_cast<std::size_t>(group_vertices.back()));
  std::vector<int, Table_allocator<int>> vertex_of(units);
  Thread_pool::run(parts, [&](int p) {
    std::size_t first, last;
    part_groups(p, first, last);
    for (std::size_t g = first; g < last; ++g) {
      int v = group_vertices[g];
      for (std::size_t l = 0; l < found[g].firsts.size(); ++l) {
        const std::size_t u = unit_start[g] + l;
        if (owner[u] != static_cast<int>(u))
          continue;
        corner_coordinates(corners, static_cast<std::size_t>(found[g].firsts[l]),
                           &positions[3 * static_cast<std::size_t>(v)]);
        vertex_of[u] = v++;
      }
    }
  });
  // An owner comes before the units it owns, in the same group or an earlier one.
  Thread_pool::run(parts, [&](int p) {
    std::size_t first, last;
    part_groups(p, first, last);
    for (std::size_t g = first; g < last; ++g) {
      for (std::size_t u = unit_start[g]; u < unit_start[g + 1]; ++u)
        if (owner[u] != static_cast<int>(u))
          vertex_of[u] = vertex_of[static_cast<std::size_t>(owner[u])];
      for (std::size_t c = group_start(g); c < group_start(g + 1); ++c) {
        int& number = numbers[corners.entry(c)];
        number = vertex_of[unit_start[g] + static_cast<std::size_t>(number)];
      }
    }
  });
}

} // namespace stl
} // namespace quillmoor
