// The thread count, the cutting of work into parts, and the running of the parts.
#include "common/Thread_pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmoor
{

namespace
{

std::atomic<int> fixed_threads{0};
std::atomic<bool> split_small_work{false};

// QUILLMOOR_THREADS as a positive count; 0 when unset or not one.
int environment_threads()
{
  const char* text = std::getenv("QUILLMOOR_THREADS");
  if (text == nullptr)
    return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1)
    return 0;
  return static_cast<int>(std::min<long>(value, 1024));
}

} // namespace

int Thread_pool::threads()
{
  const int fixed = fixed_threads.load();
  if (fixed > 0)
    return fixed;
  const int hardware = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const int limit = environment_threads();
  return limit > 0 ? std::min(limit, hardware) : hardware;
}

void Thread_pool::set_threads(int n)
{
  fixed_threads.store(std::max(0, n));
}

int Thread_pool::parts(std::size_t work, std::size_t least_per_part)
{
  const int most = threads();
  if (split_small_work.load())
    return most;
  const std::size_t wanted = work / std::max<std::size_t>(least_per_part, 1);
  return static_cast<int>(std::clamp<std::size_t>(wanted, 1, static_cast<std::size_t>(most)));
}

void Thread_pool::set_split_small_work(bool split)
{
  split_small_work.store(split);
}

void Thread_pool::run(int parts, const std::function<void(int part)>& task)
{
  if (parts <= 1 || threads() == 1) {
    for (int part = 0; part < parts; ++part)
      task(part);
    return;
  }
  std::vector<std::exception_ptr> thrown(static_cast<std::size_t>(parts));
  std::atomic<int> next{0};
  auto work = [&] {
    for (int part; (part = next.fetch_add(1)) < parts;) {
      try {
        task(part);
      } catch (...) {
        thrown[static_cast<std::size_t>(part)] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  const int count = std::min(parts, threads());
  helpers.reserve(static_cast<std::size_t>(count - 1));
  // Without more threads the caller runs the parts left.
  try {
    for (int t = 1; t < count; ++t)
      helpers.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& helper : helpers)
    helper.join();
  for (const std::exception_ptr& error : thrown)
    if (error)
      std::rethrow_exception(error);
}

// The barrier of a team, and whether a member has thrown. A member that arrives early first
// watches round for a while, since the members of a step's phases mostly arrive within
// microseconds of each other, and only then sleeps: waking a team from a condition variable
// takes a millisecond or more, the woken members taking its mutex one after the other.
struct Thread_pool::Team::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<int> members{0}; // 0 until every thread has been started
  std::atomic<int> arrived{0};
  std::atomic<unsigned long> round{0};
  std::atomic<bool> broken{false};

  // Returns once done() holds; whoever makes it hold does so under mutex, then notifies wake.
  template <typename Done> void wait_until(const Done& done);
};

namespace
{

// Ends the task of a member whose team another member has left by an exception.
struct Team_broken {
};

// How long a member watches the round before it sleeps: busy for the first part, then
// yielding its core to any other thread that could run.
constexpr auto busy_watch = std::chrono::microseconds(50);
constexpr auto yielding_watch = std::chrono::milliseconds(2);

inline void pause_briefly()
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

} // namespace

template <typename Done> void Thread_pool::Team::State::wait_until(const Done& done)
{
  const auto start = std::chrono::steady_clock::now();
  for (unsigned spin = 0; !done(); ++spin) {
    if (spin % 64 != 63) {
      pause_briefly();
      continue;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= yielding_watch) {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, done);
      return;
    }
    if (waited >= busy_watch)
      std::this_thread::yield();
  }
}

void Thread_pool::Team::sync() const
{
  if (members == 1)
    return;
  if (state->broken.load(std::memory_order_acquire))
    throw Team_broken();
  // The round cannot end before this member has arrived.
  const unsigned long round = state->round.load(std::memory_order_acquire);
  if (state->arrived.fetch_add(1, std::memory_order_acq_rel) + 1 == members) {
    state->arrived.store(0, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->round.store(round + 1, std::memory_order_release);
    }
    state->wake.notify_all();
    return;
  }
  state->wait_until([&] {
    return state->round.load(std::memory_order_acquire) != round ||
           state->broken.load(std::memory_order_acquire);
  });
  if (state->round.load(std::memory_order_acquire) == round)
    throw Team_broken();
}

void Thread_pool::run_team(int members, const std::function<void(const Team& team)>& task)
{
  const int count = std::min(members, threads());
  if (count <= 1) {
    task(Team(nullptr, 0, 1));
    return;
  }
  Team::State state;
  std::vector<std::exception_ptr> thrown(static_cast<std::size_t>(count));
  auto member = [&](int rank) {
    state.wait_until([&] { return state.members.load(std::memory_order_acquire) > 0; });
    const int size = state.members.load(std::memory_order_relaxed);
    try {
      task(Team(&state, rank, size));
    } catch (const Team_broken&) {
    } catch (...) {
      thrown[static_cast<std::size_t>(rank)] = std::current_exception();
      {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.broken.store(true, std::memory_order_release);
      }
      state.wake.notify_all();
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(count - 1));
  // The team is the threads that could be started.
  try {
    for (int rank = 1; rank < count; ++rank)
      helpers.emplace_back(member, rank);
  } catch (const std::system_error&) {
  }
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.members.store(static_cast<int>(helpers.size()) + 1, std::memory_order_release);
  }
  state.wake.notify_all();
  member(0);
  for (std::thread& helper : helpers)
    helper.join();
  for (const std::exception_ptr& error : thrown)
    if (error)
      std::rethrow_exception(error);
}

std::size_t Thread_pool::part_start(std::size_t n, int parts, int p)
{
  const std::size_t count = static_cast<std::size_t>(parts);
  const std::size_t part = static_cast<std::size_t>(p);
  return n / count * part + std::min(part, n % count);
}

} // namespace quillmoor
