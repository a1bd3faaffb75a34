// Mesh files read and written in blocks: buffered input, the readers of each format over it,
// the writers, and the conversion that joins them.
#include "mesh/io/Mesh_stream.hpp"

#include "common/fail.hpp"
#include "mesh/Connectivity.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Plain_decimal.hpp"
#include "mesh/io/Ply_header.hpp"
#include "mesh/io/Ply_values.hpp"
#include "mesh/io/Stl_format.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmoor
{

void Mesh_block::clear()
{
  positions.clear();
  colors.clear();
  normals.clear();
  index.clear();
}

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

namespace
{

constexpr bool little_endian_host = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The name a mesh loaded from a file has, which its saves write (STL's solid) and report.
constexpr const char* mesh_name = "NO_NAME";

enum class Format { unknown, off, obj, ply, stl };

Format format_of(const std::string& path)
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

} // namespace

// The checks of Connectivity::add_polygon, for the readers below.
struct Mesh_stream_checks {
  static void polygon(const std::vector<int>& index, std::size_t first, std::size_t end)
  {
    Connectivity::check_corners(index.data() + first, static_cast<int>(end - first));
  }
};

namespace
{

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

// OFF: the keyword and counts, V vertex lines (x y z, COFF's r g b [a] after), F faces.
class Off_reader : public Mesh_stream_reader::Format_reader
{
public:
  Off_reader(const std::string& path, std::size_t block) : path(path), input(path, block) {}

  void open() override
  {
    input.open();
    read_header();
  }

  void rewind() override
  {
    input.rewind();
    read_header();
  }

  bool read_vertices(Mesh_block& block) override
  {
    block.clear();
    if (records >= vertices)
      return false;
    const int needed = six_columns ? 6 : 3;
    long long before = records;
    Block_sizes sizes(block);
    const Step result = scan_lines(
        input,
        [&](Text_scanner& in) {
          if (records >= vertices)
            return Step::stop;
          sizes = Block_sizes(block);
          before = records;
          float values[7];
          if (colors) {
            const int numbers = in.next_data_line() ? in.read_floats_on_line(values, 7) : 0;
            if (numbers < 6)
              return Step::fault;
            in.skip_line();
            block.colors.insert(block.colors.end(),
                                {values[3], values[4], values[5], numbers == 7 ? values[6] : 1.0f});
          } else if (!in.read_plain_line(values, needed)) {
            if (!in.next_data_line() || in.read_floats_on_line(values, needed) < needed)
              return Step::fault;
            in.skip_line();
          }
          block.positions.insert(block.positions.end(), {values[0], values[1], values[2]});
          ++records;
          return Step::next;
        },
        [&] {
          sizes.restore(block);
          records = before;
        });
    if (result == Step::fault || result == Step::end)
      quill_fail("ERROR loading %s in Point_set\n", path.c_str());
    return !block.positions.empty();
  }

  bool read_polygons(Mesh_block& block) override
  {
    Mesh_block passed;
    while (read_vertices(passed)) {
    }
    block.clear();
    if (faces_read >= faces)
      return false;
    const int block_first = faces_read;
    int before = faces_read;
    std::size_t first = 0;
    int bad_vertex = 0;
    bool vertex_fault = false;
    const Step result = scan_lines(
        input,
        [&](Text_scanner& in) {
          if (faces_read >= faces)
            return Step::stop;
          first = block.index.size();
          before = faces_read;
          int m;
          if (in.read_int(m)) {
            for (int j = 0; j < m; ++j) {
              int v;
              if (!in.read_int_on_line(v))
                return Step::fault;
              if (v < 0 || v >= vertices) {
                bad_vertex = v;
                vertex_fault = true;
                return Step::fault;
              }
              block.index.push_back(v);
            }
            in.skip_line();
            block.index.push_back(-1);
            ++faces_read;
            return Step::next;
          }
          std::string_view token;
          if (!in.next_token(token))
            return Step::end;
          if (!Text_scanner::is_comment(token))
            return Step::fault;
          in.skip_line();
          return Step::next;
        },
        [&] {
          block.index.resize(first);
          faces_read = before;
          vertex_fault = false;
        });
    if (result == Step::fault)
      block.index.resize(first);
    checks.test(block, block_first);
    if (result == Step::fault && vertex_fault)
      quill_fail("ERROR in load_off_file %s in Connectivity, polygon %d uses vertex %d but the "
                 "file has %d vertices\n",
                 path.c_str(), faces_read, bad_vertex, vertices);
    if (result == Step::fault || result == Step::end)
      quill_fail("ERROR loading polygons in load_off_file %s in Connectivity\n", path.c_str());
    return !block.index.empty() || faces_read < faces;
  }

private:
  void read_header()
  {
    bool keyword_found = false;
    records = 0;
    faces_read = 0;
    const Step result = scan_lines(
        input,
        [&](Text_scanner& in) {
          std::string_view keyword;
          keyword_found = in.find_keyword(Text_scanner::is_off_keyword, keyword);
          if (!keyword_found)
            return Step::end;
          colors = keyword == "COFF";
          six_columns = keyword == "NOFF" || keyword == "COFF";
          vertices = std::max(0, in.read_count());
          if (!in.read_int(faces))
            faces = 0;
          in.skip_line();
          return Step::done;
        },
        [] {});
    if (!keyword_found)
      quill_fail("ERROR file %s is not off file (in Point_set)\n", path.c_str());
    if (result == Step::fault)
      quill_fail("ERROR loading %s in Point_set\n", path.c_str());
  }

  const std::string path;
  Input input;
  bool six_columns = false;
  int vertices = 0, faces = 0;
  int records = 0, faces_read = 0;
  Polygon_checks checks;
};

// OBJ: the v lines' x y z, then, over the text again, the faces of the f lines.
class Obj_reader : public Mesh_stream_reader::Format_reader
{
public:
  Obj_reader(const std::string& path, std::size_t block) : path(path), input(path, block) {}

  void open() override { input.open(); }

  void rewind() override
  {
    input.rewind();
    vertices_read = false;
    faces_started = false;
    records = 0;
    normal_pool = 0;
  }

  bool read_vertices(Mesh_block& block) override
  {
    block.clear();
    if (vertices_read)
      return false;
    Block_sizes sizes(block);
    long long before = records;
    Later_faults faults_before = later;
    long long pool_before = normal_pool;
    const Step result = scan_lines(
        input,
        [&](Text_scanner& in) {
          sizes = Block_sizes(block);
          before = records;
          faults_before = later;
          pool_before = normal_pool;
          // The usual v line, "v x y z" with plain decimals after single blanks, read at once.
          const char* line = in.position();
          if (in.remaining() >= 2 && line[0] == 'v' && line[1] == ' ') {
            float xyz[3];
            in.seek(line + 2);
            if (in.read_plain_line(xyz, 3)) {
              block.positions.insert(block.positions.end(), {xyz[0], xyz[1], xyz[2]});
              ++records;
              return Step::next;
            }
            in.seek(line);
          }
          std::string_view token;
          if (!in.next_token(token))
            return Step::end;
          if (token == "v") {
            float x, y, z;
            if (!(in.read_float(x) && in.read_float(y) && in.read_float(z)))
              return Step::fault;
            block.positions.insert(block.positions.end(), {x, y, z});
            ++records;
          } else if ((token == "vt" || token == "vn") && !read_later_record(in, token == "vn")) {
            return Step::next;
          }
          in.skip_line();
          return Step::next;
        },
        [&] {
          sizes.restore(block);
          records = before;
          later = faults_before;
          normal_pool = pool_before;
        });
    if (result == Step::fault)
      quill_fail("Error reading vertices in load_obj_file in Point_set\n");
    if (result == Step::end) {
      vertices_read = true;
      if (records > INT_MAX)
        quill_fail("Error reading vertices in load_obj_file in Point_set\n");
      vertex_number = static_cast<int>(records);
    }
    return !block.positions.empty() || !vertices_read;
  }

  bool read_polygons(Mesh_block& block) override
  {
    Mesh_block passed;
    while (read_vertices(passed)) {
    }
    if (!faces_started) {
      input.rewind();
      faces_started = true;
      records = pair_records = normal_records = 0;
      faces_read = 0;
      faces_ended = false;
    }
    block.clear();
    if (faces_ended)
      return false;
    std::size_t first = 0;
    long long records_before = records, pairs_before = pair_records,
              normals_before = normal_records;
    Later_faults faults_before = later;
    const int block_first = faces_read;
    int faces_before = faces_read;
    int bad_vertex = 0;
    bool vertex_fault = false;
    const Step result = scan_lines(
        input,
        [&](Text_scanner& in) {
          first = block.index.size();
          records_before = records;
          pairs_before = pair_records;
          normals_before = normal_records;
          faults_before = later;
          faces_before = faces_read;
          std::string_view token;
          if (!in.next_token(token))
            return Step::end;
          const bool first_on_line = in.begins_line(token);
          if (first_on_line && token == "f") {
            if (!test_texture_corners(in))
              return Step::next;
            bool double_slash = false;
            if (!face_form(in, double_slash))
              return Step::next;
            int v, normal;
            while (read_corner(in, double_slash, v, normal)) {
              const int number = absolute_number(v, records);
              if (number < 1)
                return Step::fault;
              if (number > vertex_number) {
                bad_vertex = number;
                vertex_fault = true;
                return Step::fault;
              }
              block.index.push_back(number - 1);
              const int named = normal == 0 ? 0 : absolute_number(normal, normal_records);
              if (normal != 0 && (named < 1 || named > normal_pool) && !later.normal_corner) {
                later.normal_corner = true;
                later.normal = normal;
              }
            }
            block.index.push_back(-1);
            ++faces_read;
            return Step::next;
          }
          if (first_on_line && token == "v")
            ++records;
          if (first_on_line && token == "vt")
            ++pair_records;
          if (first_on_line && token == "vn")
            ++normal_records;
          in.skip_line();
          return Step::next;
        },
        [&] {
          block.index.resize(first);
          records = records_before;
          pair_records = pairs_before;
          normal_records = normals_before;
          later = faults_before;
          faces_read = faces_before;
          vertex_fault = false;
        });
    if (result == Step::fault)
      block.index.resize(first);
    checks.test(block, block_first);
    if (result == Step::fault && vertex_fault)
      quill_fail("ERROR in load_obj_file %s in Connectivity, polygon %d uses vertex %d but the "
                 "file has %d vertices\n",
                 path.c_str(), faces_read, bad_vertex, vertex_number);
    if (result == Step::fault)
      quill_fail("Error reading connectivity in %s\n", path.c_str());
    faces_ended = result == Step::end;
    if (faces_ended)
      report_later_faults();
    return !block.index.empty() || !faces_ended;
  }

private:
  // The faults of the texture coordinates and the normals, which load_mesh_file reads after
  // the polygons (texture first): kept as they are met, reported once the polygons are read.
  struct Later_faults {
    bool texture = false;       // a bad vt record, or a pair number below 1
    bool normal_record = false; // a bad vn record
    bool normal_corner = false; // a corner naming a normal the file does not have
    int normal = 0;
  };

  void report_later_faults() const
  {
    if (later.texture)
      quill_fail("Error reading texture in load_obj_texture in Mesh_object_loader\n");
    if (later.normal_record)
      quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
    if (later.normal_corner)
      quill_fail("ERROR in load_mesh_file, a face corner of %s names normal %d but the file has "
                 "%lld normals\n",
                 path.c_str(), later.normal, normal_pool);
  }

  // A vt (u v) or vn (x y z) record after its token, read and then passed over as the vertex
  // pass passes it; false, the scan at the end of the text kept, when it runs to that end
  // before the end of the file (the step is then taken again over more text).
  bool read_later_record(Text_scanner& in, bool normal)
  {
    const char* after = in.position();
    const char* last = after + in.remaining();
    bool read = true;
    float value;
    for (int k = 0; k < (normal ? 3 : 2) && read; ++k)
      read = in.read_float(value);
    if (!read && in.position() == last && !input.at_end())
      return false;
    if (!read)
      (normal ? later.normal_record : later.texture) = true;
    else if (normal)
      ++normal_pool;
    in.seek(after);
    return true;
  }

  // The pair numbers of a face whose first corner is v/t or v/t/n, as the texture pass reads
  // them; the scan goes back to the face's first corner. False, the scan at the end of the
  // text, when they run to that end before the end of the file.
  bool test_texture_corners(Text_scanner& in)
  {
    const char* after = in.position();
    const char* last = after + in.remaining();
    std::string_view first;
    int t = 0;
    if (!in.peek_token(first) || !first_texture_corner(first, t))
      return true;
    while (read_texture_corner(in, t))
      if (absolute_number(t, pair_records) < 1)
        later.texture = true;
    if (in.position() == last && !input.at_end())
      return false;
    in.seek(after);
    return true;
  }

  // The pair number of the first corner of a face, from its token as "%*d/%d/%*d" would.
  static bool first_texture_corner(std::string_view token, int& t)
  {
    const char* p = token.data();
    const char* end = p + token.size();
    int dropped;
    const char* after = Text_scanner::parse_int(p, end, dropped);
    if (after == p || after == end || *after != '/')
      return false;
    return Text_scanner::parse_int(after + 1, end, t) != after + 1;
  }

  // The pair number of a corner v/t or v/t/n read as "%*d/%d/%*d".
  static bool read_texture_corner(Text_scanner& in, int& t)
  {
    int dropped;
    if (!in.read_int(dropped) || !in.accept('/') || !in.read_int(t))
      return false;
    if (in.accept('/'))
      in.read_int(dropped);
    return true;
  }

  // A number n of the file counted from 1, or from the end of the records read so far when
  // negative (-1 the last); 0 when it names none of them, INT_MAX for any beyond.
  static int absolute_number(int n, long long records)
  {
    if (n >= 0)
      return n;
    return n < -records ? 0 : static_cast<int>(std::min<long long>(records + n + 1, INT_MAX));
  }

  // The form of a face from its first corner's token: false when it holds no corner (the face
  // is then passed over); a // without a leading number is a bad face.
  static bool face_form(Text_scanner& in, bool& double_slash)
  {
    std::string_view first;
    if (!in.peek_token(first))
      return false;
    int v;
    const bool has_number =
        Text_scanner::parse_int(first.data(), first.data() + first.size(), v) != first.data();
    double_slash = first.find("//") != std::string_view::npos;
    if (double_slash && !has_number)
      in.fail();
    return has_number;
  }

  // One corner: "%d/%*d/%*d" (v, v/t or v/t/n), or "%d//%*d" (v//n) in a face of that form.
  static bool read_corner(Text_scanner& in, bool double_slash, int& v, int& normal)
  {
    if (!in.read_int(v))
      return false;
    normal = 0;
    int pair;
    if (double_slash) {
      if (in.accept('/') && in.accept('/'))
        in.read_int(normal);
    } else if (in.accept('/') && in.read_int(pair) && in.accept('/')) {
      in.read_int(normal);
    }
    return true;
  }

  const std::string path;
  Input input;
  bool vertices_read = false, faces_started = false, faces_ended = false;
  long long records = 0, pair_records = 0, normal_records = 0, normal_pool = 0;
  Later_faults later;
  int vertex_number = 0;
  int faces_read = 0;
  Polygon_checks checks;
};

// PLY: the header through ply::Header, the body's values through ply's sources.

// How reading one record went.
enum class Record { read, short_data, bad_number, negative_list, few_corners, bad_vertex };

class Ply_reader : public Mesh_stream_reader::Format_reader
{
public:
  Ply_reader(const std::string& path, std::size_t block) : path(path), input(path, block)
  {
    header.path = path;
  }

  void open() override
  {
    input.open();
    read_header();
    header.assign_roles();
    normals = header.vertex_normals;
    colors = header.vertex_colours;
    start_body();
  }

  void rewind() override
  {
    input.rewind();
    input.keep(body);
    input.consume(body);
    start_body();
  }

  bool read_vertices(Mesh_block& block) override
  {
    block.clear();
    if (vertices_done)
      return false;
    pass_to(header.vertices);
    while (block.positions.empty() && element == header.vertices)
      read_records(block);
    vertices_done = element > header.vertices;
    return !block.positions.empty();
  }

  bool read_polygons(Mesh_block& block) override
  {
    Mesh_block passed;
    while (read_vertices(passed)) {
    }
    block.clear();
    if (header.faces < 0 || faces_done)
      return false;
    if (!faces_begun && element > header.faces) {
      // The faces come before the vertices in the file: read again from the body's start.
      input.rewind();
      input.keep(body);
      input.consume(body);
      element = 0;
      record = 0;
    }
    faces_begun = true;
    pass_to(header.faces);
    while (block.index.empty() && element == header.faces)
      read_records(block);
    faces_done = element > header.faces;
    return !block.index.empty();
  }

private:
  // The header's lines up to end_header; body becomes where the data start.
  void read_header()
  {
    std::size_t at = 0;
    int line_number = 0;
    while (!header.read_lines(std::string_view(input.data(), input.size()), input.at_end(), at,
                              line_number))
      input.more();
    body = at;
    input.consume(body);
  }

  // Whether a property is one the blocks do not carry: the vertex element's carry x y z and
  // the normals and colours, the face element's the corners.
  bool more_properties() const override
  {
    for (std::size_t e = 0; e < header.elements.size(); ++e)
      for (const ply::Property& property : header.elements[e].properties) {
        const ply::Element_kind kind = header.kind_of(e);
        if (!(kind == ply::Element_kind::vertex && !property.list &&
              property.role <= ply::role_alpha) &&
            !(kind == ply::Element_kind::face && property.role == ply::role_corners))
          return true;
      }
    return false;
  }

  void start_body()
  {
    element = 0;
    record = 0;
    vertices_done = faces_begun = faces_done = false;
  }

  // Passes over the records of the elements before e.
  void pass_to(int e)
  {
    Mesh_block passed;
    while (element < e) {
      read_records(passed);
      passed.clear();
    }
  }

  // Records of the current element from the data kept, at least one unless the element is
  // read (then the next element begins).
  void read_records(Mesh_block& block)
  {
    const std::vector<ply::Element>& elements = header.elements;
    while (element < static_cast<int>(elements.size()) && record == elements[element].count) {
      ++element;
      record = 0;
    }
    if (element >= static_cast<int>(elements.size()))
      return;
    const ply::Element& e = elements[element];
    const ply::Element_kind kind = header.kind_of(static_cast<std::size_t>(element));
    const bool ascii = header.encoding == ply::Encoding::ascii;
    const bool swap =
        !ascii && (header.encoding == ply::Encoding::little_endian) != little_endian_host;
    bool read_one = false;
    for (;;) {
      const bool final = input.at_end();
      const std::size_t n = ascii ? input.lines() : input.size();
      Record result = Record::read;
      std::size_t used = 0;
      long long bad = 0;
      if (ascii) {
        ply::Ascii_source<false> values{input.data(), input.data() + n};
        result = read_block(values, e, kind, block, used, bad);
      } else if (swap) {
        const auto* start = reinterpret_cast<const unsigned char*>(input.data());
        ply::Binary_source<true> values{start, start + n};
        result = read_block(values, e, kind, block, used, bad);
      } else {
        const auto* start = reinterpret_cast<const unsigned char*>(input.data());
        ply::Binary_source<false> values{start, start + n};
        result = read_block(values, e, kind, block, used, bad);
      }
      input.consume(used);
      read_one = read_one || used > 0;
      if (result == Record::read && record == e.count) {
        ++element;
        record = 0;
        return;
      }
      if (result == Record::read && read_one)
        return;
      if (result == Record::short_data && !final) {
        if (read_one)
          return;
        input.more();
        continue;
      }
      if (result == Record::read)
        continue;
      fault(result, e, bad);
    }
  }

  // Records from values up to the element's end, the data's end or a full block; used the
  // bytes they took. A record cut by the data's end is left whole for later (short_data).
  template <typename Values>
  Record read_block(Values& values, const ply::Element& e, ply::Element_kind kind,
                    Mesh_block& block, std::size_t& used, long long& bad)
  {
    const auto* first = values.p;
    while (record < e.count) {
      const auto* start = values.p;
      const Block_sizes sizes(block);
      const Record result = read_record(values, e, kind, block, bad);
      if (result != Record::read) {
        sizes.restore(block);
        used = static_cast<std::size_t>(start - first);
        return result;
      }
      ++record;
      if (block.positions.size() >= 3 * vertices_per_block ||
          block.index.size() >= 4 * vertices_per_block)
        break;
    }
    used = static_cast<std::size_t>(values.p - first);
    return Record::read;
  }

  template <typename Values>
  Record read_record(Values& values, const ply::Element& e, ply::Element_kind kind,
                     Mesh_block& block, long long& bad)
  {
    double slots[ply::value_slots] = {};
    slots[ply::role_alpha] = 1;
    for (const ply::Property& property : e.properties) {
      if (!property.list) {
        double value;
        if (!values.number(property.type, value))
          return values.bad_number() ? Record::bad_number : Record::short_data;
        slots[property.role] = property.divisor == 1 ? value : value / property.divisor;
        continue;
      }
      long long n;
      if (!values.integer(property.count_type, n))
        return values.bad_number() ? Record::bad_number : Record::short_data;
      if (kind == ply::Element_kind::face && property.role == ply::role_corners) {
        if (n < 3) {
          bad = n;
          return Record::few_corners;
        }
        if (static_cast<unsigned long long>(n) > values.left())
          return Record::short_data;
        for (long long j = 0; j < n; ++j) {
          long long v = 0;
          if (!values.integer(property.type, v))
            return values.bad_number() ? Record::bad_number : Record::short_data;
          if (v < 0 || v >= header.elements[static_cast<std::size_t>(header.vertices)].count) {
            bad = v;
            return Record::bad_vertex;
          }
          block.index.push_back(static_cast<int>(v));
        }
        continue;
      }
      if (n < 0)
        return Record::negative_list;
      for (long long j = 0; j < n; ++j) {
        double value;
        if (!values.number(property.type, value))
          return values.bad_number() ? Record::bad_number : Record::short_data;
      }
    }
    if (kind == ply::Element_kind::vertex) {
      block.positions.insert(block.positions.end(),
                             {slots[ply::role_x], slots[ply::role_y], slots[ply::role_z]});
      if (normals)
        block.normals.insert(block.normals.end(),
                             {slots[ply::role_nx], slots[ply::role_ny], slots[ply::role_nz]});
      if (colors)
        block.colors.insert(block.colors.end(), {slots[ply::role_red], slots[ply::role_green],
                                                 slots[ply::role_blue], slots[ply::role_alpha]});
    } else if (kind == ply::Element_kind::face) {
      block.index.push_back(-1);
    }
    return Record::read;
  }

  [[noreturn]] void fault(Record result, const ply::Element& e, long long bad) const
  {
    if (result == Record::few_corners)
      quill_fail("ERROR in PLY file %s: face %lld has %lld corners\n", path.c_str(), record, bad);
    if (result == Record::bad_vertex)
      quill_fail(
          "ERROR in PLY file %s: face %lld uses vertex %lld but the file has %lld vertices\n",
          path.c_str(), record, bad,
          header.elements[static_cast<std::size_t>(header.vertices)].count);
    if (result == Record::negative_list)
      quill_fail("ERROR in PLY file %s: a list in element %.64s record %lld has a negative "
                 "length\n",
                 path.c_str(), e.name.c_str(), record);
    if (result == Record::bad_number)
      quill_fail("ERROR in PLY file %s: a value in element %.64s record %lld is not a number\n",
                 path.c_str(), e.name.c_str(), record);
    quill_fail("ERROR in PLY file %s: the data end inside element %.64s record %lld\n",
               path.c_str(), e.name.c_str(), record);
  }

  static constexpr std::size_t vertices_per_block = std::size_t(1) << 18;

  const std::string path;
  Input input;
  ply::Header header;
  std::size_t body = 0;
  // The element being read and its next record.
  int element = 0;
  long long record = 0;
  bool vertices_done = false, faces_begun = false, faces_done = false;
};

// STL

bool same_word(std::string_view word, const char* keyword)
{
  const std::size_t n = std::strlen(keyword);
  if (word.size() != n)
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if ((word[i] | 0x20) != keyword[i])
      return false;
  return true;
}

// The vertex numbers of corner positions, welded as the STL reader welds them: the float bits
// of x y z with -0 taken as 0; a position with a NaN coordinate is never looked up.
class Weld_table
{
public:
  // The number of the position: the one it got first, or next when it is new (or NaN).
  int number(const float* xyz, int next)
  {
    std::uint32_t key[3];
    for (int k = 0; k < 3; ++k) {
      const float value = xyz[k] + 0.0f;
      std::memcpy(&key[k], &value, sizeof value);
      if ((key[k] & 0x7FFFFFFFu) > 0x7F800000u)
        return next;
    }
    if (2 * (used + 1) > slots.size())
      grow();
    std::size_t i = hash(key) & (slots.size() - 1);
    for (;; i = (i + 1) & (slots.size() - 1)) {
      Slot& slot = slots[i];
      if (slot.vertex < 0) {
        std::memcpy(slot.key, key, sizeof key);
        slot.vertex = next;
        ++used;
        return next;
      }
      if (std::memcmp(slot.key, key, sizeof key) == 0)
        return slot.vertex;
    }
  }

private:
  struct Slot {
    std::uint32_t key[3];
    std::int32_t vertex = -1;
  };

  static std::size_t hash(const std::uint32_t* key)
  {
    std::uint64_t h = key[0] * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + key[1] * 0xBF58476D1CE4E5B9ull;
    h ^= (h >> 31) + key[2] * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }

  void grow()
  {
    std::vector<Slot> old(std::max<std::size_t>(1024, 2 * slots.size()));
    old.swap(slots);
    for (const Slot& slot : old)
      if (slot.vertex >= 0) {
        std::size_t i = hash(slot.key) & (slots.size() - 1);
        while (slots[i].vertex >= 0)
          i = (i + 1) & (slots.size() - 1);
        slots[i] = slot;
      }
  }

  std::vector<Slot> slots;
  std::size_t used = 0;
};

class Stl_reader : public Mesh_stream_reader::Format_reader
{
public:
  Stl_reader(const std::string& path, std::size_t block) : path(path), input(path, block) {}

  void open() override
  {
    input.open();
    const unsigned long long size = input.file_size();
    input.keep(84);
    while (input.size() < size && starts_white() && input.more()) {
    }
    std::uint32_t facets = 0;
    if (input.size() >= 84) {
      std::memcpy(&facets, input.data() + 80, 4);
      if (!little_endian_host)
        facets = __builtin_bswap32(facets);
    }
    const bool solid = starts_with_solid();
    if ((size >= 84 && 84 + 50ull * facets == size) || (!solid && size >= 84)) {
      binary = true;
      facet_count = facets;
      if (84 + 50ull * facets > size)
        quill_fail("ERROR in STL file %s: the binary body ends within facet %llu of %llu\n",
                   path.c_str(), (size - 84) / 50, static_cast<unsigned long long>(facets));
    } else if (!solid) {
      quill_fail("ERROR in STL file %s: neither an ASCII file (solid ...) nor a binary one (84 + "
                 "50 n bytes)\n",
                 path.c_str());
    }
    start();
  }

  void rewind() override
  {
    input.rewind();
    start();
  }

  void pass_facets() override { facets_only = true; }

  bool read_vertices(Mesh_block& block) override
  {
    block.clear();
    if (phase != Phase::vertices)
      return false;
    if (facets_only) {
      phase = Phase::polygons;
      return false;
    }
    read(block, true);
    if (done) {
      phase = Phase::polygons;
      input.rewind();
      start_reading();
    }
    return !block.positions.empty() || phase == Phase::vertices;
  }

  bool read_polygons(Mesh_block& block) override
  {
    Mesh_block passed;
    while (read_vertices(passed)) {
    }
    block.clear();
    if (phase != Phase::polygons)
      return false;
    read(block, false);
    if (done)
      phase = Phase::ended;
    return !block.index.empty() || phase == Phase::polygons;
  }

private:
  enum class Phase { vertices, polygons, ended };

  bool starts_white() const
  {
    for (std::size_t i = 0; i < input.size(); ++i)
      if (!Text_scanner::is_space(input.data()[i]))
        return false;
    return true;
  }

  bool starts_with_solid() const
  {
    const char* text = input.data();
    std::size_t i = 0;
    while (i < input.size() && Text_scanner::is_space(text[i]))
      ++i;
    if (input.size() - i < 5)
      return false;
    return same_word(std::string_view(text + i, 5), "solid") &&
           (input.size() - i == 5 || Text_scanner::is_space(text[i + 5]));
  }

  void start()
  {
    phase = Phase::vertices;
    start_reading();
  }

  void start_reading()
  {
    done = false;
    next_vertex = 0;
    facets_read = 0;
    lines_before = 0;
    opened = false;
    after_solid = false;
    if (binary) {
      input.keep(84);
      input.consume(84);
    }
  }

  // One facet's corners: as new vertices (vertex pass), or as a polygon of their numbers.
  void corners(const float* xyz, int n, bool vertices, Mesh_block& block)
  {
    if (facets_only) {
      const std::size_t first = block.positions.size();
      block.positions.insert(block.positions.end(), xyz, xyz + 3 * n);
      // A corner at a position with a zero coordinate takes the signs of the first corner
      // there, as welding gives it (0 and -0 are one position).
      for (int c = 0; c < n; ++c) {
        const float* p = xyz + 3 * c;
        if (p[0] != 0 && p[1] != 0 && p[2] != 0)
          continue;
        const int next = static_cast<int>(zero_corners.size() / 3);
        const int v = zero_welds.number(p, next);
        if (v == next)
          zero_corners.insert(zero_corners.end(), p, p + 3);
        for (int k = 0; k < 3; ++k)
          block.positions[first + 3 * c + k] = zero_corners[3 * static_cast<std::size_t>(v) + k];
      }
      for (int c = 0; c < n; ++c)
        block.index.push_back(static_cast<int>(block.positions.size() / 3) - n + c);
      block.index.push_back(-1);
      return;
    }
    for (int c = 0; c < n; ++c) {
      const float* p = xyz + 3 * c;
      const int v = welds.number(p, next_vertex);
      if (v == next_vertex) {
        if (next_vertex == INT_MAX)
          quill_fail("ERROR in STL file %s: more facets than a mesh holds\n", path.c_str());
        ++next_vertex;
        if (vertices)
          block.positions.insert(block.positions.end(), {p[0], p[1], p[2]});
      }
      if (!vertices)
        block.index.push_back(v);
    }
    if (!vertices)
      block.index.push_back(-1);
  }

  void read(Mesh_block& block, bool vertices)
  {
    if (binary)
      read_binary(block, vertices);
    else
      read_ascii(block, vertices);
  }

  void read_binary(Mesh_block& block, bool vertices)
  {
    if (facets_read == facet_count) {
      done = true;
      return;
    }
    input.keep(50);
    std::size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    for (; facets_read < facet_count && input.size() - used >= 50; ++facets_read, used += 50) {
      float xyz[9];
      std::memcpy(xyz, p + used + 12, sizeof xyz);
      if (!little_endian_host)
        for (float& value : xyz) {
          std::uint32_t bits;
          std::memcpy(&bits, &value, 4);
          bits = __builtin_bswap32(bits);
          std::memcpy(&value, &bits, 4);
        }
      corners(xyz, 3, vertices, block);
    }
    input.consume(used);
    done = facets_read == facet_count;
  }

  // ASCII: one step reads the solid line, an endsolid (and the solid after it) or a facet.
  void read_ascii(Mesh_block& block, bool vertices)
  {
    const char* expected = nullptr;
    Block_sizes sizes(block);
    int vertex_before = next_vertex;
    long long lines_saved = lines_before;
    bool opened_saved = opened, after_solid_saved = after_solid;
    const Step result = scan_lines(
        input,
        [&](Text_scanner& in) {
          sizes = Block_sizes(block);
          vertex_before = next_vertex;
          lines_saved = lines_before;
          opened_saved = opened;
          after_solid_saved = after_solid;
          const char* start = in.position();
          const Step step = facet_step(in, block, vertices, expected);
          if (step == Step::fault)
            fault_line = lines_before + std::count(start, fault_word, '\n') + 1;
          else
            lines_before += std::count(start, in.position(), '\n');
          return step;
        },
        [&] {
          sizes.restore(block);
          next_vertex = vertex_before;
          lines_before = lines_saved;
          opened = opened_saved;
          after_solid = after_solid_saved;
        });
    if (result == Step::fault) {
      if (fault_at_end)
        quill_fail("ERROR in STL file %s: the file ends where %s is expected\n", path.c_str(),
                   expected);
      quill_fail("ERROR in STL file %s: line %lld: %s expected\n", path.c_str(), fault_line,
                 expected);
    }
    done = result == Step::end;
  }

  // The next word; false at the end of the text. Where it begins (or the end) is kept for
  // the line of a fault.
  bool word(Text_scanner& in, std::string_view& w)
  {
    const bool found = in.next_token(w);
    fault_word = found ? w.data() : in.position();
    fault_at_end = !found;
    return found;
  }

  // Passes the rest of the line (a solid's name), up to its line end.
  static void pass_line(Text_scanner& in)
  {
    in.seek(Text_scanner::line_end(in.position(), in.position() + in.remaining()));
  }

  bool number(Text_scanner& in, float& value)
  {
    std::string_view w;
    if (!word(in, w))
      return false;
    const char* first = w.data() + (w[0] == '+' && w.size() > 1);
    const char* last = w.data() + w.size();
    if (Plain_decimal::convert(first, last, value) == last)
      return true;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ptr != last ||
        (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
      return false;
    if (result.ec == std::errc::result_out_of_range)
      value = std::strtof(std::string(first, last).c_str(), nullptr);
    return true;
  }

  Step facet_step(Text_scanner& in, Mesh_block& block, bool vertices, const char*& expected)
  {
    auto fault = [&](const char* what) {
      expected = what;
      return Step::fault;
    };
    std::string_view w;
    if (!opened) {
      if (!word(in, w) || !same_word(w, "solid"))
        return fault("solid");
      pass_line(in);
      opened = true;
      return Step::next;
    }
    if (!word(in, w))
      return after_solid ? Step::end : fault("endsolid");
    if (same_word(w, "endsolid")) {
      pass_line(in);
      after_solid = true;
      return Step::next;
    }
    if (after_solid) {
      if (!same_word(w, "solid"))
        return fault("solid");
      pass_line(in);
      after_solid = false;
      return Step::next;
    }
    if (!same_word(w, "facet"))
      return fault("facet or endsolid");
    if (!word(in, w) || !same_word(w, "normal"))
      return fault("normal");
    float value;
    for (int k = 0; k < 3; ++k)
      if (!number(in, value))
        return fault("a number");
    if (!word(in, w) || !same_word(w, "outer"))
      return fault("outer");
    if (!word(in, w) || !same_word(w, "loop"))
      return fault("loop");
    std::vector<float>& xyz = corner_values;
    xyz.clear();
    for (;;) {
      if (!word(in, w))
        return fault("vertex or endloop");
      if (same_word(w, "endloop"))
        break;
      if (!same_word(w, "vertex"))
        return fault("vertex or endloop");
      for (int k = 0; k < 3; ++k) {
        if (!number(in, value))
          return fault("a number");
        xyz.push_back(value);
      }
    }
    if (xyz.size() < 9)
      return fault("a third vertex");
    if (!word(in, w) || !same_word(w, "endfacet"))
      return fault("endfacet");
    corners(xyz.data(), static_cast<int>(xyz.size() / 3), vertices, block);
    return Step::next;
  }

  const std::string path;
  Input input;
  bool binary = false, facets_only = false;
  std::uint32_t facet_count = 0, facets_read = 0;
  Phase phase = Phase::vertices;
  bool done = false;
  Weld_table welds;
  int next_vertex = 0;
  // Passing facets: the positions with a zero coordinate, as first met.
  Weld_table zero_welds;
  std::vector<float> zero_corners;
  // ASCII reading: the solid line read, an endsolid last read, the lines before the step, and
  // where a fault stands.
  bool opened = false, after_solid = false;
  long long lines_before = 0, fault_line = 0;
  const char* fault_word = nullptr;
  bool fault_at_end = false;
  std::vector<float> corner_values;
};

// Writing

// What the headers need to know of the whole mesh.
struct Survey {
  unsigned long long vertices = 0, polygons = 0, largest = 0, triangles = 0;
  bool float_positions = true, float_normals = true, float_colors = true, byte_colors = true;
  bool opaque = true;

  static bool exact_floats(const std::vector<double>& values)
  {
    for (double value : values)
      if (!(static_cast<double>(static_cast<float>(value)) == value || std::isnan(value)))
        return false;
    return true;
  }

  static bool exact_bytes(const std::vector<double>& values)
  {
    for (double value : values) {
      const double k = std::round(value * 255);
      if (!(k >= 0 && k <= 255 && k / 255 == value))
        return false;
    }
    return true;
  }

  void add(const Mesh_block& block)
  {
    vertices += block.vertex_count();
    float_positions = float_positions && exact_floats(block.positions);
    float_normals = float_normals && exact_floats(block.normals);
    float_colors = float_colors && exact_floats(block.colors);
    byte_colors = byte_colors && exact_bytes(block.colors);
    for (std::size_t i = 3; i < block.colors.size(); i += 4)
      opaque = opaque && block.colors[i] == 1;
    for (std::size_t i = 0, start = 0; i < block.index.size(); ++i)
      if (block.index[i] == -1) {
        const std::size_t n = i - start;
        ++polygons;
        largest = std::max<unsigned long long>(largest, n);
        triangles += n > 2 ? n - 2 : 0;
        start = i + 1;
      }
  }
};

} // namespace

class Mesh_stream_writer::Format_writer
{
public:
  Format_writer(const std::string& path, bool ascii, bool colors, bool normals)
      : path(path), ascii(ascii), colors(colors), normals(normals)
  {
    if (!open())
      failed();
  }
  virtual ~Format_writer()
  {
    if (unnamed >= 0)
      ::close(unnamed);
  }

  virtual bool needs_survey() const { return false; }
  virtual int vertex_passes() const { return 1; }
  virtual void vertices(const Mesh_block& block, int pass) = 0;
  virtual void polygons(const Mesh_block& block) = 0;
  // The header, before the first record.
  virtual void header() {}
  virtual void trailer() {}

  void begin()
  {
    if (!begun)
      header();
    begun = true;
  }
  void close()
  {
    begin();
    trailer();
    if (!out.close() || !put_in_place())
      failed();
  }
  [[noreturn]] void failed() const
  {
    quill_fail("ERROR saving %s in save_mesh_file in Mesh [%s]\n", path.c_str(), mesh_name);
  }

  Survey totals;
  std::string path;
  bool ascii, colors, normals;

protected:
  Text_writer out;
  bool begun = false;

private:
  // The output is written into a file without a name in the target's folder, which the file
  // system drops by itself when the process ends before the file is complete, however it
  // ends; it is named and renamed over the target at the end. Where such files cannot be made
  // the writer's own temporary file is used, and a target that is no regular file is written
  // in place.
  bool open()
  {
    target = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      free(resolved);
    }
    struct stat info;
    mode_t mode;
    if (stat(target.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode))
        return out.open(path, "w");
      mode = info.st_mode & 07777;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed < 0)
      return out.open_replace(path);
    fchmod(unnamed, mode);
    return out.open("/proc/self/fd/" + std::to_string(unnamed), "w");
  }

  bool put_in_place()
  {
    if (unnamed < 0)
      return true;
    if (fsync(unnamed) != 0)
      return false;
    const std::string from = "/proc/self/fd/" + std::to_string(unnamed);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name =
          target + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".part";
      if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (rename(name.c_str(), target.c_str()) == 0)
          return true;
        unlink(name.c_str());
        return false;
      }
      if (errno != EEXIST)
        return false;
    }
    return false;
  }

  std::string target;
  int unnamed = -1;
};

namespace
{

class Off_writer : public Mesh_stream_writer::Format_writer
{
public:
  using Format_writer::Format_writer;
  bool needs_survey() const override { return true; }
  void header() override
  {
    out.text(colors ? "COFF\n" : "OFF\n");
    out.integer(static_cast<long long>(totals.vertices));
    out.text(" ");
    out.integer(static_cast<long long>(totals.polygons));
    out.text(" 0\n");
  }
  void vertices(const Mesh_block& block, int) override
  {
    for (std::size_t v = 0; v < block.vertex_count(); ++v) {
      for (int k = 0; k < 3; ++k) {
        out.exact(block.positions[3 * v + k]);
        out.text(k < 2 ? " " : "");
      }
      for (int k = 0; colors && k < 4; ++k) {
        out.text(" ");
        out.exact(block.colors[4 * v + k]);
      }
      out.text("\n");
    }
  }
  void polygons(const Mesh_block& block) override
  {
    const std::vector<int>& index = block.index;
    for (std::size_t i = 0; i < index.size(); ++i) {
      std::size_t end = i;
      while (index[end] != -1)
        ++end;
      out.integer(static_cast<long long>(end - i));
      for (; i < end; ++i) {
        out.text(" ");
        out.integer(index[i]);
      }
      out.text("\n");
    }
  }
};

class Obj_writer : public Mesh_stream_writer::Format_writer
{
public:
  using Format_writer::Format_writer;
  int vertex_passes() const override { return normals ? 2 : 1; }
  void vertices(const Mesh_block& block, int pass) override
  {
    // Per-vertex colours go on the v lines as r g b (v x y z r g b).
    const std::vector<double>& values = pass == 0 ? block.positions : block.normals;
    const bool colored = pass == 0 && colors && block.colors.size() == 4 * block.vertex_count();
    for (std::size_t i = 0; i + 3 <= values.size(); i += 3) {
      out.text(pass == 0 ? "v" : "vn");
      for (std::size_t k = 0; k < 3; ++k) {
        out.text(" ");
        out.exact(values[i + k]);
      }
      for (std::size_t k = 0; colored && k < 3; ++k) {
        out.text(" ");
        out.exact(block.colors[i / 3 * 4 + k]);
      }
      out.text("\n");
    }
  }
  void polygons(const Mesh_block& block) override
  {
    const std::vector<int>& index = block.index;
    for (std::size_t i = 0; i < index.size(); ++i) {
      if (index[i] == -1) {
        out.text("\n");
        continue;
      }
      out.text(i == 0 || index[i - 1] == -1 ? "f " : " ");
      out.integer(index[i] + 1LL);
      if (normals) {
        out.text("//");
        out.integer(index[i] + 1LL);
      }
    }
  }
};

class Ply_writer : public Mesh_stream_writer::Format_writer
{
public:
  using Format_writer::Format_writer;
  bool needs_survey() const override { return true; }
  void header() override
  {
    wide = 2 * totals.largest > 255;
    position_type = totals.float_positions ? Ply_type::float32 : Ply_type::float64;
    normal_type = totals.float_normals ? Ply_type::float32 : Ply_type::float64;
    color_type = totals.byte_colors    ? Ply_type::uint8
                 : totals.float_colors ? Ply_type::float32
                                       : Ply_type::float64;
    color_count = totals.opaque ? 3 : 4;
    out.text(ascii ? "ply\nformat ascii 1.0\n" : "ply\nformat binary_little_endian 1.0\n");
    out.text("comment written by Quillmoor\nelement vertex ");
    out.integer(static_cast<long long>(totals.vertices));
    out.text("\n");
    static const char* const position_names[] = {"x", "y", "z"};
    static const char* const normal_names[] = {"nx", "ny", "nz"};
    static const char* const colour_names[] = {"red", "green", "blue", "alpha"};
    properties(position_type, position_names, 3);
    if (normals)
      properties(normal_type, normal_names, 3);
    if (colors)
      properties(color_type, colour_names, color_count);
    out.text("element face ");
    out.integer(static_cast<long long>(totals.polygons));
    out.text(wide ? "\nproperty list int int vertex_indices\n"
                  : "\nproperty list uchar int vertex_indices\n");
    out.text("end_header\n");
  }
  void vertices(const Mesh_block& block, int) override
  {
    for (std::size_t v = 0; v < block.vertex_count(); ++v) {
      for (int k = 0; k < 3; ++k)
        value(position_type, block.positions[3 * v + k]);
      for (int k = 0; normals && k < 3; ++k)
        value(normal_type, block.normals[3 * v + k]);
      for (int k = 0; colors && k < color_count; ++k)
        value(color_type, block.colors[4 * v + k]);
      end_record();
    }
  }
  void polygons(const Mesh_block& block) override
  {
    const std::vector<int>& index = block.index;
    for (std::size_t i = 0; i < index.size(); ++i) {
      std::size_t end = i;
      while (index[end] != -1)
        ++end;
      integer(end - i, wide);
      for (; i < end; ++i)
        integer(static_cast<std::size_t>(index[i]), true);
      end_record();
    }
  }

private:
  static const char* type_word(Ply_type type)
  {
    return type == Ply_type::uint8 ? "uchar" : type == Ply_type::float32 ? "float" : "double";
  }
  void properties(Ply_type type, const char* const* names, int count)
  {
    for (int k = 0; k < count; ++k) {
      out.text("property ");
      out.text(type_word(type));
      out.text(" ");
      out.text(names[k]);
      out.text("\n");
    }
  }
  void separate()
  {
    if (!record_start)
      out.text(" ");
    record_start = false;
  }
  void value(Ply_type type, double v)
  {
    if (ascii) {
      separate();
      if (type == Ply_type::uint8)
        out.integer(static_cast<long long>(std::round(v * 255)));
      else if (type == Ply_type::float32)
        out.shortest(static_cast<float>(v));
      else
        out.shortest(v);
    } else if (type == Ply_type::uint8) {
      bytes(static_cast<std::uint8_t>(std::round(v * 255)));
    } else if (type == Ply_type::float32) {
      bytes(static_cast<float>(v));
    } else {
      bytes(v);
    }
  }
  void integer(std::size_t n, bool wide_list)
  {
    if (ascii) {
      separate();
      out.integer(static_cast<long long>(n));
    } else if (wide_list) {
      bytes(static_cast<std::int32_t>(n));
    } else {
      bytes(static_cast<std::uint8_t>(n));
    }
  }
  void end_record()
  {
    if (ascii)
      out.text("\n");
    record_start = true;
  }
  template <typename T> void bytes(T v)
  {
    char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof raw);
    if (!little_endian_host)
      std::reverse(raw, raw + sizeof raw);
    out.text(std::string_view(raw, sizeof raw));
  }

  bool wide = false, record_start = true;
  int color_count = 3;
  Ply_type position_type = Ply_type::float32, normal_type = Ply_type::float32,
           color_type = Ply_type::float32;
};

class Stl_writer : public Mesh_stream_writer::Format_writer
{
public:
  using Format_writer::Format_writer;
  bool needs_survey() const override { return !ascii; }
  void header() override
  {
    if (ascii) {
      out.text("solid ");
      out.text(mesh_name);
      out.text("\n");
      return;
    }
    if (totals.triangles > UINT32_MAX)
      failed();
    std::string head = "binary STL written by Quillmoor";
    head.resize(80, ' ');
    out.text(head);
    std::uint32_t n = static_cast<std::uint32_t>(totals.triangles);
    if (!little_endian_host)
      n = __builtin_bswap32(n);
    char raw[4];
    std::memcpy(raw, &n, sizeof raw);
    out.text(std::string_view(raw, sizeof raw));
  }
  void trailer() override
  {
    if (ascii) {
      out.text("endsolid ");
      out.text(mesh_name);
      out.text("\n");
    }
  }
  void vertices(const Mesh_block& block, int) override
  {
    for (double value : block.positions)
      kept.push_back(static_cast<float>(value));
  }
  void polygons(const Mesh_block& block) override
  {
    // Positions of the block's own corners when it carries them, else of the vertices kept.
    const bool own = !block.positions.empty();
    auto corner = [&](int v, float* xyz) {
      const std::size_t at = 3 * static_cast<std::size_t>(v);
      for (int k = 0; k < 3; ++k)
        xyz[k] = own ? static_cast<float>(block.positions[at + k]) : kept[at + k];
    };
    const std::vector<int>& index = block.index;
    for (std::size_t i = 0; i < index.size();) {
      std::size_t end = i;
      while (index[end] != -1)
        ++end;
      // The triangles the in-memory save writes: the fan, or for a concave polygon
      // Polygon_triangulation's cut (of the corners' single-precision positions).
      const int n = static_cast<int>(end - i);
      triangles.clear();
      if (n > 3) {
        xyz.resize(3 * static_cast<std::size_t>(n));
        corners.resize(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
          float p[3];
          corner(index[i + static_cast<std::size_t>(k)], p);
          std::copy(p, p + 3, &xyz[3 * static_cast<std::size_t>(k)]);
          corners[static_cast<std::size_t>(k)] = k;
        }
        if (!Polygon_triangulation::fan_covers(xyz.data(), corners.data(), n))
          Polygon_triangulation::triangulate(xyz.data(), corners.data(), n, triangles);
      }
      if (triangles.empty())
        for (int k = 1; k + 1 < n; ++k)
          triangles.insert(triangles.end(), {0, k, k + 1});
      for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        float c[3][3];
        for (int k = 0; k < 3; ++k)
          corner(index[i + static_cast<std::size_t>(triangles[t + static_cast<std::size_t>(k)])],
                 c[k]);
        facet(c);
      }
      i = end + 1;
    }
  }

private:
  void facet(const float (&corners)[3][3]) { Stl_format::write_facet(out, corners, ascii); }

  std::vector<float> kept;
  // One polygon's corner positions and triangles (corner numbers), kept for their room.
  std::vector<double> xyz;
  std::vector<int> corners, triangles;
};

} // namespace

Mesh_stream_reader::Mesh_stream_reader(std::size_t block_bytes) : block_bytes(block_bytes) {}

Mesh_stream_reader::~Mesh_stream_reader() = default;

void Mesh_stream_reader::open(const std::string& path)
{
  switch (format_of(path)) {
  case Format::off:
    reader = std::make_unique<Off_reader>(path, block_bytes);
    break;
  case Format::obj:
    reader = std::make_unique<Obj_reader>(path, block_bytes);
    break;
  case Format::ply:
    reader = std::make_unique<Ply_reader>(path, block_bytes);
    break;
  case Format::stl:
    reader = std::make_unique<Stl_reader>(path, block_bytes);
    break;
  case Format::unknown:
    quill_fail("ERROR in Mesh_stream_reader, %s has none of the extensions .off .obj .ply .stl\n",
               path.c_str());
  }
  reader->open();
}

bool Mesh_stream_reader::has_colors() const
{
  return reader && reader->colors;
}

bool Mesh_stream_reader::has_normals() const
{
  return reader && reader->normals;
}

bool Mesh_stream_reader::read_vertices(Mesh_block& block)
{
  block.clear();
  return reader && reader->read_vertices(block);
}

bool Mesh_stream_reader::read_polygons(Mesh_block& block)
{
  block.clear();
  return reader && reader->read_polygons(block);
}

void Mesh_stream_reader::rewind()
{
  if (reader)
    reader->rewind();
}

Mesh_stream_writer::Mesh_stream_writer(const std::string& path, bool ascii, bool colors,
                                       bool normals)
{
  switch (format_of(path)) {
  case Format::off:
    writer = std::make_unique<Off_writer>(path, ascii, colors, false);
    break;
  case Format::obj:
    writer = std::make_unique<Obj_writer>(path, ascii, colors, normals);
    break;
  case Format::ply:
    writer = std::make_unique<Ply_writer>(path, ascii, colors, normals);
    break;
  case Format::stl:
    writer = std::make_unique<Stl_writer>(path, ascii, false, false);
    break;
  case Format::unknown:
    quill_fail("ERROR in save_mesh_file, %s has none of the extensions .off .obj .ply .stl\n",
               path.c_str());
  }
}

Mesh_stream_writer::~Mesh_stream_writer() = default;

bool Mesh_stream_writer::needs_survey() const
{
  return writer->needs_survey();
}

void Mesh_stream_writer::survey(const Mesh_block& block)
{
  writer->totals.add(block);
}

int Mesh_stream_writer::vertex_passes() const
{
  return writer->vertex_passes();
}

void Mesh_stream_writer::write_vertices(const Mesh_block& block, int pass)
{
  writer->begin();
  writer->vertices(block, pass);
}

void Mesh_stream_writer::write_polygons(const Mesh_block& block)
{
  writer->begin();
  writer->polygons(block);
}

void Mesh_stream_writer::close()
{
  writer->close();
}

void convert_mesh_stream(const std::string& in, const std::string& out, bool ascii,
                         std::size_t block_bytes)
{
  Mesh_stream_reader reader(block_bytes);
  reader.open(in);
  if (format_of(out) == Format::ply && reader.reader->more_properties()) {
    // Written back as a PLY load and save keep them: through a mesh in memory.
    reader.reader.reset();
    Mesh_object mesh;
    mesh.load_mesh_file(in);
    mesh.save_mesh_file(out, ascii);
    return;
  }
  const bool facets = format_of(in) == Format::stl && format_of(out) == Format::stl;
  if (facets)
    reader.reader->pass_facets();
  Mesh_stream_writer writer(out, ascii, reader.has_colors(), reader.has_normals());
  Mesh_block block;
  if (writer.needs_survey()) {
    while (reader.read_vertices(block))
      writer.survey(block);
    while (reader.read_polygons(block))
      writer.survey(block);
    reader.rewind();
  }
  for (int pass = 0; pass < writer.vertex_passes(); ++pass) {
    if (pass > 0)
      reader.rewind();
    while (reader.read_vertices(block))
      writer.write_vertices(block, pass);
  }
  while (reader.read_polygons(block))
    writer.write_polygons(block);
  writer.close();
}

} // namespace quillmoor
