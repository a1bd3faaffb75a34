// The OBJ reading passes: vertex and face records, texture pairs and normals, on parts of the
// text (the writers are in Obj_writer.cpp, the attributes kept after the passes in
// Obj_attributes.cpp).
#include "mesh/io/Obj_format.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "common/progress.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Face_parts.hpp"
#include "mesh/io/Mesh_arrays.hpp"
#include "mesh/io/Mtl_format.hpp"
#include "mesh/io/Obj_corners.hpp"
#include "mesh/io/Output_array.hpp"
#include "mesh/io/Saved_file_lines.hpp"
#include "mesh/io/Text_scanner.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace quillmoor
{

namespace
{

using obj::absolute_number;
using obj::first_texture_corner;
using obj::read_texture_corner;

// The marks the vertex pass leaves for the face pass over the same text: the starts of the
// parts it cut the text into, each with the v records before it (and last, the text's end with
// all of them); and each part's first face, with the v records before it (the part's end when
// it holds none).
constexpr std::string_view part_starts = "OBJ part starts";
constexpr std::string_view first_faces = "OBJ first faces";

// One corner as a face of its form reads it: "%d/%*d/%*d" (v, v/t or v/t/n), or "%d//%*d"
// (v//n) when the face's first corner holds //. normal is the corner's last number in the
// forms v/t/n and v//n, 0 when it has none; has_pair tells whether a pair number followed the
// first /, which is then pair (what read_texture_corner reads of the corner, the same text).
bool read_corner(Text_scanner& in, bool double_slash, int& v, int& normal, int& pair,
                 bool& has_pair)
{
  if (!in.read_int(v))
    return false;
  normal = 0;
  has_pair = false;
  if (double_slash) {
    if (in.accept('/') && in.accept('/'))
      in.read_int(normal);
  } else if (in.accept('/') && (has_pair = in.read_int(pair)) && in.accept('/')) {
    in.read_int(normal);
  }
  return true;
}

// The face passes see the text as lines: a line whose first token is f is a face, read by
// read_face from the token after it on (which may stand on a later line when the f line
// holds nothing else), and the first token of each other line is handed to count, which
// counts the records the relative numbers count back over. A face's corners may run on over
// line ends; where they end, the next token is taken up as the first of a line only when it
// is one.
template <typename Count, typename Read_face>
void for_each_face(Text_scanner& in, Count count, Read_face read_face)
{
  std::string_view token;
  while (in.next_token(token)) {
    const bool first_on_line = in.begins_line(token);
    if (first_on_line && token == "f") {
      read_face();
      continue;
    }
    if (first_on_line)
      count(token);
    in.skip_line();
  }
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
  // With attributes asked for: the vt pairs and vn normals, their lines in all and before the
  // first face, and where the first of them that cannot be read stands.
  bool attributes = false;
  std::vector<double> pairs, normals;
  long long pair_lines = 0, pair_lines_before_face = 0;
  long long normal_lines = 0, normal_lines_before_face = 0;
  const char* pair_fault = nullptr;
  const char* normal_fault = nullptr;
  // While every v line of the part is `v x y z r g b` (with attributes asked for): r, g, b, 1
  // of each. The l, usemtl and mtllib lines before the first face, with the v records before
  // each in the part.
  bool colored = false;
  std::vector<double> colors;
  std::vector<Obj_format::Attributes::Line_mark> marks;
};

using Line_kind = Obj_format::Attributes::Line_kind;

// Whether a line's first token, which ends before last, opens an l, usemtl or mtllib line, and
// which: usemtl and mtllib must be followed by a white space, as the material lines are told.
bool line_mark(std::string_view token, const char* last, Line_kind& kind)
{
  if (token == "l")
    kind = Line_kind::polyline;
  else if (token == "usemtl")
    kind = Line_kind::usemtl;
  else if (token == "mtllib")
    kind = Line_kind::mtllib;
  else
    return false;
  return kind == Line_kind::polyline || token.data() + token.size() < last;
}

// A v line of six numbers on its line, `v x y z r g b`, read from after its v at from as the
// colours are read: the vertex and its colour kept, the line passed. Else false, the scan back
// at from, and the part's colours given up (one v line without them leaves the file without).
bool read_colored_vertex(Text_scanner& in, const char* from, Vertex_part& part)
{
  in.seek(from);
  double values[6];
  int read = 0;
  try {
    read = in.read_floats_on_line(values, 6);
  } catch (const Text_scanner::Part_fault&) {
    // An overlong number: no colours; the vertex reading below reports it when it is x, y or z.
  }
  if (read < 6) {
    part.colored = false;
    part.colors = std::vector<double>();
    in.seek(from);
    return false;
  }
  if (part.colors.capacity() == 0)
    Output_array::reserve(part.colors, part.xyz.capacity() / 3 * 4);
  part.xyz.insert(part.xyz.end(), values, values + 3);
  part.colors.insert(part.colors.end(), {values[3], values[4], values[5], 1.0});
  ++part.records;
  in.skip_line();
  return true;
}

// The start of the first line of the text [first, last) (first a line start) whose first token
// is v (or, with attributes, vt or vn), as Text_scanner::find_line_beginning_with finds it.
const char* next_v_line(const char* first, const char* last, bool attributes)
{
  for (const char* p = first; p < last;) {
    const void* found = memchr(p, 'v', static_cast<std::size_t>(last - p));
    if (found == nullptr)
      break;
    const char* at = static_cast<const char*>(found);
    const char* start = at;
    while (start > first && start[-1] != '\n' && Text_scanner::is_space(start[-1]))
      --start;
    if ((start == first || start[-1] == '\n') &&
        (last - at == 1 || Text_scanner::is_space(at[1]) ||
         (attributes && (at[1] == 't' || at[1] == 'n') &&
          (last - at == 2 || Text_scanner::is_space(at[2])))))
      return start;
    const char* stop = Text_scanner::line_end(at, last);
    p = stop == last ? last : stop + 1;
  }
  return last;
}

// The n numbers of a vt or vn line after its keyword into values, as read_texture reads them;
// false, the scan back where it was, when they cannot be read, fault at the first such place.
bool read_attribute_line(Text_scanner& in, int n, std::vector<double>& values, const char*& fault)
{
  const char* start = in.position();
  // Room, at the first such line, for lines of 12 characters or more in the rest of the part.
  if (values.capacity() == 0)
    Output_array::reserve(values, n * (in.remaining() / 12 + 1));
  // Number by number: a line of plain decimals but one (an exponent, a long number) is not
  // read twice.
  double numbers[3];
  bool read = true;
  try {
    for (int k = 0; k < n && read; ++k)
      read = in.read_float(numbers[k]);
  } catch (const Text_scanner::Part_fault& part_fault) {
    if (fault == nullptr)
      fault = part_fault.at;
    in.seek(start);
    return false;
  }
  if (!read) {
    if (fault == nullptr)
      fault = in.position();
    in.seek(start);
    return false;
  }
  values.insert(values.end(), numbers, numbers + n);
  return true;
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
        in.seek(next_v_line(in.position(), last, part.attributes));
      // The usual v line, "v x y z" with plain decimals after single blanks, read at once.
      const char* line = in.position();
      if (in.remaining() >= 2 && line[0] == 'v' && line[1] == ' ') {
        if (part.colored && read_colored_vertex(in, line + 1, part))
          continue;
        double xyz[3];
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
        if (part.colored && read_colored_vertex(in, in.position(), part))
          continue;
        double x, y, z;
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
        part.pair_lines_before_face = part.pair_lines;
        part.normal_lines_before_face = part.normal_lines;
      } else if (part.attributes && token == "vt") {
        ++part.pair_lines;
        if (part.pair_fault == nullptr)
          read_attribute_line(in, 2, part.pairs, part.pair_fault);
      } else if (part.attributes && token == "vn") {
        ++part.normal_lines;
        if (part.normal_fault == nullptr)
          read_attribute_line(in, 3, part.normals, part.normal_fault);
      } else if (Line_kind kind;
                 part.attributes && part.first_face == nullptr && line_mark(token, last, kind)) {
        part.marks.push_back({kind, token.data(), 0, part.records});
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

// What the faces of a part name of the texture pairs and normals, as read_texture and
// load_mesh_file's normals read them, when attributes are asked for.
struct Face_attributes {
  // The vt and vn lines before the part's first face, then as the part is read; the vn lines
  // of the whole text.
  long long pairs_read = 0, normals_read = 0, normal_pool = 0;
  // The pair numbers (from 0) of each face whose first corner is v/t or v/t/n, then -1.
  std::vector<int> texture_corners;
  // The normal number (from 0) of each corner; untold when some corner names none.
  std::vector<int> normal_corners;
  bool unnamed = false;
  // Where the first pair number below 1 was read; the first normal number outside the pool,
  // as the file gives it, and where it was read.
  const char* pair_fault = nullptr;
  const char* normal_fault = nullptr;
  int normal_fault_value = 0;
  // While each corner's normal number is its vertex number: normal_corners left empty.
  bool follows_vertices = true;
  // The f lines of the part, and its l, usemtl and mtllib lines, each with the f lines of the
  // part and the v records of the file before it.
  long long f_lines = 0;
  std::vector<Obj_format::Attributes::Line_mark> marks;

  // Whether the face at the scan position names pairs: its first corner does (v/t, v/t/n).
  bool names_pairs(const Text_scanner& in) const
  {
    const char* start = in.position();
    const char* end = start + in.remaining();
    int v, t;
    const char* after = Text_scanner::parse_int(start, end, v);
    return pair_fault == nullptr && after != start && after != end && *after == '/' &&
           Text_scanner::parse_int(after + 1, end, t) != after + 1;
  }
  // One more pair number t of a face read at the scan position; false when it names none.
  bool name_pair(int t, const Text_scanner& in)
  {
    const int number = absolute_number(t, pairs_read);
    if (number < 1) {
      pair_fault = in.position();
      return false;
    }
    // Room, at the first pair named, for corners of 4 characters or more in the rest of the
    // part ("1/1 ").
    if (texture_corners.capacity() == 0)
      Output_array::reserve(texture_corners, in.remaining() / 4 + 2);
    texture_corners.push_back(number - 1);
    return true;
  }
  // The pair numbers of the face at the scan position, read apart as read_texture reads them
  // (for a face of v//n corners, whose corners the face pass reads otherwise); the scan left
  // where it was.
  void read_texture_face(Text_scanner& in)
  {
    const char* start = in.position();
    int t;
    while (read_texture_corner(in, t) && name_pair(t, in)) {
    }
    texture_corners.push_back(-1);
    in.seek(start);
  }
  // A corner's normal number as the file gives it (0 for none), read at the scan position;
  // entries the part's corners so far, this corner's vertex last.
  void name_normal(int normal, const Text_scanner& in, const std::vector<int>& entries)
  {
    if (normal == 0) {
      unnamed = true;
      return;
    }
    const int number = absolute_number(normal, normals_read);
    if (number < 1 || number > normal_pool) {
      if (normal_fault == nullptr) {
        normal_fault = in.position();
        normal_fault_value = normal;
      }
      return;
    }
    if (unnamed)
      return;
    if (follows_vertices) {
      if (number - 1 == entries.back())
        return;
      // The corners before this one named their own vertices.
      follows_vertices = false;
      normal_corners.reserve(entries.size());
      std::copy_if(entries.begin(), entries.end() - 1, std::back_inserter(normal_corners),
                   [](int entry) { return entry != -1; });
    }
    normal_corners.push_back(number - 1);
  }
};

// The faces of a part, records the v records before it, into part up to its first fault; a
// faulty face leaves none of its corners there. With attributes, what the faces name of the
// texture pairs and normals too.
void read_face_part(Text_scanner& in, long long records, int vertex_number, Face_parts::Part& part,
                    Face_attributes* attributes)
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
    auto count = [&](std::string_view token) {
      if (token == "v")
        ++records;
      else if (attributes != nullptr && token == "vt")
        ++attributes->pairs_read;
      else if (attributes != nullptr && token == "vn")
        ++attributes->normals_read;
      else if (Line_kind kind;
               attributes != nullptr && line_mark(token, in.position() + in.remaining(), kind))
        attributes->marks.push_back({kind, token.data(), attributes->f_lines, records});
    };
    for_each_face(in, count, [&] {
      // A face that begins a line right where the face before it ends ("f " after a line end)
      // is read on here, as for_each_face would hand it over.
      for (;;) {
        face_start = entries.size();
        const char* face_at = in.position();
        bool double_slash = false;
        int v, normal;
        in.skip_space();
        const char* p = in.position();
        const char* end = p + in.remaining();
        bool other_forms = true;
        bool pairs = false;
        if (plain_corner(p, end, v)) {
          // Plain corners name no normal.
          if (attributes != nullptr)
            attributes->unnamed = true;
          // The corners read here as long as they are plain, the rest by read_corner, which
          // skips the same white space before a corner; none when no number stands there.
          do {
            add(v);
            while (++p < end && Text_scanner::is_space(*p)) {
            }
          } while (plain_corner(p, end, v));
          in.seek(p);
          other_forms = p < end && ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-');
        } else {
          // The pairs of a face whose first corner names one (a face whose first corner is
          // plain names none), corner by corner as long as each names one; those of a face of
          // v//n corners (which the corners below read otherwise) read apart.
          pairs = attributes != nullptr && attributes->names_pairs(in);
          if (!face_form(in, double_slash))
            return;
          if (pairs && double_slash) {
            attributes->read_texture_face(in);
            pairs = false;
          }
        }
        const bool face_names_pairs = pairs;
        int pair = 0;
        bool has_pair;
        if (other_forms)
          while (read_corner(in, double_slash, v, normal, pair, has_pair)) {
            add(absolute_number(v, records));
            if (attributes != nullptr) {
              attributes->name_normal(normal, in, entries);
              pairs = pairs && has_pair && attributes->name_pair(pair, in);
            }
          }
        if (face_names_pairs)
          attributes->texture_corners.push_back(-1);
        // A face, counted for the material numbers (an f line without corners, which the
        // return above leaves, is none).
        if (attributes != nullptr)
          ++attributes->f_lines;
        part.end_face(entries.data() + face_start, entries.size() - face_start, face_start,
                      face_at);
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

// The arrays of the parts (each taken by from) one after another in all, copied into place on
// the library's threads; the parts' arrays are let go.
template <typename T, typename Part, typename From>
void join_parts(std::vector<Part>& parts, From from, std::vector<T>& all)
{
  std::vector<std::size_t> place(1, 0);
  for (Part& part : parts)
    place.push_back(place.back() + from(part).size());
  all = std::vector<T>();
  Output_array::resize(all, place.back());
  Thread_pool::run(static_cast<int>(parts.size()), [&](int p) {
    std::vector<T>& values = from(parts[static_cast<std::size_t>(p)]);
    std::copy(values.begin(), values.end(),
              all.begin() + static_cast<std::ptrdiff_t>(place[static_cast<std::size_t>(p)]));
    values = std::vector<T>();
  });
}

// The vt and vn lines of the vertex parts in file order, their first faults, and the lines of
// each before each part's first face; the colours when every part has them, and the l, usemtl
// and mtllib lines before each part's first face (their v records counted from the text's
// start), records_before the v records before each part.
void gather_attribute_lines(std::vector<Vertex_part>& results,
                            const std::vector<long long>& records_before,
                            Obj_format::Attributes& attributes)
{
  attributes = Obj_format::Attributes();
  long long pairs = 0, normals = 0;
  for (std::size_t p = 0; p < results.size(); ++p) {
    Vertex_part& result = results[p];
    attributes.pairs_before_faces.push_back(pairs + result.pair_lines_before_face);
    attributes.normals_before_faces.push_back(normals + result.normal_lines_before_face);
    if (result.first_face == nullptr) {
      attributes.pairs_before_faces.back() = pairs + result.pair_lines;
      attributes.normals_before_faces.back() = normals + result.normal_lines;
    }
    pairs += result.pair_lines;
    normals += result.normal_lines;
    if (attributes.pair_line_fault == nullptr)
      attributes.pair_line_fault = result.pair_fault;
    if (attributes.normal_line_fault == nullptr)
      attributes.normal_line_fault = result.normal_fault;
    attributes.every_vertex_colored = attributes.every_vertex_colored && result.colored;
    attributes.vertex_marks_per_part.push_back(result.marks.size());
    for (Obj_format::Attributes::Line_mark& mark : result.marks) {
      mark.v_before += records_before[p];
      attributes.marks.push_back(mark);
    }
  }
  attributes.normal_lines = normals;
  join_parts(
      results, [](Vertex_part& part) -> std::vector<double>& { return part.pairs; },
      attributes.pairs);
  join_parts(
      results, [](Vertex_part& part) -> std::vector<double>& { return part.normals; },
      attributes.normals);
  if (attributes.every_vertex_colored)
    join_parts(
        results, [](Vertex_part& part) -> std::vector<double>& { return part.colors; },
        attributes.colors);
}

// The faces' attributes of the parts in file order, and their first faults; the l, usemtl and
// mtllib lines of both passes in file order, their f lines counted from the text's start.
// parts are the face parts as they were placed in the connectivity's index.
void gather_face_attributes(std::vector<Face_attributes>& named,
                            const std::vector<Face_parts::Part>& parts,
                            const Connectivity& connectivity, Obj_format::Attributes& attributes)
{
  attributes.every_corner_named = true;
  attributes.normals_follow_vertices = true;
  std::vector<Obj_format::Attributes::Line_mark> marks;
  marks.reserve(attributes.marks.size());
  std::size_t vertex_marks = 0;
  long long f_lines = 0;
  for (std::size_t p = 0; p < named.size(); ++p) {
    Face_attributes& part = named[p];
    if (attributes.pair_fault == nullptr)
      attributes.pair_fault = part.pair_fault;
    if (attributes.normal_fault == nullptr && part.normal_fault != nullptr) {
      attributes.normal_fault = part.normal_fault;
      attributes.normal_fault_value = part.normal_fault_value;
    }
    attributes.every_corner_named = attributes.every_corner_named && !part.unnamed;
    attributes.normals_follow_vertices =
        attributes.normals_follow_vertices && part.follows_vertices;
    for (std::size_t k = 0; k < attributes.vertex_marks_per_part[p]; ++k, ++vertex_marks) {
      marks.push_back(attributes.marks[vertex_marks]);
      marks.back().f_lines_before += f_lines;
    }
    for (Obj_format::Attributes::Line_mark& mark : part.marks) {
      mark.f_lines_before += f_lines;
      marks.push_back(mark);
    }
    f_lines += part.f_lines;
  }
  attributes.marks = std::move(marks);
  attributes.f_lines = f_lines;
  join_parts(
      named, [](Face_attributes& part) -> std::vector<int>& { return part.texture_corners; },
      attributes.texture_corners);
  attributes.normal_corners = std::vector<int>();
  if (attributes.every_corner_named && !attributes.normals_follow_vertices) {
    // The parts whose corners named their own vertices take their normal numbers from the
    // index.
    const int* index = connectivity.get_index();
    Thread_pool::run(static_cast<int>(named.size()), [&](int p) {
      Face_attributes& part = named[static_cast<std::size_t>(p)];
      if (!part.follows_vertices)
        return;
      const Face_parts::Part& placed = parts[static_cast<std::size_t>(p)];
      part.normal_corners.reserve(placed.length);
      std::copy_if(index + placed.place, index + placed.place + placed.length,
                   std::back_inserter(part.normal_corners), [](int entry) { return entry != -1; });
    });
    join_parts(
        named, [](Face_attributes& part) -> std::vector<int>& { return part.normal_corners; },
        attributes.normal_corners);
  }
  for (Face_attributes& part : named)
    part = Face_attributes();
}

} // namespace

void Obj_format::read_vertices(Text_scanner& in, Point_set& set, const std::string& path,
                               Attributes* attributes)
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
  Text_scanner::read_parts(in.part_rules(), starts, [&](int p, Text_scanner& part) {
    Vertex_part result;
    result.xyz = std::move(results[static_cast<std::size_t>(p)].xyz);
    result.attributes = attributes != nullptr;
    result.colored = attributes != nullptr;
    read_vertex_part(part, part.remaining(), result);
    results[static_cast<std::size_t>(p)] = std::move(result);
  });

  // The first fault in the text; else every part's vertices in order, the first part's array
  // taken over and the others copied into place on several threads.
  std::vector<Text_scanner::Mark> part_marks, face_marks;
  std::vector<std::size_t> place(1, 0);
  std::vector<long long> records_before;
  long long before = 0;
  for (int p = 0; p < parts; ++p) {
    const Vertex_part& result = results[static_cast<std::size_t>(p)];
    records_before.push_back(before);
    if (result.fault) {
      if (result.fault_at != nullptr)
        in.seek(result.fault_at);
      in.fail();
    }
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
  if (attributes != nullptr)
    gather_attribute_lines(results, records_before, *attributes);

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
                               const std::string& path, Attributes* attributes)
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
  std::vector<Face_parts::Part> results(static_cast<std::size_t>(parts));
  // The faces' attributes, part by part, from the vt and vn lines before each part's first
  // face on (as the vertex pass of this text counted them).
  std::vector<Face_attributes> named;
  if (attributes != nullptr && left_starts != nullptr &&
      attributes->pairs_before_faces.size() == faces.size()) {
    named.resize(faces.size());
    for (std::size_t p = 0; p < named.size(); ++p) {
      named[p].pairs_read = attributes->pairs_before_faces[p];
      named[p].normals_read = attributes->normals_before_faces[p];
      named[p].normal_pool = attributes->normal_lines;
    }
  }
  const bool reported = Progress_task::reports_here();
  Thread_pool::run(parts, [&](int p) {
    const Text_scanner::Mark& from = faces[static_cast<std::size_t>(p)];
    const char* part_last = starts[static_cast<std::size_t>(p) + 1].position;
    if (from.position == part_last)
      return;
    Text_scanner part(in.part_rules(), from.position, part_last);
    Face_parts::Part result;
    // A face line of n corners takes 2n + 1 characters at least: the entries are not copied
    // while they grow.
    Output_array::reserve(result.entries,
                          static_cast<std::size_t>(part_last - from.position) / 2 + 1);
    read_face_part(part, from.records, vertex_number, result,
                   named.empty() ? nullptr : &named[static_cast<std::size_t>(p)]);
    results[static_cast<std::size_t>(p)] = std::move(result);
    if (reported)
      Progress_task::advance(static_cast<double>(part_last - from.position));
  });
  if (reported)
    Progress_task::cancel_point();
  Face_parts::append(
      in, connectivity, results, INT_MAX, [&](const Face_parts::Part& part, int polygon) {
        if (part.fault == vertex_fault)
          quill_fail_at(Face_parts::vertex_fault_place(in, part, polygon, vertex_number),
                        "ERROR in load_obj_file %s in Connectivity, polygon %d uses vertex %d but "
                        "the file has %d vertices\n",
                        path.c_str(), polygon, part.fault_value, vertex_number);
        if (part.fault_at != nullptr)
          in.seek(part.fault_at);
        in.fail();
      });
  if (!named.empty())
    gather_face_attributes(named, results, connectivity, *attributes);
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
  auto count = [&](std::string_view token) { pairs_read += token == "vt"; };
  for_each_face(in, count, [&] {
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

} // namespace quillmoor
