// The streaming readers of OFF and OBJ files: vertex and polygon blocks from the text read a
// block at a time.
#include "common/fail.hpp"
#include "mesh/io/Mesh_stream_parts.hpp"
#include "mesh/io/Obj_corners.hpp"
#include "mesh/io/Plain_decimal.hpp"
#include "mesh/io/Text_scanner.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillmoor
{

namespace
{

using obj::absolute_number;
using obj::first_texture_corner;
using obj::read_texture_corner;

using namespace mesh_stream;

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

} // namespace

namespace mesh_stream
{

Reader off_reader(const std::string& path, std::size_t block)
{
  return std::make_unique<Off_reader>(path, block);
}

Reader obj_reader(const std::string& path, std::size_t block)
{
  return std::make_unique<Obj_reader>(path, block);
}

} // namespace mesh_stream

} // namespace quillmoor
