#include "cli/Temporary_file.hpp"
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"

#include <cstdio>

namespace quillmoor
{
namespace cli
{

int usage_error(const std::string& message, const char* usage)
{
  fprintf(stderr, "quillmoor: %s\n%s", message.c_str(), usage);
  return 2;
}

std::string load_input(const std::string& path, Mesh_object& mesh, const char* usage, int* status)
{
  if (path != "-") {
    const std::string format = format_of_path(path);
    if (format.empty()) {
      *status = usage_error(path + ": unknown format (known: " + known_extensions + ")", usage);
      return "";
    }
    return load_mesh(path, format, mesh);
  }
  // The readers open a file by name, twice: standard input goes through a file.
  Temporary_file copy(".in");
  if (copy.path().empty() || !copy_standard_input(copy.path())) {
    fprintf(stderr, "quillmoor: cannot read standard input\n");
    *status = 1;
    return "";
  }
  const std::string format = format_of_content(file_head(copy.path(), 4096));
  if (format.empty()) {
    *status = usage_error(
        "standard input: unknown format (known: " + std::string(known_extensions) + ")", usage);
    return "";
  }
  Temporary_file named("." + format);
  if (named.path().empty() || rename(copy.path().c_str(), named.path().c_str()) != 0) {
    fprintf(stderr, "quillmoor: cannot read standard input\n");
    *status = 1;
    return "";
  }
  return load_mesh(named.path(), format, mesh);
}

} // namespace cli
} // namespace quillmoor
