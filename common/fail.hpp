// The library's single failure path: one line on standard output, then exit status 255.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace quillmoor
{

// Prints the printf-style message (which carries its own line end) and ends the
// process with exit(-1). Every violated precondition in the library goes through here.
[[noreturn]] __attribute__((format(printf, 1, 2))) inline void quill_fail(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);
  exit(-1);
}

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::quill_fail;
#endif
