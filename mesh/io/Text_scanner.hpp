// A text file read whole into memory and scanned with the token, number and line rules of
// C stdio ("%s", "%f", "%d"), for the mesh file readers.
#pragma once

#include "../../common/Failure.hpp"
#include "Parts_reading.hpp"
#include "Plain_decimal.hpp"
#include "Read_precision.hpp"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quillmoor
{

// White space is that of isspace in the C locale. Numbers are converted exactly as strtof and
// strtol (base 10) convert them; integers beyond the int range are saturated to it. The reads
// into doubles follow the scanner's precision: strtof's value widened (single, the default) or
// strtod's (exact).
//
// Lines and tokens may be of any length. A number is bounded: one of more than max_length
// characters (a vertex count, a coordinate, an index) prints the reader's message, the format
// given to the constructor or to set_message, and ends the process with status 255.
class Text_scanner
{
public:
  static constexpr std::size_t max_length = 2047;

  // The printf-style format and its arguments make the one line printed for an overlong
  // number (the reader's own format message); several passes over one text each set theirs.
  Text_scanner() = default;
  explicit Text_scanner(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void set_message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  Text_scanner(const Text_scanner&) = delete;
  Text_scanner& operator=(const Text_scanner&) = delete;
  ~Text_scanner();

  // Reads the whole file into memory; false when it cannot be opened or read. A failed close
  // after the read is kept for close_failed(). A large regular file is read on several
  // threads; one shortened meanwhile gives the bytes that were read (the readers then report a
  // short file), never a fault. A file that is not a regular one (a pipe, a device) is read up
  // to input_limit() bytes: past it the read fails with a line naming the path and the limit.
  bool open(const std::string& path);
  // The same for a file already open (a pipe too), from where it stands, which it closes;
  // false, and too_long() true, past input_limit() for other than a regular file.
  bool read_whole(int file);
  bool too_long() const { return over_limit; }
  // Bytes the longest input that is not a regular file may have: QUILLMOOR_MAX_INPUT_BYTES
  // when set to a positive decimal number, else a quarter of the physical memory.
  static std::size_t input_limit();

  bool close_failed() const { return close_error; }

  // Prints the reader's message and ends the process: for a bad file, as for a long number.
  // The failure's place (Failure_place) is the scan position's line and what stands there. A
  // part scanner throws Part_fault instead, with the scan position.
  [[noreturn]] void fail() const;
  // The line, counted from 1, that p (a place in the text) stands on.
  long long line_of(const char* p) const;
  // What fail() would report now: the reader's line, and the scan position's place.
  const std::string& message() const { return format_message; }
  Failure_place fault_place() const;
  // The same place for p, a place in the text: its line and what stands there.
  Failure_place place_at(const char* p) const;

  // Parts of a text read on several threads: a part scanner reads the text [first, last) of
  // another scanner (which must outlive it) with the same rules, and its fail() throws
  // Part_fault (Parts_reading.hpp), so that the part's reader can record the fault and the
  // whole text's reader report the first one in file order. Parts begin at line starts
  // (line_parts).
  using Part_fault = quillmoor::Part_fault;
  // What a part scanner takes over from the scanner of the whole text: its precision.
  struct Part {
    Read_precision precision = Read_precision::single;
  };
  Text_scanner(Part rules, const char* first, const char* last);
  Part part_rules() const { return Part{number_precision}; }
  // How the reads into doubles convert numbers (single unless set).
  void set_precision(Read_precision precision) { number_precision = precision; }
  Read_precision precision() const { return number_precision; }
  // Where the scan stands in the text, and a move back to such a place.
  const char* position() const { return cursor; }
  void seek(const char* place) { cursor = place; }
  // Parts to read the text [first, last) in: 1 for less than 1 MiB or on one thread, else
  // several per thread, which the threads take up as they become free (so that a block that
  // fills only a share of the text, as the vertices do, still makes parts for every thread).
  static int reading_parts(const char* first, const char* last);
  // The starts of parts text [first, last) is cut into, each at a line start (the first is
  // first), followed by last: parts + 1 positions, a part possibly empty.
  static std::vector<const char*> line_parts(const char* first, const char* last, int parts);
  // The same, each part after the first beginning at a line whose first character can begin
  // no number (a # or a letter other than those that begin inf and nan) and whose first token
  // holds no //: no record whose numbers may run on over line ends (an OBJ face or vertex)
  // runs on into the part, and an f without corners before it reads it as no face.
  static std::vector<const char*> record_parts(const char* first, const char* last, int parts);

  // Places in the text that one pass leaves for a later pass over the same text, under a
  // name, each with a count of the records before it (the OFF vertex pass leaves where the
  // face block begins). Opening a file forgets every mark.
  struct Mark {
    const char* position = nullptr;
    long long records = 0;
  };
  void leave_marks(std::string_view name, std::vector<Mark> marks);
  // Null when no marks of that name were left.
  const std::vector<Mark>* find_marks(std::string_view name) const;
  // Lines of the text [first, last) whose first token is word.
  static long long count_lines_beginning_with(const char* first, const char* last,
                                              std::string_view word);
  // The start of the first line of the text [first, last) (first a line start) whose first
  // token is word, found by searching its first character; last when there is none.
  static const char* find_line_beginning_with(const char* first, const char* last,
                                              std::string_view word);
  // Data lines (see skip_data_lines) of the text [first, last).
  static long long count_data_lines(const char* first, const char* last);
  // Runs read(p, part) on several threads for each part p of the text cut at starts (a part
  // from starts[p] to starts[p + 1]), part a part scanner of it with rules (the precision of
  // the whole text's scanner, part_rules(), where it reads numbers). Each part's bytes count
  // towards the running Progress_task; once its handler asks to cancel, the parts left are
  // skipped and the call fails with "cancelled".
  static void read_parts(Part rules, const std::vector<const char*>& starts,
                         const std::function<void(int p, Text_scanner& part)>& read);
  static void read_parts(const std::vector<const char*>& starts,
                         const std::function<void(int p, Text_scanner& part)>& read)
  {
    read_parts(Part(), starts, read);
  }
  // The \n that ends the line p stands on, or end when none does.
  static const char* line_end(const char* p, const char* end);

  // Back to the start of the text.
  void rewind();
  // Characters from the scan position to the end of the text.
  std::size_t remaining() const { return static_cast<std::size_t>(end - cursor); }
  // The whole file as read, for readers of binary formats.
  std::string_view bytes() const { return std::string_view(data, length); }

  // "%s": skips white space and returns the next run of other characters; false at the end.
  bool next_token(std::string_view& token);
  // The token next_token would give, left unread.
  bool peek_token(std::string_view& token);
  // Whether only blanks stand before the token (one this scanner gave) on its line.
  bool begins_line(std::string_view token) const;
  // Discards the rest of the current line with its line end.
  void skip_line();
  // Skips white space, line ends included (a blank in a scanf format).
  void skip_space();
  // Consumes c when it is the very next character (a literal in a scanf format).
  bool accept(char c);

  // "%f" and "%d": white space (line ends included) is skipped, then the longest prefix that
  // strtof or strtol accepts is converted. False when no number starts there; then only the
  // white space has been consumed.
  bool read_float(float& value);
  // The same into a double, converted by the scanner's precision.
  bool read_float(double& value);
  bool read_int(int& value);
  // The same, skipping only blanks of the current line: false at its end.
  bool read_int_on_line(int& value);
  // Reads up to count floats from the current line into values (blanks between them); stops
  // at the line end or at the first text that is not a number. Returns how many were read.
  int read_floats_on_line(float* values, int count);
  int read_floats_on_line(double* values, int count);

  // The usual form of a vertex record: count plain decimals (Plain_decimal) from the scan
  // position on, single blanks between them, read into values as read_float reads them, and
  // the rest of the line passed; false, the scan not moved, for any other text.
  bool read_plain_line(float* values, int count);
  // The same into doubles, converted by the scanner's precision.
  bool read_plain_line(double* values, int count);

  // A data line holds something other than blanks and does not begin (after blanks) with #.
  // Passes whole lines until count data lines are passed; false when the text ends first.
  bool skip_data_lines(long long count);
  // Passes the lines up to the next data line and the blanks that open it; false at the end of
  // the text.
  bool next_data_line();

  // Reads tokens until one is accepted by is_keyword; a comment token (checked first) also
  // discards the rest of its line. False at the end of the text.
  bool find_keyword(bool (*is_keyword)(std::string_view), std::string_view& keyword);
  // Reads tokens, each comment token with the rest of its line, up to the first other token
  // and returns its leading integer; 0 at the end of the text. An integer longer than
  // max_length fails.
  int read_count();

  // OFF, or OFF after exactly one character (NOFF, COFF, 4OFF, ...).
  static bool is_off_keyword(std::string_view token)
  {
    return token == "OFF" || (token.size() == 4 && token.substr(1) == "OFF");
  }
  // strtol in base 10 of the text from s (no white space skipped), saturated to the int
  // range. Returns the end of the number, or s when none starts there.
  static const char* parse_int(const char* s, const char* end, int& value);
  // strtol of the token, saturated to the int range; 0 when it does not start with an integer.
  static int leading_int(std::string_view token);
  // A token beginning with # starts a comment that runs to the line end.
  static bool is_comment(std::string_view token) { return !token.empty() && token[0] == '#'; }

  // isspace in the C locale: blank, \t, \n, \v, \f, \r.
  static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

private:
  static bool is_blank(char c) { return is_space(c) && c != '\n'; }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void set_message_from(const char* format, va_list args);
  // Gives the text room for at least at_least bytes; false when no memory can be had.
  bool grow(std::size_t at_least);
  void release();
  void skip_blanks();
  // Converts the number at cursor (no white space skipped); false when none starts there.
  // The plain decimal forms are converted here; the rest goes to convert_float_exactly.
  bool convert_float(float& value);
  bool convert_float_exactly(float& value);
  // The same into a double by the scanner's precision; the exact form as strtod converts.
  bool convert_float(double& value);
  bool convert_float_exactly(double& value);
  // Both exact conversions: T float (strtof) or double (strtod).
  template <typename T> bool convert_exactly(T& value);
  // The end of the plain decimal at p converted into value (float as strtof, double as strtod
  // converts it); nullptr when the text there is no plain decimal or a hexadecimal form goes on
  // from it (0x...), which convert_float_exactly reads.
  template <typename T> const char* plain_float_end(const char* p, T& value) const;
  // read_plain_line with each value converted as Converted and stored as Stored.
  template <typename Converted, typename Stored> bool plain_line(Stored* values, int count);
  // Both read_floats_on_line.
  template <typename T> int floats_on_line(T* values, int count);
  bool convert_int(int& value);
  // Length of the run of non-white characters starting at p.
  std::size_t run_length(const char* p) const;
  // Reads the size bytes of a regular file from offset on, in parts on several threads; false
  // when any part comes short.
  bool read_in_parts(int file, off_t offset, std::size_t size);

  std::string format_message;
  // The file's bytes: length of them in an anonymous mapping of capacity bytes.
  char* data = nullptr;
  std::size_t length = 0;
  std::size_t capacity = 0;
  // The text scanned: [begin, end), all of the file or one part of it.
  const char* begin = nullptr;
  const char* cursor = nullptr;
  const char* end = nullptr;
  bool close_error = false;
  bool over_limit = false;
  bool part = false;
  Read_precision number_precision = Read_precision::single;
  std::vector<std::pair<std::string, std::vector<Mark>>> marks;
};

// The scanning steps every reader repeats for each number are defined here, to be inlined:
// the small ones always are (a call costs more than their work).

inline __attribute__((always_inline)) void Text_scanner::skip_space()
{
  while (cursor < end && is_space(*cursor))
    ++cursor;
}

inline __attribute__((always_inline)) void Text_scanner::skip_blanks()
{
  while (cursor < end && is_blank(*cursor))
    ++cursor;
}

inline __attribute__((always_inline)) const char* Text_scanner::line_end(const char* p,
                                                                         const char* end)
{
  // Most lines end within a few words of where a reader stops: eight characters are tested at a
  // time for the first 32, the rest of a longer line is searched by memchr.
  for (int words = 0; words < 4 && end - p >= 8; ++words, p += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    // A byte of chunk ^ "\n\n\n\n\n\n\n\n" is 0 at a line end; the lowest set high bit of
    // (x - 0x01...) & ~x marks the first zero byte (borrows only reach bytes after it).
    const std::uint64_t x = chunk ^ 0x0A0A0A0A0A0A0A0A;
    const std::uint64_t zeros = (x - 0x0101010101010101) & ~x & 0x8080808080808080;
    if (zeros != 0)
      return p + __builtin_ctzll(zeros) / 8;
  }
  if (end - p >= 8) {
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return found != nullptr ? static_cast<const char*>(found) : end;
  }
  while (p < end && *p != '\n')
    ++p;
  return p;
}

inline __attribute__((always_inline)) void Text_scanner::skip_line()
{
  const char* stop = line_end(cursor, end);
  cursor = stop == end ? end : stop + 1;
}

inline __attribute__((always_inline)) bool Text_scanner::accept(char c)
{
  if (cursor == end || *cursor != c)
    return false;
  ++cursor;
  return true;
}

inline __attribute__((always_inline)) const char*
Text_scanner::parse_int(const char* s, const char* end, int& value)
{
  // Most numbers are a short run of digits, converted at once.
  std::uint32_t short_value;
  if (const char* stop = Plain_decimal::short_digits(s, end, short_value)) {
    value = static_cast<int>(short_value);
    return stop;
  }
  const char* p = s;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end || !is_digit(*p))
    return s;
  // Nineteen digits after the leading zeros fit in 64 bits; beyond 2^31 every value
  // saturates.
  constexpr std::uint64_t cap = std::uint64_t(1) << 31;
  while (p < end && *p == '0')
    ++p;
  const char* digits = p;
  std::uint64_t magnitude = 0;
  p = Plain_decimal::scan_digits(p, end, magnitude);
  if (p - digits > 19)
    magnitude = cap;
  if (negative)
    value = magnitude >= cap ? INT32_MIN : -static_cast<int>(magnitude);
  else
    value = magnitude >= cap ? INT32_MAX : static_cast<int>(magnitude);
  return p;
}

inline __attribute__((always_inline)) bool Text_scanner::convert_int(int& value)
{
  const char* stop = parse_int(cursor, end, value);
  if (stop == cursor)
    return false;
  if (stop - cursor > static_cast<std::ptrdiff_t>(max_length))
    fail();
  cursor = stop;
  return true;
}

inline __attribute__((always_inline)) bool Text_scanner::read_int(int& value)
{
  skip_space();
  return convert_int(value);
}

inline __attribute__((always_inline)) bool Text_scanner::read_int_on_line(int& value)
{
  skip_blanks();
  return convert_int(value);
}

template <typename T>
inline const char* Text_scanner::plain_float_end(const char* p, T& value) const
{
  const char* stop = Plain_decimal::convert(p, end, value);
  return stop != nullptr && !(stop < end && (*stop == 'x' || *stop == 'X')) ? stop : nullptr;
}

inline bool Text_scanner::convert_float(float& value)
{
  // A plain decimal is converted where it stands; every other form the exact way.
  if (const char* stop = plain_float_end(cursor, value)) {
    cursor = stop;
    return true;
  }
  return convert_float_exactly(value);
}

inline bool Text_scanner::convert_float(double& value)
{
  if (number_precision == Read_precision::exact) {
    if (const char* stop = plain_float_end(cursor, value)) {
      cursor = stop;
      return true;
    }
    return convert_float_exactly(value);
  }
  // The default rule: the nearest float, stored as a double.
  Read_coordinate single;
  if (!convert_float(single))
    return false;
  value = single;
  return true;
}

template <typename Converted, typename Stored>
inline bool Text_scanner::plain_line(Stored* values, int count)
{
  const char* p = cursor;
  for (int k = 0; k < count; ++k) {
    if (k > 0 && !(p < end && *p++ == ' '))
      return false;
    Converted value;
    p = plain_float_end(p, value);
    if (p == nullptr)
      return false;
    values[k] = value;
  }
  const char* stop = line_end(p, end);
  cursor = stop == end ? end : stop + 1;
  return true;
}

inline bool Text_scanner::read_plain_line(float* values, int count)
{
  return plain_line<float>(values, count);
}

inline bool Text_scanner::read_plain_line(double* values, int count)
{
  return number_precision == Read_precision::exact ? plain_line<double>(values, count)
                                                   : plain_line<Read_coordinate>(values, count);
}

inline bool Text_scanner::read_float(float& value)
{
  skip_space();
  return convert_float(value);
}

inline bool Text_scanner::read_float(double& value)
{
  skip_space();
  return convert_float(value);
}

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Text_scanner;
#endif
