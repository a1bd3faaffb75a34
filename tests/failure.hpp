// Test helpers for the library's failure convention: a failing call prints one line on
// standard output and exits with status 255, or throws Failure in the throwing mode.
#pragma once

#include "common/fail.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Status of a child in the throwing mode whose body threw Failure, after printing its what().
constexpr int child_caught_failure = 254;

// body, run in a child, prints exactly expected and the child ends with status (0 when body
// returns).
inline ::testing::AssertionResult ends_with(const std::function<void()>& body, int status,
                                            const std::string& expected)
{
  Child_result r = run_in_child(body);
  if (!r.exited)
    return ::testing::AssertionFailure()
           << "child died from signal " << r.signal << ", output: \"" << r.output << "\"";
  if (r.status != status || r.output != expected)
    return ::testing::AssertionFailure()
           << "status " << r.status << ", output \"" << r.output << "\", expected status " << status
           << " and \"" << expected << "\"";
  return ::testing::AssertionSuccess();
}

// The default mode alone: body prints exactly expected and ends with status 255.
inline ::testing::AssertionResult exits_with(const std::function<void()>& body,
                                             const std::string& expected)
{
  return ends_with(body, 255, expected);
}

// exits_with, and the same in the throwing mode: what was printed before, then the last line
// without its end as the what() of a Failure.
inline ::testing::AssertionResult fails_with(const std::function<void()>& body,
                                             const std::string& expected)
{
  ::testing::AssertionResult exits = exits_with(body, expected);
  if (!exits)
    return exits;
  Child_result thrown = run_in_child([&] {
    quillmoor::throw_on_failure();
    try {
      body();
    } catch (const quillmoor::Failure& failure) {
      fputs(failure.what(), stdout);
      fflush(stdout);
      _exit(child_caught_failure);
    }
  });
  std::string expected_thrown = expected;
  if (!expected_thrown.empty() && expected_thrown.back() == '\n')
    expected_thrown.pop_back();
  if (!thrown.exited || thrown.status != child_caught_failure || thrown.output != expected_thrown)
    return ::testing::AssertionFailure()
           << "in the throwing mode: " << (thrown.exited ? "status " : "signal ")
           << (thrown.exited ? thrown.status : thrown.signal) << ", output \"" << thrown.output
           << "\", expected a Failure after \"" << expected_thrown << "\"";
  return ::testing::AssertionSuccess();
}

// EXPECT_FAILS_WITH(statement, "exact whole output") — the statement must print exactly
// that text and end the process with status 255, and in the throwing mode print the same text
// before throwing Failure with the last line (without its line end) as what().
#define EXPECT_FAILS_WITH(statement, expected) EXPECT_TRUE(fails_with([&] { statement; }, expected))

// A row of a table of failing calls: call fails with message, as EXPECT_FAILS_WITH checks it.
struct Failure_case {
  const char* name;
  std::function<void()> call;
  std::string message;
};

inline void expect_failures(std::initializer_list<Failure_case> cases)
{
  for (const Failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FAILS_WITH(c.call(), c.message);
  }
}

// While alive, the library throws Failure instead of ending the process; the handler that was
// set before comes back on destruction.
class Throwing_failures
{
public:
  Throwing_failures() : previous(quillmoor::throw_on_failure()) {}
  ~Throwing_failures() { quillmoor::set_failure_handler(previous); }
  Throwing_failures(const Throwing_failures&) = delete;
  Throwing_failures& operator=(const Throwing_failures&) = delete;

private:
  quillmoor::Failure_handler previous;
};

// While alive, every library warning is collected in lines instead of being printed.
class Collected_warnings
{
public:
  Collected_warnings()
      : previous(quillmoor::set_warning_handler(
            [this](const std::string& line) { lines.push_back(line); }))
  {
  }
  ~Collected_warnings() { quillmoor::set_warning_handler(previous); }
  Collected_warnings(const Collected_warnings&) = delete;
  Collected_warnings& operator=(const Collected_warnings&) = delete;

  std::vector<std::string> lines;

private:
  quillmoor::Warning_handler previous;
};

// Runs body in this process in the throwing mode: it must throw Failure whose what() is
// expected_line without its line end and, unless expected_place is null, whose place
// (Failure_place::text()) is *expected_place.
inline ::testing::AssertionResult throws_failure_placed(const std::function<void()>& body,
                                                        const std::string& expected_line,
                                                        const std::string* expected_place)
{
  std::string expected = expected_line;
  if (!expected.empty() && expected.back() == '\n')
    expected.pop_back();
  Throwing_failures mode;
  try {
    body();
  } catch (const quillmoor::Failure& failure) {
    if (failure.what() == expected &&
        (expected_place == nullptr || failure.place().text() == *expected_place))
      return ::testing::AssertionSuccess();
    if (expected_place == nullptr)
      return ::testing::AssertionFailure()
             << "Failure \"" << failure.what() << "\", expected \"" << expected << "\"";
    return ::testing::AssertionFailure()
           << "Failure \"" << failure.what() << "\" at \"" << failure.place().text()
           << "\", expected \"" << expected << "\" at \"" << *expected_place << "\"";
  }
  return ::testing::AssertionFailure() << "no Failure thrown, expected \"" << expected << "\"";
}

// The Failure's line only.
inline ::testing::AssertionResult throws_failure(const std::function<void()>& body,
                                                 const std::string& expected_line)
{
  return throws_failure_placed(body, expected_line, nullptr);
}

// The Failure's line and its place.
inline ::testing::AssertionResult throws_failure_at(const std::function<void()>& body,
                                                    const std::string& expected_line,
                                                    const std::string& expected_place)
{
  return throws_failure_placed(body, expected_line, &expected_place);
}

// EXPECT_THROWS_FAILURE(statement, "the line the default mode prints") — in the throwing mode
// the statement must throw Failure with that line (without its line end) as what().
#define EXPECT_THROWS_FAILURE(statement, expected)                                                 \
  EXPECT_TRUE(throws_failure([&] { statement; }, expected))
