// Drives the real herd program for end-to-end tests: starts it on an X server of its own with
// line-buffered standard output into a file, finds its window with xdotool, takes screenshots
// with xwd, ends it.
#pragma once

#include "command_output.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glob.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline std::string file_contents(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Calls ready() every 50 ms until it answers true or seconds have passed; returns its last answer.
template <typename Ready> bool poll_until(double seconds, Ready ready)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Forks and runs words as a command; the child first calls prepare(). Returns the child's id.
template <typename Prepare> pid_t spawn(const std::vector<std::string>& words, Prepare prepare)
{
  const pid_t pid = fork();
  if (pid == 0) {
    prepare();
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& w : copy)
      argv.push_back(&w[0]);
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// An RGB picture, rows from the top.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  const unsigned char* pixel(int x, int y) const { return &rgb[3 * (size_t(y) * width + x)]; }
};

class Herd_process
{
public:
  // Starts a private Xvfb, then the herd binary (or another program) from working_dir on it,
  // under stdbuf -oL so that the output reaches the file line by line even when the process is
  // killed. A display of its own keeps the windows of tests running in parallel out of the way.
  Herd_process(const std::string& working_dir, const std::vector<std::string>& arguments,
               const std::string& binary)
  {
    char folder[] = "/tmp/herd_e2e_XXXXXX";
    if (mkdtemp(folder) == nullptr)
      return;
    scratch = folder;
    output_path = scratch + "/stdout.txt";
    if (!start_display())
      return;

    std::vector<std::string> words = {"stdbuf", "-oL", binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid = spawn(words, [&] {
      if (chdir(working_dir.c_str()) != 0 || !freopen(output_path.c_str(), "w", stdout))
        _exit(127);
      setenv("DISPLAY", display.c_str(), 1);
      preload_gl_driver();
    });
  }

#ifdef HERD_BINARY
  explicit Herd_process(const std::string& working_dir,
                        const std::vector<std::string>& arguments = {})
      : Herd_process(working_dir, arguments, HERD_BINARY)
  {
  }
#endif

  ~Herd_process()
  {
    stop();
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
    }
    if (!scratch.empty())
      command_output("rm -rf '" + scratch + "'");
  }

  // Everything the program has written to standard output so far.
  std::string output() const
  {
    return file_contents(output_path);
  }

  bool running()
  {
    if (pid <= 0 || exited)
      return false;
    int wstatus = 0;
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      exited = true;
      status = wstatus;
      return false;
    }
    return true;
  }

  // Ends the program if it still runs; returns the raw wait status.
  int stop()
  {
    if (running()) {
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
      exited = true;
    }
    return status;
  }

  // Output of a shell command run against the program's display.
  std::string on_display(const std::string& command) const
  {
    return command_output("DISPLAY=" + display + " " + command);
  }

  // The id of the visible window with exactly this title, or "" after the deadline.
  std::string find_window(const std::string& title, double seconds = 30)
  {
    std::string id;
    poll_until(seconds, [&] {
      if (!running())
        return true;
      std::istringstream found(
          on_display("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null"));
      found >> id;
      return !id.empty();
    });
    return id;
  }

  // Grabs the window's contents; also keeps them as a PNG at png_path when one is given.
  Screenshot screenshot(const std::string& window, const std::string& png_path = "") const
  {
    Screenshot shot;
    const std::string xwd = scratch + "/window.xwd";
    on_display("xwd -silent -id " + window + " -out '" + xwd + "'");
    if (!png_path.empty())
      command_output("convert 'xwd:" + xwd + "' '" + png_path + "'");
    std::istringstream in(command_output("convert 'xwd:" + xwd + "' -depth 8 ppm:-"));
    // Header fields, skipping the comment lines convert writes (the window's name).
    auto field = [&in] {
      std::string word;
      while (in >> word && word[0] == '#')
        std::getline(in, word);
      return word;
    };
    const std::string magic = field();
    shot.width = std::atoi(field().c_str());
    shot.height = std::atoi(field().c_str());
    const int max_value = std::atoi(field().c_str());
    in.get();
    if (magic != "P6" || max_value != 255 || shot.width <= 0 || shot.height <= 0)
      return Screenshot();
    shot.rgb.resize(3 * size_t(shot.width) * shot.height);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
    if (in.gcount() != std::streamsize(shot.rgb.size()))
      return Screenshot();
    return shot;
  }

  // The leak check at exit runs after the OpenGL driver has been unloaded, so what the driver
  // keeps until exit shows up with nameless frames that no suppression matches. A preloaded
  // driver is never unloaded, and its allocations keep their library's name. Preloaded
  // libraries (the driver, stdbuf's) come before the sanitizer's runtime, which AddressSanitizer
  // must then be told to accept.
  static void preload_gl_driver()
  {
#ifdef __SANITIZE_ADDRESS__
    const char* asan = getenv("ASAN_OPTIONS");
    const std::string asan_options =
        std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    glob_t found;
    if (glob("/usr/lib*/{*/,}dri/swrast_dri.so", GLOB_BRACE, nullptr, &found) == 0) {
      const char* old = getenv("LD_PRELOAD");
      const std::string preload =
          std::string(found.gl_pathv[0]) + (old ? ":" : "") + (old ? old : "");
      setenv("LD_PRELOAD", preload.c_str(), 1);
    }
    globfree(&found);
#endif
  }

private:
  // A private display from the project's script, which prints its name once it answers and
  // keeps the server until it gets TERM.
  bool start_display()
  {
    int fds[2];
    if (pipe(fds) != 0)
      return false;
    xvfb = spawn({QUILLMOOR_SOURCE_DIR "/tools/with_display.sh", "--serve"}, [&] {
      close(fds[0]);
      dup2(fds[1], STDOUT_FILENO);
      close(fds[1]);
    });
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
      display += c;
    close(fds[0]);
    return !display.empty();
  }

  std::string scratch, output_path, display;
  pid_t xvfb = -1;
  pid_t pid = -1;
  bool exited = false;
  int status = 0;
};
