// Buffered text output for the mesh file writers: appended to a file, or written whole to a
// temporary file that replaces the target only once everything has been written.
#pragma once

#include "Read_precision.hpp"

#include <cstdio>
#include <string>
#include <string_view>

namespace quillmoor
{

class Text_writer
{
public:
  Text_writer() = default;
  Text_writer(const Text_writer&) = delete;
  Text_writer& operator=(const Text_writer&) = delete;
  // An unclosed replacement is abandoned: its temporary file is removed.
  ~Text_writer();

  // Opens path with the fopen mode "a" (appending) or "w" (truncating); false when it cannot
  // be opened. An append to a regular file that close() finds failed is cut back to the
  // length the file had when opened.
  bool open(const std::string& path, const char* mode);
  // Opens a new temporary file in the folder of path (of the file a symbolic link names);
  // close() renames it over the target. False when it cannot be created. A path naming
  // something other than a regular file is opened as with open(path, "w"), and a name a
  // Stand_in stands for writes straight to its file.
  bool open_replace(const std::string& path);
  // Writes what is buffered and closes. A replacement is then synced and renamed over its
  // target. False when a write, the close or the rename failed; a failed replacement removes
  // its temporary file and leaves the target as it was. A write past the file-size limit
  // (RLIMIT_FSIZE) fails as any other, without the signal ending the process.
  bool close();

  void text(std::string_view piece);
  // "%d"
  void integer(long long value);
  // "%9.9f": nine digits after the decimal point.
  void fixed9(double value);
  // The fewest digits that read back as exactly value (as a double, or as a float for the
  // float overload); infinities and NaN as inf, -inf, nan, -nan.
  void shortest(double value);
  void shortest(float value);
  // shortest(float) when value is exactly a float, which a reader of floats gets back exactly,
  // shortest(double) otherwise; always shortest(double) for readers of exact precision (the
  // fewest digits of a float may read as another double).
  void exact(double value);
  // A value of a column of floats (a PLY float property): shortest(float) of it, or for readers
  // of exact precision, which read such a column as doubles, shortest(double).
  void float_column(double value)
  {
    if (readers == Read_precision::exact)
      shortest(value);
    else
      shortest(static_cast<float>(value));
  }
  // The readers exact() and float_column() writes for: Read_precision::single unless set.
  void set_readers(Read_precision precision) { readers = precision; }

  // The errno of the latest failure of a writer on the calling thread (an open, or the first
  // failed write or close of a writer), 0 when none failed since the last open there: for a
  // program that says why a save failed.
  static int last_error();

  // While it lives, a replacement of name (on any thread) writes straight to the open file
  // (a program's standard output, say), which stays open, with no temporary file and no
  // rename; the writers that pick a format by the name's extension can so write to a pipe.
  class Stand_in
  {
  public:
    Stand_in(std::string name, int file);
    ~Stand_in();
    Stand_in(const Stand_in&) = delete;
    Stand_in& operator=(const Stand_in&) = delete;
    const std::string& name() const { return file_name; }
    int file() const { return descriptor; }

  private:
    std::string file_name;
    int descriptor;
  };

  /// Whether a Stand_in stands for the name now: a replacement of it writes to an open file.
  static bool stands_in(const std::string& name);

  // Removes every temporary file of a replacement not yet closed, in any thread: for a
  // program's handler of SIGINT, SIGTERM or SIGHUP before it ends. Only calls that are
  // async-signal-safe are made.
  static void remove_temporaries();

private:
  void flush();
  void abandon();
  // Marks the writer failed, keeping the errno of its first failure for last_error().
  void fail();

  FILE* file = nullptr;
  std::string buffer;
  std::string temporary;   // empty unless replacing
  int temporary_slot = -1; // where remove_temporaries finds it
  std::string target;
  long long append_start = -1; // length of the regular file opened with "a", else -1
  bool failed = false;
  Read_precision readers = Read_precision::single;
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Text_writer;
#endif
