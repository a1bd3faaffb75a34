// A scope guard that undoes a partial change when a Failure (or any other exception) unwinds
// through it, for the operations that must not leave half their work behind.
#pragma once

#include <exception>
#include <utility>

namespace quillmoor
{

// undo runs in the destructor, only when the scope is left by an exception thrown after the
// guard was made; it must not throw. Without a throwing failure handler a failure ends the
// process and undo never runs.
template <typename Undo> class Rollback_on_failure
{
public:
  explicit Rollback_on_failure(Undo undo)
      : undo(std::move(undo)), exceptions(std::uncaught_exceptions())
  {
  }
  ~Rollback_on_failure()
  {
    if (std::uncaught_exceptions() > exceptions)
      undo();
  }
  Rollback_on_failure(const Rollback_on_failure&) = delete;
  Rollback_on_failure& operator=(const Rollback_on_failure&) = delete;

private:
  Undo undo;
  int exceptions;
};

} // namespace quillmoor
