// The PPM format rules: reading pictures into RGBA bytes and writing them as P3.
#include "mesh/io/Ppm_format.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quillmoor
{

namespace
{

// Longest header line (its line end included) and longest pixel value token the reader
// takes; anything longer is rejected with the message of the step that meets it.
constexpr size_t max_text = 2047;

// Bytes reserved for the pixels before any is read: 4 Mi pixels.
constexpr size_t initial_reserve = size_t(1) << 24;

enum class Line_status { ok, end_of_file, too_long };

// Reads one line with its line end, as fgets does with a buffer of max_text + 1 bytes; a
// line that does not fit is too long rather than split.
Line_status read_line(FILE* file, std::string& line)
{
  line.clear();
  int c;
  while ((c = getc_unlocked(file)) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n')
      return Line_status::ok;
    if (line.size() == max_text) {
      int next = getc_unlocked(file);
      if (next == EOF)
        return Line_status::ok;
      return Line_status::too_long;
    }
  }
  return line.empty() ? Line_status::end_of_file : Line_status::ok;
}

// Reads the next token of non-blank characters; false at the end of the file or when the
// token is longer than max_text.
bool read_token(FILE* file, std::string& token)
{
  token.clear();
  int c = getc_unlocked(file);
  while (c != EOF && isspace(c))
    c = getc_unlocked(file);
  while (c != EOF && !isspace(c)) {
    if (token.size() == max_text)
      return false;
    token.push_back(static_cast<char>(c));
    c = getc_unlocked(file);
  }
  return !token.empty();
}

// Parses one decimal int as "%d" does (leading blanks, optional sign, digits) from text;
// false when there is none or it does not fit an int.
bool parse_int(const char*& text, long& value)
{
  char* end = nullptr;
  errno = 0;
  value = strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return false;
  text = end;
  return true;
}

} // namespace

void Ppm_format::read(const std::string& name, int& width, int& height,
                      std::vector<unsigned char>& rgba)
{
  const char* path = name.c_str();
  FILE* file = fopen(path, "r");
  if (file == nullptr)
    quill_fail("ERROR read file %s\n", path);
  Rollback_on_failure close_file([&file] {
    if (file != nullptr)
      fclose(file);
  });

  // Magic line, after any comment lines. At the end of the file the last line read is shown.
  std::string line;
  std::string shown;
  for (;;) {
    Line_status status = read_line(file, line);
    if (status != Line_status::end_of_file)
      shown = line;
    if (status != Line_status::ok || line != "P3\n") {
      if (status == Line_status::ok && line[0] == '#')
        continue;
      quill_fail("Error reading file %s, can only read P3 type, here it is a %s type\n", path,
                 shown.c_str());
    }
    break;
  }

  // Size line, after any comment lines. The pixel count must leave every byte offset
  // 4 * (y * Nx + x) inside an int.
  long nx = 0;
  long ny = 0;
  for (;;) {
    Line_status status = read_line(file, line);
    if (status == Line_status::ok && line[0] == '#')
      continue;
    const char* text = line.c_str();
    if (status != Line_status::ok || !parse_int(text, nx) || !parse_int(text, ny) || nx <= 0 ||
        ny <= 0 || nx > INT_MAX / 4 / ny)
      quill_fail("Error in file %s, cannot read size\n", path);
    break;
  }

  // The maximum-value line is not used: 255 is assumed.
  if (read_line(file, line) == Line_status::too_long)
    quill_fail("Error reading value in file %s\n", path);

  // The pixels grow with the data actually read, so a size that the file does not back up
  // ends with the value message without a large allocation first.
  size_t byte_count = static_cast<size_t>(nx) * static_cast<size_t>(ny) * 4;
  rgba.clear();
  rgba.reserve(std::min(byte_count, initial_reserve));
  std::string token;
  for (size_t k = 0; k < byte_count; k += 4) {
    for (int c = 0; c < 3; ++c) {
      if (!read_token(file, token))
        quill_fail("Error reading value in file %s\n", path);
      // Leading digits only, stored modulo 256.
      rgba.push_back(static_cast<unsigned char>(strtol(token.c_str(), nullptr, 10)));
    }
    rgba.push_back(255);
  }
  width = static_cast<int>(nx);
  height = static_cast<int>(ny);

  if (fclose(std::exchange(file, nullptr)) != 0)
    quill_fail("Error closing file %s\n", path);
}

int Ppm_format::write(const std::string& name, int width, int height,
                      const std::vector<unsigned char>& rgba)
{
  std::string file_name = name + ".ppm";
  FILE* file = fopen(file_name.c_str(), "w");
  if (file == nullptr) {
    quill_warn("ERROR CANNOT CREATE %s\n", file_name.c_str());
    return -1;
  }
  fprintf(file, "P3\n# %s.ppm\n%d %d\n255\n", name.c_str(), width, height);
  size_t byte_count = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  for (size_t k = 0; k < byte_count; k += 4)
    fprintf(file, "%d \n%d \n%d \n", rgba[k], rgba[k + 1], rgba[k + 2]);
  return fclose(file);
}

} // namespace quillmoor
