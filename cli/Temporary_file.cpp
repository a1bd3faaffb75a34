// Temporary_file: creating the uniquely named file and removing it with the object.
#include "cli/Temporary_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace quillmoor
{
namespace cli
{

Temporary_file::Temporary_file(const std::string& extension)
{
  const char* folder = getenv("TMPDIR");
  const std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                              "/quillmoor_XXXXXX" + extension;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), static_cast<int>(extension.size()));
  if (fd < 0)
    return;
  close(fd);
  file = name.data();
}

Temporary_file::~Temporary_file()
{
  if (!file.empty())
    remove(file.c_str());
}

} // namespace cli
} // namespace quillmoor
