// The STL format rules: binary and ASCII facets, welding into shared vertices, writing.
#include "mesh/io/Stl_format.hpp"

#include "common/Table_allocator.hpp"
#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "common/progress.hpp"
#include "mesh/io/Byte_order.hpp"
#include "mesh/io/Mesh_formats.hpp"
#include "mesh/io/Plain_decimal.hpp"
#include "mesh/io/Stl_weld.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace quillmoor
{

namespace
{

using stl::corner_coordinates;
using stl::Corner_key_of;
using stl::least_bytes_per_part;
using stl::weld;

std::uint32_t load_u32(const unsigned char* p)
{
  return byte_order::load_little<std::uint32_t>(p);
}

float load_float(const unsigned char* p)
{
  return byte_order::load_little<float>(p);
}

// The corners of binary facets (50 bytes each: 12 of normal, three corners of three floats,
// the attribute word), whose vertex numbers go to the index: each facet's three, then -1.
struct Binary_corners {
  using Real = float;
  const unsigned char* facets;
  std::size_t count;

  void xyz(std::size_t c, float* out) const
  {
    const unsigned char* p = facets + 50 * (c / 3) + 12 + 12 * (c % 3);
    for (int k = 0; k < 3; ++k)
      out[k] = load_float(p + 4 * k);
  }
  static std::size_t entry(std::size_t c) { return c + c / 3; }
};

// The corners of ASCII facets as read, x y z each, whose vertex numbers go to an array of
// their own.
template <typename Value> struct Read_corners {
  using Real = Value;
  const Real* values;
  std::size_t count;

  void xyz(std::size_t c, Real* out) const { std::memcpy(out, values + 3 * c, 3 * sizeof(Real)); }
  static std::size_t entry(std::size_t c) { return c; }
};

void read_binary(const std::string& path, std::string_view bytes, Mesh_arrays& mesh)
{
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint64_t facets = load_u32(data + 80);
  if (84 + 50 * facets > bytes.size()) {
    Failure_place place;
    place.byte = static_cast<long long>(bytes.size());
    place.reason = "the facet count " + std::to_string(facets) + " needs " +
                   std::to_string(84 + 50 * facets) + " bytes";
    quill_fail_at(place, "ERROR in STL file %s: the binary body ends within facet %llu of %llu\n",
                  path.c_str(), static_cast<unsigned long long>((bytes.size() - 84) / 50),
                  static_cast<unsigned long long>(facets));
  }
  if (facets > INT_MAX / 4)
    quill_fail("ERROR in STL file %s: more facets than a mesh holds\n", path.c_str());
  Mesh_arrays::reserve_in_huge_pages(mesh.index, 4 * facets);
  mesh.index.resize(4 * facets);
  for (std::size_t f = 0; f < facets; ++f)
    mesh.index[4 * f + 3] = -1;
  weld(Binary_corners{data + 84, 3 * facets}, 50 * facets, mesh.index.data(), mesh.positions);
}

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

// The words of an ASCII file with their line numbers, or of a part of it (whose faults break
// the part off).
class Stl_words
{
public:
  Stl_words(const std::string& path, std::string_view text, bool part = false)
      : path(path), p(text.data()), end(text.data() + text.size()), part(part)
  {
  }

  // The next word; false at the end of the text.
  bool next(std::string_view& word)
  {
    skip_white();
    if (p == end) {
      at_end = true;
      return false;
    }
    const char* start = p;
    while (p < end && !white(*p))
      ++p;
    word = std::string_view(start, static_cast<std::size_t>(p - start));
    return true;
  }

  // The next word is keyword; compared where it stands, without finding its end first.
  void expect(const char* keyword)
  {
    skip_white();
    const std::size_t n = std::strlen(keyword);
    if (static_cast<std::size_t>(end - p) > n && same_word(std::string_view(p, n), keyword) &&
        white(p[n])) {
      p += n;
      return;
    }
    std::string_view word;
    if (!next(word) || !same_word(word, keyword))
      fault(keyword);
  }

  // A float as strtof, or a double as strtod, converts it.
  template <typename Real = float> Real number()
  {
    skip_white();
    Real value;
    if (p < end) {
      // A plain decimal is converted where it stands.
      const char* first = p + (*p == '+' && end - p > 1 && !white(p[1]));
      const char* stop = Plain_decimal::convert(first, end, value);
      if (stop != nullptr && (stop == end || white(*stop))) {
        p = stop;
        return value;
      }
    }
    std::string_view word;
    if (!next(word))
      fault("a number");
    const char* first = word.data() + (word[0] == '+' && word.size() > 1);
    const char* last = word.data() + word.size();
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ptr != last ||
        (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
      fault("a number");
    // from_chars leaves value alone out of range: it becomes what strtof gives (infinity or 0).
    if (result.ec == std::errc::result_out_of_range)
      value = std::is_same_v<Real, float>
                  ? std::strtof(std::string(first, last).c_str(), nullptr)
                  : static_cast<Real>(std::strtod(std::string(first, last).c_str(), nullptr));
    return value;
  }

  [[noreturn]] void too_many_facets() const
  {
    if (part)
      throw Part_fault();
    quill_fail("ERROR in STL file %s: more facets than a mesh holds\n", path.c_str());
  }

  // Passes the rest of the current line (a solid's name).
  void skip_line()
  {
    while (p < end && *p != '\n')
      ++p;
  }

  [[noreturn]] void fault(const char* expected) const
  {
    if (part)
      throw Part_fault();
    Failure_place place;
    place.line = line;
    place.reason = std::string(expected) + (at_end ? " expected where the file ends" : " expected");
    if (at_end)
      quill_fail_at(place, "ERROR in STL file %s: the file ends where %s is expected\n",
                    path.c_str(), expected);
    quill_fail_at(place, "ERROR in STL file %s: line %lld: %s expected\n", path.c_str(), line,
                  expected);
  }

private:
  static bool white(char c) { return Text_scanner::is_space(c); }

  void skip_white()
  {
    while (p < end && white(*p)) {
      line += *p == '\n';
      ++p;
    }
  }

  const std::string& path;
  const char* p;
  const char* end;
  long long line = 1;
  bool at_end = false;
  bool part;
};

// The facets of ASCII text: the corners' coordinates as read, and in the index their corner
// numbers (from 0) with a -1 after each facet's.
template <typename Real> struct Read_facets {
  std::vector<Real> xyz;
  std::vector<int> index;
};

// Where the reading of ASCII text ended: between facets or after an endsolid line.
enum class Text_end { between_facets, after_solid };

// Reads the words up to their end into facets, from the solid line at their start when
// opening, otherwise from the first facet.
template <typename Real>
Text_end read_facets(Stl_words& words, bool opening, Read_facets<Real>& facets)
{
  std::vector<Real>& xyz_read = facets.xyz;
  std::vector<int>& index = facets.index;
  std::string_view word;
  if (opening) {
    if (!words.next(word) || !same_word(word, "solid"))
      words.fault("solid");
    words.skip_line();
  }
  for (;;) {
    if (!words.next(word))
      return Text_end::between_facets;
    if (same_word(word, "endsolid")) {
      words.skip_line();
      if (!words.next(word))
        return Text_end::after_solid;
      if (!same_word(word, "solid"))
        words.fault("solid");
      words.skip_line();
      continue;
    }
    if (!same_word(word, "facet"))
      words.fault("facet or endsolid");
    words.expect("normal");
    for (int k = 0; k < 3; ++k)
      words.number();
    words.expect("outer");
    words.expect("loop");
    int corners = 0;
    for (;;) {
      if (!words.next(word))
        words.fault("vertex or endloop");
      if (same_word(word, "endloop"))
        break;
      if (!same_word(word, "vertex"))
        words.fault("vertex or endloop");
      for (int k = 0; k < 3; ++k)
        xyz_read.push_back(words.number<Real>());
      if (index.size() >= INT_MAX - 1)
        words.too_many_facets();
      index.push_back(static_cast<int>(xyz_read.size() / 3 - 1));
      ++corners;
    }
    if (corners < 3)
      words.fault("a third vertex");
    index.push_back(-1);
    words.expect("endfacet");
  }
}

// The first word of the line at p is facet, in any case.
bool facet_line(const char* p, const char* end)
{
  while (p < end && (*p == ' ' || *p == '\t'))
    ++p;
  return end - p >= 5 && same_word(std::string_view(p, 5), "facet") &&
         (end - p == 5 || Text_scanner::is_space(p[5]));
}

// The starts of parts text [first, last) is cut into, followed by last: each part after the
// first begins at a line whose first word is facet.
std::vector<const char*> facet_parts(const char* first, const char* last, int parts)
{
  std::vector<const char*> starts(static_cast<std::size_t>(parts) + 1, last);
  starts[0] = first;
  const std::size_t size = static_cast<std::size_t>(last - first);
  for (std::size_t p = 1; p < static_cast<std::size_t>(parts); ++p) {
    const char* at = std::max(first + size / static_cast<std::size_t>(parts) * p, starts[p - 1]);
    while (at < last && !(at > first && at[-1] == '\n' && facet_line(at, last))) {
      const void* found = std::memchr(at, '\n', static_cast<std::size_t>(last - at));
      at = found != nullptr ? static_cast<const char*>(found) + 1 : last;
    }
    starts[p] = at;
  }
  return starts;
}

// ASCII text of 1 MiB or more, on several threads, read in parts cut at lines that begin with
// facet. False when it is read by one thread, or when a part holds a fault or does not end as
// the text whole would there (between facets, or at the end after an endsolid line): then the
// text is to be read whole.
template <typename Real>
bool read_facets_in_parts(const std::string& path, std::string_view text, Read_facets<Real>& facets)
{
  const char* first = text.data();
  const char* last = first + text.size();
  const int parts = Text_scanner::reading_parts(first, last);
  if (parts <= 1)
    return false;
  const std::vector<const char*> starts = facet_parts(first, last, parts);
  std::vector<Read_facets<Real>> read(static_cast<std::size_t>(parts));
  std::vector<Text_end> ends(static_cast<std::size_t>(parts));
  if (!run_parts(parts, [&](int part) {
        const std::size_t p = static_cast<std::size_t>(part);
        Stl_words words(
            path, std::string_view(starts[p], static_cast<std::size_t>(starts[p + 1] - starts[p])),
            true);
        ends[p] = read_facets(words, p == 0, read[p]);
      }))
    return false;
  // Each part that reads a word must begin where the one before ended between facets, and
  // the last must end after an endsolid line; an empty part reads nothing.
  Text_end end = ends[0];
  for (std::size_t p = 1; p < ends.size(); ++p) {
    if (starts[p] == starts[p + 1])
      continue;
    if (end != Text_end::between_facets)
      return false;
    end = ends[p];
  }
  if (end != Text_end::after_solid)
    return false;
  std::vector<std::size_t> xyz_at(read.size() + 1, 0), index_at(read.size() + 1, 0);
  for (std::size_t p = 0; p < read.size(); ++p) {
    xyz_at[p + 1] = xyz_at[p] + read[p].xyz.size();
    index_at[p + 1] = index_at[p] + read[p].index.size();
  }
  // Every corner of a facet stands before index entry INT_MAX - 1, as one reading checks.
  if (index_at.back() > static_cast<std::size_t>(INT_MAX))
    return false;
  facets.xyz.resize(xyz_at.back());
  facets.index.resize(index_at.back());
  Thread_pool::run(parts, [&](int part) {
    const std::size_t p = static_cast<std::size_t>(part);
    std::copy(read[p].xyz.begin(), read[p].xyz.end(),
              facets.xyz.begin() + static_cast<std::ptrdiff_t>(xyz_at[p]));
    // The part numbered its corners from its own first.
    const int first_corner = static_cast<int>(xyz_at[p] / 3);
    std::transform(
        read[p].index.begin(), read[p].index.end(),
        facets.index.begin() + static_cast<std::ptrdiff_t>(index_at[p]),
        [first_corner](int corner) { return corner == -1 ? -1 : corner + first_corner; });
    read[p] = Read_facets<Real>();
  });
  return true;
}

// The coordinates read as Real: float, or double for exact reads.
template <typename Real>
void read_ascii(const std::string& path, std::string_view text, Mesh_arrays& mesh)
{
  Read_facets<Real> facets;
  if (!read_facets_in_parts(path, text, facets)) {
    facets = Read_facets<Real>();
    Stl_words words(path, text);
    if (read_facets(words, true, facets) == Text_end::between_facets)
      words.fault("endsolid");
  }
  std::vector<int> numbers(facets.xyz.size() / 3);
  weld(Read_corners<Real>{facets.xyz.data(), numbers.size()}, text.size(), numbers.data(),
       mesh.positions);
  mesh.index = std::move(facets.index);
  const int parts = Thread_pool::parts(mesh.index.size() * sizeof(int), least_bytes_per_part);
  Thread_pool::run(parts, [&](int part) {
    for (std::size_t i = Thread_pool::part_start(mesh.index.size(), parts, part);
         i < Thread_pool::part_start(mesh.index.size(), parts, part + 1); ++i)
      if (mesh.index[i] != -1)
        mesh.index[i] = numbers[static_cast<std::size_t>(mesh.index[i])];
  });
}

// The first word of the text is solid, in any case.
bool starts_with_solid(std::string_view text)
{
  std::size_t i = 0;
  while (i < text.size() && Text_scanner::is_space(text[i]))
    ++i;
  if (text.size() - i < 5)
    return false;
  const std::string_view word = text.substr(i, 5);
  return same_word(word, "solid") && (text.size() - i == 5 || Text_scanner::is_space(text[i + 5]));
}

// Unit normal of the triangle in single precision, 0 0 0 when it has no area.
void facet_normal(const float* a, const float* b, const float* c, float* n)
{
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int k = 0; k < 3; ++k)
    n[k] = length > 0 && std::isfinite(length) ? n[k] / length : 0.0f;
}

// The solid's name: the mesh name with white space and control characters as underscores.
std::string solid_name(const std::string& name)
{
  std::string clean = name.empty() ? "mesh" : name;
  for (char& c : clean)
    if (static_cast<unsigned char>(c) <= ' ' || c == 127)
      c = '_';
  return clean;
}

// Whether text that begins with solid holds bytes no ASCII file has (a NUL or another control
// character than white space): then it is a binary file whose header begins with solid.
bool holds_binary_bytes(std::string_view head)
{
  for (const char c : head.substr(0, Mesh_formats::content_head_bytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' && !Text_scanner::is_space(c))
      return true;
  }
  return false;
}

} // namespace

bool Stl_format::starts_with_solid(std::string_view text)
{
  return quillmoor::starts_with_solid(text);
}

bool Stl_format::same_word(std::string_view word, const char* keyword)
{
  return quillmoor::same_word(word, keyword);
}

Stl_format::Layout Stl_format::layout(std::string_view head, std::uint64_t size)
{
  const bool solid = starts_with_solid(head);
  if (size < 84 || head.size() < 84)
    return solid ? Layout::ascii : Layout::neither;
  const std::uint64_t facets = load_u32(reinterpret_cast<const unsigned char*>(head.data()) + 80);
  const std::uint64_t body = size - 84;
  if (50 * facets == body)
    return Layout::binary;
  if (solid && !holds_binary_bytes(head))
    return Layout::ascii;
  if (50 * facets > body)
    return Layout::count_past_end;
  return body - 50 * facets < 50 ? Layout::binary_with_tail : Layout::facets_after_count;
}

Mesh_content Stl_format::content(std::string_view head, std::uint64_t size)
{
  switch (layout(head, size)) {
  case Layout::binary:
  case Layout::binary_with_tail:
    return Mesh_content::certain;
  case Layout::ascii:
    return Mesh_content::possible;
  default:
    return Mesh_content::none;
  }
}

void Stl_format::read(const std::string& path, Mesh_arrays& mesh)
{
  Text_scanner in;
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
  read(in, path, mesh);
}

const char* Stl_format::read(const Text_scanner& in, const std::string& path, Mesh_arrays& mesh)
{
  mesh = Mesh_arrays();
  const std::string_view bytes = in.bytes();
  const std::uint64_t facets =
      bytes.size() >= 84 ? load_u32(reinterpret_cast<const unsigned char*>(bytes.data()) + 80) : 0;
  const std::uint64_t after = bytes.size() >= 84 ? bytes.size() - 84 : 0;
  switch (layout(bytes, bytes.size())) {
  case Layout::ascii:
    if (in.precision() == Read_precision::exact)
      read_ascii<double>(path, bytes, mesh);
    else
      read_ascii<float>(path, bytes, mesh);
    return "ascii";
  case Layout::neither:
    quill_fail("ERROR in STL file %s: neither an ASCII file (solid ...) nor a binary one (84 + 50 "
               "n bytes)\n",
               path.c_str());
  case Layout::facets_after_count:
    quill_fail("ERROR in STL file %s: the facet count is %llu but %llu bytes follow the header, "
               "%llu whole facets\n",
               path.c_str(), static_cast<unsigned long long>(facets),
               static_cast<unsigned long long>(after), static_cast<unsigned long long>(after / 50));
  case Layout::binary_with_tail: {
    Failure_place place;
    place.byte = static_cast<long long>(84 + 50 * facets);
    quill_warn_at(place, "Warning: %llu bytes after the %llu facets of %s are not read\n",
                  static_cast<unsigned long long>(after - 50 * facets),
                  static_cast<unsigned long long>(facets), path.c_str());
    break;
  }
  default:
    break;
  }
  read_binary(path, bytes, mesh);
  return "binary";
}

void Stl_format::write_facet(Text_writer& out, const float (&corners)[3][3], bool ascii,
                             const double* exact_corners)
{
  float normal[3];
  facet_normal(corners[0], corners[1], corners[2], normal);
  if (ascii) {
    out.text("  facet normal");
    for (float value : normal) {
      out.text(" ");
      out.shortest(value);
    }
    out.text("\n    outer loop\n");
    for (int c = 0; c < 3; ++c) {
      out.text("      vertex");
      for (int k = 0; k < 3; ++k) {
        out.text(" ");
        if (exact_corners != nullptr)
          out.shortest(exact_corners[3 * c + k]);
        else
          out.shortest(corners[c][k]);
      }
      out.text("\n");
    }
    out.text("    endloop\n  endfacet\n");
    return;
  }
  // Twelve floats, then the attribute word 0.
  char record[50] = {};
  float values[12];
  std::memcpy(values, normal, sizeof normal);
  std::memcpy(values + 3, corners, sizeof corners);
  for (int k = 0; k < 12; ++k) {
    byte_order::store_little(values[k], record + 4 * k);
  }
  out.text(std::string_view(record, sizeof record));
}

bool Stl_format::write(const std::string& path, const Mesh_arrays& mesh, bool ascii,
                       const std::string& name)
{
  // Three vertex numbers a triangle: the fan of a convex polygon, ear clipping of the others.
  std::vector<int> triangles;
  Polygon_triangulation::triangulate_index(mesh.positions.data(), mesh.index.data(),
                                           mesh.index.size(), triangles);
  const std::size_t count = triangles.size() / 3;
  if (!ascii && count > UINT32_MAX)
    return false;

  Text_writer out;
  if (!out.open_replace(path))
    return false;
  const std::string solid = solid_name(name);
  if (ascii) {
    out.text("solid ");
    out.text(solid);
    out.text("\n");
  } else {
    // A binary header must not begin with "solid", which readers that trust it take for ASCII.
    std::string header = "binary STL written by Quillmoor";
    header.resize(80, ' ');
    out.text(header);
    const std::uint32_t n = static_cast<std::uint32_t>(count);
    char raw[4];
    byte_order::store_little(n, raw);
    out.text(std::string_view(raw, sizeof raw));
  }
  // Exact readers of ASCII text are given the doubles.
  const bool exact = ascii && mesh.readers == Read_precision::exact;
  for (std::size_t t = 0; t < count; ++t) {
    float corner[3][3];
    double exact_corners[9];
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) {
        const double value = mesh.positions[3 * static_cast<std::size_t>(triangles[3 * t + c]) + k];
        corner[c][k] = static_cast<float>(value);
        exact_corners[3 * c + k] = value;
      }
    write_facet(out, corner, ascii, exact ? exact_corners : nullptr);
  }
  if (ascii) {
    out.text("endsolid ");
    out.text(solid);
    out.text("\n");
  }
  return out.close();
}

} // namespace quillmoor
