// A text file read whole into memory and scanned with the token, number and line rules of
// C stdio ("%s", "%f", "%d", fgets), for the mesh file readers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// White space is that of isspace in the C locale. Numbers are converted exactly as strtof and
// strtol (base 10) convert them; integers beyond the int range are saturated to it.
//
// Tokens and lines hold at most max_length characters (a line's end not counted): meeting a
// longer one prints the format message given to the constructor and ends the process with
// status 255. Lines are measured whenever the scan passes their end, tokens and numbers when
// they are read.
class Text_scanner
{
public:
  static constexpr std::size_t max_length = 2047;

  // The printf-style format and its arguments make the one line printed for an overlong
  // token or line (the reader's own format message).
  explicit Text_scanner(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Reads the whole file; false when it cannot be opened or read. A failed close after the
  // read is kept for close_failed().
  bool open(const std::string& path);
  bool close_failed() const { return close_error; }

  // Back to the start of the text.
  void rewind();

  // "%s": skips white space and returns the next run of other characters; false at the end.
  bool next_token(std::string_view& token);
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
  bool read_int(int& value);
  // The same, skipping only blanks of the current line: false at its end.
  bool read_int_on_line(int& value);
  // Reads up to count floats from the current line into values (blanks between them); stops
  // at the line end or at the first text that is not a number. Returns how many were read.
  int read_floats_on_line(float* values, int count);

  // Passes whole lines until count of them held something other than blanks and did not
  // begin (after blanks) with #; false when the text ends first.
  bool skip_data_lines(long long count);

  // Reads tokens until one is accepted by is_keyword; a comment token (checked first) also
  // discards the rest of its line. False at the end of the text.
  bool find_keyword(bool (*is_keyword)(std::string_view), std::string_view& keyword);
  // Reads tokens, each comment token with the rest of its line, up to the first other token
  // and returns its leading integer; 0 at the end of the text.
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

private:
  [[noreturn]] void fail_format() const;
  // Fails when the current line, ending at line_end, is too long.
  void check_line(const char* line_end) const;
  // Checks the line that the line end at p closes, and starts the next one after it.
  void line_end_at(const char* p);
  void skip_blanks();
  // Converts the number at cursor (no white space skipped); false when none starts there.
  bool convert_float(float& value);
  bool convert_int(int& value);
  // Length of the run of non-white characters starting at p.
  std::size_t run_length(const char* p) const;

  std::string format_message;
  std::string text;
  const char* cursor = nullptr;
  const char* end = nullptr;
  const char* line_start = nullptr;
  bool close_error = false;
};
