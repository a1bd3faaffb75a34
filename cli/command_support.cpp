// What the sub-commands share: usage and file errors, loading an input, warnings per file.
#include "cli/Progress_line.hpp"
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"
#include "common/Failure.hpp"
#include "common/fail.hpp"
#include "mesh/io/Mesh_formats.hpp"
#include "mesh/io/Text_scanner.hpp"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace quillmoor
{
namespace cli
{

namespace
{

// The warnings of the file being read, by kind (the text with its numbers left out), in the
// order their kinds first came: the first of each kind, where in the file it was met, and how
// many there were.
struct Warning_kind {
  std::string key, first;
  Failure_place place;
  long long count = 0;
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

// Loads with load, reports the load's warnings under name, and returns the format's name; on a
// failure "" with *status set.
template <typename Load> std::string load_named(const std::string& name, int* status, Load load)
{
  Progress_line::set_name(name);
  try {
    const std::string found = load();
    report_warnings(name);
    return found;
  } catch (const Failure& failure) {
    report_warnings(name);
    *status = failure_error(name, failure);
    return "";
  }
}

std::string unknown_format(const std::string& name, int* status)
{
  *status = file_error(name, "unknown format (known: " + std::string(known_extensions) + ")");
  return "";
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

int failure_error(const std::string& file, const Failure& failure)
{
  file_error(file, failure.what());
  // Where the reader met the fault, under its line: "quillmoor: FILE:LINE: REASON".
  Failure_place place = failure.place();
  place.file = file;
  const std::string where = place.text();
  if (!where.empty())
    fprintf(stderr, "quillmoor: %s\n", where.c_str());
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
  warning_kinds.push_back({key, text, warning_place(), 1});
}

void report_warnings(const std::string& file)
{
  for (const Warning_kind& kind : warning_kinds) {
    // "FILE:LINE" or "FILE: byte N" where the first of the kind was met.
    std::string where = file;
    if (kind.place.line > 0)
      where += ":" + std::to_string(kind.place.line);
    else if (kind.place.byte >= 0)
      where += ": byte " + std::to_string(kind.place.byte);
    if (kind.count == 1)
      fprintf(stderr, "quillmoor: %s: %s\n", where.c_str(), kind.first.c_str());
    else
      fprintf(stderr, "quillmoor: %s: %s (and %lld more warnings)\n", where.c_str(),
              kind.first.c_str(), kind.count - 1);
  }
  warning_kinds.clear();
}

std::string load_input(const std::string& path, Mesh_object& mesh, int* status,
                       Read_precision precision)
{
  if (path != "-") {
    const std::string format = format_of_path(path);
    if (format.empty())
      return unknown_format(path, status);
    return load_named(path, status, [&] { return load_mesh(path, mesh, precision); });
  }
  // Standard input is read once into memory and loaded from there, its format told by its
  // content.
  const std::string name = "standard input";
  Text_scanner in;
  const int copy = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (copy < 0 || !in.read_whole(copy)) {
    *status = file_error(name, in.too_long() ? "longer than the input limit of " +
                                                   std::to_string(Text_scanner::input_limit()) +
                                                   " bytes (QUILLMOOR_MAX_INPUT_BYTES)"
                                             : std::string("cannot be read"));
    return "";
  }
  const std::string_view bytes = in.bytes();
  const std::string head(bytes.substr(0, Mesh_formats::content_head_bytes));
  const std::string format = format_of_content(head, static_cast<long long>(bytes.size()));
  if (format.empty())
    return unknown_format(name, status);
  return load_named(name, status, [&] {
    return Mesh_formats::load_text(in, name, Mesh_formats::by_name(format), mesh, precision);
  });
}

} // namespace cli
} // namespace quillmoor
