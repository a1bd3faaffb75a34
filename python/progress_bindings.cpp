// The library's progress reports in Python: quillmoor.set_progress_handler.
#include "common/progress.hpp"

#include "python/bindings.hpp"

#include <memory>

namespace quillmoor
{
namespace python
{

namespace
{

namespace py = pybind11;

// Runs on the thread of the load, which has released the interpreter lock. The callable is
// held through a pointer whose last copy goes while the lock is held (replaced by the next
// set_progress_handler, or at exit).
Progress_handler wrap(const py::object& callable)
{
  auto held = std::make_shared<py::object>(callable);
  return [held](const Progress& progress) {
    py::gil_scoped_acquire lock;
    try {
      const py::object answer = (*held)(progress.task, progress.subject, progress.fraction,
                                        progress.bytes, progress.seconds);
      return answer.is_none() || answer.cast<bool>();
    } catch (py::error_already_set& error) {
      // The load cannot carry the exception: it is reported as unraisable and cancels.
      error.discard_as_unraisable("quillmoor progress handler");
      return false;
    }
  };
}

} // namespace

void bind_progress(py::module_& module)
{
  module.def(
      "set_progress_handler",
      [](const py::object& callable, double interval) {
        set_progress_handler(callable.is_none() ? Progress_handler() : wrap(callable), interval);
      },
      py::arg("handler"), py::arg("interval") = 0.1,
      "Calls handler(task, subject, fraction, bytes, seconds) during long loads, at most once\n"
      "every interval seconds, from the first interval on: task is 'loading', subject the\n"
      "file's path, fraction 0 to 1 (1 in the last call), bytes the input gone through.\n"
      "Returning False cancels the load, which raises quillmoor.Error('cancelled'); so does a\n"
      "handler that raises (its exception is reported as unraisable). None removes it.");
  // The handler's callable goes before the interpreter does.
  py::module_::import("atexit").attr("register")(
      py::cpp_function([] { set_progress_handler(nullptr); }));
}

} // namespace python
} // namespace quillmoor
