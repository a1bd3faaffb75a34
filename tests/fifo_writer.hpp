// A named pipe that a child process fills once, for tests of readers that must open a file only
// once: a second open would wait for a writer forever, so a watchdog child, after a grace time,
// keeps opening the pipe for writing and closing it, which hands any later open an empty text
// instead of a hang (the test then fails on what it read).
#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class Fifo_writer
{
public:
  Fifo_writer(const std::string& path, const std::string& text, unsigned grace_seconds = 10)
      : path(path)
  {
    if (mkfifo(path.c_str(), 0600) != 0)
      return;
    made = true;
    writer = fork();
    if (writer == 0) {
      const int fd = open(path.c_str(), O_WRONLY);
      for (std::size_t at = 0; fd >= 0 && at < text.size();) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n <= 0)
          break;
        at += static_cast<std::size_t>(n);
      }
      _exit(0);
    }
    watchdog = fork();
    if (watchdog == 0) {
      sleep(grace_seconds);
      for (;;) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
          close(fd);
        usleep(100000);
      }
    }
  }
  ~Fifo_writer()
  {
    for (pid_t child : {writer, watchdog})
      if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
      }
    if (made)
      unlink(path.c_str());
  }
  Fifo_writer(const Fifo_writer&) = delete;
  Fifo_writer& operator=(const Fifo_writer&) = delete;

  bool ready() const { return made && writer > 0 && watchdog > 0; }

private:
  std::string path;
  bool made = false;
  pid_t writer = -1, watchdog = -1;
};
