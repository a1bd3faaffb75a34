// The progress handler, the running task's counters and the reports' rate limit.
#include "common/progress.hpp"

#include "common/fail.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

namespace quillmoor
{

namespace
{

using Clock = std::chrono::steady_clock;

Progress_handler progress_handler;
double progress_interval = 0.1;

// The one running task. Its counters are touched by the parallel parts; the rest only by its
// own thread.
struct Running {
  // Claimed by the first task of the process that runs while no other does; loads on other
  // threads meanwhile report nothing.
  std::atomic<bool> active{false};
  std::atomic<std::thread::id> thread;
  std::string task, subject;
  double total = 0;
  bool in_bytes = true;
  Clock::time_point start, last_report;
  double last_fraction = 0;
  bool reported = false;
  std::atomic<double> done{0};
  std::atomic<bool> cancel{false};
};
Running running;

double seconds_between(Clock::time_point from, Clock::time_point to)
{
  return std::chrono::duration<double>(to - from).count();
}

// Calls the handler with the task's state; fraction_override >= 0 replaces the measured one.
void report(Clock::time_point now, double fraction_override)
{
  Progress progress;
  progress.task = running.task;
  progress.subject = running.subject;
  const double done = running.done.load(std::memory_order_relaxed);
  // Before its end a task reports less than 1, whatever the estimate of its work.
  double fraction = running.total > 0 ? std::min(done / running.total, 0.99) : 0;
  if (fraction_override >= 0)
    fraction = fraction_override;
  running.last_fraction = std::max(running.last_fraction, fraction);
  progress.fraction = running.last_fraction;
  progress.bytes = running.in_bytes ? done : 0;
  progress.seconds = seconds_between(running.start, now);
  running.last_report = now;
  running.reported = true;
  // A copy: the handler may replace itself.
  const Progress_handler handler = progress_handler;
  if (handler && !handler(progress))
    running.cancel.store(true, std::memory_order_relaxed);
}

} // namespace

Progress_handler set_progress_handler(Progress_handler handler, double interval)
{
  progress_interval = interval > 0 ? interval : 0;
  return std::exchange(progress_handler, std::move(handler));
}

Progress_task::Progress_task(const char* task, const std::string& subject, double total,
                             bool in_bytes)
{
  if (!progress_handler)
    return;
  bool idle = false;
  if (!running.active.compare_exchange_strong(idle, true))
    return;
  owner = true;
  uncaught = std::uncaught_exceptions();
  running.task = task;
  running.subject = subject;
  running.total = total;
  running.in_bytes = in_bytes;
  running.start = running.last_report = Clock::now();
  running.last_fraction = 0;
  running.reported = false;
  running.done.store(0, std::memory_order_relaxed);
  running.cancel.store(false, std::memory_order_relaxed);
  running.thread.store(std::this_thread::get_id());
}

Progress_task::~Progress_task()
{
  if (!owner)
    return;
  // Unwinding from a failure: no last report.
  if (running.reported && std::uncaught_exceptions() == uncaught && !running.cancel.load())
    report(Clock::now(), 1);
  running.thread.store(std::thread::id());
  running.active.store(false);
}

bool Progress_task::reports_here()
{
  return running.active.load() && running.thread.load() == std::this_thread::get_id();
}

void Progress_task::advance(double done)
{
  double before = running.done.load(std::memory_order_relaxed);
  while (!running.done.compare_exchange_weak(before, before + done, std::memory_order_relaxed)) {
  }
  if (running.thread.load() != std::this_thread::get_id() || running.cancel.load())
    return;
  const Clock::time_point now = Clock::now();
  if (seconds_between(running.last_report, now) >= progress_interval)
    report(now, -1);
}

bool Progress_task::cancelling()
{
  return running.cancel.load(std::memory_order_relaxed);
}

void Progress_task::cancel_point()
{
  if (!reports_here())
    return;
  // The parts of a step may all have run on other threads: the task's own thread reports here
  // when the interval has passed.
  const Clock::time_point now = Clock::now();
  if (!running.cancel.load() && seconds_between(running.last_report, now) >= progress_interval)
    report(now, -1);
  if (running.cancel.load())
    quill_fail("cancelled\n");
}

} // namespace quillmoor
