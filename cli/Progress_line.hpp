// The command's progress line: one line on standard error, rewritten in place while a long
// load runs ("quillmoor: loading torus16m.obj 45 % 1.2 GB/s") and erased when it ends, shown
// only when standard error is a terminal.
#pragma once

#include "common/progress.hpp"

#include <string>

namespace quillmoor
{
namespace cli
{

class Progress_line
{
public:
  // Installs the line as the library's progress handler when standard error is a terminal.
  // The environment variable QUILLMOOR_PROGRESS_INTERVAL (seconds, 0.1 unless set) says how
  // often the line is rewritten. Returns whether it was installed.
  static bool install();
  // The name the line shows for the file being loaded, in place of the path the library reads
  // (standard input goes through a temporary file); "" shows the path.
  static void set_name(const std::string& name);

  // The line's text for a report, without the carriage return: "quillmoor: TASK NAME P %" and,
  // once bytes are counted, the rate ("1.2 GB/s", "850 MB/s").
  static std::string text(const Progress& progress);
};

} // namespace cli
} // namespace quillmoor
