/// \file
/// The library's single failure path and single warning path, and the handlers a host program
/// may put in front of them.
#pragma once

#include "Failure.hpp"

#include <functional>
#include <string>

namespace quillmoor
{

/// Receives one line the library formatted, its line end included (a few failure lines have
/// none, such as the empty one of Texture::export_ppm without a picture).
///@{
using Failure_handler = std::function<void(const std::string& line)>;
using Warning_handler = std::function<void(const std::string& line)>;
///@}

/// Reports a violated precondition. Without a failure handler it prints the printf-style
/// message (which carries its own line end) on standard output and ends the process with
/// exit(-1). With one, the handler gets the formatted line first; a handler that returns falls
/// through to the printing and the exit, so only a handler that throws (or never returns)
/// keeps the process alive. Every violated precondition in the library goes through here.
[[noreturn]] __attribute__((format(printf, 1, 2))) void quill_fail(const char* format, ...);

/// The same, with where in a file the failure was met (Failure_place) for the handlers: the
/// line printed is the same. A place with a reason but no file takes the file of the innermost
/// Failure_file_scope of this thread.
[[noreturn]] __attribute__((format(printf, 2, 3))) void quill_fail_at(const Failure_place& place,
                                                                      const char* format, ...);
/// The place of the failure being reported on this thread, for failure handlers (what
/// quill_fail_at was given; no reason after a plain quill_fail).
const Failure_place& failure_place();

/// While alive, failures and warnings on this thread whose place names a polygon but no line
/// (Failure_place::polygon) go through locate, which may set the line (or byte) of the polygon
/// in the file being read, before their handler sees them; it runs only when one is reported.
/// Scopes nest; the innermost locates.
class Failure_locator
{
public:
  /// Locates this thread's places with locate until the scope ends.
  explicit Failure_locator(std::function<void(Failure_place& place)> locate);
  ~Failure_locator();
  Failure_locator(const Failure_locator&) = delete;
  Failure_locator& operator=(const Failure_locator&) = delete;
  /// Runs this thread's innermost locator on place when place names a polygon and neither a
  /// line nor a byte.
  static void apply(Failure_place& place);

private:
  std::function<void(Failure_place&)> locate;
  const Failure_locator* previous;
};

/// While alive, failures on this thread that name no file name file (a reader's path, or
/// "standard input"); scopes nest.
class Failure_file_scope
{
public:
  /// Names file for this thread's failures until the scope ends.
  explicit Failure_file_scope(std::string file);
  ~Failure_file_scope();
  Failure_file_scope(const Failure_file_scope&) = delete;
  Failure_file_scope& operator=(const Failure_file_scope&) = delete;

private:
  std::string previous;
};

/// Reports a condition that is not a fault; the operation goes on. Without a warning handler
/// the message is printed on standard output; with one, the handler gets the formatted line
/// instead and nothing is printed. Every warning of the library goes through here.
__attribute__((format(printf, 1, 2))) void quill_warn(const char* format, ...);

/// The same, with where in a file the warning was met (warning_place() for the handler): the
/// line printed is the same. A place that tells something but names no file takes the file of
/// the innermost Failure_file_scope of this thread, as failures do.
__attribute__((format(printf, 2, 3))) void quill_warn_at(const Failure_place& place,
                                                         const char* format, ...);
/// The place of the warning being reported on this thread, for warning handlers (what
/// quill_warn_at was given, located; nothing known after a plain quill_warn).
const Failure_place& warning_place();

/// Installs handler for the whole process and returns the one it replaces; an empty handler
/// restores the default (print and exit). The handlers are plain process-wide state without
/// locking: set them before other threads use the library, and not while a library call is
/// running. A handler runs on the thread that failed; a failure inside a handler takes the
/// default path.
Failure_handler set_failure_handler(Failure_handler handler);

/// Installs the failure handler that throws Failure, whose what() is the line without its line
/// end and whose place() is failure_place(); returns the handler it replaces.
///
/// What holds after a Failure has been thrown out of a library call:
/// - every object stays destructible and usable: nothing leaks and no table refers to data that
///   is gone. The object may keep changes the call made before it met the failed precondition
///   (a colour setter's set-up, say), except as follows;
/// - nothing is half-appended: an add (add_polygon, add_unique_polygon, +=) that fails adds
///   nothing;
/// - a failed rebuild of the polygon tables leaves them all empty, as before the first build; a
///   failed normal build leaves no normals; a failed Drawable_mesh::build_drawable leaves no
///   arrays; a refused OpenGL_drawer::set_draw_list takes no display list;
/// - a load that fails leaves its object empty, as after destroy(): the readers of Point_set,
///   Connectivity and Mesh_object (load_mesh_file included), the Mesh_object_loader members (the
///   whole mesh is emptied) and Texture's picture loads; the file is closed;
/// - a save that fails leaves the target file as it was and no temporary file: whole files
///   (save_off_file, save_obj_file, save_mesh_file, export_visible_off) replace the target only
///   once complete, and the writers that append lines (write_off_type, write_obj_type,
///   write_g_type) cut the file back to its earlier length.
/// This is promised for Failure only; memory exhaustion (std::bad_alloc) may leave an operation
/// half done.
Failure_handler throw_on_failure();

/// Installs handler for every warning and returns the one it replaces; an empty handler
/// restores printing on standard output. A handler that does nothing drops the warnings. The
/// same threading rule as for the failure handler applies.
Warning_handler set_warning_handler(Warning_handler handler);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Failure_file_scope;
using quillmoor::Failure_handler;
using quillmoor::Failure_locator;
using quillmoor::quill_fail;
using quillmoor::quill_fail_at;
using quillmoor::quill_warn;
using quillmoor::quill_warn_at;
using quillmoor::set_failure_handler;
using quillmoor::set_warning_handler;
using quillmoor::throw_on_failure;
using quillmoor::Warning_handler;
#endif
