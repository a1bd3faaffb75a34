// The values of a PLY body, read one at a time: binary in either byte order, or ASCII numbers.
#pragma once

#include "Plain_decimal.hpp"
#include "Ply_types.hpp"
#include "Text_scanner.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace quillmoor
{
namespace ply
{

// Values of a binary body, in the file's byte order.
template <bool swap> struct Binary_source {
  static constexpr bool swapped = swap;
  const unsigned char* p;
  const unsigned char* end;

  // Where the value of the type just read begins.
  const void* last_value(Type type) const { return p - size_of(type); }

  bool number(Type type, double& value)
  {
    if (static_cast<std::size_t>(end - p) < size_of(type))
      return false;
    value = load_number<swap>(p, type);
    p += size_of(type);
    return true;
  }

  // Integer types only.
  bool integer(Type type, long long& value)
  {
    if (static_cast<std::size_t>(end - p) < size_of(type))
      return false;
    value = load_integer<swap>(p, type);
    p += size_of(type);
    return true;
  }

  bool skip(long long n, Type type)
  {
    if (static_cast<unsigned long long>(end - p) / size_of(type) <
        static_cast<unsigned long long>(n))
      return false;
    p += static_cast<std::size_t>(n) * size_of(type);
    return true;
  }

  std::size_t left() const { return static_cast<std::size_t>(end - p); }
  bool bad_number() const { return false; }
  bool end_record() { return true; }
};

// Values of an ASCII body: numbers separated by white space, line ends not significant. With
// on_lines, the values of one record are those of one line: next() stops at the line end, and
// end_record() checks that nothing else stands on the line (a part of the body read on the
// rule that each record is one line).
template <bool on_lines> struct Ascii_source {
  const char* p;
  const char* end;
  // float properties read as the nearest double (Read_precision::exact), not as floats.
  bool exact = false;
  bool not_a_number = false;

  // Points p at the next number; false at the end of the text (or of the line).
  bool next()
  {
    while (p < end && Text_scanner::is_space(*p) && !(on_lines && *p == '\n'))
      ++p;
    if (p == end || (on_lines && *p == '\n'))
      return false;
    // from_chars takes no plus sign.
    if (*p == '+' && end - p > 1 && !Text_scanner::is_space(p[1]))
      ++p;
    return true;
  }

  // Where the value just read ends, on its line.
  const void* last_value(Type) const { return p; }

  // The number at p; false, p left at its start, when the word there is not one.
  template <typename T> bool convert(T& value)
  {
    const char* const start = p;
    if (const char* stop = Plain_decimal::convert(p, end, value))
      if (stop == end || Text_scanner::is_space(*stop)) {
        p = stop;
        return true;
      }
    const std::from_chars_result result = std::from_chars(p, end, value);
    if (result.ec == std::errc::result_out_of_range) {
      // from_chars leaves value alone: it becomes what strtof, strtod and strtoll give.
      const std::string number(p, result.ptr);
      if constexpr (std::is_same_v<T, float>)
        value = std::strtof(number.c_str(), nullptr);
      else if constexpr (std::is_same_v<T, double>)
        value = std::strtod(number.c_str(), nullptr);
      else
        value = std::strtoll(number.c_str(), nullptr, 10);
      p = result.ptr;
    } else if (result.ec != std::errc()) {
      not_a_number = true;
      return false;
    } else {
      p = result.ptr;
    }
    if (p < end && !Text_scanner::is_space(*p)) {
      not_a_number = true;
      p = start;
      return false;
    }
    return true;
  }

  bool number(Type type, double& value)
  {
    if (!next())
      return false;
    if (type == Type::float32 && !exact) {
      float f;
      if (!convert(f))
        return false;
      value = f;
      return true;
    }
    if (type == Type::float32 || type == Type::float64)
      return convert(value);
    long long n;
    if (!convert(n))
      return false;
    value = static_cast<double>(n);
    return true;
  }

  bool integer(Type, long long& value) { return next() && convert(value); }

  bool skip(long long n, Type type)
  {
    double ignored;
    for (long long i = 0; i < n; ++i)
      if (!number(type, ignored))
        return false;
    return true;
  }

  std::size_t left() const { return static_cast<std::size_t>(end - p); }
  bool bad_number() const { return not_a_number; }

  // After a record: on lines, false when more than blanks follow it on its line, otherwise
  // passes to the first value of the next line that holds one.
  bool end_record()
  {
    if constexpr (on_lines) {
      while (p < end && Text_scanner::is_space(*p) && *p != '\n')
        ++p;
      if (p < end && *p != '\n')
        return false;
      while (p < end && Text_scanner::is_space(*p))
        ++p;
    }
    return true;
  }
};

inline // Lines of the text [first, last) that hold something other than white space.
    long long
    data_lines(const char* first, const char* last)
{
  long long lines = 0;
  for (const char* p = first; p < last;) {
    while (p < last && Text_scanner::is_space(*p) && *p != '\n')
      ++p;
    if (p == last)
      break;
    lines += *p != '\n';
    const void* line_end = std::memchr(p, '\n', static_cast<std::size_t>(last - p));
    if (line_end == nullptr)
      break;
    p = static_cast<const char*>(line_end) + 1;
  }
  return lines;
}

} // namespace ply
} // namespace quillmoor
