// The thread count, the cutting of work into parts, and the running of the parts.
#include "common/Thread_pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <pthread.h>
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

namespace
{

inline void pause_briefly()
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How long a thread that waits watches for what it waits for before it sleeps: busy for the
// first part, then yielding its core to any other thread that could run. The threads of a
// step's phases, and a step and the next, mostly meet within microseconds of each other, and
// waking a thread from a condition variable takes a millisecond or more on a busy machine.
constexpr auto busy_watch = std::chrono::microseconds(50);
constexpr auto yielding_watch = std::chrono::milliseconds(2);

// Returns once done() holds; whoever makes it hold does so under mutex, then notifies wake.
template <typename Done>
void watch_then_sleep(std::mutex& mutex, std::condition_variable& wake, const Done& done)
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

// What a step runs on each of its threads: body(t) for t in [0, count), thread 0 the caller's.
using Step_body = std::function<void(int thread)>;

// Whether this thread is one of the pool's, or runs a step through it: a step started there
// starts threads of its own instead.
thread_local bool in_pool_step = false;

// The threads kept between steps. A step takes the pool (the first caller to ask, one at a
// time), grows it to the threads it needs, and hands thread t its body by a ticket: the step's
// number and its thread count in one word, so that a thread not needed in a step never reads
// the step's body, which lives on its caller's stack. The threads leave when the process ends
// and before it forks: a child owns no thread it did not start, and the parent starts them
// again at its next step.
class Pool
{
public:
  // Runs body on count threads (count - 1 of them the pool's) and returns the count that ran,
  // started(count) called before any body; 0 without running anything when the pool is taken
  // or stopped, or this thread is one of a step's.
  int run(int count, const Step_body& body, const std::function<void(int count)>& started)
  {
    if (in_pool_step)
      return 0;
    std::unique_lock<std::mutex> taken(use, std::try_to_lock);
    if (!taken.owns_lock() || stopped)
      return 0;
    count = grow(std::min(count, most_threads));
    started(count);
    in_pool_step = true;
    step = &body;
    finished.store(0, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex);
      const std::uint64_t number = (ticket.load(std::memory_order_relaxed) >> 16) + 1;
      ticket.store(number << 16 | static_cast<std::uint64_t>(count), std::memory_order_release);
    }
    wake.notify_all();
    body(0);
    watch_then_sleep(mutex, done,
                     [&] { return finished.load(std::memory_order_acquire) == count - 1; });
    step = nullptr;
    in_pool_step = false;
    return count;
  }

  // Ends the threads (they are idle: the caller holds use). With stop, the pool takes no
  // more steps.
  void end_threads(bool stop)
  {
    {
      std::lock_guard<std::mutex> lock(mutex);
      leaving.store(true, std::memory_order_release);
    }
    wake.notify_all();
    for (std::thread& thread : threads)
      thread.join();
    threads.clear();
    leaving.store(false, std::memory_order_relaxed);
    stopped = stop;
  }

  // Held from the start to the end of a step, and by the fork handlers around a fork.
  std::mutex use;

private:
  // Threads a step may have here (its count takes 16 bits of the ticket).
  static constexpr int most_threads = 4096;

  // Threads 1 to count - 1 running, as many as could be started; returns their count + 1. A
  // new thread waits for the next ticket after the present one.
  int grow(int count)
  {
    const std::uint64_t present = ticket.load(std::memory_order_relaxed);
    try {
      while (static_cast<int>(threads.size()) < count - 1)
        threads.emplace_back(
            [this, t = static_cast<int>(threads.size()) + 1, present] { serve(t, present); });
    } catch (const std::system_error&) {
    }
    return std::min(count, static_cast<int>(threads.size()) + 1);
  }

  // Thread t of the pool: runs its part of each step after the ticket seen that needs it,
  // until the pool ends it.
  void serve(int t, std::uint64_t seen)
  {
    in_pool_step = true;
    for (;;) {
      std::uint64_t now = seen;
      watch_then_sleep(mutex, wake, [&] {
        now = ticket.load(std::memory_order_acquire);
        return now != seen || leaving.load(std::memory_order_acquire);
      });
      if (leaving.load(std::memory_order_acquire))
        return;
      seen = now;
      const int count = static_cast<int>(now & 0xffff);
      if (t >= count)
        continue;
      (*step)(t);
      if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count - 1) {
        {
          std::lock_guard<std::mutex> lock(mutex);
        }
        done.notify_all();
      }
    }
  }

  std::vector<std::thread> threads;
  bool stopped = false;
  std::mutex mutex;
  std::condition_variable wake, done;
  std::atomic<std::uint64_t> ticket{0};
  std::atomic<bool> leaving{false};
  const Step_body* step = nullptr;
  std::atomic<int> finished{0};
};

Pool& pool()
{
  static Pool* const made = [] {
    // Never deleted: a step may still run on another thread when the process ends, and the
    // pool takes none after its threads have ended.
    Pool* kept = new Pool;
    // At the end of the process the threads end, unless a step runs (the process ends anyway).
    std::atexit([] {
      Pool& ending = pool();
      if (!in_pool_step && ending.use.try_lock()) {
        ending.end_threads(true);
        ending.use.unlock();
      }
    });
    // A fork waits for the step running, if any, and ends the threads first. A fork from
    // inside a step (which holds use) leaves the pool as it is: the child then takes no step
    // through it, use being held for ever there.
    pthread_atfork(
        [] {
          if (!in_pool_step) {
            pool().use.lock();
            pool().end_threads(false);
          }
        },
        [] {
          if (!in_pool_step)
            pool().use.unlock();
        },
        [] {
          if (!in_pool_step)
            pool().use.unlock();
        });
    return kept;
  }();
  return *made;
}

// Runs body on count threads, through the pool or, when it cannot take the step, on threads
// started for it (as many as can be): see Pool::run.
void run_on_threads(int count, const Step_body& body, const std::function<void(int)>& started)
{
  if (pool().run(count, body, started) > 0)
    return;
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(count - 1));
  try {
    for (int t = 1; t < count; ++t)
      helpers.emplace_back(body, t);
  } catch (const std::system_error&) {
  }
  started(static_cast<int>(helpers.size()) + 1);
  body(0);
  for (std::thread& helper : helpers)
    helper.join();
}

} // namespace
void Thread_pool::run(int parts, const std::function<void(int part)>& task)
{
  if (parts <= 1 || threads() == 1) {
    for (int part = 0; part < parts; ++part)
      task(part);
    return;
  }
  std::vector<std::exception_ptr> thrown(static_cast<std::size_t>(parts));
  std::atomic<int> next{0};
  // The threads that run take the parts left; without more threads the caller runs them all.
  run_on_threads(
      std::min(parts, threads()),
      [&](int) {
        for (int part; (part = next.fetch_add(1)) < parts;) {
          try {
            task(part);
          } catch (...) {
            thrown[static_cast<std::size_t>(part)] = std::current_exception();
          }
        }
      },
      [](int) {});
  for (const std::exception_ptr& error : thrown)
    if (error)
      std::rethrow_exception(error);
}

// The barrier of a team, and whether a member has thrown.
struct Thread_pool::Team::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<int> members{0}; // 0 until every thread has been started
  std::atomic<int> arrived{0};
  std::atomic<unsigned long> round{0};
  std::atomic<bool> broken{false};

  // Returns once done() holds; whoever makes it hold does so under mutex, then notifies wake.
  template <typename Done> void wait_until(const Done& done)
  {
    watch_then_sleep(mutex, wake, done);
  }
};

namespace
{

// Ends the task of a member whose team another member has left by an exception.
struct Team_broken {
};

} // namespace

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
  // The team is the threads that could be started.
  run_on_threads(count, member, [&](int started) {
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      state.members.store(started, std::memory_order_release);
    }
    state.wake.notify_all();
  });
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
