// The columns of binary PLY records: the fields of a record layout, and their values decoded or
// copied for a run of records at a time (the PLY reader's binary vertex and face elements).
#pragma once

#include "Ply_header.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quillmoor
{
namespace ply
{

// A scalar property of binary records: where it stands in its record (from the end of the
// corner list when after_list), and what it holds.
struct Field {
  std::size_t offset;
  Type type;
  Role role;
  double divisor;
  bool after_list;
  int kept = -1; // the Mesh_property the raw values go to, or -1
};

// One value of every record, into values[r * stride + component] for record r: the field's
// value, or the constant for a value the records do not hold.
struct Value_column {
  double* values; // null while the array is empty
  std::size_t component;
  std::size_t stride;
  const Field* field;
  double constant;
};

// Binary face records of scalar fields and one corner list: before bytes of fields, the
// list's count and indices, after bytes of fields.
struct Face_layout {
  std::size_t before = 0;
  std::size_t after = 0;
  std::size_t fields_before = 0; // fields[0, fields_before) stand before the list
  Type count_type = Type::uint8;
  Type index_type = Type::int32;
  std::vector<Field> fields;
  // The bytes of a record besides its indices.
  std::size_t fixed() const { return before + size_of(count_type) + after; }
};

// What a run of a face element's binary records read on one thread: the faces before end,
// where it stopped (at a record of another size, or at the first index outside the vertices,
// bad_vertex).
struct Face_run {
  std::size_t end = 0;
  bool other_size = false;
  bool vertex_fault = false;
  long long bad_vertex = 0;
  const unsigned char* bad_at = nullptr; // where bad_vertex stands
};

// Calls f(count_type, index_type) with std::integral_constant<Type, ...> for two integer types.
template <typename F> void with_integer_types(Type count_type, Type index_type, F&& f)
{
  with_type(count_type, [&](auto count) {
    if constexpr (is_integer(count.value))
      with_type(index_type, [&](auto index) {
        if constexpr (is_integer(index.value))
          f(count, index);
      });
  });
}

// The column's values of count records, the first of them record first at records, each size
// bytes after the one before; list_end is the end of the corner list in the first record.
template <bool swap>
void decode_column(const Value_column& column, const unsigned char* records, std::size_t size,
                   std::size_t first, std::size_t count, std::size_t list_end)
{
  if (count == 0)
    return;
  double* out = column.values + first * column.stride + column.component;
  const std::size_t stride = column.stride;
  if (column.field == nullptr) {
    for (std::size_t i = 0; i < count; ++i)
      out[i * stride] = column.constant;
    return;
  }
  const Field& field = *column.field;
  const unsigned char* p = records + field.offset + (field.after_list ? list_end : 0);
  const double divisor = field.divisor;
  with_type(field.type, [&](auto type) {
    constexpr Type value_type = decltype(type)::value;
    if (divisor == 1)
      for (std::size_t i = 0; i < count; ++i)
        out[i * stride] = load_number<swap>(p + i * size, value_type);
    else
      for (std::size_t i = 0; i < count; ++i)
        out[i * stride] = load_number<swap>(p + i * size, value_type) / divisor;
  });
}

// The values of a kept field: its bytes of each record, in host order.
struct Raw_column {
  unsigned char* values;
  const Field* field;
};

template <std::size_t n> struct Bits_of;
template <> struct Bits_of<1> {
  using type = std::uint8_t;
};
template <> struct Bits_of<2> {
  using type = std::uint16_t;
};
template <> struct Bits_of<4> {
  using type = std::uint32_t;
};
template <> struct Bits_of<8> {
  using type = std::uint64_t;
};

// The column's values of count records, laid out as for decode_column.
template <bool swap>
void copy_column(const Raw_column& column, const unsigned char* records, std::size_t size,
                 std::size_t first, std::size_t count, std::size_t list_end)
{
  const Field& field = *column.field;
  const unsigned char* p = records + field.offset + (field.after_list ? list_end : 0);
  with_type(field.type, [&](auto type) {
    constexpr std::size_t n = sizes_of(decltype(type)::value);
    using Bits = typename Bits_of<n>::type;
    unsigned char* out = column.values + first * n;
    for (std::size_t i = 0; i < count; ++i) {
      Bits bits;
      std::memcpy(&bits, p + i * size, n);
      if constexpr (swap && n > 1)
        bits = load_bits<Bits>(reinterpret_cast<const unsigned char*>(&bits), true);
      std::memcpy(out + i * n, &bits, n);
    }
  });
}

} // namespace ply
} // namespace quillmoor
