// The OFF format rules: keyword, counts, vertex and face lines, COFF, saved layout.
#include "mesh/io/Off_format.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "mesh/Connectivity.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/Point_set.hpp"
#include "mesh/io/Mesh_arrays.hpp"
#include "mesh/io/Output_array.hpp"
#include "mesh/io/Saved_file_lines.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <ctime>
#include <vector>

namespace quillmoor
{

namespace
{

// Room reserved for the count vertices a file announces: no more than the rest of its text
// can hold (each takes at least six characters, three numbers and their separators).
size_t coordinates_to_reserve(int count, size_t remaining)
{
  return 3 * std::min(static_cast<size_t>(count), remaining / 6 + 1);
}

// The count line as every pass reads it, so that all of them find the vertex records at the
// same place: V is the leading integer of the first token that is no comment (0 at least), F
// the next integer (on a later line when the count line holds only V; 0 when there is none),
// and the rest of the line of the last number read is passed over. A negative F is a bad file
// (a negative V reads no vertex, and the faces then fail on the vertices they use).
void read_counts(Text_scanner& in, int& vertices, int& faces)
{
  vertices = std::max(0, in.read_count());
  if (!in.read_int(faces))
    faces = 0;
  if (faces < 0)
    in.fail();
  in.skip_line();
}

bool is_coff_keyword(std::string_view token)
{
  return token == "COFF";
}

// The mark the vertex pass leaves for the face pass: where the face block begins, with the
// vertex count read.
constexpr std::string_view face_block = "face block";

// The vertex records of one part of the block.
struct Vertex_part {
  // Records read before the fault (in the counting pass: the data lines), and where the fault
  // was met.
  long long records = 0;
  bool fault = false;
  const char* fault_at = nullptr;
  // After the last vertex record, when the part holds it.
  const char* block_end = nullptr;
};

// The vertex records of a part, the first of them record first of the block, up to record
// stored: the first three numbers of each line (needed at least) into xyz from record first on.
void read_vertex_part(Text_scanner& in, long long first, long long stored, int needed, double* xyz,
                      Vertex_part& part)
{
  try {
    long long g = first;
    for (; g < stored; ++g, ++part.records) {
      double values[6];
      if (!in.read_plain_line(values, needed)) {
        if (!in.next_data_line())
          break;
        if (in.read_floats_on_line(values, needed) < needed) {
          part.fault = true;
          part.fault_at = in.position();
          return;
        }
        in.skip_line();
      }
      for (int k = 0; k < 3; ++k)
        xyz[3 * g + k] = values[k];
    }
    if (g == stored && g > first)
      part.block_end = in.position();
  } catch (const Text_scanner::Part_fault& fault) {
    part.fault = true;
    part.fault_at = fault.at;
  }
}

// The end of a stretch of text from first that holds the count data lines of a vertex block
// as long as its first ones, with some to spare; last when the text is shorter or they are
// too few to tell.
const char* vertex_block_estimate(const char* first, const char* last, long long count)
{
  constexpr std::size_t sample = std::size_t(1) << 16;
  if (static_cast<std::size_t>(last - first) <= sample)
    return last;
  const char* sample_end = Text_scanner::line_end(first + sample, last);
  const long long lines = Text_scanner::count_data_lines(first, sample_end);
  if (lines == 0)
    return last;
  const double bytes = static_cast<double>(sample_end - first) / static_cast<double>(lines) *
                           static_cast<double>(count) * 1.125 +
                       static_cast<double>(sample);
  if (bytes >= static_cast<double>(last - first))
    return last;
  const char* stop = Text_scanner::line_end(first + static_cast<std::size_t>(bytes), last);
  return stop == last ? last : stop + 1;
}

// What ends a part of OFF faces.
enum Face_fault { no_fault, format_fault, vertex_fault };

// The entries of the faces read on one thread: appended to the index.
class Index_entries
{
public:
  explicit Index_entries(std::vector<int>& index) : index(index), base(index.size()) {}
  std::size_t size() const { return index.size() - base; }
  int* data() { return index.data() + base; }
  void push_back(int entry) { index.push_back(entry); }
  void resize(std::size_t size) { index.resize(base + size); }

private:
  std::vector<int>& index;
  std::size_t base;
};

// The entries of one part of faces read on several threads: written into the place in the
// index that the counting pass found for them.
class Placed_entries
{
public:
  explicit Placed_entries(int* first) : first(first) {}
  std::size_t size() const { return count; }
  int* data() { return first; }
  void push_back(int entry) { first[count++] = entry; }
  void resize(std::size_t size) { count = size; }

private:
  int* first;
  std::size_t count = 0;
};

// Face records from in up to its end, its first fault or most faces, into entries; a faulty
// face leaves none of its corners there.
template <typename Entries>
void read_face_part(Text_scanner& in, int vertices, int most, Entries& entries,
                    Face_parts::Part& part)
{
  std::size_t face_start = entries.size();
  try {
    while (part.faces < most) {
      face_start = entries.size();
      int m;
      if (in.read_int(m)) {
        const char* face_at = in.position();
        // Indices of a short run of digits after one blank, the usual form, are read here; from
        // the first of any other form on, by read_int_on_line.
        int j = 0;
        const char* p = in.position();
        const char* end = p + in.remaining();
        for (; j < m; ++j) {
          p += p < end && *p == ' ';
          std::uint32_t v;
          const char* stop = Plain_decimal::short_digits(p, end, v);
          if (stop == nullptr)
            break;
          if (v >= static_cast<std::uint32_t>(vertices)) {
            part.fault = vertex_fault;
            part.fault_value = static_cast<int>(v);
            part.fault_at = p;
            break;
          }
          entries.push_back(static_cast<int>(v));
          p = stop;
        }
        in.seek(p);
        for (; j < m && part.fault == no_fault; ++j) {
          int v;
          if (!in.read_int_on_line(v)) {
            part.fault = format_fault;
            part.fault_at = in.position();
            break;
          }
          if (v < 0 || v >= vertices) {
            part.fault = vertex_fault;
            part.fault_value = v;
            part.fault_at = in.position();
            break;
          }
          entries.push_back(v);
        }
        if (part.fault != no_fault)
          break;
        in.skip_line();
        part.end_face(entries.data() + face_start, entries.size() - face_start, face_start,
                      face_at);
        entries.push_back(-1);
        continue;
      }
      std::string_view token;
      if (!in.next_token(token))
        break;
      if (!Text_scanner::is_comment(token)) {
        part.fault = format_fault;
        part.fault_at = token.data();
        break;
      }
      in.skip_line();
    }
  } catch (const Text_scanner::Part_fault& fault) {
    part.fault = format_fault;
    part.fault_at = fault.at;
  }
  if (part.fault != no_fault)
    entries.resize(face_start);
  part.length = entries.size();
}

// The faces of a part up to its end or the first line that is no face nor comment, and the
// most entries they can make: those of m i1 ... im, with no more corners than the rest of the
// line holds numbers (two characters each at least), and the terminator.
void count_face_part(Text_scanner& in, Face_parts::Part& part)
{
  try {
    for (;;) {
      int m;
      if (in.read_int(m)) {
        const char* after = in.position();
        in.skip_line();
        const std::size_t room = static_cast<std::size_t>(in.position() - after) / 2;
        part.length += std::min(static_cast<std::size_t>(std::max(m, 0)), room) + 1;
        ++part.faces;
        continue;
      }
      std::string_view token;
      if (!in.next_token(token) || !Text_scanner::is_comment(token))
        return;
      in.skip_line();
    }
  } catch (const Text_scanner::Part_fault&) {
  }
}

} // namespace

Mesh_content Off_format::content(std::string_view head)
{
  return Text_scanner::is_off_keyword(Mesh_formats::first_word(head)) ? Mesh_content::certain
                                                                      : Mesh_content::none;
}

void Off_format::read_vertices(Text_scanner& in, Point_set& set, const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading %s in Point_set\n", path.c_str());
  std::string_view keyword;
  if (!in.find_keyword(Text_scanner::is_off_keyword, keyword))
    quill_fail("ERROR file %s is not off file (in Point_set)\n", path.c_str());
  read_vertex_block(in, set, keyword == "NOFF" || keyword == "COFF");
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_off_file in Point_set\n", path.c_str());
}

// Each vertex is a data line of at least three numbers (six with six_columns): the first
// three are the vertex, the others are dropped with the rest of the line.
void Off_format::read_vertex_block(Text_scanner& in, Point_set& set, bool six_columns)
{
  int count, faces;
  read_counts(in, count, faces);
  const int needed = six_columns ? 6 : 3;
  const char* first = in.position();
  const char* last = in.bytes().data() + in.bytes().size();
  if (Text_scanner::reading_parts(first, last) == 1) {
    Output_array::reserve(set.vertex,
                          set.vertex.size() + coordinates_to_reserve(count, in.remaining()));
    for (int stored = 0; stored < count; ++stored) {
      // A line of plain decimals after single blanks, the usual form, read at once.
      double xyz[6];
      if (in.read_plain_line(xyz, needed)) {
        set.add_vertex(xyz[0], xyz[1], xyz[2]);
        continue;
      }
      if (!in.next_data_line() || in.read_floats_on_line(xyz, needed) < needed)
        in.fail();
      set.add_vertex(xyz[0], xyz[1], xyz[2]);
      in.skip_line();
    }
    in.leave_marks(face_block, {{in.position(), count}});
    return;
  }

  // On several threads: the data lines of each part counted, then each part's vertices read
  // into their places, the fault of the first part that has one reported. The block's lines
  // are counted in a stretch of text as long as they should take, and in the rest of the text
  // only when it holds fewer.
  std::vector<const char*> starts(1, first);
  std::vector<long long> first_line(1, 0);
  auto count_lines = [&](const char* from, const char* to) {
    const std::vector<const char*> cut =
        Text_scanner::line_parts(from, to, Text_scanner::reading_parts(from, to));
    std::vector<long long> lines(cut.size() - 1, 0);
    Thread_pool::run(static_cast<int>(lines.size()), [&](int p) {
      lines[static_cast<std::size_t>(p)] = Text_scanner::count_data_lines(
          cut[static_cast<std::size_t>(p)], cut[static_cast<std::size_t>(p) + 1]);
    });
    for (std::size_t p = 0; p < lines.size(); ++p) {
      starts.push_back(cut[p + 1]);
      first_line.push_back(first_line.back() + lines[p]);
    }
  };
  const char* stretch_end = vertex_block_estimate(first, last, count);
  count_lines(first, stretch_end);
  if (first_line.back() < count && stretch_end < last)
    count_lines(stretch_end, last);

  const long long stored = std::min<long long>(count, first_line.back());
  const std::size_t base = set.vertex.size();
  Output_array::resize(set.vertex, base + 3 * static_cast<std::size_t>(stored));
  std::vector<Vertex_part> results(starts.size() - 1);
  // Each part's result is made apart and stored once: parts side by side in results share
  // cache lines.
  Text_scanner::read_parts(in.part_rules(), starts, [&](int p, Text_scanner& part) {
    Vertex_part result;
    read_vertex_part(part, first_line[static_cast<std::size_t>(p)], stored, needed,
                     set.vertex.data() + base, result);
    results[static_cast<std::size_t>(p)] = result;
  });
  const char* block_end = first;
  for (const Vertex_part& result : results) {
    if (result.fault) {
      if (result.fault_at != nullptr)
        in.seek(result.fault_at);
      in.fail();
    }
    if (result.block_end != nullptr)
      block_end = result.block_end;
  }
  if (stored < count) {
    in.seek(in.bytes().data() + in.bytes().size());
    in.fail();
  }
  in.leave_marks(face_block, {{block_end, count}});
}

void Off_format::read_polygons(Text_scanner& in, Connectivity& connectivity,
                               const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading polygons in load_off_file %s in Connectivity\n", path.c_str());
  std::string_view keyword;
  if (!in.find_keyword(Text_scanner::is_off_keyword, keyword))
    quill_fail("ERROR file %s is not off file (in Connectivity)\n", path.c_str());
  read_face_block(in, connectivity, "load_off_file", path);
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_off_file in Connectivity\n", path.c_str());
}

// The V vertex records are passed over as whole data lines (where the vertex pass over the
// same text left its mark, they are not scanned again). A face is m i1 ... im with all m
// indices on the line of m, each in 0 .. V-1; the rest of the line is ignored.
void Off_format::read_face_block(Text_scanner& in, Connectivity& connectivity, const char* reader,
                                 const std::string& path)
{
  int vertices, faces;
  read_counts(in, vertices, faces);
  const std::vector<Text_scanner::Mark>* mark = in.find_marks(face_block);
  if (mark != nullptr && mark->size() == 1 && mark->front().records == vertices &&
      mark->front().position >= in.position())
    in.seek(mark->front().position);
  else if (!in.skip_data_lines(vertices))
    in.fail();

  // The faces go straight into the index: on one thread appended as they are read; on several,
  // the faces of each part and the entries they can make counted first, the index sized once
  // and each part read into its place. Then, in file order, each part's faces up to the F-th
  // are checked as add_polygon checks them (size, repeated indices) and the first fault is
  // reported.
  std::vector<int>& index = connectivity.index_to_fill();
  const char* first = in.position();
  const char* last = in.bytes().data() + in.bytes().size();
  const int parts = Text_scanner::reading_parts(first, last);
  std::vector<Face_parts::Part> results(static_cast<std::size_t>(parts));
  if (parts == 1) {
    // Room for the faces as triangles, no more than the text can hold (every entry takes at
    // least two characters).
    Face_parts::Part& result = results[0];
    result.place = index.size();
    Output_array::reserve(index,
                          index.size() + std::min(4 * static_cast<std::size_t>(std::max(0, faces)),
                                                  in.remaining() / 2 + 1));
    Index_entries entries(index);
    Text_scanner part(Text_scanner::Part(), first, last);
    read_face_part(part, vertices, faces, entries, result);
  } else {
    const std::vector<const char*> starts = Text_scanner::line_parts(first, last, parts);
    std::vector<Face_parts::Part> counted(static_cast<std::size_t>(parts));
    Text_scanner::read_parts(starts, [&](int p, Text_scanner& part) {
      Face_parts::Part result;
      count_face_part(part, result);
      counted[static_cast<std::size_t>(p)] = std::move(result);
    });
    // The parts read: up to the one that holds the F-th face.
    std::size_t place = index.size();
    long long faces_before = 0;
    int read = 0;
    for (; read < parts && faces_before < faces; ++read) {
      results[static_cast<std::size_t>(read)].place = place;
      results[static_cast<std::size_t>(read)].faces_before = static_cast<int>(faces_before);
      place += counted[static_cast<std::size_t>(read)].length;
      faces_before += counted[static_cast<std::size_t>(read)].faces;
    }
    Output_array::resize(index, place);
    std::vector<const char*> read_starts(starts.begin(), starts.begin() + read + 1);
    Text_scanner::read_parts(read_starts, [&](int p, Text_scanner& part) {
      Face_parts::Part result = results[static_cast<std::size_t>(p)];
      Placed_entries entries(index.data() + result.place);
      read_face_part(part, vertices, faces - result.faces_before, entries, result);
      results[static_cast<std::size_t>(p)] = std::move(result);
    });
    results.resize(static_cast<std::size_t>(read));
  }
  int added = 0;
  for (const Face_parts::Part& result : results)
    added += result.faces;
  Face_parts::check(
      in, connectivity, results, faces, [&](const Face_parts::Part& part, int polygon) {
        if (part.fault == vertex_fault)
          quill_fail_at(
              Face_parts::vertex_fault_place(in, part, polygon, vertices),
              "ERROR in %s %s in Connectivity, polygon %d uses vertex %d but the file has "
              "%d vertices\n",
              reader, path.c_str(), polygon, part.fault_value, vertices);
        if (part.fault_at != nullptr)
          in.seek(part.fault_at);
        in.fail();
      });
  if (added < faces) {
    in.seek(last);
    in.fail();
  }
  if (!results.empty())
    index.resize(results.back().place + results.back().length);
}

// Each colour line is a data line: x y z r g b, then alpha (1 when absent); anything after
// the seventh number is ignored.
void Off_format::read_colors(Text_scanner& in, Mesh_object& mesh, const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading %s in Mesh_object_loader in load_color_per_vertex_coff\n",
                 path.c_str());
  std::string_view token;
  if (!in.find_keyword(is_coff_keyword, token))
    quill_fail("ERROR file %s is not coff file (in Mesh_object_loader)\n", path.c_str());
  int count, faces;
  read_counts(in, count, faces);
  for (int i = 0; i < count; ++i) {
    double values[7];
    const int numbers = in.next_data_line() ? in.read_floats_on_line(values, 7) : 0;
    if (numbers < 6)
      in.fail();
    mesh.set_per_vertex_color(i, values[3], values[4], values[5], numbers == 7 ? values[6] : 1.0);
    in.skip_line();
  }
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_color_per_vertex_coff in Mesh_object_loader\n",
               path.c_str());
}

void Off_format::write_polygon_lines(Text_writer& out, const Connectivity& connectivity)
{
  const int* index = connectivity.get_index();
  const int* stop = index + connectivity.size_index();
  while (index < stop) {
    const int* polygon_end = index;
    while (polygon_end < stop && *polygon_end != -1)
      ++polygon_end;
    out.integer(polygon_end - index);
    out.text(" ");
    for (; index < polygon_end; ++index) {
      out.integer(*index);
      out.text(" ");
    }
    out.text("\n");
    index = polygon_end + 1;
  }
}

void Off_format::write_mesh(Text_writer& out, const Mesh_object& mesh, const std::string& path)
{
  Saved_file_lines::write_header(out, mesh, path);
  out.text("OFF\n");
  out.integer(mesh.point_set.size());
  out.text(" ");
  out.integer(mesh.connectivity.polygon_number());
  out.text(" 0\n");
  Saved_file_lines::write_vertex_lines(out, mesh.point_set, "");
  write_polygon_lines(out, mesh.connectivity);
  Saved_file_lines::write_trailer(out, path);
}

void Off_format::write_arrays(Text_writer& out, const Mesh_arrays& mesh)
{
  const std::size_t vertices = static_cast<std::size_t>(mesh.vertex_count());
  const bool colours =
      mesh.color_binding == Mesh_arrays::per_vertex && mesh.colors.size() == 4 * vertices;
  out.text(colours ? "COFF\n" : "OFF\n");
  out.integer(static_cast<long long>(vertices));
  out.text(" ");
  out.integer(static_cast<long long>(std::count(mesh.index.begin(), mesh.index.end(), -1)));
  out.text(" 0\n");
  write_exact_vertices(out, mesh.positions.data(), colours ? mesh.colors.data() : nullptr,
                       vertices);
  write_exact_faces(out, mesh.index);
}

void Off_format::write_exact_vertices(Text_writer& out, const double* positions,
                                      const double* colors, std::size_t count)
{
  for (std::size_t v = 0; v < count; ++v) {
    for (int k = 0; k < 3; ++k) {
      out.exact(positions[3 * v + k]);
      out.text(k < 2 ? " " : "");
    }
    for (int k = 0; colors != nullptr && k < 4; ++k) {
      out.text(" ");
      out.exact(colors[4 * v + k]);
    }
    out.text("\n");
  }
}

void Off_format::write_exact_faces(Text_writer& out, const std::vector<int>& index)
{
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

void Off_format::write_visible_scene(Text_writer& out, const Point_set& set, double h,
                                     const std::string& path)
{
  const long long n = set.size();
  out.text("#VISIBLE OFF SCENE ");
  out.text(path);
  out.text("\n#N_vertex=");
  out.integer(n);
  out.text("\nOFF\n");
  out.integer(8 * n);
  out.text(" ");
  out.integer(6 * n);
  out.text(" 0\n");

  // Corner c of a cube sits at -h or +h along x (bit 0 of the pattern), y and z.
  static const int corner_signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const double* xyz = set.get_vertex();
  for (long long i = 0; i < n; ++i, xyz += 3)
    for (const int* signs : corner_signs) {
      out.fixed9(xyz[0] + signs[0] * h);
      out.text(" ");
      out.fixed9(xyz[1] + signs[1] * h);
      out.text(" ");
      out.fixed9(xyz[2] + signs[2] * h);
      out.text("\n");
    }
  // Clockwise seen from outside: the sides z-h, x+h, z+h, x-h, y+h, y-h.
  static const int faces[6][4] = {{0, 1, 2, 3}, {1, 5, 6, 2}, {5, 4, 7, 6},
                                  {4, 0, 3, 7}, {2, 6, 7, 3}, {0, 4, 5, 1}};
  for (long long i = 0; i < n; ++i)
    for (const int* face : faces) {
      out.text("4");
      for (int k = 0; k < 4; ++k) {
        out.text(" ");
        out.integer(8 * i + face[k]);
      }
      out.text("\n");
    }
  out.text("#EOF [OK] ");
  out.text(path);
  out.text("\n");
}

} // namespace quillmoor
