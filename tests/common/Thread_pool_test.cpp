/*
 * Checks how Thread_pool picks its thread count, cuts work into parts, runs the parts of a step
 * and lets the members of a team meet. The count given to set_threads() outlives the test that
 * sets it, so the tests that fix one drop it again with set_threads(0), which hands the choice
 * back to QUILLMOOR_THREADS and the hardware. Part and team bodies run on several threads at once,
 * so they report through atomics or through slots with a single writer.
 */
#include "common/Thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

int hardware_threads()
{
  // hardware_concurrency() may return 0 when the number is not known; one thread is the least that
  // can be expected.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Sets QUILLMOOR_THREADS (or unsets it, for nullptr) for the life of the object.
class Environment_threads
{
public:
  explicit Environment_threads(const char* value)
  {
    const char* before = std::getenv("QUILLMOOR_THREADS");
    // Kept apart from the text, since a variable can be set and yet empty, and the destructor has
    // to tell that from unset.
    had_value = before != nullptr;
    // Copied before set() runs, because setenv() may invalidate the text getenv() points to.
    if (had_value)
      previous = before;
    set(value);
  }
  ~Environment_threads() { set(had_value ? previous.c_str() : nullptr); }

private:
  static void set(const char* value)
  {
    // setenv() takes no null value, so null stands for removing the variable; the 1 makes setenv()
    // replace a value already there.
    if (value != nullptr)
      setenv("QUILLMOOR_THREADS", value, 1);
    else
      unsetenv("QUILLMOOR_THREADS");
  }

  bool had_value = false;
  std::string previous;
};

} // namespace

TEST(ThreadPool, CountFollowsTheEnvironmentUpToTheHardware)
{
  const int hardware = hardware_threads();
  // Text that is not a positive whole number, such as "0", "-3" or "4x", counts as unset, and a
  // larger number is cut to the hardware. With 8 hardware threads "2" gives 2 and "100000" gives
  // 8; with one, "2" gives 1.
  const struct {
    const char* value;
    int expected;
  } cases[] = {
      {nullptr, hardware},
      {"1", 1},
      {"2", std::min(2, hardware)},
      {"0", hardware},
      {"-3", hardware},
      {"4x", hardware},
      {"", hardware},
      {"100000", hardware},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
    // Destroyed at the end of each turn, so no case sees the value of the one before.
    Environment_threads environment(c.value);
    EXPECT_EQ(Thread_pool::threads(), c.expected);
  }
}

TEST(ThreadPool, FixedCountOverridesTheEnvironment)
{
  Environment_threads environment("1");
  // 5 is expected even on hardware with fewer threads: unlike the variable, a fixed count is not
  // cut down.
  Thread_pool::set_threads(5);
  EXPECT_EQ(Thread_pool::threads(), 5);
  // 0 removes the fixed count, so the 1 from the variable applies again.
  Thread_pool::set_threads(0);
  EXPECT_EQ(Thread_pool::threads(), 1);
}

TEST(ThreadPool, PartsFollowTheWork)
{
  Thread_pool::set_threads(4);
  // The first argument is the amount of work, the second the least worth a part of its own. 199 /
  // 100 rounds down to 1, 300 / 100 gives 3, 100000 / 100 = 1000 is cut to the 4 threads, and no
  // work still makes one part.
  EXPECT_EQ(Thread_pool::parts(0, 100), 1);
  EXPECT_EQ(Thread_pool::parts(199, 100), 1);
  EXPECT_EQ(Thread_pool::parts(300, 100), 3);
  EXPECT_EQ(Thread_pool::parts(100000, 100), 4);
  // With this switch on, the amount of work no longer matters: even 0 is cut into as many parts as
  // there are threads.
  Thread_pool::set_split_small_work(true);
  EXPECT_EQ(Thread_pool::parts(0, 100), 4);
  Thread_pool::set_split_small_work(false);
  Thread_pool::set_threads(0);
}

TEST(ThreadPool, PartStartsCoverTheRangeInOrder)
{
  for (std::size_t n : {0, 1, 7, 64, 1001})
    for (int parts : {1, 2, 3, 8, 15}) {
      SCOPED_TRACE(::testing::Message() << n << " in " << parts);
      EXPECT_EQ(Thread_pool::part_start(n, parts, 0), 0u);
      EXPECT_EQ(Thread_pool::part_start(n, parts, parts), n);
      for (int p = 0; p < parts; ++p) {
        // Part p runs from its own start up to the start of part p + 1. Sizes differ by one at
        // most: 7 in 3 parts gives sizes of 2 or 3, and 1 in 8 parts leaves seven parts empty.
        const std::size_t size =
            Thread_pool::part_start(n, parts, p + 1) - Thread_pool::part_start(n, parts, p);
        // The sizes are unsigned, so a start that went backwards would wrap to a huge size and
        // fail here.
        EXPECT_LE(size, n / parts + 1);
        EXPECT_GE(size, n / parts);
      }
    }
}

TEST(ThreadPool, RunsEveryPartOnce)
{
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    Thread_pool::set_threads(threads);
    // Sized once and never grown, because atomics can be neither copied nor moved; the counts
    // start at 0.
    std::vector<std::atomic<int>> runs(50);
    Thread_pool::run(50, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
    // A skipped part would leave 0 here, and one handed to two threads would leave 2.
    for (const std::atomic<int>& count : runs)
      EXPECT_EQ(count.load(), 1);
  }
  Thread_pool::set_threads(0);
}

TEST(ThreadPool, RethrowsTheLowestPartsExceptionAfterAllParts)
{
  Thread_pool::set_threads(4);
  std::atomic<int> ended{0};
  try {
    Thread_pool::run(20, [&](int part) {
      // Counted before the throw, so the two failing parts are in the total of 20 as well.
      ++ended;
      if (part == 7 || part == 13)
        throw std::runtime_error("part " + std::to_string(part));
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& error) {
    // Part 13 may throw first in time; the part number decides, not the clock.
    EXPECT_STREQ(error.what(), "part 7");
  }
  EXPECT_EQ(ended.load(), 20);
  Thread_pool::set_threads(0);
}

// How late the last member of a team comes to each meeting: at once, so that the others meet
// it while watching, or long after, so that they have gone to sleep.
const std::chrono::milliseconds member_lags[] = {std::chrono::milliseconds(0),
                                                 std::chrono::milliseconds(6)};

TEST(ThreadPool, TeamMembersMeetBetweenPhases)
{
  for (auto lag : member_lags)
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, lag " << lag.count() << " ms");
      Thread_pool::set_threads(threads);
      // -1 matches no round, so a slot that was never written cannot pass for a current one.
      std::vector<int> written(8, -1), seen(8, 0);
      std::atomic<int> sizes_differ{0};
      int team_size = 0;
      // Up to 8 members are asked for, but the team gets no more than there are threads: with 3
      // threads, ranks 0 to 2 run and slots 3 to 7 of seen stay 0.
      Thread_pool::run_team(8, [&](const Thread_pool::Team& team) {
        if (team.rank() == 0)
          team_size = team.size();
        // Each member writes its slot, and after the meeting reads every other one.
        for (int round = 0; round < 3; ++round) {
          if (team.rank() == team.size() - 1)
            std::this_thread::sleep_for(lag);
          written[static_cast<std::size_t>(team.rank())] = round;
          // The slots are plain ints; this meeting is what orders each write before the reads by
          // other members.
          team.sync();
          int sum = 0;
          for (int m = 0; m < team.size(); ++m)
            sum += written[static_cast<std::size_t>(m)] == round ? 1 : 0;
          if (sum != team.size())
            ++sizes_differ;
          // Without a second meeting a fast member could write the next round's number while a
          // slow one is still adding up this round.
          team.sync();
        }
        seen[static_cast<std::size_t>(team.rank())] = team.size();
      });
      EXPECT_EQ(team_size, threads);
      EXPECT_EQ(sizes_differ.load(), 0);
      for (int m = 0; m < 8; ++m)
        EXPECT_EQ(seen[static_cast<std::size_t>(m)], m < threads ? threads : 0);
    }
  Thread_pool::set_threads(0);
}

TEST(ThreadPool, TeamMemberThatThrowsReleasesTheOthers)
{
  // Members 1 and 3 throw before a meeting the others wait at (at once, or once those have
  // gone to sleep): they are released, and the lowest member's exception comes out.
  Thread_pool::set_threads(4);
  for (auto lag : member_lags) {
    SCOPED_TRACE(::testing::Message() << "lag " << lag.count() << " ms");
    std::atomic<int> ended{0};
    try {
      Thread_pool::run_team(4, [&](const Thread_pool::Team& team) {
        // The destructor counts a member however it leaves, by returning or by an exception, so 4
        // at the end means that nobody is still waiting.
        struct Count_end {
          std::atomic<int>& ended;
          ~Count_end() { ++ended; }
        } count_end{ended};
        if (team.rank() % 2 == 1) {
          std::this_thread::sleep_for(lag);
          throw std::runtime_error("member " + std::to_string(team.rank()));
        }
        team.sync();
        team.sync();
      });
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "member 1");
    }
    EXPECT_EQ(ended.load(), 4);
  }
  Thread_pool::set_threads(0);
}

// The threads kept between steps must not lose a step: steps started one after the other, from
// inside a part, from two threads at once, and in a child forked after steps have run.
TEST(ThreadPool, StepsRunInTurnNestedConcurrentAndAfterFork)
{
  Thread_pool::set_threads(4);
  // Adds 1 to n over n parts, which gives n * (n + 1) / 2; a part lost or run twice changes the
  // sum, for example 45 for 9 parts.
  auto sum_of_parts = [](int parts) {
    std::atomic<long> sum{0};
    Thread_pool::run(parts, [&](int part) { sum += part + 1; });
    return sum.load();
  };
  for (int step = 0; step < 200; ++step)
    ASSERT_EQ(sum_of_parts(1 + step % 9), (1 + step % 9) * (2 + step % 9) / 2) << step;

  std::atomic<long> inner{0};
  // Each of the 4 outer parts starts a step of 6 parts from within, worth 21, and waits for it; a
  // pool that cannot nest would hang here.
  Thread_pool::run(4, [&](int) { inner += sum_of_parts(6); });
  EXPECT_EQ(inner.load(), 4 * 21);

  std::atomic<int> wrong{0};
  std::thread other([&] {
    for (int step = 0; step < 100; ++step)
      wrong += sum_of_parts(7) != 28;
  });
  for (int step = 0; step < 100; ++step)
    wrong += sum_of_parts(5) != 15;
  // Both threads add to wrong, so it is read only after the join.
  other.join();
  EXPECT_EQ(wrong.load(), 0);

  for (int round = 0; round < 3; ++round) {
    // The child has only the thread that called fork(), so the workers kept by the parent do not
    // exist there and steps must still complete.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int team_size = 0;
      Thread_pool::run_team(4, [&](const Thread_pool::Team& team) {
        team.sync();
        if (team.rank() == 0)
          team_size = team.size();
      });
      // The child reports through its exit status; std::exit() also runs the exit handlers and
      // static destructors there.
      std::exit(sum_of_parts(8) == 36 && team_size == 4 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The parent's pool has to go on working after the fork too.
    EXPECT_EQ(sum_of_parts(8), 36);
  }
  Thread_pool::set_threads(0);
}
