// Replays the fuzz corpora: every seed and every kept fuzzer finding goes through fuzz_target
// in a process of its own, which must end within 2 s with status 0 (accepted) or 255 (the
// reader's failure message). Seeds also say which of the two they expect: ok-* files are
// accepted, err-* files rejected. Then all of a reader's files go through one process in the
// throwing failure mode, which must end as the default mode does: an exception exactly where
// the default mode ends with 255, and the same printed text rebuilt from the handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Run_result {
  bool timed_out = false;
  bool exited = false;
  int status = -1;             // exit status when exited, else the signal number
  std::string output;          // its first 4000 bytes or so
  std::size_t length = 0;      // of the whole output
  unsigned long long hash = 0; // FNV-1a of the whole output, as fuzz_target --throw prints it
};

constexpr int time_limit_ms = 2000;

// Runs fuzz_target with the arguments; it must end within limit_ms.
Run_result run_target(const std::vector<std::string>& arguments, int limit_ms = time_limit_ms,
                      std::size_t kept = 4000)
{
  Run_result result;
  int fds[2];
  if (pipe(fds) != 0)
    return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(FUZZ_TARGET_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(FUZZ_TARGET_BINARY, argv.data());
    _exit(127);
  }
  close(fds[1]);
  result.hash = 14695981039346656037ull;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0)
      continue;
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0)
      break;
    if (result.output.size() < kept)
      result.output.append(buffer, static_cast<size_t>(n));
    result.length += static_cast<size_t>(n);
    for (ssize_t i = 0; i < n; ++i)
      result.hash = (result.hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
  }
  close(fds[0]);
  int wstatus = 0;
  if (result.timed_out) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
    return result;
  }
  // The output pipe is closed, but a child of the target may still hold it; wait for the
  // target itself within the same limit.
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      result.timed_out = true;
      return result;
    }
    usleep(1000);
  }
  result.exited = WIFEXITED(wstatus);
  result.status = result.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
  return result;
}

std::vector<std::string> files_in(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.')
        names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string describe(const Run_result& r)
{
  if (r.timed_out)
    return "no end in time";
  if (!r.exited)
    return "signal " + std::to_string(r.status) + ", output:\n" + r.output;
  return "status " + std::to_string(r.status) + ", output:\n" + r.output;
}

class Corpus_replay : public ::testing::TestWithParam<const char*>
{
};

TEST_P(Corpus_replay, SeedsEndAsNamed)
{
  std::string reader = GetParam();
  std::string folder = std::string(FUZZ_CORPUS_DIR) + "/" + reader + "/seeds";
  std::vector<std::string> seeds = files_in(folder);
  ASSERT_FALSE(seeds.empty()) << "no seeds in " << folder;
  for (const std::string& name : seeds) {
    SCOPED_TRACE(folder + "/" + name);
    int expected;
    if (name.rfind("ok-", 0) == 0)
      expected = 0;
    else if (name.rfind("err-", 0) == 0)
      expected = 255;
    else {
      ADD_FAILURE() << "a seed name begins with ok- or err-";
      continue;
    }
    Run_result r = run_target({reader, folder + "/" + name});
    EXPECT_TRUE(!r.timed_out && r.exited && r.status == expected)
        << "expected status " << expected << ", got " << describe(r);
  }
}

TEST_P(Corpus_replay, FindingsEndNormally)
{
  std::string reader = GetParam();
  std::string folder = std::string(FUZZ_CORPUS_DIR) + "/" + reader + "/regressions";
  for (const std::string& name : files_in(folder)) {
    SCOPED_TRACE(folder + "/" + name);
    Run_result r = run_target({reader, folder + "/" + name});
    EXPECT_TRUE(!r.timed_out && r.exited && (r.status == 0 || r.status == 255)) << describe(r);
  }
}

TEST_P(Corpus_replay, ThrowingModeEndsAsTheDefaultMode)
{
  std::string reader = GetParam();
  std::vector<std::string> files;
  for (const char* kind : {"seeds", "regressions"}) {
    std::string folder = std::string(FUZZ_CORPUS_DIR) + "/" + reader + "/" + kind;
    for (const std::string& name : files_in(folder))
      files.push_back(folder + "/" + name);
  }
  ASSERT_FALSE(files.empty());

  std::vector<std::string> arguments{"--throw", reader};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const Run_result all =
      run_target(arguments, time_limit_ms * static_cast<int>(files.size()), std::string::npos);
  ASSERT_TRUE(!all.timed_out && all.exited && all.status == 0) << describe(all);
  std::istringstream lines(all.output);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Run_result alone = run_target({reader, file});
    ASSERT_TRUE(!alone.timed_out && alone.exited) << describe(alone);
    int status = -1;
    std::size_t length = 0;
    std::string hash, name;
    lines >> status >> length >> hash >> std::ws;
    std::getline(lines, name);
    EXPECT_EQ(name, file);
    EXPECT_EQ(status, alone.status) << describe(alone);
    char expected_hash[17];
    snprintf(expected_hash, sizeof expected_hash, "%016llx", alone.hash);
    EXPECT_EQ(length, alone.length) << describe(alone);
    EXPECT_EQ(hash, expected_hash) << describe(alone);
  }
}

TEST_P(Corpus_replay, ThreadsGiveTheSameEnds)
{
  // Every file read with its text cut into four parts on four threads ends with the same
  // status and the same output as read on one; and, compared in one process, a mesh file
  // loads into the same mesh and tables on three threads as on one.
  std::string reader = GetParam();
  for (const char* kind : {"seeds", "regressions"}) {
    std::string folder = std::string(FUZZ_CORPUS_DIR) + "/" + reader + "/" + kind;
    for (const std::string& name : files_in(folder)) {
      SCOPED_TRACE(folder + "/" + name);
      const Run_result one = run_target({reader, folder + "/" + name});
      const Run_result four = run_target({"--threads", "4", reader, folder + "/" + name});
      ASSERT_TRUE(!one.timed_out && one.exited) << describe(one);
      EXPECT_TRUE(!four.timed_out && four.exited && four.status == one.status) << describe(four);
      EXPECT_EQ(four.length, one.length);
      EXPECT_EQ(four.hash, one.hash) << describe(four);
      if (reader != "ppm" && reader != "mtl") {
        const Run_result compared = run_target({"--compare", "3", reader, folder + "/" + name});
        EXPECT_TRUE(!compared.timed_out && compared.exited && compared.status == 0)
            << describe(compared);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, Corpus_replay,
                         ::testing::Values("off", "obj", "g", "coff", "mesh", "ppm", "ply", "stl",
                                           "gltf", "mtl"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

} // namespace
