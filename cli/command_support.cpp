// What the sub-commands share: usage and file errors, loading an input, warnings per file.
#include "cli/Temporary_file.hpp"
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"
#include "common/Failure.hpp"
#include "mesh/io/Mesh_formats.hpp"

#include <cstdio>
#include <vector>

namespace quillmoor
{
namespace cli
{

namespace
{

// The warnings of the file being read, by kind (the text with its numbers left out), in the
// order their kinds first came: the first of each kind and how many there were.
struct Warning_kind {
  std::string key, first;
  int count = 0;
};
std::vector<Warning_kind> warning_kinds;

std::string kind_of(const std::string& line)
{
  std::string key;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] < '0' || line[i] > '9')
      key += line[i];
    else if (key.empty() || key.back() != '#')
      key += '#';
  return key;
}

std::string without_line_end(std::string line)
{
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  return line;
}

std::string load_named(const std::string& path, Mesh_object& mesh, const std::string& name,
                       int* status)
{
  try {
    const std::string found = load_mesh(path, mesh);
    report_warnings(name);
    return found;
  } catch (const Failure& failure) {
    report_warnings(name);
    *status = file_error(name, failure.what());
    // Where the reader met the fault, under its line: "quillmoor: FILE:LINE: REASON".
    Failure_place place = failure.place();
    place.file = name;
    const std::string where = place.text();
    if (!where.empty())
      fprintf(stderr, "quillmoor: %s\n", where.c_str());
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
  const std::string text = without_line_end(line);
  const std::string key = kind_of(text);
  for (Warning_kind& kind : warning_kinds)
    if (kind.key == key) {
      ++kind.count;
      return;
    }
  warning_kinds.push_back({key, text, 1});
}

void report_warnings(const std::string& file)
{
  for (const Warning_kind& kind : warning_kinds)
    if (kind.count == 1)
      fprintf(stderr, "quillmoor: %s: %s\n", file.c_str(), kind.first.c_str());
    else
      fprintf(stderr, "quillmoor: %s: %s (and %d more warnings)\n", file.c_str(),
              kind.first.c_str(), kind.count - 1);
  warning_kinds.clear();
}

std::string load_input(const std::string& path, Mesh_object& mesh, const char* usage, int* status)
{
  if (path != "-") {
    const std::string format = format_of_path(path);
    if (format.empty()) {
      *status = usage_error(path + ": unknown format (known: " + known_extensions + ")", usage);
      return "";
    }
    return load_named(path, mesh, path, status);
  }
  // The readers open a file by name, twice: standard input goes through a file.
  Temporary_file copy(".in");
  if (copy.path().empty() || !copy_standard_input(copy.path())) {
    fprintf(stderr, "quillmoor: cannot read standard input\n");
    *status = 1;
    return "";
  }
  const std::string format = format_of_content(
      file_head(copy.path(), Mesh_formats::content_head_bytes), file_size(copy.path()));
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
  return load_named(named.path(), mesh, "standard input", status);
}

} // namespace cli
} // namespace quillmoor
