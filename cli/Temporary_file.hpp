// A uniquely named file in the temporary folder, removed with the object.
#pragma once

#include <string>

namespace quillmoor
{
namespace cli
{

class Temporary_file
{
public:
  // The name ends in the extension (such as ".off"), which the mesh readers go by; path() is
  // empty when no file could be made. The folder is $TMPDIR, else /tmp.
  explicit Temporary_file(const std::string& extension);
  ~Temporary_file();
  Temporary_file(const Temporary_file&) = delete;
  Temporary_file& operator=(const Temporary_file&) = delete;
  const std::string& path() const { return file; }

private:
  std::string file;
};

} // namespace cli
} // namespace quillmoor
