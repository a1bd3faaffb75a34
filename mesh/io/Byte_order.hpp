// The byte order of binary mesh files (little-endian; PLY may be big-endian too): values loaded
// from and stored to their bytes on a host of either order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quillmoor
{
namespace byte_order
{

constexpr bool host_little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The unsigned bits (1, 2, 4 or 8 bytes) at p, their bytes reversed when swap.
template <typename Bits> Bits load_bits(const unsigned char* p, bool swap)
{
  Bits bits;
  std::memcpy(&bits, p, sizeof bits);
  if (swap) {
    if constexpr (sizeof(Bits) == 2)
      bits = __builtin_bswap16(bits);
    else if constexpr (sizeof(Bits) == 4)
      bits = __builtin_bswap32(bits);
    else if constexpr (sizeof(Bits) == 8)
      bits = __builtin_bswap64(bits);
  }
  return bits;
}

// The value of type T (an integer or floating type of 1, 2, 4 or 8 bytes) whose little-endian
// bytes stand at p.
template <typename T> T load_little(const unsigned char* p)
{
  using Bits = std::conditional_t<
      sizeof(T) == 1, std::uint8_t,
      std::conditional_t<sizeof(T) == 2, std::uint16_t,
                         std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
  const Bits bits = load_bits<Bits>(p, !host_little_endian);
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The n bytes of one value in host order put in little-endian order.
inline void to_little(char* bytes, std::size_t n)
{
  if (!host_little_endian)
    std::reverse(bytes, bytes + n);
}

// The little-endian bytes of value into out (sizeof value bytes).
template <typename T> void store_little(T value, char* out)
{
  std::memcpy(out, &value, sizeof value);
  to_little(out, sizeof value);
}

} // namespace byte_order
} // namespace quillmoor
