// The exception the throwing failure mode raises: one failed precondition of the library.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace quillmoor
{

/// Where in a file a failure was met and what was wrong there, as the readers tell it: each
/// part may be unknown.
struct Failure_place {
  /// The file (or "standard input"); empty when unknown.
  std::string file;
  /// The line, counted from 1, of a text file; 0 when unknown or for a binary file.
  long long line = 0;
  /// The byte offset, counted from 0, in a binary file; -1 when unknown or for a text file.
  long long byte = -1;
  /// What was wrong, in a few words ("expected a number, found 'zz'"); empty when unknown.
  std::string reason;
  /// The polygon, counted from 0, the failure or warning is about, when the code that met it
  /// knows the polygon but not its line (the mesh building); -1 when none. The reader of the
  /// file, which still holds the text, gives it its line (Failure_locator); the text does not
  /// show it.
  long long polygon = -1;

  /// "FILE:LINE: REASON" (or "FILE: byte N: REASON"), the parts known; empty when the reason
  /// is unknown.
  std::string text() const
  {
    if (reason.empty())
      return "";
    std::string where = file;
    if (line > 0)
      where += ":" + std::to_string(line);
    else if (byte >= 0)
      where += (where.empty() ? "byte " : ": byte ") + std::to_string(byte);
    return where.empty() ? reason : where + ": " + reason;
  }
};

/// One failed precondition of the library. what() is the line the library would have printed,
/// without its line end; place() tells, where a reader knew it, the file, the line (or byte
/// offset) and the reason.
class Failure : public std::runtime_error
{
public:
  /// The exception for the failure line message (without its line end) met at place.
  explicit Failure(const std::string& message, Failure_place place = {})
      : std::runtime_error(message), where(std::move(place))
  {
  }
  /// Where the failure was met, as far as the reader knew it.
  const Failure_place& place() const { return where; }

private:
  Failure_place where;
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Failure;
using quillmoor::Failure_place;
#endif
