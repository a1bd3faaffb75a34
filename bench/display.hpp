// For benchmarks that draw: a program started without an X display runs itself again under
// tools/with_display.sh, which gives it a private virtual one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// Returns only when a display is set; otherwise replaces the process, or returns false when it
// cannot.
inline bool have_display(int argc, char** argv)
{
  if (getenv("DISPLAY") != nullptr)
    return true;
  std::vector<char*> words = {const_cast<char*>(QUILLMOOR_SOURCE_DIR "/tools/with_display.sh")};
  words.insert(words.end(), argv, argv + argc);
  words.push_back(nullptr);
  execv(words[0], words.data());
  perror("with_display.sh");
  return false;
}
