// The PLY value types: their sizes, and their values loaded from a body in either byte order.
#pragma once

#include "Byte_order.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quillmoor
{
namespace ply
{

enum class Type : unsigned char { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

constexpr std::size_t sizes_of(Type type)
{
  return type == Type::int8 || type == Type::uint8     ? 1
         : type == Type::int16 || type == Type::uint16 ? 2
         : type == Type::float64                       ? 8
                                                       : 4;
}

inline std::size_t size_of(Type type)
{
  return sizes_of(type);
}

constexpr bool is_integer(Type type)
{
  return type < Type::float32;
}

// The largest value of an integer type, by which colour values of that type are scaled.
inline double type_maximum(Type type)
{
  static constexpr double maxima[] = {127, 255, 32767, 65535, 2147483647.0, 4294967295.0, 1, 1};
  return maxima[static_cast<int>(type)];
}

using byte_order::host_little_endian;
using byte_order::load_bits;

// The value of an integer type at p, in the byte order swap says.
template <bool swap> long long load_integer(const unsigned char* p, Type type)
{
  switch (type) {
  case Type::int8:
    return static_cast<std::int8_t>(*p);
  case Type::uint8:
    return *p;
  case Type::int16:
    return static_cast<std::int16_t>(load_bits<std::uint16_t>(p, swap));
  case Type::uint16:
    return load_bits<std::uint16_t>(p, swap);
  case Type::int32:
    return static_cast<std::int32_t>(load_bits<std::uint32_t>(p, swap));
  default:
    return load_bits<std::uint32_t>(p, swap);
  }
}

template <bool swap> double load_number(const unsigned char* p, Type type)
{
  if (type == Type::float32) {
    const std::uint32_t bits = load_bits<std::uint32_t>(p, swap);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  if (type == Type::float64) {
    const std::uint64_t bits = load_bits<std::uint64_t>(p, swap);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  return static_cast<double>(load_integer<swap>(p, type));
}

// Calls f with std::integral_constant<Type, type>, so that f is compiled for each type.
template <typename F> auto with_type(Type type, F&& f)
{
  switch (type) {
  case Type::int8:
    return f(std::integral_constant<Type, Type::int8>());
  case Type::uint8:
    return f(std::integral_constant<Type, Type::uint8>());
  case Type::int16:
    return f(std::integral_constant<Type, Type::int16>());
  case Type::uint16:
    return f(std::integral_constant<Type, Type::uint16>());
  case Type::int32:
    return f(std::integral_constant<Type, Type::int32>());
  case Type::uint32:
    return f(std::integral_constant<Type, Type::uint32>());
  case Type::float32:
    return f(std::integral_constant<Type, Type::float32>());
  default:
    return f(std::integral_constant<Type, Type::float64>());
  }
}

} // namespace ply
} // namespace quillmoor
