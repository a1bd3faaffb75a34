// Exact conversion of the plain decimal numbers of text mesh files without a library call.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quillmoor
{

// A plain decimal is [-]digits[.digits] of at most 19 digits with no exponent after it:
// the digits make an exact integer and the power of ten is exact, so one division gives the
// correctly rounded value, which is what std::from_chars gives (a float is mostly taken from
// a product instead, see convert). The rest (exponents, long numbers, inf and nan, values a
// float gets by a second rounding) is left to the caller.
class Plain_decimal
{
public:
  // Converts the number at [first, last) into value (float, double or long long, which takes
  // no decimal point) and returns its end; nullptr when the number is not plain. A number
  // ends at the first character that is neither a digit nor its decimal point.
  template <typename T> static const char* convert(const char* first, const char* last, T& value)
  {
    const char* p = first;
    const bool negative = p < last && *p == '-';
    p += negative;
    std::uint64_t digits = 0;
    const char* whole = p;
    if constexpr (std::is_integral_v<T>) {
      p = scan_digits(p, last, digits);
      const std::ptrdiff_t count = p - whole;
      if (count == 0 || count > 18)
        return nullptr;
      value = negative ? -static_cast<T>(digits) : static_cast<T>(digits);
      return p;
    } else {
      // The whole part of a coordinate is mostly a digit or two: read one at a time.
      for (; p < last && is_digit(*p); ++p)
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
      const char* whole_end = p;
      int decimals = 0;
      if (p < last && *p == '.') {
        const char* point = ++p;
        p = scan_digits(p, last, digits);
        decimals = static_cast<int>(p - point);
      }
      const std::ptrdiff_t count = (whole_end - whole) + decimals;
      if (count == 0 || count > 19 || digits > (std::uint64_t(1) << 53) ||
          (p < last && (*p == 'e' || *p == 'E')))
        return nullptr;
      static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                          1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                          1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
      double exact;
      if constexpr (std::is_same_v<T, float>) {
        // The product by the rounded inverse power is within 4 units in the last place of the
        // quotient: its float is the quotient's unless a halfway point between floats is that
        // close, and the quotient itself is computed only then. The 29 low bits of a double
        // are those a float drops; 2^28 there is a halfway point, where rounding the double
        // again may differ from rounding the number once.
        static constexpr double inverse_powers[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,
                                                    1e-7,  1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13,
                                                    1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19};
        constexpr std::uint64_t dropped = (std::uint64_t(1) << 29) - 1;
        constexpr std::uint64_t halfway = std::uint64_t(1) << 28;
        exact = static_cast<double>(digits) * inverse_powers[decimals];
        std::uint64_t bits;
        std::memcpy(&bits, &exact, sizeof bits);
        if ((bits & dropped) - (halfway - 16) <= 32) {
          exact = static_cast<double>(digits) / powers[decimals];
          std::memcpy(&bits, &exact, sizeof bits);
          if ((bits & dropped) == halfway)
            return nullptr;
        }
      } else {
        exact = static_cast<double>(digits) / powers[decimals];
      }
      const T rounded = static_cast<T>(exact);
      value = negative ? -rounded : rounded;
      return p;
    }
  }

  // The decimal digits from p on, appended to digits (each step digits * 10 + digit, modulo
  // 2^64); returns the end of the run. The first eight characters are tested at once when the
  // text holds them (most runs end among them), the rest one at a time.
  static inline __attribute__((always_inline)) const char*
  scan_digits(const char* p, const char* end, std::uint64_t& digits)
  {
    static constexpr std::uint64_t powers[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    if (end - p >= 8) {
      std::uint64_t value;
      const int run = chunk_digits(p, value);
      digits = digits * powers[run] + value;
      p += run;
      if (run < 8)
        return p;
    }
    for (; p < end && is_digit(*p); ++p)
      digits = digits * 10 + static_cast<unsigned>(*p - '0');
    return p;
  }

  // The run of one to seven digits at p when the text holds eight characters from p and one of
  // them ends the run (the usual index or count): its value, and its end; nullptr for any other
  // text, which scan_digits reads.
  static inline __attribute__((always_inline)) const char*
  short_digits(const char* p, const char* end, std::uint32_t& value)
  {
    if (end - p < 8)
      return nullptr;
    std::uint64_t digits;
    const int run = chunk_digits(p, digits);
    if (run == 0 || run == 8)
      return nullptr;
    value = static_cast<std::uint32_t>(digits);
    return p + run;
  }

private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // The digits that open the eight characters at p: how many (8 when all are), and, when there
  // are any, their value.
  static inline __attribute__((always_inline)) int chunk_digits(const char* p, std::uint64_t& value)
  {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    // Byte i is character i: a digit becomes 0..9; any other character has a high nibble, or
    // one after adding 6. A carry out of a byte follows a non-digit and so changes nothing
    // before the first one.
    chunk ^= 0x3030303030303030;
    const std::uint64_t others = (chunk | (chunk + 0x0606060606060606)) & 0xF0F0F0F0F0F0F0F0;
    const int run = others == 0 ? 8 : __builtin_ctzll(others) / 8;
    if (run == 0) {
      value = 0;
      return 0;
    }
    // The run's digits moved to the high bytes, zeros before them, then summed in pairs, fours
    // and eights.
    value = run == 8 ? chunk : chunk << (8 * (8 - run));
    value = (value * 10 + (value >> 8)) & 0x00FF00FF00FF00FF;
    value = (value * 100 + (value >> 16)) & 0x0000FFFF0000FFFF;
    value = (value * 10000 + (value >> 32)) & 0xFFFFFFFF;
    return run;
  }
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Plain_decimal;
#endif
