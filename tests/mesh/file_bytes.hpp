// Builds the bytes of binary test files: values in either byte order, and text.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

struct File_bytes {
  std::string bytes;

  File_bytes& text(const std::string& piece)
  {
    bytes += piece;
    return *this;
  }
  // The value's bytes, least significant first.
  template <typename T> File_bytes& le(T value) { return put(value, false); }
  // The value's bytes, most significant first.
  template <typename T> File_bytes& be(T value) { return put(value, true); }

private:
  template <typename T> File_bytes& put(T value, bool big_endian)
  {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof raw);
    if (big_endian == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__))
      std::reverse(raw, raw + sizeof raw);
    bytes.append(raw, sizeof raw);
    return *this;
  }
};
