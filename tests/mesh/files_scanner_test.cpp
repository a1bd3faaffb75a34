#include "mesh/io/Text_scanner.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <thread>
#include <unistd.h>

using Scanner_test = Files_test;

namespace
{

bool same_float(float a, float b)
{
  // Two NaNs match when their signs agree, whatever their payload, so -nan(12) need only come back
  // as a negative NaN. A NaN never matches a number.
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  // Comparing the bytes tells -0 from 0, which == would take as equal.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Every number text gives the value strtof gives and leaves the scan where strtof stops.
TEST_F(Scanner_test, FloatsAsStrtof)
{
  // An exponent without digits is left unread: 1e gives 1 and stops at the e.
  // 1.000000059604644775390625 is 1 + 2^-24, exactly halfway to the next float, and rounds to the
  // even 1; the text before it is a little larger and must round up. 1e40 becomes infinity, -1e-50
  // becomes -0 and 1e-40 stays as a subnormal.
  const char* texts[] = {"0.1",
                         "-2",
                         "1.5abc",
                         ".5",
                         "-.5e-3",
                         "1e",
                         "1e+",
                         "+3.25",
                         "0x1p3",
                         "-0X1.8p1",
                         "0x",
                         "inf",
                         "-Infinity",
                         "nan",
                         "-nan(12)",
                         "1e40",
                         "-1e-50",
                         "1e-40",
                         "3.4028235e38",
                         "3.4028236e38",
                         "1.00000005960464477539062500001",
                         "1.000000059604644775390625",
                         "123456789012345678901234567890",
                         "0.000000000000000000000000000000000000000000001401298464",
                         "7.038531e-26",
                         "-0",
                         "1..2",
                         "-",
                         ".",
                         "+-1",
                         "e5",
                         "abc"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Text_scanner in("format\n");
    // The blanks in front must be skipped by read_float itself, and the # behind gives next_token
    // something to find when the number takes the whole text.
    ASSERT_TRUE(in.open(write("number", std::string("  ") + text + " #")));
    char* stop = nullptr;
    const float expected = strtof(text, &stop);
    float value = 12345;
    ASSERT_EQ(in.read_float(value), stop != text);
    std::string_view rest;
    ASSERT_TRUE(in.next_token(rest));
    if (stop != text) {
      EXPECT_TRUE(same_float(value, expected)) << value << " against " << expected;
    }
    // After 1.5abc the next token is abc; after 0.1 nothing of the text is left and it is #. When
    // no number was read, stop is still at the start, so a failed read must leave the whole text
    // unread.
    EXPECT_EQ(std::string(rest), std::string(stop) + (*stop ? "" : "#"));
  }
}

// Many decimal forms, short and long, with and without exponent, including the double
// values that lie exactly halfway between two floats: every value bit for bit as strtof.
TEST_F(Scanner_test, RandomDecimalsAsStrtof)
{
  std::mt19937 random(7);
  // Whole numbers above 2^24 can need more bits than a float has: 16777217 lies halfway between
  // 16777216 and 16777218 and goes down to 16777216, the even one, while 16777219 goes up to
  // 16777220.
  std::vector<std::string> texts = {
      "16777217",           "16777219",  "-33554435", "0.5000000298023223876953125",
      "3.0000001788139343", "8388608.5", "8388609.5"};
  char buffer[64];
  for (int i = 0; i < 60000; ++i) {
    const float f =
        std::ldexp(static_cast<float>(random() % 100000 + 1), static_cast<int>(random() % 80) - 60);
    // Floats from f upwards are 2^(ilogb(f) - 23) apart, so half of that leads to the midpoint
    // before the next one. For f = 1 this is 1 + 2^-24, which a double holds exactly.
    const double halfway = f + std::ldexp(1.0, std::ilogb(f) - 24);
    const char* forms[] = {"%.9f", "%.6f", "%.9g", "%.17g", "%.3e", "%.12g"};
    snprintf(buffer, sizeof buffer, forms[i % 6], i % 5 == 0 ? halfway : static_cast<double>(f));
    texts.push_back((random() % 2 ? "-" : "") + std::string(buffer));
    std::string digits;
    for (unsigned n = random() % 22 + 1; n > 0; --n)
      digits += static_cast<char>('0' + random() % 10);
    digits.insert(random() % (digits.size() + 1), ".");
    texts.push_back(digits);
  }
  std::string file_text;
  for (const std::string& text : texts)
    file_text += text + "\n";
  Text_scanner in("format\n");
  ASSERT_TRUE(in.open(write("numbers", file_text)));
  for (const std::string& text : texts) {
    float value;
    ASSERT_TRUE(in.read_float(value)) << text;
    const float expected = strtof(text.c_str(), nullptr);
    ASSERT_TRUE(same_float(value, expected)) << text << ": " << value << " against " << expected;
  }
  std::string_view rest;
  EXPECT_FALSE(in.next_token(rest));
}

// Integers are read as strtol reads them, saturated to the int range.
TEST_F(Scanner_test, IntegersAsStrtol)
{
  // Saturation depends on the value and not on the count of digits: the long run of zeros before
  // 42 must not be taken as an overflow.
  const struct {
    const char* text;
    bool number;
    int value;
    const char* rest;
  } cases[] = {{"42", true, 42, "#"},
               {"-7/3", true, -7, "/3"},
               {"+8abc", true, 8, "abc"},
               {"2147483647", true, INT_MAX, "#"},
               {"2147483648", true, INT_MAX, "#"},
               {"-2147483648", true, INT_MIN, "#"},
               {"-99999999999999999999", true, INT_MIN, "#"},
               {"-0000000000000000000000042", true, -42, "#"},
               {"0", true, 0, "#"},
               {"1.5", true, 1, ".5"},
               {"-", false, 0, "-"},
               {"x1", false, 0, "x1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Text_scanner in("format\n");
    ASSERT_TRUE(in.open(write("number", std::string(c.text) + " #")));
    int value = 12345;
    ASSERT_EQ(in.read_int(value), c.number);
    if (c.number) {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(Text_scanner::leading_int(c.text), c.number ? c.value : 0);
    std::string_view rest;
    ASSERT_TRUE(in.next_token(rest));
    EXPECT_EQ(rest, c.rest);
  }
}

// Integers of every length up to beyond the 64-bit range, with leading zeros and signs, each
// followed by a character that ends it: the value strtol gives (saturated) and the scan left
// where strtol stops, also for the last ones of the text, which leave fewer than eight
// characters after them.
TEST_F(Scanner_test, RandomIntegersAsStrtol)
{
  std::mt19937 random(11);
  const char* signs[] = {"", "", "-", "+"};
  const char ends[] = {' ', '\n', '/', '.', 'x', '\t', ','};
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) {
    std::string text = signs[random() % 4];
    text += std::string(random() % 4 == 0 ? random() % 12 : 0, '0');
    for (unsigned n = random() % 24 + 1; n > 0; --n)
      text += static_cast<char>('0' + random() % 10);
    texts.push_back(text);
  }
  std::string file_text;
  for (const std::string& text : texts)
    file_text += text + ends[random() % 7];
  Text_scanner in("format\n");
  ASSERT_TRUE(in.open(write("integers", file_text)));
  for (const std::string& text : texts) {
    int value;
    in.skip_space();
    // Passes the character that ended the number before. If that was a blank, skip_space has taken
    // it and none of these match; otherwise one of them does and || stops there.
    in.accept('/') || in.accept('.') || in.accept('x') || in.accept(',');
    ASSERT_TRUE(in.read_int(value)) << text;
    // strtoll itself stops at the 64-bit limits, so 24 nines first become LLONG_MAX and are then
    // cut to INT_MAX.
    const long long expected =
        std::clamp<long long>(strtoll(text.c_str(), nullptr, 10), INT_MIN, INT_MAX);
    ASSERT_EQ(value, expected) << text;
  }
  std::string_view rest;
  EXPECT_FALSE(in.next_token(rest));
}

TEST_F(Scanner_test, TokensLinesAndDataLines)
{
  Text_scanner in("format\n");
  ASSERT_TRUE(in.open(write("text", "\t# one\r\n  \n\n two three\n#x\n  # y\n4 5\nlast")));
  std::string_view token;
  ASSERT_TRUE(in.next_token(token));
  EXPECT_EQ(token, "#");
  // Leaves the rest of the line that begins with #. The next two data lines are then "two three"
  // and "4 5", with the blank and # lines around them passed over, so "last" comes next.
  in.skip_line();
  // Blank lines and lines beginning with # (after blanks) do not count as data.
  ASSERT_TRUE(in.skip_data_lines(2));
  ASSERT_TRUE(in.next_token(token));
  EXPECT_EQ(token, "last");
  EXPECT_FALSE(in.next_token(token));
  EXPECT_FALSE(in.skip_data_lines(1));
  // From the start, one data line leads past "two three", so the scan stands at #x.
  // read_int_on_line must fail there without taking the token.
  in.rewind();
  ASSERT_TRUE(in.skip_data_lines(1));
  int value = 0;
  EXPECT_FALSE(in.read_int_on_line(value));
  ASSERT_TRUE(in.next_token(token));
  EXPECT_EQ(token, "#x");
}

// Tokens and lines may be of any length; a number of more than 2047 characters fails,
// wherever the scan meets it.
TEST_F(Scanner_test, OnlyLongNumbersFail)
{
  const std::string longest(Text_scanner::max_length, 'a');
  // Signs, points and leading zeros count towards the length: + and 2046 digits make 2047
  // characters and pass, + and 2047 digits fail. Text that follows a number, such as abc, does not
  // count.
  const std::string digits(Text_scanner::max_length, '1');
  const struct {
    const char* name;
    std::string text;
    bool fails;
  } cases[] = {
      {"token of 3000", std::string(3000, 'a') + "\nx", false},
      {"last line of 3000", "x\n" + std::string(3000, 'a'), false},
      {"line of 3000 in blanks", "x " + std::string(3000, ' ') + "\nx", false},
      {"float of 2047", "+" + digits.substr(1) + "\nx", false},
      {"float of 2048", "+" + digits + "\nx", true},
      {"float of 2048 by from_chars", "1." + digits.substr(1) + "\nx", true},
      {"float of 2047 before other text", "1." + digits.substr(2) + "abc\nx", false},
      {"integer of 2048", "#\n" + std::string(2047, '0') + "7\nx", true},
      {"integer of 2047", "#\n" + std::string(2046, '0') + "7\nx", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("text", c.text);
    // Goes over the text as floats, then from the start as integers, then as tokens to the end.
    // The first two loops stop at the first number read; next_token carries them over anything
    // else.
    auto scan_all = [&] {
      Text_scanner in("too long %s\n", "here");
      if (!in.open(file))
        return;
      std::string_view token;
      float value;
      while (!in.read_float(value) && in.next_token(token)) {
      }
      in.rewind();
      int integer;
      while (!in.read_int(integer) && in.next_token(token)) {
      }
      while (in.next_token(token)) {
      }
    };
    if (c.fails) {
      EXPECT_FAILS_WITH(scan_all(), "too long here\n");
    } else {
      Child_result r = run_in_child(scan_all);
      EXPECT_TRUE(r.exited && r.status == 0) << r.output;
    }
  }
}

// Data lines hold something other than blanks and do not begin with #; a token knows
// whether it begins its line; a peeked token is read again.
TEST_F(Scanner_test, DataLinesAndLineStarts)
{
  Text_scanner in;
  in.set_message("never\n");
  ASSERT_TRUE(in.open(write("text", "  \n # c\n\t a b\n#\nc\n")));
  ASSERT_TRUE(in.next_data_line());
  std::string_view token;
  ASSERT_TRUE(in.peek_token(token));
  EXPECT_EQ(token, "a");
  ASSERT_TRUE(in.next_token(token));
  EXPECT_EQ(token, "a");
  EXPECT_TRUE(in.begins_line(token));
  ASSERT_TRUE(in.next_token(token));
  EXPECT_EQ(token, "b");
  EXPECT_FALSE(in.begins_line(token));
  in.skip_line();
  ASSERT_TRUE(in.next_data_line());
  ASSERT_TRUE(in.next_token(token));
  EXPECT_EQ(token, "c");
  EXPECT_TRUE(in.begins_line(token));
  EXPECT_FALSE(in.next_data_line());
  EXPECT_FALSE(in.peek_token(token));
  EXPECT_EQ(in.bytes(), "  \n # c\n\t a b\n#\nc\n");
}

// Line ends are found wherever they stand (within the first words tested together, beyond
// them, at the text's end or nowhere), data lines are counted as skip_data_lines passes them,
// and the next line whose first token is v is found from any line start, on texts cut anywhere.
TEST_F(Scanner_test, LineEndsDataLineCountsAndLinesBeginningWithAWord)
{
  std::mt19937 random(11);
  const char pieces[] = {'a', '1', ' ', '\t', '\r', '#', '\n', '\n', 'v', 'v'};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (unsigned n = random() % 90; n > 0; --n)
      text += random() % 5 == 0 ? pieces[random() % 10] : 'x';
    SCOPED_TRACE(text);
    const char* first = text.data();
    const char* last = first + text.size();
    for (const char* p = first; p <= last; ++p) {
      const char* expected = std::find(p, last, '\n');
      ASSERT_EQ(Text_scanner::line_end(p, last), expected) << p - first;
    }
    long long lines = 0;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t stop = text.find('\n', start);
      stop = stop == std::string::npos ? text.size() : stop;
      // The blanks searched over leave out the newline, so on a blank line data equals stop and
      // the line is not counted. At the end of the text data is npos, which is not below stop
      // either, and text[data] is not reached.
      const std::size_t data = text.find_first_not_of(" \t\r\v\f", start);
      lines += data < stop && text[data] != '#';
      start = stop + 1;
    }
    EXPECT_EQ(Text_scanner::count_data_lines(first, last), lines);
    for (std::size_t start = 0; start <= text.size(); start = text.find('\n', start) + 1) {
      std::size_t expected = start;
      while (expected < text.size()) {
        // v must be the whole first token: followed by white space or the end of the text it
        // counts, as vx it does not. Without such a line expected ends at the size of the text, so
        // last must be returned.
        const std::size_t token = text.find_first_not_of(" \t\r\v\f", expected);
        if (token < text.size() && text[token] == 'v' &&
            (token + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[token + 1]))))
          break;
        const std::size_t stop = text.find('\n', expected);
        expected = stop == std::string::npos ? text.size() : stop + 1;
      }
      ASSERT_EQ(Text_scanner::find_line_beginning_with(first + start, last, "v") - first,
                static_cast<std::ptrdiff_t>(expected))
          << start;
      // Without this stop, npos + 1 would be 0 and the loop would begin again at the first line.
      if (text.find('\n', start) == std::string::npos)
        break;
    }
    Text_scanner in;
    ASSERT_TRUE(in.open(write("text", text)));
    EXPECT_TRUE(in.skip_data_lines(lines));
    EXPECT_FALSE(in.skip_data_lines(1));
  }
}

// A file is read whole at the open: cut short afterwards (as another program may do during a
// load), its text stays readable to the end, with the bytes it had.
TEST_F(Scanner_test, FileShortenedAfterTheOpenStaysReadable)
{
  for (const std::size_t size : {std::size_t(100000), std::size_t(12) << 20}) {
    SCOPED_TRACE(size);
    std::string text(size, '7');
    for (std::size_t i = 0; i < size; i += 61)
      text[i] = '\n';
    const std::string file = write("long.off", text);
    const Child_result r = run_in_child([&] {
      Text_scanner in;
      if (!in.open(file) || truncate(file.c_str(), 0) != 0)
        _exit(1);
      // The end first: a mapped file's pages past its new end would raise SIGBUS.
      const std::string_view bytes = in.bytes();
      _exit(bytes.size() == size && bytes.back() == text.back() && bytes == text ? 0 : 2);
    });
    EXPECT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
  }
}

// A text read after a longer one, into the memory the longer one had: its own bytes and
// nothing after them, on every path (a file read in parts, one read whole, a pipe). Its last
// number runs to the end of the text, where the longer text's digits stood.
TEST_F(Scanner_test, TextAfterALongerOneEndsAtItsOwnEnd)
{
  const std::string digits(std::size_t(20) << 20, '9');
  const std::string longer = write("longer.txt", digits);
  const std::string shorter_text = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2";
  const std::string shorter = write("shorter.off", shorter_text);
  for (const bool from_pipe : {false, true}) {
    SCOPED_TRACE(from_pipe);
    {
      Text_scanner in;
      ASSERT_TRUE(in.open(longer));
      ASSERT_EQ(in.bytes().size(), digits.size());
    }
    Text_scanner in;
    if (from_pipe) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      ASSERT_EQ(::write(ends[1], shorter_text.data(), shorter_text.size()),
                static_cast<ssize_t>(shorter_text.size()));
      close(ends[1]);
      ASSERT_TRUE(in.read_whole(ends[0]));
    } else {
      ASSERT_TRUE(in.open(shorter));
    }
    EXPECT_EQ(in.bytes(), shorter_text);
    EXPECT_EQ(in.bytes().data()[in.bytes().size()], '\0');
    std::string_view token;
    while (in.next_token(token)) {
    }
    EXPECT_EQ(token, "2");
  }
  Mesh_object mesh;
  mesh.load_off_file(shorter);
  EXPECT_EQ(std::vector<int>(mesh.get_index(), mesh.get_index() + mesh.size_index()),
            (std::vector<int>{0, 1, 2, -1}));
}

// Input that is not a regular file is read up to the limit and refused past it, with a line
// naming the limit; regular files have none.
TEST_F(Scanner_test, InputLimit)
{
  const char* const set = getenv("QUILLMOOR_MAX_INPUT_BYTES");
  const std::string earlier = set != nullptr ? set : "";
  unsetenv("QUILLMOOR_MAX_INPUT_BYTES");
  const std::size_t fallback = Text_scanner::input_limit();
  const std::size_t memory =
      std::size_t(sysconf(_SC_PHYS_PAGES)) * std::size_t(sysconf(_SC_PAGE_SIZE));
  EXPECT_GE(fallback, memory / 4 - 4096);
  EXPECT_LE(fallback, memory / 4);
  for (const char* unusable : {"", "0", "-5", "12x", "x", "99999999999999999999999"}) {
    setenv("QUILLMOOR_MAX_INPUT_BYTES", unusable, 1);
    EXPECT_EQ(Text_scanner::input_limit(), fallback) << unusable;
  }
  setenv("QUILLMOOR_MAX_INPUT_BYTES", "1000", 1);
  EXPECT_EQ(Text_scanner::input_limit(), 1000u);

  const std::string refused = "ERROR loading /dev/zero: longer than the input limit of 1000 "
                              "bytes (QUILLMOOR_MAX_INPUT_BYTES)\n";
  EXPECT_FAILS_WITH(Text_scanner().open("/dev/zero"), refused);
  // Through a reader, whose object is left empty.
  EXPECT_FAILS_WITH(Point_set().load_off_file("/dev/zero"), refused);
  {
    Throwing_failures throwing;
    Point_set set;
    set.add_vertex(V_3D(1, 2, 3));
    EXPECT_THROW(set.load_off_file("/dev/zero"), quillmoor::Failure);
    EXPECT_EQ(set.size(), 0);
  }

  // A pipe of exactly the limit is read whole.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string bytes(1000, 'x');
  std::thread writer([&] {
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), 1000);
    close(ends[1]);
  });
  Text_scanner in;
  EXPECT_TRUE(in.read_whole(ends[0]));
  writer.join();
  EXPECT_FALSE(in.too_long());
  EXPECT_EQ(in.bytes(), bytes);

  EXPECT_TRUE(in.open(write("big", std::string(5000, 'y'))));
  EXPECT_EQ(in.bytes().size(), 5000u);

  if (set != nullptr)
    setenv("QUILLMOOR_MAX_INPUT_BYTES", earlier.c_str(), 1);
  else
    unsetenv("QUILLMOOR_MAX_INPUT_BYTES");
}

// A file already open is read from where it stands (standard input after another reader),
// large ones on several threads too.
TEST_F(Scanner_test, OpenFileReadFromItsOffset)
{
  for (const std::size_t size : {std::size_t(1000), std::size_t(12) << 20}) {
    SCOPED_TRACE(size);
    std::string text(size, 'a');
    for (std::size_t i = 0; i < size; ++i)
      text[i] = static_cast<char>('a' + i % 23);
    const int file = ::open(write("text", text).c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    char first[3];
    ASSERT_EQ(::read(file, first, sizeof first), 3);
    Text_scanner in;
    ASSERT_TRUE(in.read_whole(file));
    EXPECT_TRUE(in.bytes() == std::string_view(text).substr(3));
  }
}
