// The OBJ format rules: vertex and face records, texture pairs and normals, the saved layout.
#include "mesh/io/Obj_format.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "common/progress.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Mesh_arrays.hpp"
#include "mesh/io/Mtl_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Output_array.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quillmoor
{

namespace
{

// The marks the vertex pass leaves for the face pass over the same text: the starts of the
// parts it cut the text into, each with the v records before it (and last, the text's end with
// all of them); and each part's first face, with the v records before it (the part's end when
// it holds none).
constexpr std::string_view part_starts = "OBJ part starts";
constexpr std::string_view first_faces = "OBJ first faces";
// Left, with one mark at the text's start, by the vertex pass when the text has vt lines (vn
// lines), and by the face pass when some corner has another form than a vertex number alone.
constexpr std::string_view texture_lines = "OBJ vt lines";
constexpr std::string_view normal_lines = "OBJ vn lines";
constexpr std::string_view slashed_corners = "OBJ corners v/t, v/t/n or v//n";

// One corner as a face of its form reads it: "%d/%*d/%*d" (v, v/t or v/t/n), or "%d//%*d"
// (v//n) when the face's first corner holds //. normal is the corner's last number in the
// forms v/t/n and v//n, 0 when it has none.
bool read_corner(Text_scanner& in, bool double_slash, int& v, int& normal)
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

// The pair number of a corner v/t or v/t/n read from the file as "%*d/%d/%*d".
bool read_texture_corner(Text_scanner& in, int& t)
{
  int dropped;
  if (!in.read_int(dropped) || !in.accept('/') || !in.read_int(t))
    return false;
  if (in.accept('/'))
    in.read_int(dropped);
  return true;
}

// The pair number of the first corner of a face, from its token as "%*d/%d/%*d" would.
bool first_texture_corner(std::string_view token, int& t)
{
  const char* p = token.data();
  const char* end = p + token.size();
  int dropped;
  const char* after = Text_scanner::parse_int(p, end, dropped);
  if (after == p || after == end || *after != '/')
    return false;
  return Text_scanner::parse_int(after + 1, end, t) != after + 1;
}

// The face passes see the text as lines: a line whose first token is f is a face, read by
// read_face from the token after it on (which may stand on a later line when the f line
// holds nothing else), and each line whose first token is counted is one more record for the
// relative numbers. A face's corners may run on over line ends; where they end, the next
// token is taken up as the first of a line only when it is one.
template <typename Read_face>
void for_each_face(Text_scanner& in, std::string_view counted, long long& records,
                   Read_face read_face)
{
  std::string_view token;
  while (in.next_token(token)) {
    const bool first_on_line = in.begins_line(token);
    if (first_on_line && token == "f") {
      read_face();
      continue;
    }
    if (first_on_line && token == counted)
      ++records;
    in.skip_line();
  }
}

// A number n of the file counted from 1, or from the end of the records read so far when
// negative (-1 the last); 0 when it names none of them, INT_MAX for any beyond.
int absolute_number(int n, long long records)
{
  if (n >= 0)
    return n;
  return n < -records ? 0 : static_cast<int>(std::min<long long>(records + n + 1, INT_MAX));
}

// The form of a face from its first corner's token: false when it holds no corner (the face
// is then passed over); a // without a leading number is a bad face.
bool face_form(Text_scanner& in, bool& double_slash)
{
  // Most first corners are a number alone (no // in them): told without taking the token.
  in.skip_space();
  const char* at = in.position();
  int v;
  const char* after = Text_scanner::parse_int(at, at + in.remaining(), v);
  if (after != at &&
      (in.remaining() == static_cast<std::size_t>(after - at) || Text_scanner::is_space(*after))) {
    double_slash = false;
    return true;
  }
  std::string_view first;
  if (!in.peek_token(first))
    return false;
  const bool has_number =
      Text_scanner::parse_int(first.data(), first.data() + first.size(), v) != first.data();
  double_slash = first.find("//") != std::string_view::npos;
  if (double_slash && !has_number)
    in.fail();
  return has_number;
}

// The v records of one part of the text, and where its first face stands.
struct Vertex_part {
  std::vector<double> xyz;
  long long records = 0;
  bool fault = false;
  const char* fault_at = nullptr;
  const char* first_face = nullptr;
  long long records_before_face = 0;
  // Whether the part holds vt lines, vn lines.
  bool texture_lines = false;
  bool normal_lines = false;
};

// The start of the first line of the text [first, last) (first a line start) whose first token
// is v, as Text_scanner::find_line_beginning_with finds it, noting in part the lines whose
// first token is vt or vn on the way.
const char* next_v_line(const char* first, const char* last, Vertex_part& part)
{
  for (const char* p = first; p < last;) {
    const void* found = memchr(p, 'v', static_cast<std::size_t>(last - p));
    if (found == nullptr)
      break;
    const char* at = static_cast<const char*>(found);
    const char* start = at;
    while (start > first && start[-1] != '\n' && Text_scanner::is_space(start[-1]))
      --start;
    if (start == first || start[-1] == '\n') {
      if (last - at == 1 || Text_scanner::is_space(at[1]))
        return start;
      if ((at[1] == 't' || at[1] == 'n') && (last - at == 2 || Text_scanner::is_space(at[2])))
        (at[1] == 't' ? part.texture_lines : part.normal_lines) = true;
    }
    const char* stop = Text_scanner::line_end(at, last);
    p = stop == last ? last : stop + 1;
  }
  return last;
}

void read_vertex_part(Text_scanner& in, std::size_t bytes, Vertex_part& part)
{
  // Room for the vertices of lines of 16 characters or more; shorter ones grow the array.
  Output_array::reserve(part.xyz, 3 * (bytes / 16 + 1));
  const char* last = in.position() + in.remaining();
  std::string_view token;
  try {
    for (;;) {
      // Once the part's first face is found, only the lines beginning with v are looked at.
      if (part.first_face != nullptr)
        in.seek(next_v_line(in.position(), last, part));
      // The usual v line, "v x y z" with plain decimals after single blanks, read at once.
      const char* line = in.position();
      if (in.remaining() >= 2 && line[0] == 'v' && line[1] == ' ') {
        float xyz[3];
        in.seek(line + 2);
        if (in.read_plain_line(xyz, 3)) {
          part.xyz.insert(part.xyz.end(), xyz, xyz + 3);
          ++part.records;
          continue;
        }
        in.seek(line);
      }
      if (!in.next_token(token))
        break;
      if (token == "v") {
        float x, y, z;
        if (!(in.read_float(x) && in.read_float(y) && in.read_float(z))) {
          part.fault = true;
          part.fault_at = in.position();
          return;
        }
        part.xyz.push_back(x);
        part.xyz.push_back(y);
        part.xyz.push_back(z);
        ++part.records;
      } else if (token == "f" && part.first_face == nullptr) {
        part.first_face = token.data();
        part.records_before_face = part.records;
      } else if (token == "vt") {
        part.texture_lines = true;
      } else if (token == "vn") {
        part.normal_lines = true;
      }
      in.skip_line();
    }
  } catch (const Text_scanner::Part_fault& fault) {
    part.fault = true;
    part.fault_at = fault.at;
  }
}

// What ends a part of faces.
enum Face_fault { no_fault, format_fault, vertex_fault };

// A corner that is a vertex number alone, the form of most: a short run of digits at p
// (Plain_decimal::short_digits) followed by a white space. Its number, and p moved past it;
// false, p unmoved, for any other text (read by read_corner).
inline bool plain_corner(const char*& p, const char* end, int& number)
{
  std::uint32_t value;
  const char* stop = Plain_decimal::short_digits(p, end, value);
  if (stop == nullptr || !Text_scanner::is_space(*stop))
    return false;
  number = static_cast<int>(value);
  p = stop;
  return true;
}

// The faces of a part, records the v records before it, into part up to its first fault; a
// faulty face leaves none of its corners there.
void read_face_part(Text_scanner& in, long long records, int vertex_number,
                    Off_format::Face_part& part, bool& slashed)
{
  std::vector<int>& entries = part.entries;
  std::size_t face_start = entries.size();
  auto add = [&](int number) {
    if (number < 1)
      in.fail();
    if (number > vertex_number) {
      part.fault = vertex_fault;
      part.fault_value = number;
      throw Text_scanner::Part_fault{in.position()};
    }
    entries.push_back(number - 1);
  };
  try {
    for_each_face(in, "v", records, [&] {
      // A face that begins a line right where the face before it ends ("f " after a line end)
      // is read on here, as for_each_face would hand it over.
      for (;;) {
        face_start = entries.size();
        bool double_slash = false;
        int v, normal;
        in.skip_space();
        const char* p = in.position();
        const char* end = p + in.remaining();
        bool other_forms = true;
        if (plain_corner(p, end, v)) {
          // The corners read here as long as they are plain, the rest by read_corner, which
          // skips the same white space before a corner; none when no number stands there.
          do {
            add(v);
            while (++p < end && Text_scanner::is_space(*p)) {
            }
          } while (plain_corner(p, end, v));
          in.seek(p);
          other_forms = p < end && ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-');
        } else if (!face_form(in, double_slash)) {
          return;
        }
        if (other_forms) {
          const char* from = in.position();
          while (read_corner(in, double_slash, v, normal))
            add(absolute_number(v, records));
          slashed =
              slashed ||
              std::memchr(from, '/', static_cast<std::size_t>(in.position() - from)) != nullptr;
        }
        part.end_face(entries.data() + face_start, entries.size() - face_start, face_start);
        entries.push_back(-1);
        p = in.position();
        if (!(end - p >= 2 && p[0] == 'f' && Text_scanner::is_space(p[1]) && p[-1] == '\n'))
          return;
        in.seek(p + 1);
      }
    });
  } catch (const Text_scanner::Part_fault& fault) {
    if (part.fault == no_fault)
      part.fault = format_fault;
    part.fault_at = fault.at;
    entries.resize(face_start);
  }
}

} // namespace

void Obj_format::read_vertices(Text_scanner& in, Point_set& set, const std::string& path)
{
  in.rewind();
  in.set_message("Error reading vertices in load_obj_file in Point_set\n");
  const char* first = in.position();
  const char* last = in.bytes().data() + in.bytes().size();
  const int parts = Text_scanner::reading_parts(first, last);
  const std::vector<const char*> starts = Text_scanner::record_parts(first, last, parts);
  std::vector<Vertex_part> results(static_cast<std::size_t>(parts));
  // The first part is read into the room of an empty set's array: no fresh pages for a set
  // loaded again.
  if (set.size() == 0)
    results[0].xyz = std::move(set.vertex);
  // Each part's result is made apart and stored once: parts side by side in results share
  // cache lines.
  Text_scanner::read_parts(starts, [&](int p, Text_scanner& part) {
    Vertex_part result;
    result.xyz = std::move(results[static_cast<std::size_t>(p)].xyz);
    read_vertex_part(part, part.remaining(), result);
    results[static_cast<std::size_t>(p)] = std::move(result);
  });

  // The first fault in the text; else every part's vertices in order, the first part's array
  // taken over and the others copied into place on several threads.
  std::vector<Text_scanner::Mark> part_marks, face_marks;
  std::vector<std::size_t> place(1, 0);
  long long before = 0;
  bool texture = false, normals = false;
  for (int p = 0; p < parts; ++p) {
    const Vertex_part& result = results[static_cast<std::size_t>(p)];
    if (result.fault) {
      if (result.fault_at != nullptr)
        in.seek(result.fault_at);
      in.fail();
    }
    texture = texture || result.texture_lines;
    normals = normals || result.normal_lines;
    const char* part_last = starts[static_cast<std::size_t>(p) + 1];
    part_marks.push_back({starts[static_cast<std::size_t>(p)], before});
    face_marks.push_back(
        result.first_face != nullptr
            ? Text_scanner::Mark{result.first_face, before + result.records_before_face}
            : Text_scanner::Mark{part_last, before + result.records});
    before += result.records;
    place.push_back(place.back() + result.xyz.size());
  }
  part_marks.push_back({last, before});
  in.leave_marks(part_starts, std::move(part_marks));
  in.leave_marks(first_faces, std::move(face_marks));
  if (texture)
    in.leave_marks(texture_lines, {{first, 0}});
  if (normals)
    in.leave_marks(normal_lines, {{first, 0}});

  // The first part's array is taken over when it has the room for all.
  std::vector<double> xyz;
  std::size_t copied = 0;
  if (results[0].xyz.capacity() >= place.back()) {
    xyz = std::move(results[0].xyz);
    copied = 1;
  }
  Output_array::resize(xyz, place.back());
  Thread_pool::run(parts - static_cast<int>(copied), [&](int q) {
    const std::size_t p = static_cast<std::size_t>(q) + copied;
    std::copy(results[p].xyz.begin(), results[p].xyz.end(),
              xyz.begin() + static_cast<std::ptrdiff_t>(place[p]));
    results[p].xyz = std::vector<double>();
  });
  if (set.size() == 0)
    set.set_vertex(std::move(xyz));
  else
    set.add_vertex(xyz);
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_obj_file in Point_set\n", path.c_str());
}

void Obj_format::read_polygons(Text_scanner& in, Connectivity& connectivity, int vertex_number,
                               const std::string& path)
{
  in.rewind();
  in.set_message("Error reading connectivity in %s\n", path.c_str());
  // The parts of the vertex pass over this text, each read from its first face on; or, alone,
  // parts cut here, the v lines before each counted first.
  std::vector<Text_scanner::Mark> starts, faces;
  const std::vector<Text_scanner::Mark>* left_starts = in.find_marks(part_starts);
  const std::vector<Text_scanner::Mark>* left_faces = in.find_marks(first_faces);
  if (left_starts != nullptr && left_faces != nullptr &&
      left_starts->size() == left_faces->size() + 1) {
    starts = *left_starts;
    faces = *left_faces;
  } else {
    const char* first = in.position();
    const char* last = in.bytes().data() + in.bytes().size();
    const int parts = Text_scanner::reading_parts(first, last);
    const std::vector<const char*> cuts = Text_scanner::record_parts(first, last, parts);
    std::vector<long long> lines(static_cast<std::size_t>(parts), 0);
    if (parts > 1)
      Thread_pool::run(parts, [&](int p) {
        lines[static_cast<std::size_t>(p)] = Text_scanner::count_lines_beginning_with(
            cuts[static_cast<std::size_t>(p)], cuts[static_cast<std::size_t>(p) + 1], "v");
      });
    long long before = 0;
    for (int p = 0; p < parts; ++p) {
      starts.push_back({cuts[static_cast<std::size_t>(p)], before});
      before += lines[static_cast<std::size_t>(p)];
    }
    starts.push_back({last, before});
    faces.assign(starts.begin(), starts.end() - 1);
  }

  const int parts = static_cast<int>(faces.size());
  std::vector<Off_format::Face_part> results(static_cast<std::size_t>(parts));
  // Per part, whether some corner holds a /.
  std::vector<char> slashed(static_cast<std::size_t>(parts), 0);
  const bool reported = Progress_task::reports_here();
  Thread_pool::run(parts, [&](int p) {
    const Text_scanner::Mark& from = faces[static_cast<std::size_t>(p)];
    const char* part_last = starts[static_cast<std::size_t>(p) + 1].position;
    if (from.position == part_last)
      return;
    Text_scanner part(Text_scanner::Part(), from.position, part_last);
    Off_format::Face_part result;
    // A face line of n corners takes 2n + 1 characters at least: the entries are not copied
    // while they grow.
    Output_array::reserve(result.entries,
                          static_cast<std::size_t>(part_last - from.position) / 2 + 1);
    bool part_slashed = false;
    read_face_part(part, from.records, vertex_number, result, part_slashed);
    results[static_cast<std::size_t>(p)] = std::move(result);
    slashed[static_cast<std::size_t>(p)] = part_slashed;
    if (reported)
      Progress_task::advance(static_cast<double>(part_last - from.position));
  });
  if (reported)
    Progress_task::cancel_point();
  if (std::find(slashed.begin(), slashed.end(), 1) != slashed.end())
    in.leave_marks(slashed_corners, {{in.position(), 0}});
  Off_format::append_face_parts(
      connectivity, results, INT_MAX, [&](const Off_format::Face_part& part, int polygon) {
        if (part.fault == vertex_fault)
          quill_fail_at(Off_format::vertex_fault_place(in, part, polygon, vertex_number),
                        "ERROR in load_obj_file %s in Connectivity, polygon %d uses vertex %d but "
                        "the file has %d vertices\n",
                        path.c_str(), polygon, part.fault_value, vertex_number);
        if (part.fault_at != nullptr)
          in.seek(part.fault_at);
        in.fail();
      });
}

Mesh_content Obj_format::content(std::string_view head)
{
  static const std::string_view records[] = {"v", "vt", "vn",     "f",     "o",
                                             "g", "s",  "mtllib", "usemtl"};
  const std::string_view word = Mesh_formats::first_word(head);
  return std::find(std::begin(records), std::end(records), word) != std::end(records)
             ? Mesh_content::possible
             : Mesh_content::none;
}

bool Obj_format::may_hold_texture(const Text_scanner& in)
{
  return in.find_marks(part_starts) == nullptr || in.find_marks(texture_lines) != nullptr ||
         in.find_marks(slashed_corners) != nullptr;
}

bool Obj_format::may_hold_normals(const Text_scanner& in)
{
  return in.find_marks(part_starts) == nullptr || in.find_marks(normal_lines) != nullptr ||
         in.find_marks(slashed_corners) != nullptr;
}

void Obj_format::read_texture(Text_scanner& in, Mesh_object& mesh, const std::string& path)
{
  in.rewind();
  in.set_message("Error reading texture in load_obj_texture in Mesh_object_loader\n");
  std::string_view token;
  while (in.next_token(token)) {
    if (token == "vt") {
      float u, v;
      if (!(in.read_float(u) && in.read_float(v)))
        in.fail();
      mesh.add_intermediate_texture(u, v);
    }
    in.skip_line();
  }

  in.rewind();
  std::vector<int> pairs;
  long long pairs_read = 0;
  for_each_face(in, "vt", pairs_read, [&] {
    std::string_view first;
    int t;
    if (!in.peek_token(first) || !first_texture_corner(first, t))
      return;
    pairs.clear();
    while (read_texture_corner(in, t)) {
      // Pair numbers count from 1; a 0 would store the list terminator -1.
      const int number = absolute_number(t, pairs_read);
      if (number < 1)
        in.fail();
      pairs.push_back(number - 1);
    }
    mesh.add_polygon_texture(pairs);
  });
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_obj_texture in Mesh_object_loader\n", path.c_str());
}

void Obj_format::read_normals(Text_scanner& in, std::vector<double>& normals,
                              std::vector<int>& corners, const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading %s in load_mesh_file\n", path.c_str());
  std::string_view token;
  while (in.next_token(token)) {
    if (token == "vn") {
      float xyz[3];
      if (!(in.read_float(xyz[0]) && in.read_float(xyz[1]) && in.read_float(xyz[2])))
        in.fail();
      normals.insert(normals.end(), xyz, xyz + 3);
    }
    in.skip_line();
  }

  in.rewind();
  long long normals_read = 0;
  const long long pool = static_cast<long long>(normals.size() / 3);
  for_each_face(in, "vn", normals_read, [&] {
    bool double_slash;
    if (!face_form(in, double_slash))
      return;
    int v, normal;
    while (read_corner(in, double_slash, v, normal)) {
      const int number = normal == 0 ? 0 : absolute_number(normal, normals_read);
      if (normal != 0 && (number < 1 || number > pool))
        quill_fail("ERROR in load_mesh_file, a face corner of %s names normal %d but the file has "
                   "%lld normals\n",
                   path.c_str(), normal, pool);
      corners.push_back(number - 1);
    }
  });
}

void Obj_format::read_polylines(Text_scanner& in, int vertex_number, std::vector<int>& vertices,
                                const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading %s in load_mesh_file\n", path.c_str());
  const char* const first = in.position();
  const char* const last = first + in.remaining();
  const char* counted = first; // v lines are counted up to here
  long long v_before = 0;
  long long dropped = 0;
  for (const char* at = Text_scanner::find_line_beginning_with(first, last, "l"); at < last;
       at = Text_scanner::find_line_beginning_with(at, last, "l")) {
    v_before += Text_scanner::count_lines_beginning_with(counted, at, "v");
    counted = at;
    in.seek(at);
    std::string_view token;
    in.next_token(token);
    const std::size_t start = vertices.size();
    bool good = true;
    int v = 0;
    while (good && in.read_int_on_line(v)) {
      long long number = v > 0 ? v : v_before + v + 1;
      if (v == 0 || number < 1 || number > vertex_number)
        good = false;
      else
        vertices.push_back(static_cast<int>(number - 1));
      int texture;
      if (in.accept('/') && !in.read_int_on_line(texture))
        good = false;
    }
    // The record ends at its line end, after nothing but its corners.
    const char* end = Text_scanner::line_end(in.position(), last);
    for (const char* p = in.position(); good && p < end; ++p)
      good = *p == ' ' || *p == '\t' || *p == '\r';
    if (good && vertices.size() - start >= 2) {
      vertices.push_back(-1);
    } else {
      vertices.resize(start);
      ++dropped;
    }
    at = end == last ? last : end + 1;
  }
  if (dropped > 0)
    quill_warn("Warning in load_mesh_file, %s: %lld polyline records (l) without two vertices of "
               "the file left out\n",
               path.c_str(), dropped);
}

namespace
{

// Whether word stands anywhere in the text.
bool holds(std::string_view text, std::string_view word)
{
  return memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
}

// The rest of the scanner's line, blanks at both ends taken off; the line is passed.
std::string rest_of_line(Text_scanner& in)
{
  const char* start = in.position();
  const char* stop = Text_scanner::line_end(start, start + in.remaining());
  std::string_view rest(start, static_cast<std::size_t>(stop - start));
  while (!rest.empty() && Text_scanner::is_space(rest.front()))
    rest.remove_prefix(1);
  while (!rest.empty() && Text_scanner::is_space(rest.back()))
    rest.remove_suffix(1);
  in.skip_line();
  return std::string(rest);
}

} // namespace

void Obj_format::read_colors_and_materials(Text_scanner& in, std::vector<double>& colors,
                                           std::vector<Mesh_material>& materials,
                                           std::vector<int>& polygon_materials,
                                           const std::string& path)
{
  colors.clear();
  materials.clear();
  polygon_materials.clear();
  const std::string_view text = in.bytes();
  std::string_view token;

  // Colours when the first v line has them.
  in.rewind();
  in.set_message("ERROR loading %s in load_mesh_file\n", path.c_str());
  bool colored = false;
  while (in.next_token(token)) {
    if (token == "v" && in.begins_line(token)) {
      float values[6];
      colored = in.read_floats_on_line(values, 6) == 6;
      break;
    }
    in.skip_line();
  }
  if (colored) {
    in.rewind();
    while (in.next_token(token)) {
      if (token == "v" && in.begins_line(token)) {
        float values[6];
        if (in.read_floats_on_line(values, 6) != 6) {
          colors.clear();
          break;
        }
        colors.insert(colors.end(), {values[3], values[4], values[5], 1.0});
      }
      in.skip_line();
    }
  }

  // Both words hold "mtl": one search over the text tells a file without materials.
  if (!holds(text, "mtl"))
    return;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  auto number_of = [&](const std::string& name) {
    for (std::size_t k = 0; k < materials.size(); ++k)
      if (materials[k].name == name)
        return static_cast<int>(k);
    return -1;
  };
  int current = -1;
  in.rewind();
  while (in.next_token(token)) {
    const bool first_on_line = in.begins_line(token);
    if (first_on_line && token == "f") {
      bool double_slash;
      if (face_form(in, double_slash))
        polygon_materials.push_back(current);
    } else if (first_on_line && token == "usemtl") {
      const std::string name = rest_of_line(in);
      current = number_of(name);
      if (current < 0) {
        materials.emplace_back();
        materials.back().name = name;
        current = static_cast<int>(materials.size() - 1);
      }
      continue;
    } else if (first_on_line && token == "mtllib") {
      const std::string names = rest_of_line(in);
      std::vector<Mesh_material> library;
      bool opened = Mtl_format::read(folder + names, library);
      for (std::string_view rest = names; !opened && !rest.empty();) {
        const std::size_t blank = rest.find_first_of(" \t");
        const std::string name(rest.substr(0, blank));
        if (!name.empty() && !Mtl_format::read(folder + name, library))
          quill_warn("WARNING in OBJ file %s: the material library %s cannot be opened\n",
                     path.c_str(), (folder + name).c_str());
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      }
      for (Mesh_material& m : library) {
        const int known = number_of(m.name);
        if (known >= 0)
          materials[static_cast<std::size_t>(known)] = std::move(m);
        else
          materials.push_back(std::move(m));
      }
      continue;
    }
    in.skip_line();
  }
  if (std::all_of(polygon_materials.begin(), polygon_materials.end(),
                  [](int m) { return m == -1; }) &&
      materials.empty())
    polygon_materials.clear();
}

void Obj_format::write_polygon_lines(Text_writer& out, const Connectivity& connectivity)
{
  const int* index = connectivity.get_index();
  const int* stop = index + connectivity.size_index();
  while (index < stop) {
    out.text("f ");
    for (; index < stop && *index != -1; ++index) {
      out.integer(*index + 1LL);
      out.text(" ");
    }
    out.text("\n");
    ++index;
  }
}

void Obj_format::write_mesh(Text_writer& out, const Mesh_object& mesh, const std::string& path)
{
  Off_format::write_saved_header(out, mesh, path);
  Off_format::write_vertex_lines(out, mesh.point_set, "v ");
  write_polygon_lines(out, mesh.connectivity);
  Off_format::write_saved_trailer(out, path);
}

void Obj_format::write_arrays(Text_writer& out, const Mesh_arrays& mesh,
                              const std::string& material_library)
{
  const bool colored = mesh.color_binding == Mesh_arrays::per_vertex &&
                       mesh.colors.size() == 4 * static_cast<std::size_t>(mesh.vertex_count());
  const bool with_materials = !material_library.empty() && !mesh.materials.empty();
  if (with_materials) {
    out.text("mtllib ");
    out.text(material_library);
    out.text("\n");
  }
  auto lines = [&out](const char* keyword, const std::vector<double>& values, std::size_t width) {
    for (std::size_t i = 0; i + width <= values.size(); i += width) {
      out.text(keyword);
      for (std::size_t k = 0; k < width; ++k) {
        out.text(" ");
        out.exact(values[i + k]);
      }
      out.text("\n");
    }
  };
  if (colored) {
    for (std::size_t v = 0; 3 * v + 2 < mesh.positions.size(); ++v) {
      out.text("v");
      for (std::size_t k = 0; k < 6; ++k) {
        out.text(" ");
        out.exact(k < 3 ? mesh.positions[3 * v + k] : mesh.colors[4 * v + k - 3]);
      }
      out.text("\n");
    }
  } else {
    lines("v", mesh.positions, 3);
  }
  const bool texture = mesh.texture_fits();
  if (texture)
    lines("vt", mesh.texture_pairs, 2);
  const std::size_t polygons =
      static_cast<std::size_t>(std::count(mesh.index.begin(), mesh.index.end(), -1));
  const std::size_t wanted[] = {0, static_cast<std::size_t>(mesh.vertex_count()), polygons,
                                mesh.index.size() - polygons};
  const bool normals = mesh.normal_binding != Mesh_arrays::none &&
                       mesh.normals.size() == 3 * wanted[mesh.normal_binding];
  if (normals)
    lines("vn", mesh.normals, 3);
  const bool by_material = with_materials && mesh.polygon_materials.size() == polygons;
  int material = -1;
  std::size_t polygon = 0, corner = 0;
  for (std::size_t i = 0; i < mesh.index.size(); ++i) {
    if (mesh.index[i] == -1) {
      out.text("\n");
      ++polygon;
      continue;
    }
    const bool starts = i == 0 || mesh.index[i - 1] == -1;
    if (starts && by_material && mesh.polygon_materials[polygon] != material &&
        mesh.polygon_materials[polygon] >= 0 &&
        static_cast<std::size_t>(mesh.polygon_materials[polygon]) < mesh.materials.size()) {
      material = mesh.polygon_materials[polygon];
      out.text("usemtl ");
      out.text(Mtl_format::name_of(mesh.materials, static_cast<std::size_t>(material)));
      out.text("\n");
    }
    out.text(starts ? "f " : " ");
    out.integer(mesh.index[i] + 1LL);
    if (texture || normals)
      out.text("/");
    if (texture)
      out.integer(mesh.texture_corners[i] + 1LL);
    if (normals) {
      const std::size_t n = mesh.normal_binding == Mesh_arrays::per_vertex    ? mesh.index[i]
                            : mesh.normal_binding == Mesh_arrays::per_polygon ? polygon
                                                                              : corner;
      out.text("/");
      out.integer(static_cast<long long>(n) + 1);
    }
    ++corner;
  }
  // The polylines, one l record each, after the faces.
  for (std::size_t i = 0; i < mesh.polylines.size(); ++i) {
    if (mesh.polylines[i] == -1) {
      out.text("\n");
      continue;
    }
    out.text(i == 0 || mesh.polylines[i - 1] == -1 ? "l " : " ");
    out.integer(mesh.polylines[i] + 1LL);
  }
}

} // namespace quillmoor
