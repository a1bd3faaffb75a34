// The PLY header rules: the header lines, and the roles and kept numbers of the properties.
#include "mesh/io/Ply_header.hpp"

#include "common/fail.hpp"
#include "mesh/io/Ply_format.hpp"

#include <algorithm>
#include <charconv>
#include <climits>

namespace quillmoor
{
namespace ply
{

namespace
{

// Matches the whole word and its case: "uchar" and "uint8" both give Type::uint8, while "UCHAR"
// gives false. On false, type is left as it was.
bool parse_type(std::string_view word, Type& type)
{
  static constexpr struct {
    const char* name;
    Type type;
  } names[] = {{"char", Type::int8},      {"int8", Type::int8},       {"uchar", Type::uint8},
               {"uint8", Type::uint8},    {"short", Type::int16},     {"int16", Type::int16},
               {"ushort", Type::uint16},  {"uint16", Type::uint16},   {"int", Type::int32},
               {"int32", Type::int32},    {"uint", Type::uint32},     {"uint32", Type::uint32},
               {"float", Type::float32},  {"float32", Type::float32}, {"double", Type::float64},
               {"float64", Type::float64}};
  for (const auto& entry : names)
    if (word == entry.name) {
      type = entry.type;
      return true;
    }
  return false;
}

bool blank(char c)
{
  return c == ' ' || c == '\t';
}

// Splits at runs of blanks, so no word is empty and a line of blanks gives an empty vector. The
// words are views into line and hold only as long as its text does.
std::vector<std::string_view> words_of(std::string_view line)
{
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i]))
      ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i]))
      ++i;
    if (i > start)
      words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Bytes above '~' fail whether char is signed or not: as negative values they fall below ' ', as
// positive ones above '~'. A carriage return inside the line fails too.
bool printable(std::string_view line)
{
  for (char c : line)
    if (!(c == '\t' || (c >= ' ' && c <= '~')))
      return false;
  return true;
}

bool parse_count(std::string_view word, long long& count)
{
  const char* end = word.data() + word.size();
  const std::from_chars_result result = std::from_chars(word.data(), end, count);
  // The number must take up the whole word, so "12x", "-1" and a value beyond long long all fail.
  // Count may have been changed by then, so it is of use only on true.
  return result.ec == std::errc() && result.ptr == end && count >= 0;
}

// Also used for the scalar properties of faces. Several names share a role: where an element has
// both red and diffuse_red, the reader takes the value of the later one.
Role vertex_role(const std::string& name)
{
  static constexpr struct {
    const char* name;
    Role role;
  } names[] = {{"x", role_x},
               {"y", role_y},
               {"z", role_z},
               {"nx", role_nx},
               {"ny", role_ny},
               {"nz", role_nz},
               {"red", role_red},
               {"green", role_green},
               {"blue", role_blue},
               {"alpha", role_alpha},
               {"diffuse_red", role_red},
               {"diffuse_green", role_green},
               {"diffuse_blue", role_blue},
               {"diffuse_alpha", role_alpha},
               {"u", role_u},
               {"v", role_v},
               {"s", role_u},
               {"t", role_v},
               {"texture_u", role_u},
               {"texture_v", role_v},
               {"texture_s", role_u},
               {"texture_t", role_v}};
  for (const auto& entry : names)
    if (name == entry.name)
      return entry.role;
  return role_skip;
}

bool has_role(const Element& element, Role role)
{
  for (const Property& property : element.properties)
    if (property.role == role)
      return true;
  return false;
}

// Walks the roles by number, so it relies on the order of the Role enumerators, as do the range
// tests in keep_roles and scale_colours.
bool has_any(const Element& element, Role first, Role last)
{
  for (int role = first; role <= last; ++role)
    if (has_role(element, static_cast<Role>(role)))
      return true;
  return false;
}

// Keeps the roles of the given range only where wanted.
void keep_roles(Element& element, Role first, Role last, bool wanted)
{
  for (Property& property : element.properties)
    if (property.role >= first && property.role <= last && !wanted)
      property.role = role_skip;
}

// A uchar colour gets the divisor 255, so that a stored 51 is read as 0.2. Floating colours keep
// the divisor 1 and pass unchanged.
void scale_colours(Element& element)
{
  for (Property& property : element.properties)
    if (property.role >= role_red && property.role <= role_alpha && is_integer(property.type))
      property.divisor = type_maximum(property.type);
}

} // namespace

[[noreturn]] void Header::header_fault(int line) const
{
  Failure_place place;
  place.line = line;
  place.reason = "not a PLY header line";
  quill_fail_at(place, "ERROR in PLY file %s: header line %d is not a PLY header line\n",
                path.c_str(), line);
}

std::size_t Header::read(std::string_view text)
{
  std::size_t at = 0;
  int line_number = 0;
  // With complete true, read_lines either reaches end_header or ends in a fault, so its result
  // needs no test here.
  read_lines(text, true, at, line_number);
  return at;
}

bool Header::read_lines(std::string_view text, bool complete, std::size_t& at, int& line_number)
{
  for (;;) {
    std::size_t line_end = at < text.size() ? text.find('\n', at) : std::string_view::npos;
    // Returns before at or line_number moves, so the caller can come back with more text and the
    // unfinished line is read again from its start. What earlier lines declared stays in this
    // Header, so the same object must go on.
    if (line_end == std::string_view::npos && !complete)
      return false;
    if (at >= text.size()) {
      if (line_number == 0)
        quill_fail("ERROR in PLY file %s: it does not begin with a ply line\n", path.c_str());
      quill_fail("ERROR in PLY file %s: the header has no end_header line\n", path.c_str());
    }
    // The last line of a complete text may lack its newline; it then runs to the end of the text.
    if (line_end == std::string_view::npos)
      line_end = text.size();
    std::string_view line = text.substr(at, line_end - at);
    at = line_end + 1;
    // Lines may end in CR LF; without this the last word of each would carry the carriage return
    // and match no keyword, type or name.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // Blank and comment lines are counted as well, so the numbers in messages are those of the
    // file's lines.
    ++line_number;
    const std::vector<std::string_view> words = words_of(line);
    if (line_number == 1) {
      if (words.size() != 1 || words[0] != "ply")
        quill_fail("ERROR in PLY file %s: it does not begin with a ply line\n", path.c_str());
      continue;
    }
    if (words.empty())
      continue;
    const std::string_view keyword = words[0];
    // Comments may be in any encoding; the rest of the header must be plain text.
    if (keyword == "comment" || keyword == "obj_info")
      continue;
    if (!printable(line))
      quill_fail("ERROR in PLY file %s: header line %d is not text\n", path.c_str(), line_number);
    if (keyword == "format") {
      if (words.size() != 3)
        header_fault(line_number);
      if (words[1] == "ascii")
        encoding = Encoding::ascii;
      else if (words[1] == "binary_little_endian")
        encoding = Encoding::little_endian;
      else if (words[1] == "binary_big_endian")
        encoding = Encoding::big_endian;
      else
        quill_fail("ERROR in PLY file %s: header line %d is an unknown format line\n", path.c_str(),
                   line_number);
      has_format = true;
    } else if (keyword == "element") {
      Element element;
      // Any count that fits long long passes here; assign_roles holds the vertex and face counts
      // to INT_MAX.
      if (words.size() != 3 || !parse_count(words[2], element.count))
        header_fault(line_number);
      element.name = std::string(words[1]);
      elements.push_back(std::move(element));
    } else if (keyword == "property") {
      // A property belongs to the element declared last before it, so one that comes ahead of
      // every element has no owner.
      if (elements.empty())
        header_fault(line_number);
      elements.back().properties.push_back(read_property(words, line_number));
    } else if (keyword == "end_header") {
      if (words.size() != 1)
        header_fault(line_number);
      // The format line may stand anywhere between the ply line and end_header; only its absence
      // is a fault.
      if (!has_format)
        quill_fail("ERROR in PLY file %s: the header has no format line\n", path.c_str());
      // Where end_header ends the text without a newline, at is one past the end: for 100 bytes,
      // line_end is 100 and at 101. The cut to 100 gives an empty body that starts within the
      // text.
      at = std::min(at, text.size());
      return true;
    } else if (std::all_of(keyword.begin(), keyword.end(),
                           [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; })) {
      // A word of lower-case letters and underscores is taken for a keyword misspelt.
      header_fault(line_number);
    } else {
      // A line that begins with no keyword at all, such as the bare "Created by Blender ..."
      // line of some exporters.
      Failure_place place;
      place.line = line_number;
      quill_warn_at(place, "Warning: PLY file %s: header line %d begins with no keyword; skipped\n",
                    path.c_str(), line_number);
    }
  }
}

// Takes "property float x" (three words) or "property list uchar int vertex_indices" (five: the
// length's type, then the items' type). A three-word line with list in second place goes on to
// parse_type, which does not know "list" as a type.
Property Header::read_property(const std::vector<std::string_view>& words, int line_number) const
{
  Property property;
  std::string_view type_word;
  if (words.size() == 3) {
    type_word = words[1];
  } else if (words.size() == 5 && words[1] == "list") {
    property.list = true;
    if (!parse_type(words[2], property.count_type))
      not_a_type(words[2], line_number);
    if (!is_integer(property.count_type))
      quill_fail("ERROR in PLY file %s: header line %d has a list length of a floating type\n",
                 path.c_str(), line_number);
    type_word = words[3];
  } else {
    header_fault(line_number);
  }
  if (!parse_type(type_word, property.type))
    not_a_type(type_word, line_number);
  property.name = std::string(words.back());
  return property;
}

[[noreturn]] void Header::not_a_type(std::string_view word, int line_number) const
{
  Failure_place place;
  place.line = line_number;
  place.reason = "'" + std::string(word.substr(0, 64)) + "' is not a PLY type";
  // The word is a view with no terminating null, so the precision bounds what is printed, to 64
  // characters at most.
  quill_fail_at(place, "ERROR in PLY file %s: header line %d: %.*s is not a PLY type\n",
                path.c_str(), line_number, static_cast<int>(std::min<std::size_t>(word.size(), 64)),
                word.data());
}

// Runs after the header is read and before assign_kept, which numbers whatever is left with
// role_skip here. Vertex properties are settled first, because the face's colours, normals and
// texcoord list get roles only where the vertices have none.
void Header::assign_roles()
{
  for (std::size_t e = 0; e < elements.size(); ++e) {
    // Only the first element of each name is taken; a later one stays Element_kind::other.
    if (elements[e].name == "vertex" && vertices < 0)
      vertices = static_cast<int>(e);
    if (elements[e].name == "face" && faces < 0)
      faces = static_cast<int>(e);
  }
  if (vertices < 0)
    quill_fail("ERROR in PLY file %s: the header declares no vertex element\n", path.c_str());
  Element& vertex = elements[static_cast<std::size_t>(vertices)];
  for (Property& property : vertex.properties)
    if (!property.list)
      property.role = vertex_role(property.name);
  if (!has_role(vertex, role_x) || !has_role(vertex, role_y) || !has_role(vertex, role_z))
    quill_fail("ERROR in PLY file %s: element vertex has no x, y and z\n", path.c_str());
  // One of nx, ny and nz is enough, and one of red, green and blue; the reader fills in 0 for a
  // missing component. Texture coordinates need both u and v.
  vertex_normals = has_any(vertex, role_nx, role_nz);
  vertex_colours = has_any(vertex, role_red, role_blue);
  vertex_texture = has_role(vertex, role_u) && has_role(vertex, role_v);
  // Alpha without any of red, green and blue loses its role, as does u without v on the next line.
  // Back at role_skip, they are kept as plain properties by assign_kept.
  keep_roles(vertex, role_red, role_alpha, vertex_colours);
  keep_roles(vertex, role_u, role_v, vertex_texture);
  scale_colours(vertex);
  // The mesh index holds vertex numbers as int, and the reader narrows each to int once it is
  // known to be below this count.
  if (vertex.count > INT_MAX)
    quill_fail("ERROR in PLY file %s: element vertex has more records than a mesh holds\n",
               path.c_str());

  if (faces < 0)
    return;
  Element& face = elements[static_cast<std::size_t>(faces)];
  for (Property& property : face.properties) {
    if (property.list) {
      // The first list of either name gives the corners; a second one keeps role_skip and ends up
      // among the kept properties.
      if ((property.name == "vertex_indices" || property.name == "vertex_index") &&
          !has_role(face, role_corners)) {
        if (!is_integer(property.type))
          quill_fail("ERROR in PLY file %s: the vertex indices of element face are of a "
                     "floating type\n",
                     path.c_str());
        property.role = role_corners;
      } else if (property.name == "texcoord" && !vertex_texture &&
                 !has_role(face, role_corner_pairs)) {
        property.role = role_corner_pairs;
      }
      continue;
    }
    const Role role = vertex_role(property.name);
    // When the vertices have colours, a face's red stays at role_skip and is kept as a property,
    // and likewise for normals. Names such as x or u never get a role on a face.
    if ((role >= role_red && role <= role_alpha && !vertex_colours) ||
        (role >= role_nx && role <= role_nz && !vertex_normals))
      property.role = role;
  }
  if (!has_role(face, role_corners))
    quill_fail("ERROR in PLY file %s: element face has no vertex_indices list\n", path.c_str());
  face_colours = has_any(face, role_red, role_blue);
  face_normals = has_any(face, role_nx, role_nz);
  keep_roles(face, role_red, role_alpha, face_colours);
  face_texture = has_role(face, role_corner_pairs);
  scale_colours(face);
  if (face.count > INT_MAX)
    quill_fail("ERROR in PLY file %s: element face has more records than a mesh holds\n",
               path.c_str());
}

// Numbers run on across the elements: with quality left over in vertex, flags in face and weight
// in edge, they get 0, 1 and 2. The reader's declare_kept adds its Mesh_property entries in this
// same order and uses the number as their index, so the two loops must stay in step.
void Header::assign_kept()
{
  int kept = 0;
  for (std::size_t e = 0; e < elements.size(); ++e) {
    if (kind_of(e) == Element_kind::other &&
        (elements[e].name == "vertex" || elements[e].name == "face"))
      continue;
    for (Property& property : elements[e].properties)
      if (property.role == role_skip)
        property.kept = kept++;
  }
}

// An element that was not found has the number -1, which equals no e, so without faces nothing is
// taken for the face element.
Element_kind Header::kind_of(std::size_t e) const
{
  return static_cast<int>(e) == vertices ? Element_kind::vertex
         : static_cast<int>(e) == faces  ? Element_kind::face
                                         : Element_kind::other;
}

} // namespace ply

Mesh_content Ply_format::content(std::string_view head)
{
  // The line end is part of the match, so a text beginning "plywood" gives none, and so does one
  // that stops right after "ply". A head shorter than the match is simply compared as it is.
  return head.substr(0, 4) == "ply\n" || head.substr(0, 5) == "ply\r\n" ? Mesh_content::certain
                                                                        : Mesh_content::none;
}

} // namespace quillmoor
