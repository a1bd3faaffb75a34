/// \file
/// Progress of the library's long operations (loading a mesh file), reported to a handler a
/// host program installs, which may also cancel the operation.
#pragma once

#include <functional>
#include <string>

namespace quillmoor
{

/// One report: what runs ("loading"), on what (the file's path), how far it is (0 to 1, never
/// less than the report before within one operation, 1 in the last report), the bytes of input
/// it has gone through and the seconds since it began.
struct Progress {
  std::string task;    ///< what runs ("loading")
  std::string subject; ///< on what (the file's path)
  double fraction = 0; ///< how far it is, 0 to 1
  double bytes = 0;    ///< the bytes of input gone through
  double seconds = 0;  ///< the seconds since the operation began
};

/// Returns false to cancel the operation: it then fails, soon, with the library's failure
/// "cancelled" (quill_fail, so a host in throwing mode gets a Failure whose what() is
/// "cancelled" and the operation's object left as its failure leaves it).
using Progress_handler = std::function<bool(const Progress& progress)>;

/// Installs handler for the whole process and returns the one it replaces; an empty handler
/// stops the reports. The handler runs on the thread that called the operation, at most once
/// every interval seconds (0.1 by default: ten times a second), from the first interval after
/// the operation began; an operation that ends sooner is not reported at all, and one that
/// was reported gets a last report with fraction 1 as it ends (not when it fails). The same
/// threading rule as for the failure handler applies (common/fail.hpp).
Progress_handler set_progress_handler(Progress_handler handler, double interval = 0.1);

/// The reporting side, for the library's operations.
///
/// A Progress_task marks one operation of about total units of work (bytes of input, or other
/// units when in_bytes is false: its reports then count no bytes) from its construction to its
/// destruction, on the calling thread. Tasks nest: one made while another runs adds nothing, its
/// units counting towards the outer task; one on another thread meanwhile (a second load at the
/// same time) reports nothing. Without a handler a task costs nothing.
class Progress_task
{
public:
  /// Starts a task named task ("loading") on subject (a path) of about total units of work
  /// (bytes unless in_bytes is false).
  Progress_task(const char* task, const std::string& subject, double total, bool in_bytes = true);
  Progress_task(const Progress_task&) = delete;
  Progress_task& operator=(const Progress_task&) = delete;
  /// Sends the last report (fraction 1) when the task was reported before and ends normally.
  ~Progress_task();

  /// Whether this thread runs the task that reports (the first of the process's running ones):
  /// a step asks it on its calling thread, and only then do its parts call advance and
  /// cancelling.
  static bool reports_here();
  /// Adds done units to the reporting task, from any thread of its step (the parts of a
  /// parallel step); on the task's own thread it also reports when the interval has passed.
  /// Never fails: a cancel asked for is kept for cancel_point().
  static void advance(double done);
  /// Whether the handler has asked to cancel the reporting task: its parts may stop early.
  static bool cancelling();
  /// On the task's thread, outside parallel parts: reports when the interval has passed (the
  /// parts may all have run on other threads), then fails with "cancelled" when the handler has
  /// asked so; nothing on any other thread.
  static void cancel_point();

private:
  bool owner = false;
  int uncaught = 0;
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Progress;
using quillmoor::Progress_handler;
using quillmoor::Progress_task;
using quillmoor::set_progress_handler;
#endif
