// PLY records written one value at a time, in ASCII (values separated by blanks, a record a
// line) or in binary little-endian, and the rules that choose the written value types.
#pragma once

#include "Ply_types.hpp"
#include "Text_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace quillmoor
{
namespace ply
{

// Whether every value reads back the same as a float (NaN counts as one).
inline bool exact_floats(const std::vector<double>& values)
{
  for (double value : values)
    if (!(static_cast<double>(static_cast<float>(value)) == value || std::isnan(value)))
      return false;
  return true;
}

// Whether every value is k / 255 for an integer k from 0 to 255 (a colour written as uchar).
inline bool exact_bytes(const std::vector<double>& values)
{
  for (double value : values) {
    const double k = std::round(value * 255);
    if (!(k >= 0 && k <= 255 && k / 255 == value))
      return false;
  }
  return true;
}

// The header word of the types values are written as.
inline const char* type_word(Type type)
{
  return type == Type::uint8 ? "uchar" : type == Type::float32 ? "float" : "double";
}

class Record_writer
{
public:
  Record_writer(Text_writer& out, bool ascii) : out(out), ascii(ascii) {}

  // A value written as uchar (a colour from 0..1 as 0..255), float or double.
  void value(Type type, double v)
  {
    if (ascii) {
      separate();
      if (type == Type::uint8)
        out.integer(static_cast<long long>(std::round(v * 255)));
      else if (type == Type::float32)
        out.float_column(v);
      else
        out.shortest(v);
    } else if (type == Type::uint8) {
      bytes(static_cast<std::uint8_t>(std::round(v * 255)));
    } else if (type == Type::float32) {
      bytes(static_cast<float>(v));
    } else {
      bytes(v);
    }
  }

  // A list length (uchar, or int when wide) or a vertex index (int).
  void integer(std::size_t n, bool wide)
  {
    if (ascii) {
      separate();
      out.integer(static_cast<long long>(n));
    } else if (wide) {
      bytes(static_cast<std::int32_t>(n));
    } else {
      bytes(static_cast<std::uint8_t>(n));
    }
  }

  void end_record()
  {
    if (ascii)
      out.text("\n");
    record_start = true;
  }

protected:
  // The blank before an ASCII value that does not begin its record.
  void separate()
  {
    if (!record_start)
      out.text(" ");
    record_start = false;
  }

  // The value's bytes in little-endian order.
  template <typename T> void bytes(T value)
  {
    char raw[sizeof(T)];
    byte_order::store_little(value, raw);
    out.text(std::string_view(raw, sizeof raw));
  }

  Text_writer& out;
  bool ascii;

private:
  bool record_start = true;
};

} // namespace ply
} // namespace quillmoor
