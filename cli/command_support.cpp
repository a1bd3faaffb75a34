// What the sub-commands share: usage and file errors, loading an input, warnings per file.
#include "cli/Progress_line.hpp"
#include "cli/Temporary_file.hpp"
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"
#include "common/Failure.hpp"

#include <cstdio>

namespace quillmoor
{
namespace cli
{

namespace
{

std::string first_warning;
int warnings = 0;

std::string without_line_end(std::string line)
{
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  return line;
}

std::string load_named(const std::string& path, const std::string& format, Mesh_object& mesh,
                       const std::string& name, int* status)
{
  Progress_line::set_name(name);
  try {
    const std::string found = load_mesh(path, format, mesh);
    report_warnings(name);
    return found;
  } catch (const Failure& failure) {
    report_warnings(name);
    *status = file_error(name, failure.what());
    return "";
  }
}

} // namespace

int usage_error(const std::string& message, const char* usage)
{
  fprintf(stderr, "quillmoor: %s\n%s", message.c_str(), usage);
  return 2;
}

int file_error(const std::string& file, const std::string& line)
{
  fprintf(stderr, "quillmoor: %s: %s\n", file.c_str(), without_line_end(line).c_str());
  return 1;
}

void record_warning(const std::string& line)
{
  if (warnings++ == 0)
    first_warning = without_line_end(line);
}

void report_warnings(const std::string& file)
{
  if (warnings == 1)
    fprintf(stderr, "quillmoor: %s: %s\n", file.c_str(), first_warning.c_str());
  else if (warnings > 1)
    fprintf(stderr, "quillmoor: %s: %s (and %d more warnings)\n", file.c_str(),
            first_warning.c_str(), warnings - 1);
  warnings = 0;
}

std::string load_input(const std::string& path, Mesh_object& mesh, const char* usage, int* status)
{
  if (path != "-") {
    const std::string format = format_of_path(path);
    if (format.empty()) {
      *status = usage_error(path + ": unknown format (known: " + known_extensions + ")", usage);
      return "";
    }
    return load_named(path, format, mesh, path, status);
  }
  // The readers open a file by name, twice: standard input goes through a file.
  Temporary_file copy(".in");
  if (copy.path().empty() || !copy_standard_input(copy.path())) {
    fprintf(stderr, "quillmoor: cannot read standard input\n");
    *status = 1;
    return "";
  }
  const std::string format =
      format_of_content(file_head(copy.path(), 4096), file_size(copy.path()));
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
  return load_named(named.path(), format, mesh, "standard input", status);
}

} // namespace cli
} // namespace quillmoor
