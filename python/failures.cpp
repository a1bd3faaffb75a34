// Faults and warnings of the library in Python: quillmoor.Error and quillmoor.Warning.
#include "common/fail.hpp"
#include "python/bindings.hpp"

#include <string>

namespace py = pybind11;

namespace quillmoor
{
namespace python
{

namespace
{

// Owned by the module, which lives as long as the interpreter.
PyObject* warning_category = nullptr;

// Runs on the thread that warned, which may have released the interpreter lock. A warning the
// warnings filters turn into an error leaves the library call as that exception.
void warn(const std::string& line)
{
  py::gil_scoped_acquire lock;
  const bool has_end = !line.empty() && line.back() == '\n';
  const std::string text = has_end ? line.substr(0, line.size() - 1) : line;
  if (PyErr_WarnEx(warning_category, text.c_str(), 1) < 0)
    throw py::error_already_set();
}

} // namespace

void bind_failures(py::module_& module)
{
  // Owned by the module, like the warning category.
  static py::exception<Failure>& error =
      py::register_exception<Failure>(module, "Error", PyExc_RuntimeError);
  error.doc() = "A fault of the library; the message is the library's one line. A fault in a\n"
                "file also has file, line (from 1; 0 when unknown or binary), byte (the offset\n"
                "in a binary file; -1 when unknown) and reason (empty when unknown), and, when\n"
                "the reason is known, a note \"FILE:LINE: REASON\" shown under the message.";
  // Registered after register_exception's own translator, so tried before it.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown)
        std::rethrow_exception(thrown);
    } catch (const Failure& failure) {
      const Failure_place& place = failure.place();
      py::object value = py::reinterpret_borrow<py::object>(error.ptr())(failure.what());
      value.attr("file") = place.file;
      value.attr("line") = place.line;
      value.attr("byte") = place.byte;
      value.attr("reason") = place.reason;
      const std::string where = place.text();
      if (!where.empty() && py::hasattr(value, "add_note"))
        value.attr("add_note")(where);
      PyErr_SetObject(error.ptr(), value.ptr());
    }
  });
  warning_category = PyErr_NewExceptionWithDoc(
      "quillmoor.Warning", "A warning of the library; the message is its one line.",
      PyExc_UserWarning, nullptr);
  if (warning_category == nullptr)
    throw py::error_already_set();
  module.add_object("Warning", warning_category);
  // From here on a fault raises instead of ending the interpreter.
  throw_on_failure();
  set_warning_handler(warn);
}

} // namespace python
} // namespace quillmoor
