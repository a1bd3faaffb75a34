// The parts the streaming readers share: the format readers' interface, the file read a block
// at a time with the scan of its lines, and the checks of the polygons read.
#pragma once

#include "../../common/fail.hpp"
#include "../Connectivity.hpp"
#include "Mesh_stream.hpp"
#include "Text_scanner.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillmoor
{

// What every format's reader does; the reader's first step is open().
class Mesh_stream_reader::Format_reader
{
public:
  virtual ~Format_reader() = default;
  virtual void open() = 0;
  virtual bool read_vertices(Mesh_block& block) = 0;
  virtual bool read_polygons(Mesh_block& block) = 0;
  virtual void rewind() = 0;
  // STL only: polygons are the facets with their corners' positions, no vertex welded.
  virtual void pass_facets() {}
  // PLY only: the file has properties the blocks do not carry, which a PLY load keeps.
  virtual bool more_properties() const { return false; }
  bool colors = false;
  bool normals = false;
};

// The checks of Connectivity::add_polygon, for the readers below.
struct Mesh_stream_checks {
  static void polygon(const std::vector<int>& index, std::size_t first, std::size_t end)
  {
    Connectivity::check_corners(index.data() + first, static_cast<int>(end - first));
  }
};

namespace mesh_stream
{

// The name a mesh loaded from a file has, which its saves write (STL's solid) and report.
constexpr const char* mesh_name = "NO_NAME";

enum class Format { unknown, off, obj, ply, stl };

inline Format format_of(const std::string& path)
{
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return Format::unknown;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == "off"   ? Format::off
         : extension == "obj" ? Format::obj
         : extension == "ply" ? Format::ply
         : extension == "stl" ? Format::stl
                              : Format::unknown;
}

// The bytes of a file read a block at a time into a buffer that keeps what is not consumed.
class Input
{
public:
  Input(const std::string& path, std::size_t block)
      : path(path), block(std::max<std::size_t>(block, 1))
  {
  }
  ~Input()
  {
    if (file >= 0)
      ::close(file);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  void open()
  {
    file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0 || S_ISDIR(status.st_mode))
      quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
    length = S_ISREG(status.st_mode) ? static_cast<unsigned long long>(status.st_size) : 0;
  }
  void rewind()
  {
    if (lseek(file, 0, SEEK_SET) != 0)
      quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
    head = tail = 0;
    consumed = 0;
    ended = false;
  }

  const char* data() const { return buffer.data() + head; }
  std::size_t size() const { return tail - head; }
  // The whole file is kept: nothing more to read.
  bool at_end() const { return ended; }
  void consume(std::size_t n)
  {
    head += n;
    consumed += n;
  }
  // Where data() stands in the file, and the file's size (0 for what is not a regular file).
  unsigned long long offset() const { return consumed; }
  unsigned long long file_size() const { return length; }

  // Reads one more block after what is kept; false at the end of the file.
  bool more()
  {
    if (ended)
      return false;
    if (head > 0) {
      std::memmove(buffer.data(), buffer.data() + head, tail - head);
      tail -= head;
      head = 0;
    }
    if (buffer.size() < tail + block)
      buffer.resize(tail + block);
    for (;;) {
      const ssize_t n = ::read(file, buffer.data() + tail, block);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
      if (n == 0) {
        ended = true;
        return false;
      }
      tail += static_cast<std::size_t>(n);
      return true;
    }
  }
  // Reads until at least n bytes are kept or the file ends; whether they are.
  bool keep(std::size_t n)
  {
    while (size() < n)
      if (!more())
        return false;
    return true;
  }
  // The bytes kept up to the last line end among them (all of them once the file is kept).
  std::size_t lines() const
  {
    if (ended || size() == 0)
      return size();
    const void* last = memrchr(data(), '\n', size());
    return last == nullptr ? 0
                           : static_cast<std::size_t>(static_cast<const char*>(last) - data()) + 1;
  }

  const std::string& path;

private:
  std::size_t block;
  int file = -1;
  std::vector<char> buffer;
  std::size_t head = 0, tail = 0;
  unsigned long long consumed = 0, length = 0;
  bool ended = false;
};

// What one record of text did: next (read, more may follow), done (read, the last of its
// kind), stop (nothing read: the records of its kind are all read), end (the text ended
// before a record) or fault (a bad record).
enum class Step { next, done, stop, end, fault };

// Reads records from the lines kept by input with step(scanner), each from where the one before
// ended, until a step says done, stop, end or fault, or the lines kept are read (then next):
// a step that reaches the end of the lines kept before the end of the file is undone (undo())
// and taken again over more lines, so that every record is read as it is in the whole text.
template <typename Step_function, typename Undo>
Step scan_lines(Input& input, Step_function step, Undo undo)
{
  bool read_one = false;
  for (;;) {
    const std::size_t n = input.lines();
    if (n == 0 && !input.at_end()) {
      input.more();
      continue;
    }
    const bool final = input.at_end();
    const char* first = input.data();
    const char* last = first + n;
    Text_scanner in(Text_scanner::Part(), first, last);
    for (;;) {
      const char* start = in.position();
      Step result;
      try {
        result = step(in);
      } catch (const Text_scanner::Part_fault&) {
        result = Step::fault;
      }
      if (result != Step::stop && !final && in.position() == last) {
        undo();
        input.consume(static_cast<std::size_t>(start - first));
        if (read_one)
          return Step::next;
        input.more();
        break;
      }
      if (result == Step::fault)
        return result;
      if (result == Step::stop || result == Step::end) {
        input.consume(static_cast<std::size_t>(start - first));
        return result;
      }
      read_one = true;
      if (result == Step::done || in.position() == last) {
        input.consume(static_cast<std::size_t>(in.position() - first));
        return result;
      }
    }
  }
}

// What a block holds before a record, to take the record back.
struct Block_sizes {
  std::size_t positions = 0, colors = 0, normals = 0, index = 0;
  explicit Block_sizes(const Mesh_block& block)
      : positions(block.positions.size()), colors(block.colors.size()),
        normals(block.normals.size()), index(block.index.size())
  {
  }
  void restore(Mesh_block& block) const
  {
    block.positions.resize(positions);
    block.colors.resize(colors);
    block.normals.resize(normals);
    block.index.resize(index);
  }
};

// The tests of add_polygon on the polygons read (its failures and warnings), each polygon
// tested once however often the file is read.
class Polygon_checks
{
public:
  // The polygons of block, the first of them number first in the file.
  void test(const Mesh_block& block, long long first)
  {
    long long number = first;
    for (std::size_t i = 0, start = 0; i < block.index.size(); ++i) {
      if (block.index[i] != -1)
        continue;
      if (number >= tested) {
        Mesh_stream_checks::polygon(block.index, start, i);
        tested = number + 1;
      }
      ++number;
      start = i + 1;
    }
  }

private:
  long long tested = 0;
};

// The readers of each format, of path, block bytes at a time.
using Reader = std::unique_ptr<Mesh_stream_reader::Format_reader>;
Reader off_reader(const std::string& path, std::size_t block);
Reader obj_reader(const std::string& path, std::size_t block);
Reader ply_reader(const std::string& path, std::size_t block);
Reader stl_reader(const std::string& path, std::size_t block);

} // namespace mesh_stream
} // namespace quillmoor
