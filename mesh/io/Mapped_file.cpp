// Mapped_file: the mapping of a regular file, or its bytes read when it is none.
#include "mesh/io/Mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmoor
{

Mapped_file::~Mapped_file()
{
  if (mapping != nullptr)
    munmap(mapping, size);
}

bool Mapped_file::open(const std::string& path)
{
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return false;
  struct stat info;
  const bool regular = fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  if (regular) {
    void* mapped = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                        MAP_PRIVATE | MAP_POPULATE, file, 0);
    if (mapped != MAP_FAILED) {
      mapping = mapped;
      size = static_cast<std::size_t>(info.st_size);
      ::close(file);
      return true;
    }
  }
  // Read from this opening: a pipe opened a second time would lose what it held.
  return read.read_whole(file);
}

std::string_view Mapped_file::bytes() const
{
  if (mapping != nullptr)
    return std::string_view(static_cast<const char*>(mapping), size);
  return read.bytes();
}

} // namespace quillmoor
