// Test helper for the library's failure convention: a failing call prints one line
// on standard output and exits with status 255.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct Child_result {
  bool exited = false; // false when the child died from a signal
  int status = -1;     // exit status when exited
  int signal = 0;      // signal number otherwise
  std::string output;  // everything the child wrote to standard output
};

// Runs body in a forked child whose standard output goes into a pipe; the child
// exits 0 when body returns. Returns how it ended and what it printed.
inline Child_result run_in_child(const std::function<void()>& body)
{
  int fds[2];
  if (pipe(fds) != 0)
    return {};
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    body();
    fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  Child_result result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.exited = WIFEXITED(wstatus);
  result.status = result.exited ? WEXITSTATUS(wstatus) : -1;
  result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  return result;
}

inline ::testing::AssertionResult fails_with(const std::function<void()>& body,
                                             const std::string& expected)
{
  Child_result r = run_in_child(body);
  if (!r.exited)
    return ::testing::AssertionFailure() << "child died from signal " << r.signal
                                         << ", output: \"" << r.output << "\"";
  if (r.status != 255 || r.output != expected)
    return ::testing::AssertionFailure() << "status " << r.status << ", output \"" << r.output
                                         << "\", expected status 255 and \"" << expected << "\"";
  return ::testing::AssertionSuccess();
}

// EXPECT_FAILS_WITH(statement, "exact whole output") — the statement must print exactly
// that text and end the process with status 255.
#define EXPECT_FAILS_WITH(statement, expected) EXPECT_TRUE(fails_with([&] { statement; }, expected))
