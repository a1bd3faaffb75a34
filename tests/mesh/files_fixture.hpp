// Test fixture for the mesh file tests: a fresh temporary folder per test, files written
// into it from inline text, whole-file reads, a count of what the folder holds, tables of
// failing reads and writes, and a limit on the size of written files.
#pragma once

#include "mesh/Connectivity.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/Point_set.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"
#include "thread_settings.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

// The message with the first %s replaced by path.
inline std::string with_path(std::string message, const std::string& path)
{
  const std::size_t at = message.find("%s");
  if (at != std::string::npos)
    message.replace(at, 2, path);
  return message;
}

// The flat coordinate array, x y z of each vertex.
inline std::vector<double> coordinates_of(const Point_set& s)
{
  return s.get_vertex_vector();
}

// While alive, files may grow to limit bytes. A write beyond fails, or, where the signal is not
// ignored, raises SIGXFSZ, whose default action ends the process.
class File_size_limit
{
public:
  explicit File_size_limit(rlim_t limit, bool ignore_signal = true)
      : previous_signal(signal(SIGXFSZ, ignore_signal ? SIG_IGN : SIG_DFL))
  {
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = {limit, previous.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~File_size_limit()
  {
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previous_signal);
  }
  File_size_limit(const File_size_limit&) = delete;
  File_size_limit& operator=(const File_size_limit&) = delete;

private:
  rlimit previous;
  void (*previous_signal)(int);
};

// A read or a write of the file at path.
using File_call = std::function<void(const std::string& path)>;

// A row of a table of failing reads. The read is given file, written into the test's folder
// from text, except "." (the folder itself) and null (a file that does not exist). message is
// all the read prints, %s standing for the path it was given.
struct Read_failure {
  const char* name;
  const char* file;
  std::string text;
  File_call read;
  const char* message;
};

// A row of a table of failing writes: write, given file as it is, prints message (%s standing
// for file).
struct Write_failure {
  const char* name;
  std::string file;
  File_call write;
  std::string message;
};

class Files_test : public Temporary_folder_test
{
protected:
  // The path a failing read is given (see Read_failure).
  std::string file_of(const Read_failure& c) const
  {
    if (c.file == nullptr)
      return path("missing");
    return std::string(c.file) == "." ? path(c.file) : write(c.file, c.text);
  }

  // Each read, run in a child, prints its message and ends with status 255.
  void expect_read_failures(const std::vector<Read_failure>& cases) const
  {
    for (const Read_failure& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string file = file_of(c);
      EXPECT_FAILS_WITH(c.read(file), with_path(c.message, file));
    }
  }

  // load_mesh_file of file, run in a child on each thread count the tests compare, prints
  // message (%s standing for file) and ends with status 255; name tells the case.
  static void expect_load_failure(const char* name, const std::string& file,
                                  const std::string& message)
  {
    SCOPED_TRACE(name);
    on_compared_thread_counts(
        [&] { EXPECT_FAILS_WITH(Mesh_object().load_mesh_file(file), with_path(message, file)); });
  }

  // Each write, run in a child, prints its message and ends with status 255.
  static void expect_write_failures(const std::vector<Write_failure>& cases)
  {
    for (const Write_failure& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_FAILS_WITH(c.write(c.file), with_path(c.message, c.file));
    }
  }

  // Number of entries in the folder (to see that no temporary file stays behind).
  long entries() const
  {
    std::filesystem::directory_iterator all(folder);
    return std::distance(std::filesystem::begin(all), std::filesystem::end(all));
  }
};
