// Progress_line: the handler that writes the line, and its text.
#include "cli/Progress_line.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace quillmoor
{
namespace cli
{

namespace
{

// Turns progress reports into one terminal line. install registers write_line with the library,
// which then gets each line from text; the name kept here replaces the report's subject while it
// is not empty.
std::string shown_name;

bool write_line(const Progress& progress)
{
  // Erased at the end: what the command prints next starts on a clean line.
  if (progress.fraction >= 1)
    fputs("\r\033[K", stderr);
  else
    fprintf(stderr, "\r%s\033[K", Progress_line::text(progress).c_str());
  fflush(stderr);
  return true;
}

} // namespace

bool Progress_line::install()
{
  if (isatty(fileno(stderr)) != 1)
    return false;
  double interval = 0.1;
  if (const char* text = getenv("QUILLMOOR_PROGRESS_INTERVAL")) {
    char* end = nullptr;
    const double value = strtod(text, &end);
    // The whole value must parse as a number from 0 to 3600: "0.5" is taken, while "0.5s" or an
    // empty value keeps 0.1.
    if (end != text && *end == '\0' && value >= 0 && value <= 3600)
      interval = value;
  }
  set_progress_handler(write_line, interval);
  return true;
}

void Progress_line::set_name(const std::string& name)
{
  shown_name = name;
}

std::string Progress_line::text(const Progress& progress)
{
  const std::string& name = shown_name.empty() ? progress.subject : shown_name;
  char line[96];
  // Rounding down keeps an unfinished load below 100: a fraction of 0.999 shows 99 %.
  snprintf(line, sizeof line, " %d %%", static_cast<int>(std::floor(100 * progress.fraction)));
  std::string out = "quillmoor: " + progress.task + " " + name + line;
  if (progress.bytes > 0 && progress.seconds > 0) {
    // 4.25e8 bytes in 0.5 s give 8.5e8, shown as "850 MB/s".
    const double rate = progress.bytes / progress.seconds;
    if (rate >= 1e9)
      snprintf(line, sizeof line, " %.1f GB/s", rate / 1e9);
    else
      snprintf(line, sizeof line, " %.0f MB/s", rate / 1e6);
    out += line;
  }
  return out;
}

} // namespace cli
} // namespace quillmoor
