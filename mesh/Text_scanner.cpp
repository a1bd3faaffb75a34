/*
 * Loads a text into one string and walks a cursor over it, taking tokens, numbers and lines off
 * the front. A successful open() ends in rewind(), which points cursor, end and line_start into
 * that string, so a later change to text needs rewind() again. The scan measures each line as it
 * passes the line end through line_end_at(), and the last line on reaching the end of the text.
 * The number readers differ in the white space they skip first, then share convert_float() and
 * convert_int().
 */
#include "mesh/Text_scanner.hpp"

#include "common/fail.hpp"

#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{

// isspace in the C locale: blank, \t, \n, \v, \f, \r.
inline bool is_space(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool is_blank(char c)
{
  return is_space(c) && c != '\n';
}
inline bool is_digit(char c)
{
  return c >= '0' && c <= '9';
}

} // namespace

Text_scanner::Text_scanner(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  // The measuring call uses up args, so the formatting call needs its own copy.
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    // Room for the null vsnprintf writes, cut off again afterwards: a message of 3 characters
    // takes 4, then 3.
    format_message.resize(static_cast<size_t>(length) + 1);
    vsnprintf(&format_message[0], format_message.size(), format, again);
    format_message.resize(static_cast<size_t>(length));
  }
  va_end(again);
}

const char* Text_scanner::parse_int(const char* s, const char* end, int& value)
{
  const char* p = s;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // A lone sign is no number: s is returned and value keeps what it held.
  if (p == end || !is_digit(*p))
    return s;
  // Beyond 2^31 every value saturates, so the sum stops growing there.
  constexpr unsigned long long cap = 1ULL << 31;
  unsigned long long magnitude = 0;
  // Digits past the cap are still consumed, so the returned end lies after the whole number. With
  // 99999999999 the sum stops at 9999999999 and the result is INT_MAX.
  for (; p < end && is_digit(*p); ++p)
    if (magnitude <= cap)
      magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  if (negative)
    value = magnitude >= cap ? INT_MIN : -static_cast<int>(magnitude);
  else
    value = magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX
                                                                 : static_cast<int>(magnitude);
  return p;
}

bool Text_scanner::open(const std::string& path)
{
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr)
    return false;
  text.clear();
  struct stat info;
  size_t chunk = 1 << 16;
  // One byte beyond the file size makes the first read come back short, which ends the loop: 100
  // bytes are asked for as 101. Pipes are read in steps of 65536.
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    chunk = static_cast<size_t>(info.st_size) + 1;
  size_t used = 0;
  bool read_error = false;
  for (;;) {
    text.resize(used + chunk);
    size_t got = fread(&text[used], 1, chunk, file);
    used += got;
    if (got < chunk) {
      read_error = ferror(file) != 0;
      break;
    }
  }
  text.resize(used);
  close_error = fclose(file) != 0;
  if (read_error)
    return false;
  rewind();
  return true;
}

void Text_scanner::rewind()
{
  cursor = text.data();
  end = cursor + text.size();
  line_start = cursor;
}

void Text_scanner::fail_format() const
{
  quill_fail("%s", format_message.c_str());
}

void Text_scanner::check_line(const char* line_end) const
{
  if (line_end - line_start > static_cast<std::ptrdiff_t>(max_length))
    fail_format();
}

void Text_scanner::line_end_at(const char* p)
{
  check_line(p);
  line_start = p + 1;
}

void Text_scanner::skip_space()
{
  while (cursor < end && is_space(*cursor)) {
    if (*cursor == '\n')
      line_end_at(cursor);
    ++cursor;
  }
  if (cursor == end)
    check_line(end);
}

void Text_scanner::skip_blanks()
{
  while (cursor < end && is_blank(*cursor))
    ++cursor;
}

bool Text_scanner::accept(char c)
{
  // line_start is not moved here, so c must not be a line end.
  if (cursor == end || *cursor != c)
    return false;
  ++cursor;
  return true;
}

std::size_t Text_scanner::run_length(const char* p) const
{
  const char* q = p;
  while (q < end && !is_space(*q))
    ++q;
  return static_cast<std::size_t>(q - p);
}

bool Text_scanner::next_token(std::string_view& token)
{
  skip_space();
  if (cursor == end)
    return false;
  const char* start = cursor;
  while (cursor < end && !is_space(*cursor))
    ++cursor;
  if (static_cast<std::size_t>(cursor - start) > max_length)
    fail_format();
  // No line end follows a token that reaches the end of the text, so its line is measured here.
  if (cursor == end)
    check_line(end);
  token = std::string_view(start, static_cast<std::size_t>(cursor - start));
  return true;
}

void Text_scanner::skip_line()
{
  // When the cursor already stands on the line end, only that character is consumed.
  const void* found = memchr(cursor, '\n', static_cast<std::size_t>(end - cursor));
  if (found == nullptr) {
    check_line(end);
    cursor = end;
    return;
  }
  const char* line_end = static_cast<const char*>(found);
  line_end_at(line_end);
  cursor = line_end + 1;
}

bool Text_scanner::convert_float(float& value)
{
  const char* start = cursor;
  if (start == end)
    return false;
  // from_chars reads what strtof reads except a leading + and hexadecimal numbers, and it
  // reports overflow and underflow instead of giving strtof's value: those go to strtof.
  const char* digits = start + (*start == '-');
  // Given 0x1A, from_chars would convert the 0 and stop at the x.
  bool use_strtof = *start == '+' || (end - digits >= 2 && digits[0] == '0' &&
                                      (digits[1] == 'x' || digits[1] == 'X'));
  if (!use_strtof) {
    std::from_chars_result result = std::from_chars(start, end, value);
    if (result.ec == std::errc()) {
      cursor = result.ptr;
      return true;
    }
    if (result.ec == std::errc::invalid_argument)
      return false;
  }
  // strtof needs a terminated string, so the run is copied out; the length check keeps it within
  // copy.
  std::size_t length = run_length(start);
  if (length > max_length)
    fail_format();
  char copy[max_length + 1];
  memcpy(copy, start, length);
  copy[length] = '\0';
  char* stop = nullptr;
  value = strtof(copy, &stop);
  if (stop == copy)
    return false;
  // The offset in the copy is carried back to the text: for +1.5abc it is 4, leaving the cursor on
  // the a.
  cursor = start + (stop - copy);
  return true;
}

bool Text_scanner::convert_int(int& value)
{
  const char* stop = parse_int(cursor, end, value);
  if (stop == cursor)
    return false;
  cursor = stop;
  return true;
}

bool Text_scanner::read_float(float& value)
{
  skip_space();
  return convert_float(value);
}

bool Text_scanner::read_int(int& value)
{
  skip_space();
  return convert_int(value);
}

bool Text_scanner::read_int_on_line(int& value)
{
  skip_blanks();
  return convert_int(value);
}

int Text_scanner::read_floats_on_line(float* values, int count)
{
  int read = 0;
  while (read < count) {
    // Blanks exclude the line end, which then fails to convert and stops the loop. On "1 2 x" with
    // count 3 this returns 2, the cursor at x.
    skip_blanks();
    if (!convert_float(values[read]))
      break;
    ++read;
  }
  return read;
}

bool Text_scanner::skip_data_lines(long long count)
{
  // With count 2, the lines "# a", "", "1 2", "3" are all passed, but only the last two counted. A
  // count of 0 moves nothing.
  for (long long seen = 0; seen < count;) {
    if (cursor == end)
      return false;
    const void* found = memchr(cursor, '\n', static_cast<std::size_t>(end - cursor));
    const char* line_end = found != nullptr ? static_cast<const char*>(found) : end;
    const char* p = cursor;
    while (p < line_end && is_blank(*p))
      ++p;
    if (p < line_end && *p != '#')
      ++seen;
    if (found == nullptr) {
      check_line(end);
      cursor = end;
    } else {
      line_end_at(line_end);
      cursor = line_end + 1;
    }
  }
  return true;
}

bool Text_scanner::find_keyword(bool (*is_keyword)(std::string_view), std::string_view& keyword)
{
  while (next_token(keyword)) {
    if (is_comment(keyword))
      skip_line();
    // A comment token is offered to is_keyword too, after its line is gone.
    if (is_keyword(keyword))
      return true;
  }
  return false;
}

int Text_scanner::read_count()
{
  std::string_view token;
  while (next_token(token)) {
    if (!is_comment(token))
      return leading_int(token);
    skip_line();
  }
  return 0;
}

int Text_scanner::leading_int(std::string_view token)
{
  // parse_int leaves value alone when no integer starts the token, so this 0 is the result then;
  // 12/3 gives 12.
  int value = 0;
  parse_int(token.data(), token.data() + token.size(), value);
  return value;
}
