// The steps the file members of Point_set, Connectivity and Mesh_object take around a format's
// reader or writer: emptying and opening for a load, opening and closing for a write.
#pragma once

#include "../../common/Rollback_on_failure.hpp"
#include "../../common/fail.hpp"
#include "Text_scanner.hpp"
#include "Text_writer.hpp"

#include <string>

namespace quillmoor
{
namespace file_members
{

// A load of a whole file into object: object.destroy(), the file read once (when it cannot be,
// open_error, whose one %s is the path), read(scanner), and once the text is let go, finish().
// A failure unwinding through any step leaves the object as after destroy(). Returns what
// destroy() returned.
template <typename Object, typename Read, typename Finish>
int load(Object& object, const std::string& path, const char* open_error, Read read, Finish finish)
{
  Failure_file_scope file(path);
  const int result = object.destroy();
  Rollback_on_failure empty([&object] { object.destroy(); });
  {
    Text_scanner in;
    if (!in.open(path))
      quill_fail(open_error, path.c_str());
    read(in);
  }
  finish();
  return result;
}

template <typename Object, typename Read>
int load(Object& object, const std::string& path, const char* open_error, Read read)
{
  return load(object, path, open_error, read, [] {});
}

enum class Target { append, replace };

// Opens path to append to it or to replace it (Text_writer's open and open_replace), runs
// write(writer) and closes it; open_error and close_error take the path and then the extra
// arguments. Returns 0.
template <typename Write, typename... Extra>
int write(const std::string& path, Target target, const char* open_error, const char* close_error,
          Write write, const Extra&... extra)
{
  Text_writer out;
  if (!(target == Target::append ? out.open(path, "a") : out.open_replace(path)))
    quill_fail(open_error, path.c_str(), extra...);
  write(out);
  if (!out.close())
    quill_fail(close_error, path.c_str(), extra...);
  return 0;
}

} // namespace file_members
} // namespace quillmoor
