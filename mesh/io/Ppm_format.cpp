// The PPM format rules: reading pictures into RGBA bytes and writing them as P3.
#include "mesh/io/Ppm_format.hpp"

#include "common/fail.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace quillmoor
{

namespace
{

// Digits of a number the reader takes at most, as the mesh readers do.
constexpr std::size_t longest_number = Text_scanner::max_length;

bool is_digit(unsigned char c)
{
  return c >= '0' && c <= '9';
}

// The bytes of a picture file and the reading position in them. Numbers are runs of decimal
// digits ending at white space, a comment (in the header) or the end of the file; larger than
// any value the format allows they saturate.
class Picture_text
{
public:
  explicit Picture_text(std::string_view text) : p(text.data()), end(text.data() + text.size()) {}

  std::size_t remaining() const { return static_cast<std::size_t>(end - p); }

  // White space and, with comments, # to the end of its line.
  void skip_space(bool comments)
  {
    while (p < end && (Text_scanner::is_space(*p) || (comments && *p == '#'))) {
      if (*p == '#')
        while (p < end && *p != '\n')
          ++p;
      else
        ++p;
    }
  }

  // The next number after white space (and comments in the header); false when something
  // else stands there.
  bool number(bool comments, long& value)
  {
    skip_space(comments);
    const char* start = p;
    value = 0;
    for (; p < end && is_digit(static_cast<unsigned char>(*p)); ++p)
      if (value <= LONG_MAX / 100)
        value = 10 * value + (*p - '0');
    const bool ends = p == end || Text_scanner::is_space(*p) || (comments && *p == '#');
    return p > start && ends && static_cast<std::size_t>(p - start) <= longest_number;
  }

  // The magic number: P and one digit, then white space, a comment or the end of the file.
  char magic()
  {
    skip_space(true);
    if (remaining() < 2 || p[0] != 'P')
      return 0;
    const char kind = p[1];
    p += 2;
    if (p < end && !Text_scanner::is_space(*p) && *p != '#')
      return 0;
    return kind;
  }

  // The single white-space byte that ends a binary header.
  bool header_end()
  {
    if (p == end || !Text_scanner::is_space(*p))
      return false;
    ++p;
    return true;
  }

  unsigned byte() { return static_cast<unsigned char>(*p++); }

private:
  const char* p;
  const char* end;
};

} // namespace

void Ppm_format::read(const std::string& name, int& width, int& height,
                      std::vector<unsigned char>& rgba)
{
  const char* path = name.c_str();
  Text_scanner file;
  if (!file.open(name))
    quill_fail("ERROR read file %s\n", path);
  Picture_text in(file.bytes());

  const char kind = in.magic();
  if (kind != '3' && kind != '6')
    quill_fail("Error reading file %s, can only read P3 and P6 types\n", path);

  // Every byte offset 4 * (y * width + x) must fit an int.
  long nx = 0;
  long ny = 0;
  if (!in.number(true, nx) || !in.number(true, ny) || nx <= 0 || ny <= 0 || nx > INT_MAX / 4 / ny)
    quill_fail("Error in file %s, cannot read size\n", path);
  long maximum = 0;
  if (!in.number(true, maximum) || maximum < 1 || maximum > 65535)
    quill_fail("Error reading value in file %s\n", path);

  // The file must hold every sample before the pixels are made room for: a binary sample
  // takes one or two bytes, a text sample a digit and white space (the last one no space).
  const std::size_t samples = 3 * static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  const std::size_t sample_bytes = kind == '6' ? (maximum < 256 ? 1 : 2) : 0;
  if (kind == '6' && !in.header_end())
    quill_fail("Error reading value in file %s\n", path);
  const std::size_t least = kind == '6' ? sample_bytes * samples : 2 * samples - 1;
  if (in.remaining() < least)
    quill_fail("Error reading value in file %s\n", path);

  rgba.assign(4 * static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 255);
  unsigned char* pixel = rgba.data();
  for (std::size_t s = 0; s < samples; ++s) {
    long value;
    if (kind == '3') {
      // A comment may still follow the maximum, before the first sample.
      if (!in.number(s == 0, value))
        quill_fail("Error reading value in file %s\n", path);
    } else {
      value = in.byte();
      if (sample_bytes == 2)
        value = 256 * value + in.byte();
    }
    if (value > maximum)
      quill_fail("Error reading value in file %s\n", path);
    // Scaled to 0..255, rounded to nearest.
    *pixel++ = static_cast<unsigned char>((value * 255 + maximum / 2) / maximum);
    if (s % 3 == 2)
      ++pixel;
  }
  width = static_cast<int>(nx);
  height = static_cast<int>(ny);
  if (file.close_failed())
    quill_fail("Error closing file %s\n", path);
}

int Ppm_format::write(const std::string& name, int width, int height,
                      const std::vector<unsigned char>& rgba)
{
  const std::string file_name = name + ".ppm";
  Text_writer out;
  if (!out.open(file_name, "w")) {
    quill_warn("ERROR CANNOT CREATE %s\n", file_name.c_str());
    return -1;
  }
  out.text("P3\n# ");
  out.text(name);
  out.text(".ppm\n");
  out.integer(width);
  out.text(" ");
  out.integer(height);
  out.text("\n255\n");
  const size_t byte_count = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  for (size_t k = 0; k < byte_count; k += 4)
    for (int c = 0; c < 3; ++c) {
      out.integer(rgba[k + c]);
      out.text(" \n");
    }
  // The result fclose gives: 0, or EOF when the file could not be written.
  return out.close() ? 0 : EOF;
}

} // namespace quillmoor
