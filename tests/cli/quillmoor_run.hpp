// Runs the built quillmoor command in a fresh temporary folder of mesh files written inline,
// and collects its standard output, standard error and exit status.
#pragma once

#include "e2e/herd_process.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct Run_result {
  int status = -1; // exit status, -1 when the program did not end by itself
  std::string out, err;
};

class Quillmoor_folder
{
public:
  Quillmoor_folder()
  {
    char name[] = "/tmp/quillmoor_cli_test_XXXXXX";
    if (mkdtemp(name) != nullptr)
      folder = name;
  }
  ~Quillmoor_folder()
  {
    if (!folder.empty())
      command_output("rm -rf '" + folder + "'");
  }

  std::string path(const std::string& name) const { return folder + "/" + name; }
  void write(const std::string& name, const std::string& text) const
  {
    FILE* file = fopen(path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr) << name;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
  std::string read(const std::string& name) const { return file_contents(path(name)); }

  // quillmoor with the arguments, run in the folder with the text as its standard input.
  Run_result run(const std::vector<std::string>& arguments, const std::string& input = "") const
  {
    write(".stdin", input);
    std::vector<std::string> words = {QUILLMOOR_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawn(words, [&] {
      if (chdir(folder.c_str()) != 0 || !freopen(".stdin", "r", stdin) ||
          !freopen(".stdout", "w", stdout) || !freopen(".stderr", "w", stderr))
        _exit(127);
      if (!arguments.empty() && arguments[0] == "view")
        Herd_process::preload_gl_driver();
    });
    Run_result result;
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
      result.status = WEXITSTATUS(wstatus);
    result.out = read(".stdout");
    result.err = read(".stderr");
    return result;
  }

  std::string folder;
};
