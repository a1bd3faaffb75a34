// Text_scanner: the whole-file buffer and its token, number and line scans.
#include "mesh/io/Text_scanner.hpp"

#include "common/Table_allocator.hpp"
#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "common/progress.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

namespace quillmoor
{

namespace
{

// Bytes of a file per thread before it is read on several.
constexpr std::size_t least_bytes_per_read = std::size_t(4) << 20;
// Bytes of text per part before it is scanned on several threads, and parts per thread then.
constexpr std::size_t least_bytes_per_part = std::size_t(1) << 19;
constexpr int parts_per_thread = 4;

// The buffer of the last text let go, kept for the next one: its pages are already there, so
// the next read pays no first touch and no zero fill (a program that loads many files reads
// each at the speed of a copy). One buffer of up to 64 MiB, the larger when two are let go: the
// memory a load holds on to after it. (Handing its pages back with MADV_FREE made the reuse
// cost more than it saved.)
struct Spare_buffer {
  static std::mutex& lock()
  {
    static std::mutex m;
    return m;
  }
  static char*& data()
  {
    static char* d = nullptr;
    return d;
  }
  static std::size_t& capacity()
  {
    static std::size_t c = 0;
    return c;
  }
  // Keeps the buffer; false when it is larger than most, or the one kept is larger (then the
  // caller unmaps it).
  static bool keep(char* buffer, std::size_t size)
  {
    constexpr std::size_t most = std::size_t(64) << 20;
    std::lock_guard<std::mutex> hold(lock());
    if (size > most || size <= capacity())
      return false;
    if (data() != nullptr)
      munmap(data(), capacity());
    data() = buffer;
    capacity() = size;
    return true;
  }
  // The spare buffer when it has at least size bytes (its size in *got), else null.
  static char* take(std::size_t size, std::size_t& got)
  {
    std::lock_guard<std::mutex> hold(lock());
    if (data() == nullptr || capacity() < size)
      return nullptr;
    got = capacity();
    capacity() = 0;
    return std::exchange(data(), nullptr);
  }
};

} // namespace

std::size_t Text_scanner::input_limit()
{
  // Far below the largest size, so that the read can always ask for one byte more.
  constexpr std::size_t most = std::numeric_limits<std::size_t>::max() / 2;
  if (const char* set = getenv("QUILLMOOR_MAX_INPUT_BYTES")) {
    std::size_t limit = 0;
    const char* end = set + strlen(set);
    const std::from_chars_result read = std::from_chars(set, end, limit);
    if (read.ec == std::errc() && read.ptr == end && limit > 0)
      return std::min(limit, most);
  }
  const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0)
    return most;
  return std::min(static_cast<std::size_t>(pages) / 4, most / static_cast<std::size_t>(page_size)) *
         static_cast<std::size_t>(page_size);
}

Text_scanner::Text_scanner(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  set_message_from(format, args);
  va_end(args);
}

void Text_scanner::set_message(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  set_message_from(format, args);
  va_end(args);
}

// Formats twice: the first vsnprintf writes nothing and only measures, the second fills a string
// of that size. A format that fails or yields no text leaves the message empty.
void Text_scanner::set_message_from(const char* format, va_list args)
{
  // The measuring call uses up args, so the filling call needs a copy taken before it.
  va_list again;
  va_copy(again, args);
  const int size = vsnprintf(nullptr, 0, format, args);
  format_message.clear();
  if (size > 0) {
    // vsnprintf ends its output with a zero byte, so room is made for it here and the string is
    // trimmed back to the text afterwards.
    format_message.resize(static_cast<size_t>(size) + 1);
    vsnprintf(&format_message[0], format_message.size(), format, again);
    format_message.resize(static_cast<size_t>(size));
  }
  va_end(again);
}

Text_scanner::~Text_scanner()
{
  release();
}

void Text_scanner::release()
{
  if (data != nullptr && !Spare_buffer::keep(data, capacity))
    munmap(data, capacity);
  data = nullptr;
  length = 0;
  capacity = 0;
}

bool Text_scanner::grow(size_t at_least)
{
  // Whole huge pages: a mesh file is large and read once, and first touches of small pages
  // cost more than the scan itself.
  const size_t wanted =
      (std::max(at_least, 2 * capacity) + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
  void* grown = nullptr;
  if (data == nullptr) {
    size_t spare_capacity = 0;
    grown = Spare_buffer::take(wanted, spare_capacity);
    if (grown != nullptr) {
      data = static_cast<char*>(grown);
      capacity = spare_capacity;
      return true;
    }
  }
  grown = data == nullptr
              ? mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
              : mremap(data, capacity, wanted, MREMAP_MAYMOVE);
  if (grown == MAP_FAILED)
    return false;
  madvise(grown, wanted, MADV_HUGEPAGE);
  data = static_cast<char*>(grown);
  capacity = wanted;
  return true;
}

bool Text_scanner::read_in_parts(int file, off_t offset, size_t size)
{
  const int parts = Thread_pool::parts(size, least_bytes_per_read);
  if (parts == 1)
    return false;
  std::vector<char> complete(static_cast<size_t>(parts), 0);
  Thread_pool::run(parts, [&](int p) {
    size_t at = Thread_pool::part_start(size, parts, p);
    const size_t stop = Thread_pool::part_start(size, parts, p + 1);
    while (at < stop) {
      const ssize_t got = ::pread(file, data + at, stop - at, offset + static_cast<off_t>(at));
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        return;
      at += static_cast<size_t>(got);
    }
    complete[static_cast<size_t>(p)] = 1;
  });
  return std::count(complete.begin(), complete.end(), 1) == parts &&
         lseek(file, offset + static_cast<off_t>(size), SEEK_SET) >= 0;
}

bool Text_scanner::open(const std::string& path)
{
  release();
  marks.clear();
  close_error = false;
  over_limit = false;
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return false;
  if (read_whole(file))
    return true;
  if (over_limit)
    quill_fail("ERROR loading %s: longer than the input limit of %zu bytes "
               "(QUILLMOOR_MAX_INPUT_BYTES)\n",
               path.c_str(), input_limit());
  return false;
}

bool Text_scanner::read_whole(int file)
{
  release();
  marks.clear();
  close_error = false;
  over_limit = false;
  // A regular file from its offset (0 unless a file already open was read from), with one
  // byte beyond its size, so that its end is seen without growing. Any other input is read up
  // to one byte past the limit.
  struct stat info;
  const bool regular = fstat(file, &info) == 0 && S_ISREG(info.st_mode);
  const off_t offset = regular ? lseek(file, 0, SEEK_CUR) : 0;
  const size_t limit = regular ? std::numeric_limits<size_t>::max() - 1 : input_limit();
  const size_t expected =
      regular
          ? static_cast<size_t>(std::max<off_t>(info.st_size - std::max<off_t>(offset, 0), 0)) + 1
          : std::min(size_t(1) << 20, limit + 1);
  bool read_error = !grow(expected);
  // A large regular file is read on several threads, each filling (and so first touching) its
  // own pages; what follows its size then, or all of it when a part comes short (pread leaves
  // the file offset where it was), is read in order.
  if (!read_error && regular && offset >= 0 && read_in_parts(file, offset, expected - 1))
    length = expected - 1;
  while (!read_error && length <= limit) {
    if (length == capacity && !grow(capacity + 1)) {
      read_error = true;
      break;
    }
    const ssize_t got = ::read(file, data + length, std::min(capacity, limit + 1) - length);
    if (got == 0)
      break;
    if (got < 0) {
      read_error = errno != EINTR;
      continue;
    }
    length += static_cast<size_t>(got);
  }
  over_limit = !read_error && length > limit;
  close_error = ::close(file) != 0;
  if (read_error || over_limit) {
    release();
    return false;
  }
  // The bytes after the text are zero, as in a fresh buffer, whatever a text read before into
  // the same buffer left there.
  std::memset(data + length, 0, std::min<size_t>(capacity - length, 64));
  rewind();
  return true;
}

void Text_scanner::rewind()
{
  begin = data;
  cursor = data;
  end = data + length;
}

// Keeps one list per name: leaving marks under a known name replaces the earlier list. Opening a
// file drops them all.
void Text_scanner::leave_marks(std::string_view name, std::vector<Mark> places)
{
  for (auto& [left, kept] : marks)
    if (left == name) {
      kept = std::move(places);
      return;
    }
  marks.emplace_back(std::string(name), std::move(places));
}

// Null means that nothing was left under the name, which differs from a list that is empty. The
// pointer refers into marks, so it must not be kept across another open.
const std::vector<Text_scanner::Mark>* Text_scanner::find_marks(std::string_view name) const
{
  for (const auto& [left, kept] : marks)
    if (left == name)
      return &kept;
  return nullptr;
}

// Counts lines whose first token is exactly word, after leading blanks. With word v, the line "  v
// 1 2 3" counts and "vn 0 0 1" does not. The range must start at a line's beginning, since first
// is taken as one.
long long Text_scanner::count_lines_beginning_with(const char* first, const char* last,
                                                   std::string_view word)
{
  long long count = 0;
  for (const char* p = first; p < last;) {
    while (p < last && is_blank(*p))
      ++p;
    const std::size_t left = static_cast<std::size_t>(last - p);
    if (left >= word.size() && std::memcmp(p, word.data(), word.size()) == 0 &&
        (left == word.size() || is_space(p[word.size()])))
      ++count;
    const char* stop = line_end(p, last);
    p = stop == last ? last : stop + 1;
  }
  return count;
}

// Jumps with memchr from one occurrence of the word's first character to the next instead of
// visiting every line. Returns the start of the line, its leading blanks included, or last when
// there is none. The word must not be empty.
const char* Text_scanner::find_line_beginning_with(const char* first, const char* last,
                                                   std::string_view word)
{
  for (const char* p = first; p < last;) {
    const void* found = memchr(p, word[0], static_cast<std::size_t>(last - p));
    if (found == nullptr)
      break;
    const char* at = static_cast<const char*>(found);
    const char* start = at;
    while (start > first && is_blank(start[-1]))
      --start;
    const std::size_t left = static_cast<std::size_t>(last - at);
    if ((start == first || start[-1] == '\n') && left >= word.size() &&
        std::memcmp(at, word.data(), word.size()) == 0 &&
        (left == word.size() || is_space(at[word.size()])))
      return start;
    // The character found was the first of its kind on its line, so if the word does not begin
    // there, the line cannot begin with it and the rest is skipped.
    const char* stop = line_end(at, last);
    p = stop == last ? last : stop + 1;
  }
  return last;
}

// Counts lines that are neither blank nor comments: "1 2\n\n# x\n 3" gives 2. A last line without
// a line end counts too.
long long Text_scanner::count_data_lines(const char* first, const char* last)
{
  long long count = 0;
  for (const char* p = first; p < last;) {
    while (p < last && is_blank(*p))
      ++p;
    if (p == last)
      break;
    count += *p != '\n' && *p != '#';
    const char* stop = line_end(p, last);
    p = stop == last ? last : stop + 1;
  }
  return count;
}

void Text_scanner::read_parts(Part rules, const std::vector<const char*>& starts,
                              const std::function<void(int p, Text_scanner& part)>& read)
{
  const bool reported = Progress_task::reports_here();
  Thread_pool::run(static_cast<int>(starts.size()) - 1, [&](int p) {
    // A cancelled load is failed below: the parts left need not be read.
    if (reported && Progress_task::cancelling())
      return;
    const char* first = starts[static_cast<std::size_t>(p)];
    const char* last = starts[static_cast<std::size_t>(p) + 1];
    Text_scanner part(rules, first, last);
    read(p, part);
    if (reported)
      Progress_task::advance(static_cast<double>(last - first));
  });
  if (reported)
    Progress_task::cancel_point();
}

void Text_scanner::fail() const
{
  if (part)
    throw Part_fault{cursor};
  quill_fail_at(fault_place(), "%s", format_message.c_str());
}

Failure_place Text_scanner::fault_place() const
{
  return place_at(cursor);
}

Failure_place Text_scanner::place_at(const char* at) const
{
  Failure_place place;
  place.line = line_of(at);
  const char* p = at;
  while (p < end && is_blank(*p))
    ++p;
  if (p == end) {
    // The last line, rather than the empty one after its line end.
    if (p > begin && p[-1] == '\n' && place.line > 1)
      --place.line;
    place.reason = "the text ends where more is due";
  } else if (*p == '\n' || *p == '\r') {
    place.reason = "the line ends where more is due";
  } else {
    const std::size_t length = std::min<std::size_t>(run_length(p), 40);
    const std::string found(p, length);
    char* stop = nullptr;
    std::strtof(found.c_str(), &stop);
    place.reason = (stop == found.c_str() ? "expected a number, found '" : "unexpected '") + found +
                   (length < run_length(p) ? "...'" : "'");
  }
  return place;
}

long long Text_scanner::line_of(const char* p) const
{
  const char* first = data != nullptr ? data : begin;
  if (p < first || p > first + (data != nullptr ? length : static_cast<std::size_t>(end - begin)))
    return 0;
  return 1 + std::count(first, p, '\n');
}

Text_scanner::Text_scanner(Part rules, const char* first, const char* last)
    : begin(first), cursor(first), end(last), part(true), number_precision(rules.precision)
{
}

int Text_scanner::reading_parts(const char* first, const char* last)
{
  const int parts =
      Thread_pool::parts(static_cast<std::size_t>(last - first), least_bytes_per_part);
  // Several parts per thread: if the pool gives 8, the text is cut into 32. Short text stays in
  // one piece.
  return parts > 1 ? parts * parts_per_thread : 1;
}

std::vector<const char*> Text_scanner::line_parts(const char* first, const char* last, int parts)
{
  std::vector<const char*> starts(static_cast<std::size_t>(parts) + 1, last);
  starts[0] = first;
  const std::size_t size = static_cast<std::size_t>(last - first);
  for (int p = 1; p < parts; ++p) {
    // Dividing before multiplying keeps the target within the range. The maximum keeps starts in
    // order when a long line covers several targets: with 100 bytes, 4 parts and a first line of
    // 60 bytes, the starts are 0, 60, 60, 75 or the next line after it, and 100, so part 1 is
    // empty.
    const char* at = std::max(first + size / static_cast<std::size_t>(parts) * p, starts[p - 1]);
    // The part begins after the line end at or after at, unless the line before at ended it.
    if (at > first && at[-1] != '\n') {
      const void* found = memchr(at, '\n', static_cast<std::size_t>(last - at));
      at = found != nullptr ? static_cast<const char*>(found) + 1 : last;
    }
    starts[static_cast<std::size_t>(p)] = at;
  }
  return starts;
}

// Like line_parts, but cuts only where a new record surely begins, so that numbers continued on
// further lines stay with their keyword. For "f 1 2\n3 4\nv 0 0 0\n" in 3 parts the targets are 6
// and 12. Byte 6 begins a line with a digit, so the cut moves to the v at 10; nothing follows 12,
// so the starts are 0, 10, 18, 18.
std::vector<const char*> Text_scanner::record_parts(const char* first, const char* last, int parts)
{
  // A line whose first character is a letter that begins none of inf, infinity and nan
  // (strtof's words), or #; and whose first token holds no // (which would make it a bad face
  // when it follows an f line without corners).
  auto begins_record = [last](const char* at) {
    const char lower = static_cast<char>(*at | 0x20);
    if (!(*at == '#' || (lower >= 'a' && lower <= 'z' && lower != 'i' && lower != 'n')))
      return false;
    for (const char* p = at + 1; p < last && !is_space(*p); ++p)
      if (*p == '/' && p[-1] == '/')
        return false;
    return true;
  };
  std::vector<const char*> starts(static_cast<std::size_t>(parts) + 1, last);
  starts[0] = first;
  const std::size_t size = static_cast<std::size_t>(last - first);
  for (int p = 1; p < parts; ++p) {
    const char* at = std::max(first + size / static_cast<std::size_t>(parts) * p, starts[p - 1]);
    // The first such line starting at or after at.
    while (at < last && !(at > first && at[-1] == '\n' && begins_record(at))) {
      const void* found = memchr(at, '\n', static_cast<std::size_t>(last - at));
      at = found != nullptr ? static_cast<const char*>(found) + 1 : last;
    }
    starts[static_cast<std::size_t>(p)] = at;
  }
  return starts;
}

std::size_t Text_scanner::run_length(const char* p) const
{
  const char* q = p;
  while (q < end && !is_space(*q))
    ++q;
  return static_cast<std::size_t>(q - p);
}

// The token is a view into the buffer, not a copy, so it lasts only as long as the buffer does. At
// the end of the text it is left unchanged.
bool Text_scanner::next_token(std::string_view& token)
{
  skip_space();
  if (cursor == end)
    return false;
  const char* start = cursor;
  while (cursor < end && !is_space(*cursor))
    ++cursor;
  token = std::string_view(start, static_cast<std::size_t>(cursor - start));
  return true;
}

bool Text_scanner::peek_token(std::string_view& token)
{
  skip_space();
  const char* start = cursor;
  const bool found = next_token(token);
  // Only the token is given back; the space before it stays skipped.
  cursor = start;
  return found;
}

// The token must be a view into this scanner's text, because the scan walks backwards from its
// first character. The start of the range counts as a line start, which holds for parts cut by
// line_parts or record_parts.
bool Text_scanner::begins_line(std::string_view token) const
{
  const char* p = token.data();
  while (p > begin && is_blank(p[-1]))
    --p;
  return p == begin || p[-1] == '\n';
}

bool Text_scanner::convert_float_exactly(float& value)
{
  return convert_exactly(value);
}

bool Text_scanner::convert_float_exactly(double& value)
{
  return convert_exactly(value);
}

template <typename T> bool Text_scanner::convert_exactly(T& value)
{
  const char* start = cursor;
  if (start == end)
    return false;
  // from_chars reads what strtof (strtod) reads except a leading + and hexadecimal numbers,
  // and it reports overflow and underflow instead of giving strtof's value: those go to strtof.
  const char* digits = start + (*start == '-');
  bool use_strtof = *start == '+' || (end - digits >= 2 && digits[0] == '0' &&
                                      (digits[1] == 'x' || digits[1] == 'X'));
  if (!use_strtof) {
    std::from_chars_result result = std::from_chars(start, end, value);
    if (result.ec == std::errc()) {
      if (result.ptr - start > static_cast<std::ptrdiff_t>(max_length))
        fail();
      cursor = result.ptr;
      return true;
    }
    if (result.ec == std::errc::invalid_argument)
      return false;
  }
  // A number that fills the copy is longer than max_length.
  const std::size_t length = std::min(run_length(start), max_length + 1);
  char copy[max_length + 2];
  memcpy(copy, start, length);
  copy[length] = '\0';
  char* stop = nullptr;
  if constexpr (std::is_same_v<T, float>)
    value = strtof(copy, &stop);
  else
    value = strtod(copy, &stop);
  if (stop == copy)
    return false;
  if (static_cast<std::size_t>(stop - copy) > max_length)
    fail();
  cursor = start + (stop - copy);
  return true;
}

int Text_scanner::read_floats_on_line(float* values, int count)
{
  return floats_on_line(values, count);
}

int Text_scanner::read_floats_on_line(double* values, int count)
{
  return floats_on_line(values, count);
}

template <typename T> int Text_scanner::floats_on_line(T* values, int count)
{
  int read = 0;
  while (read < count) {
    skip_blanks();
    if (!convert_float(values[read]))
      break;
    ++read;
  }
  return read;
}

// Counts lines by the same rule as count_data_lines, starting with whatever is left of the current
// line. Stops right after the last line wanted; false means the text ended first.
bool Text_scanner::skip_data_lines(long long count)
{
  for (long long seen = 0; seen < count;) {
    if (cursor == end)
      return false;
    const char* stop = line_end(cursor, end);
    const char* p = cursor;
    while (p < stop && is_blank(*p))
      ++p;
    if (p < stop && *p != '#')
      ++seen;
    cursor = stop == end ? end : stop + 1;
  }
  return true;
}

// Leaves the cursor on the first character of the data, not past it. A # met after data on the
// same line also starts a comment.
bool Text_scanner::next_data_line()
{
  for (;;) {
    skip_space();
    if (cursor == end)
      return false;
    if (*cursor != '#')
      return true;
    skip_line();
  }
}

bool Text_scanner::find_keyword(bool (*is_keyword)(std::string_view), std::string_view& keyword)
{
  while (next_token(keyword)) {
    if (is_comment(keyword))
      skip_line();
    if (is_keyword(keyword))
      return true;
  }
  return false;
}

// Returns 0 when the text ends before a count, so a caller cannot tell that from a written 0.
int Text_scanner::read_count()
{
  std::string_view token;
  while (next_token(token)) {
    if (!is_comment(token)) {
      int value = 0;
      const char* stop = parse_int(token.data(), token.data() + token.size(), value);
      if (stop - token.data() > static_cast<std::ptrdiff_t>(max_length))
        fail();
      return value;
    }
    skip_line();
  }
  return 0;
}

// Works on the token alone: the cursor does not move and, unlike in read_count, the length of the
// number is not checked.
int Text_scanner::leading_int(std::string_view token)
{
  int value = 0;
  parse_int(token.data(), token.data() + token.size(), value);
  return value;
}

} // namespace quillmoor
