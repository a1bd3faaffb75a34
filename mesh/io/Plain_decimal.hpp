// Exact conversion of the plain decimal numbers of text mesh files without a library call.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quillmoor
{

// A plain decimal is [-]digits[.digits] of at most 19 digits with no exponent after it:
// the digits make an exact integer and the power of ten is exact, so one division gives the
// correctly rounded value, which is what std::from_chars gives. The rest (exponents, long
// numbers, inf and nan, values a float gets by a second rounding) is left to the caller.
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
    while (p < last && is_digit(*p))
      digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    int decimals = 0;
    if constexpr (std::is_integral_v<T>) {
      const std::ptrdiff_t count = p - whole;
      if (count == 0 || count > 18)
        return nullptr;
      value = negative ? -static_cast<T>(digits) : static_cast<T>(digits);
      return p;
    } else {
      const char* whole_end = p;
      if (p < last && *p == '.') {
        const char* point = ++p;
        while (p < last && is_digit(*p))
          digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        decimals = static_cast<int>(p - point);
      }
      const std::ptrdiff_t count = (whole_end - whole) + decimals;
      if (count == 0 || count > 19 || digits > (std::uint64_t(1) << 53) ||
          (p < last && (*p == 'e' || *p == 'E')))
        return nullptr;
      static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                          1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                          1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
      const double exact = static_cast<double>(digits) / powers[decimals];
      if constexpr (std::is_same_v<T, float>) {
        // The 29 low bits of a double are those a float drops; 2^28 there is a halfway case,
        // where rounding the double again may differ from rounding the number once.
        std::uint64_t bits;
        std::memcpy(&bits, &exact, sizeof bits);
        if ((bits & ((std::uint64_t(1) << 29) - 1)) == (std::uint64_t(1) << 28))
          return nullptr;
      }
      const T rounded = static_cast<T>(exact);
      value = negative ? -rounded : rounded;
      return p;
    }
  }

private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Plain_decimal;
#endif
