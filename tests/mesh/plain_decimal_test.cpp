#include "mesh/io/Plain_decimal.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// The conversion of text as std::from_chars gives it: the value's bits and where it stops,
// or, when Plain_decimal leaves the text to its caller, nothing to compare.
template <typename T> void expect_as_from_chars(const std::string& text)
{
  const char* first = text.data();
  const char* last = first + text.size();
  T value{};
  const char* stop = Plain_decimal::convert(first, last, value);
  if (stop == nullptr)
    return;
  T expected{};
  const std::from_chars_result result = std::from_chars(first, last, expected);
  ASSERT_EQ(result.ec, std::errc()) << text;
  EXPECT_EQ(stop, result.ptr) << text;
  EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
      << text << ": " << value << " against " << expected;
}

} // namespace

// Where the conversion as float and as integer stops: the rest of the text, or null when the
// text is left to the caller.
TEST(Plain_decimal, TakesPlainNumbersAndLeavesTheRest)
{
  const struct {
    const char* text;
    const char* float_rest;
    const char* integer_rest;
  } cases[] = {
      {"0.5", "", ".5"},
      {"-12.25 ", " ", ".25 "},
      {"7\n", "\n", "\n"},
      {"-0", "", ""},
      {".5", "", nullptr},
      {"3.", "", "."},
      {"1x", "x", "x"},
      {"0.1234567890123456", "", ".1234567890123456"},
      {"1.5e3", nullptr, ".5e3"},
      {"2E-1", nullptr, "E-1"},
      {"1234567890123456789", nullptr, nullptr},
      {"12345678901234567890", nullptr, nullptr},
      {"-", nullptr, nullptr},
      {".", nullptr, nullptr},
      {"inf", nullptr, nullptr},
      {"nan", nullptr, nullptr},
      {"+1", nullptr, nullptr},
      // 2^23 + 1.5: halfway between two floats, where a double rounded again may differ.
      {"8388609.5", nullptr, ".5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* last = c.text + std::strlen(c.text);
    float f;
    long long n;
    const char* float_stop = Plain_decimal::convert(c.text, last, f);
    const char* integer_stop = Plain_decimal::convert(c.text, last, n);
    EXPECT_EQ(float_stop == nullptr, c.float_rest == nullptr);
    if (float_stop != nullptr && c.float_rest != nullptr) {
      EXPECT_STREQ(float_stop, c.float_rest);
    }
    EXPECT_EQ(integer_stop == nullptr, c.integer_rest == nullptr);
    if (integer_stop != nullptr && c.integer_rest != nullptr) {
      EXPECT_STREQ(integer_stop, c.integer_rest);
    }
    expect_as_from_chars<float>(c.text);
    expect_as_from_chars<double>(c.text);
    expect_as_from_chars<long long>(c.text);
  }
}

// Decimal forms of random floats and doubles, the halfway values between floats among them,
// and random runs of digits with a point: every plain one converted bit for bit as from_chars.
TEST(Plain_decimal, RandomNumbersAsFromChars)
{
  std::mt19937 random(11);
  char buffer[64];
  for (int i = 0; i < 60000; ++i) {
    const float f =
        std::ldexp(static_cast<float>(random() % 100000 + 1), static_cast<int>(random() % 80) - 60);
    const double halfway = f + std::ldexp(1.0, std::ilogb(f) - 24);
    const double any = static_cast<double>(random()) / (random() % 1000 + 1);
    const char* forms[] = {"%.9f", "%.6f", "%.9g", "%.17g", "%.3f", "%.12g"};
    snprintf(buffer, sizeof buffer, forms[i % 6],
             i % 5 == 0   ? halfway
             : i % 5 == 1 ? any
                          : static_cast<double>(f));
    std::vector<std::string> texts = {(random() % 2 ? "-" : "") + std::string(buffer)};
    std::string digits;
    for (unsigned n = random() % 22 + 1; n > 0; --n)
      digits += static_cast<char>('0' + random() % 10);
    texts.push_back(digits);
    digits.insert(random() % (digits.size() + 1), ".");
    texts.push_back(digits);
    for (const std::string& text : texts) {
      expect_as_from_chars<float>(text);
      expect_as_from_chars<double>(text);
      expect_as_from_chars<long long>(text);
    }
  }
}
