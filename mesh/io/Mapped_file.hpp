// A file's bytes for the binary-format readers: a regular file mapped read-only in place,
// anything else (a pipe) read whole into memory.
#pragma once

#include "mesh/io/Text_scanner.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmoor
{

// A mapping reads no byte twice and zeroes no fresh page: a large file's bytes cost only the
// page-table entries. The file must not be shortened while it is read.
class Mapped_file
{
public:
  Mapped_file() = default;
  Mapped_file(const Mapped_file&) = delete;
  Mapped_file& operator=(const Mapped_file&) = delete;
  ~Mapped_file();

  // False when the file cannot be opened or read.
  bool open(const std::string& path);
  std::string_view bytes() const;

private:
  void* mapping = nullptr;
  std::size_t size = 0;
  Text_scanner read; // the bytes of a file that is not mapped
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mapped_file;
#endif
