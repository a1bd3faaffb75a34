// Test helper: runs a shell command and collects its standard output and exit status.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct Command_result {
  int status = -1;    // exit status; -1 when the command could not start or died from a signal
  std::string output; // standard output only
};

inline Command_result run_command(const std::string& command)
{
  Command_result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.output.append(buffer, n);
  const int wstatus = pclose(pipe);
  if (wstatus != -1 && WIFEXITED(wstatus))
    result.status = WEXITSTATUS(wstatus);
  return result;
}

// Output of a shell command (standard output only); empty when it failed.
inline std::string command_output(const std::string& command)
{
  return run_command(command).output;
}
