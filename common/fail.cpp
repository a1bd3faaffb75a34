// The failure and warning paths and the handlers installed in front of them.
#include "common/fail.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quillmoor
{

namespace
{

Failure_handler failure_handler;
Warning_handler warning_handler;
// Set while this thread runs the failure or the warning handler, so that a failure inside the
// failure handler (a warning inside the warning handler) goes the default way instead of back
// into the handler.
thread_local bool in_failure_handler = false;
thread_local bool in_warning_handler = false;
// The place of the failure being reported, and the file of the innermost file scope.
thread_local Failure_place current_place;
thread_local std::string scope_file;
thread_local const Failure_locator* innermost_locator = nullptr;
// The place of the warning being reported.
thread_local Failure_place current_warning_place;

std::string format_line(const char* format, va_list args)
{
  va_list again;
  va_copy(again, args);
  const int length = vsnprintf(nullptr, 0, format, args);
  std::string line;
  if (length > 0) {
    line.resize(static_cast<std::size_t>(length));
    vsnprintf(&line[0], line.size() + 1, format, again);
  }
  va_end(again);
  return line;
}

// Runs a copy of handler (which may replace itself) on line, unless none is set or this thread
// already runs it (busy); says whether it ran. busy is cleared however the handler leaves.
bool run_handler(std::function<void(const std::string&)> handler, const std::string& line,
                 bool& busy)
{
  if (!handler || busy)
    return false;
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } scope(busy);
  handler(line);
  return true;
}

[[noreturn]] void throw_failure(const std::string& line)
{
  const bool has_end = !line.empty() && line.back() == '\n';
  throw Failure(has_end ? line.substr(0, line.size() - 1) : line, current_place);
}

[[noreturn]] void fail_with(Failure_place place, const std::string& line)
{
  if (place.file.empty() && !place.reason.empty())
    place.file = scope_file;
  Failure_locator::apply(place);
  current_place = std::move(place);
  run_handler(failure_handler, line, in_failure_handler);
  fwrite(line.data(), 1, line.size(), stdout);
  fflush(stdout);
  exit(-1);
}

} // namespace

void quill_fail(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string line = format_line(format, args);
  va_end(args);
  fail_with({}, line);
}

void quill_fail_at(const Failure_place& place, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string line = format_line(format, args);
  va_end(args);
  fail_with(place, line);
}

const Failure_place& failure_place()
{
  return current_place;
}

Failure_file_scope::Failure_file_scope(std::string file)
    : previous(std::exchange(scope_file, std::move(file)))
{
}

Failure_file_scope::~Failure_file_scope()
{
  scope_file = std::move(previous);
}

namespace
{

void warn_with(Failure_place place, const std::string& line)
{
  if (place.file.empty() &&
      (!place.reason.empty() || place.line > 0 || place.byte >= 0 || place.polygon >= 0))
    place.file = scope_file;
  Failure_locator::apply(place);
  current_warning_place = std::move(place);
  if (!run_handler(warning_handler, line, in_warning_handler))
    fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace

void quill_warn(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string line = format_line(format, args);
  va_end(args);
  warn_with({}, line);
}

void quill_warn_at(const Failure_place& place, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string line = format_line(format, args);
  va_end(args);
  warn_with(place, line);
}

const Failure_place& warning_place()
{
  return current_warning_place;
}

Failure_locator::Failure_locator(std::function<void(Failure_place&)> locate_place)
    : locate(std::move(locate_place)), previous(std::exchange(innermost_locator, this))
{
}

Failure_locator::~Failure_locator()
{
  innermost_locator = previous;
}

void Failure_locator::apply(Failure_place& place)
{
  if (innermost_locator != nullptr && innermost_locator->locate && place.polygon >= 0 &&
      place.line <= 0 && place.byte < 0)
    innermost_locator->locate(place);
}

Failure_handler set_failure_handler(Failure_handler handler)
{
  return std::exchange(failure_handler, std::move(handler));
}

Failure_handler throw_on_failure()
{
  return set_failure_handler(throw_failure);
}

Warning_handler set_warning_handler(Warning_handler handler)
{
  return std::exchange(warning_handler, std::move(handler));
}

} // namespace quillmoor
