// The PLY format rules: header, ascii and binary elements, and the written layout.
#include "mesh/io/Ply_format.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "common/progress.hpp"
#include "mesh/io/Plain_decimal.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace quillmoor
{

namespace
{

enum class Type : unsigned char { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

constexpr std::size_t sizes_of(Type type)
{
  return type == Type::int8 || type == Type::uint8     ? 1
         : type == Type::int16 || type == Type::uint16 ? 2
         : type == Type::float64                       ? 8
                                                       : 4;
}

std::size_t size_of(Type type)
{
  return sizes_of(type);
}

constexpr bool is_integer(Type type)
{
  return type < Type::float32;
}

// The largest value of an integer type, by which colour values of that type are scaled.
double type_maximum(Type type)
{
  static constexpr double maxima[] = {127, 255, 32767, 65535, 2147483647.0, 4294967295.0, 1, 1};
  return maxima[static_cast<int>(type)];
}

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

// Where a property's values go. The scalar roles number the value slots of one record.
enum Role : unsigned char {
  role_x,
  role_y,
  role_z,
  role_nx,
  role_ny,
  role_nz,
  role_red,
  role_green,
  role_blue,
  role_alpha,
  role_u,
  role_v,
  role_skip,
  role_corners,      // list: the face's vertex indices
  role_corner_pairs, // list: u v per corner of the face
};
constexpr int value_slots = role_skip + 1;

struct Property {
  std::string name;
  Type type = Type::uint8; // of the value, or of the list's items
  bool list = false;
  Type count_type = Type::uint8;
  Role role = role_skip;
  double divisor = 1; // 1, or the type's maximum for an integer colour value
  int kept = -1;      // the Mesh_property it is kept in, or -1
};

struct Element {
  std::string name;
  long long count = 0;
  std::vector<Property> properties;
};

enum class Encoding { ascii, little_endian, big_endian };

bool blank(char c)
{
  return c == ' ' || c == '\t';
}

bool white(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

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
  return result.ec == std::errc() && result.ptr == end && count >= 0;
}

template <typename Bits> Bits load_bits(const unsigned char* p, bool swap)
{
  Bits bits;
  std::memcpy(&bits, p, sizeof bits);
  if (swap) {
    if constexpr (sizeof(Bits) == 2)
      bits = __builtin_bswap16(bits);
    else if constexpr (sizeof(Bits) == 4)
      bits = __builtin_bswap32(bits);
    else
      bits = __builtin_bswap64(bits);
  }
  return bits;
}

constexpr bool host_little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The value of an integer type at p, in the byte order swap says.
template <bool swap> long long load_integer(const unsigned char* p, Type type)
{
  switch (type) {
  case Type::int8:
    return static_cast<std::int8_t>(*p);
  case Type::uint8:
    return *p;
  case Type::int16:
    return static_cast<std::int16_t>(load_bits<std::uint16_t>(p, swap));
  case Type::uint16:
    return load_bits<std::uint16_t>(p, swap);
  case Type::int32:
    return static_cast<std::int32_t>(load_bits<std::uint32_t>(p, swap));
  default:
    return load_bits<std::uint32_t>(p, swap);
  }
}

template <bool swap> double load_number(const unsigned char* p, Type type)
{
  if (type == Type::float32) {
    const std::uint32_t bits = load_bits<std::uint32_t>(p, swap);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  if (type == Type::float64) {
    const std::uint64_t bits = load_bits<std::uint64_t>(p, swap);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  return static_cast<double>(load_integer<swap>(p, type));
}

// Values of a binary body, in the file's byte order.
template <bool swap> struct Binary_source {
  static constexpr bool swapped = swap;
  const unsigned char* p;
  const unsigned char* end;

  bool number(Type type, double& value)
  {
    if (static_cast<std::size_t>(end - p) < size_of(type))
      return false;
    value = load_number<swap>(p, type);
    p += size_of(type);
    return true;
  }

  // Integer types only.
  bool integer(Type type, long long& value)
  {
    if (static_cast<std::size_t>(end - p) < size_of(type))
      return false;
    value = load_integer<swap>(p, type);
    p += size_of(type);
    return true;
  }

  bool skip(long long n, Type type)
  {
    if (static_cast<unsigned long long>(end - p) / size_of(type) <
        static_cast<unsigned long long>(n))
      return false;
    p += static_cast<std::size_t>(n) * size_of(type);
    return true;
  }

  std::size_t left() const { return static_cast<std::size_t>(end - p); }
  bool bad_number() const { return false; }
  bool end_record() { return true; }
};

// Values of an ASCII body: numbers separated by white space, line ends not significant. With
// on_lines, the values of one record are those of one line: next() stops at the line end, and
// end_record() checks that nothing else stands on the line (a part of the body read on the
// rule that each record is one line).
template <bool on_lines> struct Ascii_source {
  const char* p;
  const char* end;
  // float properties read as the nearest double (Read_precision::exact), not as floats.
  bool exact = false;
  bool not_a_number = false;

  // Points p at the next number; false at the end of the text (or of the line).
  bool next()
  {
    while (p < end && white(*p) && !(on_lines && *p == '\n'))
      ++p;
    if (p == end || (on_lines && *p == '\n'))
      return false;
    // from_chars takes no plus sign.
    if (*p == '+' && end - p > 1 && !white(p[1]))
      ++p;
    return true;
  }

  template <typename T> bool convert(T& value)
  {
    if (const char* stop = Plain_decimal::convert(p, end, value))
      if (stop == end || white(*stop)) {
        p = stop;
        return true;
      }
    const std::from_chars_result result = std::from_chars(p, end, value);
    if (result.ec == std::errc::result_out_of_range) {
      // from_chars leaves value alone: it becomes what strtof, strtod and strtoll give.
      const std::string number(p, result.ptr);
      if constexpr (std::is_same_v<T, float>)
        value = std::strtof(number.c_str(), nullptr);
      else if constexpr (std::is_same_v<T, double>)
        value = std::strtod(number.c_str(), nullptr);
      else
        value = std::strtoll(number.c_str(), nullptr, 10);
      p = result.ptr;
    } else if (result.ec != std::errc()) {
      not_a_number = true;
      return false;
    } else {
      p = result.ptr;
    }
    if (p < end && !white(*p)) {
      not_a_number = true;
      return false;
    }
    return true;
  }

  bool number(Type type, double& value)
  {
    if (!next())
      return false;
    if (type == Type::float32 && !exact) {
      float f;
      if (!convert(f))
        return false;
      value = f;
      return true;
    }
    if (type == Type::float32 || type == Type::float64)
      return convert(value);
    long long n;
    if (!convert(n))
      return false;
    value = static_cast<double>(n);
    return true;
  }

  bool integer(Type, long long& value) { return next() && convert(value); }

  bool skip(long long n, Type type)
  {
    double ignored;
    for (long long i = 0; i < n; ++i)
      if (!number(type, ignored))
        return false;
    return true;
  }

  std::size_t left() const { return static_cast<std::size_t>(end - p); }
  bool bad_number() const { return not_a_number; }

  // After a record: on lines, false when more than blanks follow it on its line, otherwise
  // passes to the first value of the next line that holds one.
  bool end_record()
  {
    if constexpr (on_lines) {
      while (p < end && white(*p) && *p != '\n')
        ++p;
      if (p < end && *p != '\n')
        return false;
      while (p < end && white(*p))
        ++p;
    }
    return true;
  }
};

// Lines of the text [first, last) that hold something other than white space.
long long data_lines(const char* first, const char* last)
{
  long long lines = 0;
  for (const char* p = first; p < last;) {
    while (p < last && white(*p) && *p != '\n')
      ++p;
    if (p == last)
      break;
    lines += *p != '\n';
    const void* line_end = std::memchr(p, '\n', static_cast<std::size_t>(last - p));
    if (line_end == nullptr)
      break;
    p = static_cast<const char*>(line_end) + 1;
  }
  return lines;
}

// Binary elements of at least this many bytes per part are read on several threads: files
// under 1 MiB are read by one.
constexpr std::size_t least_bytes_per_part = std::size_t(1) << 19;

// A scalar property of binary records: where it stands in its record (from the end of the
// corner list when after_list), and what it holds.
struct Field {
  std::size_t offset;
  Type type;
  Role role;
  double divisor;
  bool after_list;
  int kept = -1; // the Mesh_property the raw values go to, or -1
};

// One value of every record, into values[r * stride + component] for record r: the field's
// value, or the constant for a value the records do not hold.
struct Value_column {
  double* values; // null while the array is empty
  std::size_t component;
  std::size_t stride;
  const Field* field;
  double constant;
};

// Binary face records of scalar fields and one corner list: before bytes of fields, the
// list's count and indices, after bytes of fields.
struct Face_layout {
  std::size_t before = 0;
  std::size_t after = 0;
  std::size_t fields_before = 0; // fields[0, fields_before) stand before the list
  Type count_type = Type::uint8;
  Type index_type = Type::int32;
  std::vector<Field> fields;
  // The bytes of a record besides its indices.
  std::size_t fixed() const { return before + size_of(count_type) + after; }
};

// What a part of a face element read: the faces before end, where it stopped (at a record of
// another size, or at the first index outside the vertices, bad_vertex).
struct Face_part {
  std::size_t end = 0;
  bool other_size = false;
  bool vertex_fault = false;
  long long bad_vertex = 0;
};

// Calls f with std::integral_constant<Type, type>, so that f is compiled for each type.
template <typename F> auto with_type(Type type, F&& f)
{
  switch (type) {
  case Type::int8:
    return f(std::integral_constant<Type, Type::int8>());
  case Type::uint8:
    return f(std::integral_constant<Type, Type::uint8>());
  case Type::int16:
    return f(std::integral_constant<Type, Type::int16>());
  case Type::uint16:
    return f(std::integral_constant<Type, Type::uint16>());
  case Type::int32:
    return f(std::integral_constant<Type, Type::int32>());
  case Type::uint32:
    return f(std::integral_constant<Type, Type::uint32>());
  case Type::float32:
    return f(std::integral_constant<Type, Type::float32>());
  default:
    return f(std::integral_constant<Type, Type::float64>());
  }
}

// Calls f(count_type, index_type) with std::integral_constant<Type, ...> for two integer types.
template <typename F> void with_integer_types(Type count_type, Type index_type, F&& f)
{
  with_type(count_type, [&](auto count) {
    if constexpr (is_integer(count.value))
      with_type(index_type, [&](auto index) {
        if constexpr (is_integer(index.value))
          f(count, index);
      });
  });
}

// The column's values of count records, the first of them record first at records, each size
// bytes after the one before; list_end is the end of the corner list in the first record.
template <bool swap>
void decode_column(const Value_column& column, const unsigned char* records, std::size_t size,
                   std::size_t first, std::size_t count, std::size_t list_end)
{
  if (count == 0)
    return;
  double* out = column.values + first * column.stride + column.component;
  const std::size_t stride = column.stride;
  if (column.field == nullptr) {
    for (std::size_t i = 0; i < count; ++i)
      out[i * stride] = column.constant;
    return;
  }
  const Field& field = *column.field;
  const unsigned char* p = records + field.offset + (field.after_list ? list_end : 0);
  const double divisor = field.divisor;
  with_type(field.type, [&](auto type) {
    constexpr Type value_type = decltype(type)::value;
    if (divisor == 1)
      for (std::size_t i = 0; i < count; ++i)
        out[i * stride] = load_number<swap>(p + i * size, value_type);
    else
      for (std::size_t i = 0; i < count; ++i)
        out[i * stride] = load_number<swap>(p + i * size, value_type) / divisor;
  });
}

// The values of a kept field: its bytes of each record, in host order.
struct Raw_column {
  unsigned char* values;
  const Field* field;
};

template <std::size_t n> struct Bits_of;
template <> struct Bits_of<1> {
  using type = std::uint8_t;
};
template <> struct Bits_of<2> {
  using type = std::uint16_t;
};
template <> struct Bits_of<4> {
  using type = std::uint32_t;
};
template <> struct Bits_of<8> {
  using type = std::uint64_t;
};

// The column's values of count records, laid out as for decode_column.
template <bool swap>
void copy_column(const Raw_column& column, const unsigned char* records, std::size_t size,
                 std::size_t first, std::size_t count, std::size_t list_end)
{
  const Field& field = *column.field;
  const unsigned char* p = records + field.offset + (field.after_list ? list_end : 0);
  with_type(field.type, [&](auto type) {
    constexpr std::size_t n = sizes_of(decltype(type)::value);
    using Bits = typename Bits_of<n>::type;
    unsigned char* out = column.values + first * n;
    for (std::size_t i = 0; i < count; ++i) {
      Bits bits;
      std::memcpy(&bits, p + i * size, n);
      if constexpr (swap && n > 1)
        bits = load_bits<Bits>(reinterpret_cast<const unsigned char*>(&bits), true);
      std::memcpy(out + i * n, &bits, n);
    }
  });
}

// A part of an ASCII body read on several threads ends at the first fault or the first record
// that is not one line; then the body is read as one stream of values instead.
struct Part_break {
};

// What the header declares, and where the declared values go.
struct Ply_header {
  Encoding encoding = Encoding::ascii;
  std::vector<Element> elements;
  int vertices = -1; // element numbers
  int faces = -1;
  bool vertex_normals = false;
  bool vertex_colours = false;
  bool vertex_texture = false;
  bool face_normals = false;
  bool face_colours = false;
  bool face_texture = false;
};

class Ply_reader : Ply_header
{
public:
  Ply_reader(const std::string& path, Mesh_arrays& mesh) : path(path), mesh(mesh) {}
  // A reader of a part of the body of the file whole has read the header of, into arrays of
  // the part's own.
  Ply_reader(const Ply_reader& whole, Mesh_arrays& part_mesh)
      : Ply_header(whole), path(whole.path), mesh(part_mesh), part(true)
  {
    declare_kept();
  }

  // The whole file, read into in; returns the header's encoding word.
  const char* read(const Text_scanner& in)
  {
    const std::string_view bytes = in.bytes();
    exact = in.precision() == Read_precision::exact;
    const std::size_t body = read_header(bytes);
    assign_roles();
    assign_kept();
    declare_kept();
    const char* text_start = bytes.data() + body;
    const char* text_end = bytes.data() + bytes.size();
    const auto* start = reinterpret_cast<const unsigned char*>(text_start);
    const auto* end = reinterpret_cast<const unsigned char*>(text_end);
    if (encoding == Encoding::ascii) {
      if (!read_ascii_in_parts(text_start, text_end)) {
        mesh = Mesh_arrays();
        declare_kept();
        Ascii_source<false> source{text_start, text_end, exact};
        read_body(source);
      }
    } else if ((encoding == Encoding::little_endian) == host_little_endian) {
      Binary_source<false> source{start, end};
      read_body(source);
    } else {
      Binary_source<true> source{start, end};
      read_body(source);
    }
    if (vertex_texture)
      mesh.texture_corners = mesh.index;
    return encoding == Encoding::ascii           ? "ascii"
           : encoding == Encoding::little_endian ? "binary_little_endian"
                                                 : "binary_big_endian";
  }

private:
  [[noreturn]] void header_fault(int line) const
  {
    Failure_place place;
    place.line = line;
    place.reason = "not a PLY header line";
    quill_fail_at(place, "ERROR in PLY file %s: header line %d is not a PLY header line\n",
                  path.c_str(), line);
  }

  // The header's lines up to end_header; returns where the body starts.
  std::size_t read_header(std::string_view text)
  {
    std::size_t at = 0;
    int line_number = 0;
    bool has_format = false;
    for (;;) {
      if (at >= text.size()) {
        if (line_number == 0)
          quill_fail("ERROR in PLY file %s: it does not begin with a ply line\n", path.c_str());
        quill_fail("ERROR in PLY file %s: the header has no end_header line\n", path.c_str());
      }
      std::size_t line_end = text.find('\n', at);
      if (line_end == std::string_view::npos)
        line_end = text.size();
      std::string_view line = text.substr(at, line_end - at);
      at = line_end + 1;
      if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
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
          quill_fail("ERROR in PLY file %s: header line %d is an unknown format line\n",
                     path.c_str(), line_number);
        has_format = true;
      } else if (keyword == "element") {
        Element element;
        if (words.size() != 3 || !parse_count(words[2], element.count))
          header_fault(line_number);
        element.name = std::string(words[1]);
        elements.push_back(std::move(element));
      } else if (keyword == "property") {
        if (elements.empty())
          header_fault(line_number);
        elements.back().properties.push_back(read_property(words, line_number));
      } else if (keyword == "end_header") {
        if (words.size() != 1)
          header_fault(line_number);
        if (!has_format)
          quill_fail("ERROR in PLY file %s: the header has no format line\n", path.c_str());
        return std::min(at, text.size());
      } else if (std::all_of(keyword.begin(), keyword.end(),
                             [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; })) {
        // A word of lower-case letters and underscores is taken for a keyword misspelt.
        header_fault(line_number);
      } else {
        // A line that begins with no keyword at all, such as the bare "Created by Blender ..."
        // line of some exporters.
        Failure_place place;
        place.line = line_number;
        quill_warn_at(place,
                      "Warning: PLY file %s: header line %d begins with no keyword; skipped\n",
                      path.c_str(), line_number);
      }
    }
  }

  Property read_property(const std::vector<std::string_view>& words, int line_number) const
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

  [[noreturn]] void not_a_type(std::string_view word, int line_number) const
  {
    Failure_place place;
    place.line = line_number;
    place.reason = "'" + std::string(word.substr(0, 64)) + "' is not a PLY type";
    quill_fail_at(place, "ERROR in PLY file %s: header line %d: %.*s is not a PLY type\n",
                  path.c_str(), line_number,
                  static_cast<int>(std::min<std::size_t>(word.size(), 64)), word.data());
  }

  static Role vertex_role(const std::string& name)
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

  static bool has_role(const Element& element, Role role)
  {
    for (const Property& property : element.properties)
      if (property.role == role)
        return true;
    return false;
  }

  static bool has_any(const Element& element, Role first, Role last)
  {
    for (int role = first; role <= last; ++role)
      if (has_role(element, static_cast<Role>(role)))
        return true;
    return false;
  }

  // Keeps the roles of the given range only where wanted.
  static void keep_roles(Element& element, Role first, Role last, bool wanted)
  {
    for (Property& property : element.properties)
      if (property.role >= first && property.role <= last && !wanted)
        property.role = role_skip;
  }

  static void scale_colours(Element& element)
  {
    for (Property& property : element.properties)
      if (property.role >= role_red && property.role <= role_alpha && is_integer(property.type))
        property.divisor = type_maximum(property.type);
  }

  // Gives the properties of the first vertex and the first face element their roles.
  void assign_roles()
  {
    for (std::size_t e = 0; e < elements.size(); ++e) {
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
    vertex_normals = has_any(vertex, role_nx, role_nz);
    vertex_colours = has_any(vertex, role_red, role_blue);
    vertex_texture = has_role(vertex, role_u) && has_role(vertex, role_v);
    keep_roles(vertex, role_red, role_alpha, vertex_colours);
    keep_roles(vertex, role_u, role_v, vertex_texture);
    scale_colours(vertex);
    if (vertex.count > INT_MAX)
      quill_fail("ERROR in PLY file %s: element vertex has more records than a mesh holds\n",
                 path.c_str());

    if (faces < 0)
      return;
    Element& face = elements[static_cast<std::size_t>(faces)];
    for (Property& property : face.properties) {
      if (property.list) {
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

  // Numbers the properties no slot takes: of the vertex and face elements, those without a
  // role, and every property of the other elements (an element named vertex or face again
  // is passed over).
  void assign_kept()
  {
    int kept = 0;
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const int kind = kind_of(e);
      if (kind == 0 && (elements[e].name == "vertex" || elements[e].name == "face"))
        continue;
      for (Property& property : elements[e].properties)
        if (property.role == role_skip)
          property.kept = kept++;
    }
  }

  // The kept properties, empty, in the mesh.
  void declare_kept()
  {
    mesh.properties.clear();
    for (const Element& element : elements)
      for (const Property& property : element.properties)
        if (property.kept >= 0) {
          Mesh_property kept;
          kept.element = element.name;
          kept.name = property.name;
          kept.type = static_cast<Ply_type>(property.type);
          kept.list = property.list;
          kept.count_type = static_cast<Ply_type>(property.count_type);
          mesh.properties.push_back(std::move(kept));
        }
  }

  // Appends value, read as a number, in the kept property's type.
  void keep_value(int kept, Type type, double value)
  {
    std::vector<unsigned char>& values = mesh.properties[static_cast<std::size_t>(kept)].values;
    with_type(type, [&](auto t) {
      constexpr Type value_type = decltype(t)::value;
      using Value = std::conditional_t<
          value_type == Type::float64, double,
          std::conditional_t<
              value_type == Type::float32, float,
              std::conditional_t<
                  value_type == Type::int8, std::int8_t,
                  std::conditional_t<
                      value_type == Type::uint8, std::uint8_t,
                      std::conditional_t<
                          value_type == Type::int16, std::int16_t,
                          std::conditional_t<value_type == Type::uint16, std::uint16_t,
                                             std::conditional_t<value_type == Type::int32,
                                                                std::int32_t, std::uint32_t>>>>>>>;
      Value v;
      // An ASCII value beyond the type saturates at its end.
      if constexpr (std::is_integral_v<Value>)
        v = value <= std::numeric_limits<Value>::lowest() ? std::numeric_limits<Value>::lowest()
            : value >= std::numeric_limits<Value>::max()  ? std::numeric_limits<Value>::max()
                                                          : static_cast<Value>(value);
      else
        v = static_cast<Value>(value);
      unsigned char raw[sizeof v];
      std::memcpy(raw, &v, sizeof v);
      values.insert(values.end(), raw, raw + sizeof v);
    });
  }

  void set_bindings()
  {
    if (vertex_normals)
      mesh.normal_binding = Mesh_arrays::per_vertex;
    else if (face_normals)
      mesh.normal_binding = Mesh_arrays::per_polygon;
    if (vertex_colours)
      mesh.color_binding = Mesh_arrays::per_vertex;
    else if (face_colours)
      mesh.color_binding = Mesh_arrays::per_polygon;
  }

  // Kind of element e for read_records.
  int kind_of(std::size_t e) const
  {
    return static_cast<int>(e) == vertices ? 1 : static_cast<int>(e) == faces ? 2 : 0;
  }

  template <typename Source> void read_body(Source& source)
  {
    set_bindings();
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const Element& element = elements[e];
      if (element.properties.empty())
        continue;
      const int kind = kind_of(e);
      long long read = 0;
      if constexpr (!std::is_same_v<Source, Ascii_source<false>>) {
        if (kind == 1)
          read = read_fixed_vertices(source, element);
        else if (kind == 2)
          read = read_listed_faces(source, element);
      }
      if (read == element.count)
        continue;
      reserve(element, kind, source.left());
      read_records(kind, source, element, read, element.count);
    }
  }

  template <typename Source>
  void read_records(int kind, Source& source, const Element& element, long long first,
                    long long last)
  {
    if (kind == 1)
      read_records<1>(source, element, first, last);
    else if (kind == 2)
      read_records<2>(source, element, first, last);
    else
      read_records<0>(source, element, first, last);
  }

  // An ASCII body of 1 MiB or more, on several threads, read in parts of whole lines on the
  // rule that each record is one line (as writers put them): a first pass counts the lines
  // that hold values in each part, which tells the element and record each part begins with.
  // False when the body is read by one thread, or breaks the rule, or holds a fault (then the
  // mesh arrays are left to be emptied and the body read as one stream of values, which gives
  // the first fault in file order).
  bool read_ascii_in_parts(const char* first, const char* last)
  {
    const int parts = Text_scanner::reading_parts(first, last);
    if (parts <= 1)
      return false;
    const std::vector<const char*> starts = Text_scanner::line_parts(first, last, parts);
    std::vector<long long> lines_before(static_cast<std::size_t>(parts) + 1, 0);
    Thread_pool::run(parts, [&](int p) {
      lines_before[static_cast<std::size_t>(p) + 1] =
          data_lines(starts[static_cast<std::size_t>(p)], starts[static_cast<std::size_t>(p) + 1]);
    });
    for (std::size_t p = 0; p < static_cast<std::size_t>(parts); ++p)
      lines_before[p + 1] += lines_before[p];
    const long long lines = lines_before.back();
    // The line each element's records begin on; the body must hold a line for every record.
    std::vector<long long> element_start(elements.size() + 1, 0);
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const long long count = elements[e].properties.empty() ? 0 : elements[e].count;
      if (count > lines - element_start[e])
        return false;
      element_start[e + 1] = element_start[e] + count;
    }
    std::vector<Mesh_arrays> read(static_cast<std::size_t>(parts));
    try {
      Thread_pool::run(parts, [&](int p) {
        const std::size_t part_number = static_cast<std::size_t>(p);
        Ply_reader reader(*this, read[part_number]);
        Ascii_source<true> source{starts[part_number], starts[part_number + 1], exact};
        // Past the blank lines the part may begin with (a value there is left in place).
        source.end_record();
        for (std::size_t e = 0; e < elements.size(); ++e) {
          const long long from = std::max(lines_before[part_number], element_start[e]);
          const long long to = std::min(lines_before[part_number + 1], element_start[e + 1]);
          if (from >= to)
            continue;
          reader.reserve_records(kind_of(e), static_cast<std::size_t>(to - from));
          reader.read_records(kind_of(e), source, elements[e], from - element_start[e],
                              to - element_start[e]);
        }
      });
    } catch (const Part_break&) {
      return false;
    }
    return join_parts(read);
  }

  // The arrays the parts read, one after the other; false when the index has more entries
  // than a mesh holds.
  bool join_parts(std::vector<Mesh_arrays>& read)
  {
    const std::size_t parts = read.size();
    std::vector<std::size_t> offsets[6];
    std::vector<double> Mesh_arrays::*const values[] = {&Mesh_arrays::positions,
                                                        &Mesh_arrays::normals, &Mesh_arrays::colors,
                                                        &Mesh_arrays::texture_pairs};
    std::vector<int> Mesh_arrays::*const numbers[] = {&Mesh_arrays::index,
                                                      &Mesh_arrays::texture_corners};
    auto size_joined = [&](auto array, std::vector<std::size_t>& at) {
      at.assign(parts + 1, 0);
      for (std::size_t p = 0; p < parts; ++p)
        at[p + 1] = at[p] + (read[p].*array).size();
      Mesh_arrays::reserve_in_huge_pages(mesh.*array, at.back());
      (mesh.*array).resize(at.back());
    };
    std::size_t entries = 0;
    for (const Mesh_arrays& part : read)
      entries += part.index.size();
    if (entries > static_cast<std::size_t>(INT_MAX))
      return false;
    for (int a = 0; a < 4; ++a)
      size_joined(values[a], offsets[a]);
    for (int a = 0; a < 2; ++a)
      size_joined(numbers[a], offsets[4 + a]);
    set_bindings();
    for (std::size_t k = 0; k < mesh.properties.size(); ++k)
      for (Mesh_arrays& part : read) {
        const Mesh_property& from = part.properties[k];
        Mesh_property& to = mesh.properties[k];
        to.values.insert(to.values.end(), from.values.begin(), from.values.end());
        to.counts.insert(to.counts.end(), from.counts.begin(), from.counts.end());
      }
    Thread_pool::run(static_cast<int>(parts), [&](int part) {
      const std::size_t p = static_cast<std::size_t>(part);
      for (int a = 0; a < 4; ++a)
        std::copy((read[p].*values[a]).begin(), (read[p].*values[a]).end(),
                  (mesh.*values[a]).begin() + static_cast<std::ptrdiff_t>(offsets[a][p]));
      std::copy(read[p].index.begin(), read[p].index.end(),
                mesh.index.begin() + static_cast<std::ptrdiff_t>(offsets[4][p]));
      // The part numbered the texture pairs of its corners from its own first pair.
      const int first_pair = static_cast<int>(offsets[3][p] / 2);
      std::transform(read[p].texture_corners.begin(), read[p].texture_corners.end(),
                     mesh.texture_corners.begin() + static_cast<std::ptrdiff_t>(offsets[5][p]),
                     [first_pair](int pair) { return pair == -1 ? -1 : pair + first_pair; });
      read[p] = Mesh_arrays();
    });
    return true;
  }

  // Binary vertex records of scalar properties only (the usual layout) are all of one size,
  // so that record i is found directly: they are decoded in parts, on several threads for a
  // large element, straight into the arrays sized once. Returns the records read (those the
  // data hold), or 0 for a layout with lists, left to read_records.
  template <bool swap>
  long long read_fixed_vertices(Binary_source<swap>& source, const Element& element)
  {
    std::vector<Field> fields;
    std::size_t size = 0;
    for (const Property& property : element.properties) {
      if (property.list)
        return 0;
      fields.push_back(
          {size, property.type, property.role, property.divisor, false, property.kept});
      size += size_of(property.type);
    }
    const std::size_t n = std::min(static_cast<std::size_t>(element.count), source.left() / size);
    const std::vector<Raw_column> raw = add_raw_columns(fields, n);
    std::vector<Value_column> columns;
    add_columns(columns, mesh.positions, n, fields, role_x, 3);
    if (vertex_normals)
      add_columns(columns, mesh.normals, n, fields, role_nx, 3);
    if (vertex_colours)
      add_columns(columns, mesh.colors, n, fields, role_red, 4);
    if (vertex_texture)
      add_columns(columns, mesh.texture_pairs, n, fields, role_u, 2);
    const unsigned char* records = source.p;
    const int parts = Thread_pool::parts(n * size, least_bytes_per_part);
    const bool reported = Progress_task::reports_here();
    Thread_pool::run(parts, [&](int p) {
      const std::size_t first = Thread_pool::part_start(n, parts, p);
      const std::size_t last = Thread_pool::part_start(n, parts, p + 1);
      // In blocks that stay in the cache while each column is taken from them.
      constexpr std::size_t block = 1024;
      for (std::size_t r = first; r < last; r += block) {
        for (const Value_column& column : columns)
          decode_column<swap>(column, records + r * size, size, r, std::min(block, last - r), 0);
        for (const Raw_column& column : raw)
          copy_column<swap>(column, records + r * size, size, r, std::min(block, last - r), 0);
      }
      if (reported)
        Progress_task::advance(static_cast<double>((last - first) * size));
    });
    if (reported)
      Progress_task::cancel_point();
    source.p += n * size;
    return static_cast<long long>(n);
  }

  // Sizes the kept properties of fields to n records; their columns.
  std::vector<Raw_column> add_raw_columns(const std::vector<Field>& fields, std::size_t n)
  {
    std::vector<Raw_column> raw;
    for (const Field& field : fields)
      if (field.kept >= 0) {
        std::vector<unsigned char>& values =
            mesh.properties[static_cast<std::size_t>(field.kept)].values;
        Mesh_arrays::reserve_in_huge_pages(values, n * size_of(field.type));
        values.resize(n * size_of(field.type));
        raw.push_back({values.data(), &field});
      }
    return raw;
  }

  // The kept properties of fields cut to n records.
  void cut_raw_columns(const std::vector<Field>& fields, std::size_t n)
  {
    for (const Field& field : fields)
      if (field.kept >= 0)
        mesh.properties[static_cast<std::size_t>(field.kept)].values.resize(n *
                                                                            size_of(field.type));
  }

  // Sizes values to n records of count values and adds a column for each value: from the last
  // field with its role, or the constant 0 when there is none (1 for alpha).
  static void add_columns(std::vector<Value_column>& columns, std::vector<double>& values,
                          std::size_t n, const std::vector<Field>& fields, Role first, int count)
  {
    Mesh_arrays::reserve_in_huge_pages(values, static_cast<std::size_t>(count) * n);
    values.resize(static_cast<std::size_t>(count) * n);
    for (int k = 0; k < count; ++k) {
      Value_column column{values.data(), static_cast<std::size_t>(k),
                          static_cast<std::size_t>(count), nullptr,
                          first + k == role_alpha ? 1.0 : 0.0};
      for (const Field& field : fields)
        if (field.role == first + k)
          column.field = &field;
      columns.push_back(column);
    }
  }

  // Binary face records whose one list is the corners, beside any scalar properties (the
  // usual layout), read in parts into the index and the per-face arrays sized once: first as
  // records of the first record's size, which are found directly, then, from the first
  // record of another size, through a pass that finds where each block of records begins.
  // The parts read only records that pass the size checks of read_records and check their
  // vertices; the first fault in file order is reported. Returns the records read;
  // read_records reads the rest, which begins with a fault.
  template <bool swap>
  long long read_listed_faces(Binary_source<swap>& source, const Element& element)
  {
    Face_layout layout;
    std::size_t size = 0;
    for (const Property& property : element.properties) {
      if (property.list && property.role != role_corners)
        return 0;
      if (property.list) {
        layout.count_type = property.count_type;
        layout.index_type = property.type;
        layout.before = size;
        layout.fields_before = layout.fields.size();
        size = 0;
        continue;
      }
      layout.fields.push_back(
          {size, property.type, property.role, property.divisor, false, property.kept});
      size += size_of(property.type);
    }
    layout.after = size;
    for (std::size_t f = layout.fields_before; f < layout.fields.size(); ++f)
      layout.fields[f].after_list = true;
    const std::size_t least = layout.fixed() + 3 * size_of(layout.index_type);
    const std::size_t most =
        std::min(static_cast<std::size_t>(element.count), source.left() / least);
    std::vector<Value_column> columns;
    if (face_normals)
      add_columns(columns, mesh.normals, most, layout.fields, role_nx, 3);
    if (face_colours)
      add_columns(columns, mesh.colors, most, layout.fields, role_red, 4);
    Mesh_arrays::reserve_in_huge_pages(mesh.index, 4 * most);
    const std::vector<Raw_column> raw = add_raw_columns(layout.fields, most);

    std::size_t done = read_uniform_faces(source, layout, columns, raw, most);
    if (done < most)
      done += read_varied_faces(source, layout, columns, raw, done, most);
    cut_raw_columns(layout.fields, done);
    if (face_normals)
      mesh.normals.resize(3 * done);
    if (face_colours)
      mesh.colors.resize(4 * done);
    return static_cast<long long>(done);
  }

  // The faces from the first, as records of the first one's size, up to the first record of
  // another size; returns how many.
  template <bool swap>
  std::size_t read_uniform_faces(Binary_source<swap>& source, const Face_layout& layout,
                                 const std::vector<Value_column>& columns,
                                 const std::vector<Raw_column>& raw, std::size_t most)
  {
    if (most == 0)
      return 0;
    const long long corners = load_integer<swap>(source.p + layout.before, layout.count_type);
    if (corners < 3 || corners > INT_MAX / 2)
      return 0;
    const std::size_t n = static_cast<std::size_t>(corners);
    const std::size_t list = layout.before + size_of(layout.count_type);
    const std::size_t size = layout.fixed() + n * size_of(layout.index_type);
    // Record r ends at index entry (r + 1) (n + 1), which must stay within INT_MAX.
    const std::size_t records =
        std::min({most, source.left() / size, static_cast<std::size_t>(INT_MAX) / (n + 1)});
    mesh.index.resize((n + 1) * records);
    const unsigned char* start = source.p;
    const int parts = Thread_pool::parts(records * size, least_bytes_per_part);
    std::vector<Face_part> results(static_cast<std::size_t>(parts));
    const bool reported = Progress_task::reports_here();
    Thread_pool::run(parts, [&](int p) {
      const std::size_t first = Thread_pool::part_start(records, parts, p);
      Face_part& result = results[static_cast<std::size_t>(p)];
      result.end = Thread_pool::part_start(records, parts, p + 1);
      with_integer_types(
          layout.count_type, layout.index_type, [&](auto count_type, auto index_type) {
            const unsigned char* record = start + first * size;
            int* index = mesh.index.data() + first * (n + 1);
            for (std::size_t r = first; r < result.end; ++r, record += size, index += n + 1) {
              if (load_integer<swap>(record + layout.before, count_type.value) != corners) {
                result.end = r;
                result.other_size = true;
                break;
              }
              if (!decode_corners<swap>(record + list, n, index_type, index, result)) {
                result.end = r;
                break;
              }
            }
          });
      for (const Value_column& column : columns)
        decode_column<swap>(column, start + first * size, size, first, result.end - first,
                            list + n * size_of(layout.index_type));
      for (const Raw_column& column : raw)
        copy_column<swap>(column, start + first * size, size, first, result.end - first,
                          list + n * size_of(layout.index_type));
      if (reported)
        Progress_task::advance(static_cast<double>((result.end - first) * size));
    });
    if (reported)
      Progress_task::cancel_point();
    const std::size_t done = faces_done(results, records);
    mesh.index.resize((n + 1) * done);
    source.p += done * size;
    return done;
  }

  // The faces from record first, of any sizes, up to the first that does not pass the size
  // checks; returns how many.
  template <bool swap>
  std::size_t read_varied_faces(Binary_source<swap>& source, const Face_layout& layout,
                                const std::vector<Value_column>& columns,
                                const std::vector<Raw_column>& raw, std::size_t first,
                                std::size_t most)
  {
    const std::size_t list = layout.before + size_of(layout.count_type);
    const std::size_t index_size = size_of(layout.index_type);
    // Where each block of records begins, in the data and in the index, found by one pass
    // that checks the records' sizes.
    constexpr std::size_t block = 4096;
    struct Block_start {
      const unsigned char* record;
      std::size_t entry;
    };
    std::vector<Block_start> blocks;
    const unsigned char* p = source.p;
    std::size_t entries = mesh.index.size();
    std::size_t records = 0;
    for (; first + records < most; ++records) {
      if (records % block == 0)
        blocks.push_back({p, entries});
      const std::size_t left = static_cast<std::size_t>(source.end - p);
      if (left < layout.fixed())
        break;
      const long long n = load_integer<swap>(p + layout.before, layout.count_type);
      if (!corner_count_fits(n, (left - layout.fixed()) / index_size, entries))
        break;
      entries += static_cast<std::size_t>(n) + 1;
      p += layout.fixed() + static_cast<std::size_t>(n) * index_size;
    }
    mesh.index.resize(entries);
    const std::size_t block_count = (records + block - 1) / block;
    const int parts =
        Thread_pool::parts(static_cast<std::size_t>(p - source.p), least_bytes_per_part);
    std::vector<Face_part> results(static_cast<std::size_t>(parts));
    const bool reported = Progress_task::reports_here();
    Thread_pool::run(parts, [&](int part) {
      const std::size_t first_block = Thread_pool::part_start(block_count, parts, part);
      const std::size_t last_block = Thread_pool::part_start(block_count, parts, part + 1);
      Face_part& result = results[static_cast<std::size_t>(part)];
      result.end = first + std::min(records, last_block * block);
      if (first_block == last_block)
        return;
      const unsigned char* record = blocks[first_block].record;
      int* index = mesh.index.data() + blocks[first_block].entry;
      for (std::size_t r = first + first_block * block; r < result.end; ++r) {
        const std::size_t n =
            static_cast<std::size_t>(load_integer<swap>(record + layout.before, layout.count_type));
        if (!with_type(layout.index_type, [&](auto index_type) {
              return decode_corners<swap>(record + list, n, index_type, index, result);
            })) {
          result.end = r;
          return;
        }
        index += n + 1;
        const std::size_t list_end = list + n * index_size;
        for (const Value_column& column : columns)
          decode_column<swap>(column, record, 0, r, 1, list_end);
        for (const Raw_column& column : raw)
          copy_column<swap>(column, record, 0, r, 1, list_end);
        record += list_end + layout.after;
      }
      if (reported)
        Progress_task::advance(static_cast<double>(record - blocks[first_block].record));
    });
    if (reported)
      Progress_task::cancel_point();
    faces_done(results, first + records);
    source.p = p;
    return records;
  }

  // Whether a face list of n corners passes the checks of read_records (at least three, in
  // the data, which holds room for at most room corners, and within a mesh's index, which
  // holds entries before it).
  static bool corner_count_fits(long long n, std::size_t room, std::size_t entries)
  {
    return n >= 3 && static_cast<unsigned long long>(n) <= room &&
           entries + static_cast<std::size_t>(n) + 1 <= static_cast<std::size_t>(INT_MAX);
  }

  // The n vertex indices of a face list at p, each checked, into index followed by -1; false
  // at the first outside the vertices, kept in the part's result.
  template <bool swap, typename Index_type>
  bool decode_corners(const unsigned char* p, std::size_t n, Index_type, int* index,
                      Face_part& result) const
  {
    const long long vertex_count = elements[static_cast<std::size_t>(vertices)].count;
    constexpr Type type = Index_type::value;
    constexpr std::size_t size = type == Type::int8 || type == Type::uint8     ? 1
                                 : type == Type::int16 || type == Type::uint16 ? 2
                                                                               : 4;
    for (std::size_t j = 0; j < n; ++j, p += size) {
      const long long v = load_integer<swap>(p, type);
      if (v < 0 || v >= vertex_count) {
        result.vertex_fault = true;
        result.bad_vertex = v;
        return false;
      }
      index[j] = static_cast<int>(v);
    }
    index[n] = -1;
    return true;
  }

  // The faces the parts read before the first that stopped; the first part's vertex fault,
  // when it comes first, is reported.
  std::size_t faces_done(const std::vector<Face_part>& results, std::size_t records) const
  {
    for (const Face_part& result : results) {
      if (result.vertex_fault)
        vertex_fault(static_cast<long long>(result.end), result.bad_vertex);
      if (result.other_size)
        return result.end;
    }
    return records;
  }

  [[noreturn]] void vertex_fault(long long face, long long v) const
  {
    leave_part();
    const long long count = elements[static_cast<std::size_t>(vertices)].count;
    Failure_place place;
    place.reason = "face " + std::to_string(face) + " names vertex " + std::to_string(v) + " of " +
                   std::to_string(count);
    quill_fail_at(place,
                  "ERROR in PLY file %s: face %lld uses vertex %lld but the file has %lld "
                  "vertices\n",
                  path.c_str(), face, v, count);
  }

  [[noreturn]] void corner_count_fault(long long face, long long n) const
  {
    leave_part();
    quill_fail("ERROR in PLY file %s: face %lld has %lld corners\n", path.c_str(), face, n);
  }

  [[noreturn]] void corner_total_fault() const
  {
    leave_part();
    quill_fail("ERROR in PLY file %s: the faces have more corners than a mesh holds\n",
               path.c_str());
  }

  // Room for the records, as many as the rest of the data can hold at the least.
  void reserve(const Element& element, int kind, std::size_t left)
  {
    if (kind == 0)
      return;
    std::size_t least = 0;
    for (const Property& property : element.properties)
      least += encoding == Encoding::ascii
                   ? 2
                   : size_of(property.list ? property.count_type : property.type);
    reserve_records(kind, std::min(static_cast<std::size_t>(element.count), left / least + 1));
  }

  // Room for records of the vertex element (kind 1) or the face element (kind 2, the index
  // for triangles).
  void reserve_records(int kind, std::size_t records)
  {
    if (kind == 1) {
      mesh.positions.reserve(3 * records);
      if (vertex_normals)
        mesh.normals.reserve(3 * records);
      if (vertex_colours)
        mesh.colors.reserve(4 * records);
      if (vertex_texture)
        mesh.texture_pairs.reserve(2 * records);
    } else if (kind == 2) {
      mesh.index.reserve(4 * records);
      if (face_normals)
        mesh.normals.reserve(3 * records);
      if (face_colours)
        mesh.colors.reserve(4 * records);
    }
  }

  template <typename Source>
  [[noreturn]] void data_fault(const Source& source, const Element& element, long long record) const
  {
    leave_part();
    if (source.bad_number())
      quill_fail("ERROR in PLY file %s: a value in element %.64s record %lld is not a number\n",
                 path.c_str(), element.name.c_str(), record);
    quill_fail("ERROR in PLY file %s: the data end inside element %.64s record %lld\n",
               path.c_str(), element.name.c_str(), record);
  }

  // The records from record first, one value at a time. Kind 1 is the vertex element, 2 the
  // face element, 0 any element passed over.
  template <int kind, typename Source>
  void read_records(Source& source, const Element& element, long long first, long long last)
  {
    double values[value_slots] = {};
    values[role_alpha] = 1;
    const long long vertex_count = elements[static_cast<std::size_t>(vertices)].count;
    for (long long r = first; r < last; ++r) {
      const std::size_t first_corner = mesh.index.size();
      long long pairs = -1;
      for (const Property& property : element.properties) {
        if (!property.list) {
          double value;
          if (!source.number(property.type, value))
            data_fault(source, element, r);
          values[property.role] = property.divisor == 1 ? value : value / property.divisor;
          if (property.kept >= 0)
            keep_value(property.kept, property.type, value);
          continue;
        }
        long long n;
        if (!source.integer(property.count_type, n))
          data_fault(source, element, r);
        if (kind == 2 && property.role == role_corners) {
          // The corner rules, in this order (read_listed_faces reads only lists that pass
          // the first three): at least three corners, a list within the data (every index
          // takes a byte at the least), a mesh's index holding them, and every index one of
          // the vertices.
          if (n < 3)
            corner_count_fault(r, n);
          if (static_cast<unsigned long long>(n) > source.left())
            data_fault(source, element, r);
          if (!corner_count_fits(n, source.left(), mesh.index.size()))
            corner_total_fault();
          for (long long j = 0; j < n; ++j) {
            long long v = 0;
            if (!source.integer(property.type, v))
              data_fault(source, element, r);
            if (v < 0 || v >= vertex_count)
              vertex_fault(r, v);
            mesh.index.push_back(static_cast<int>(v));
          }
          mesh.index.push_back(-1);
          continue;
        }
        if (n < 0) {
          leave_part();
          quill_fail("ERROR in PLY file %s: a list in element %.64s record %lld has a negative "
                     "length\n",
                     path.c_str(), element.name.c_str(), r);
        }
        if (kind == 2 && property.role == role_corner_pairs) {
          pairs = n;
          if (static_cast<unsigned long long>(n) > source.left())
            data_fault(source, element, r);
          for (long long j = 0; j < n; ++j) {
            double value;
            if (!source.number(property.type, value))
              data_fault(source, element, r);
            mesh.texture_pairs.push_back(value);
          }
          continue;
        }
        if (property.kept >= 0) {
          if (static_cast<unsigned long long>(n) > source.left() ||
              static_cast<unsigned long long>(n) > UINT32_MAX)
            data_fault(source, element, r);
          for (long long j = 0; j < n; ++j) {
            double value;
            if (!source.number(property.type, value))
              data_fault(source, element, r);
            keep_value(property.kept, property.type, value);
          }
          mesh.properties[static_cast<std::size_t>(property.kept)].counts.push_back(
              static_cast<std::uint32_t>(n));
          continue;
        }
        if (!source.skip(n, property.type))
          data_fault(source, element, r);
      }
      if (!source.end_record())
        throw Part_break();
      if constexpr (kind == 1) {
        mesh.positions.insert(mesh.positions.end(), values + role_x, values + role_z + 1);
        if (vertex_normals)
          mesh.normals.insert(mesh.normals.end(), values + role_nx, values + role_nz + 1);
        if (vertex_colours)
          mesh.colors.insert(mesh.colors.end(), values + role_red, values + role_alpha + 1);
        if (vertex_texture)
          mesh.texture_pairs.insert(mesh.texture_pairs.end(), values + role_u, values + role_v + 1);
      } else if constexpr (kind == 2) {
        if (face_normals)
          mesh.normals.insert(mesh.normals.end(), values + role_nx, values + role_nz + 1);
        if (face_colours)
          mesh.colors.insert(mesh.colors.end(), values + role_red, values + role_alpha + 1);
        if (face_texture)
          add_corner_pairs(r, first_corner, pairs);
      }
    }
  }

  // The pair numbers of the face just read, whose corners start at first_corner of the index
  // and whose texcoord list held pairs values.
  void add_corner_pairs(long long r, std::size_t first_corner, long long values)
  {
    const long long corners = static_cast<long long>(mesh.index.size() - first_corner) - 1;
    if (values != 2 * corners) {
      leave_part();
      quill_fail("ERROR in PLY file %s: face %lld has %lld texture coordinates for %lld corners\n",
                 path.c_str(), r, values, corners);
    }
    int pair = static_cast<int>((mesh.texture_pairs.size() - static_cast<std::size_t>(values)) / 2);
    for (long long j = 0; j < corners; ++j)
      mesh.texture_corners.push_back(pair++);
    mesh.texture_corners.push_back(-1);
  }

  // A part's reader breaks off at a fault, which the whole body's reading reports.
  void leave_part() const
  {
    if (part)
      throw Part_break();
  }

  const std::string& path;
  Mesh_arrays& mesh;
  bool part = false;
  // The ASCII body's float properties read as doubles.
  bool exact = false;
};

// Writing

bool exact_floats(const std::vector<double>& values)
{
  for (double value : values)
    if (!(static_cast<double>(static_cast<float>(value)) == value || std::isnan(value)))
      return false;
  return true;
}

bool exact_bytes(const std::vector<double>& values)
{
  for (double value : values) {
    const double k = std::round(value * 255);
    if (!(k >= 0 && k <= 255 && k / 255 == value))
      return false;
  }
  return true;
}

bool opaque(const std::vector<double>& colors)
{
  for (std::size_t i = 3; i < colors.size(); i += 4)
    if (colors[i] != 1)
      return false;
  return true;
}

// The texture layout a PLY file can hold: one pair per vertex when every corner of each
// vertex uses the same u v, otherwise one per corner; none when the pair numbers do not line
// up with the polygons.
enum class Texture_layout { none, per_vertex, per_corner };

Texture_layout texture_layout(const Mesh_arrays& mesh, std::vector<double>& vertex_pairs)
{
  const std::vector<int>& index = mesh.index;
  const std::vector<int>& corners = mesh.texture_corners;
  if (!mesh.texture_fits())
    return Texture_layout::none;
  vertex_pairs.assign(2 * static_cast<std::size_t>(mesh.vertex_count()), 0.0);
  std::vector<bool> seen(static_cast<std::size_t>(mesh.vertex_count()), false);
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (index[i] == -1)
      continue;
    const std::size_t v = static_cast<std::size_t>(index[i]);
    const double* uv = &mesh.texture_pairs[2 * static_cast<std::size_t>(corners[i])];
    if (!seen[v]) {
      seen[v] = true;
      vertex_pairs[2 * v] = uv[0];
      vertex_pairs[2 * v + 1] = uv[1];
    } else if (!(vertex_pairs[2 * v] == uv[0] && vertex_pairs[2 * v + 1] == uv[1])) {
      return Texture_layout::per_corner;
    }
  }
  return Texture_layout::per_vertex;
}

// One attribute as properties of an element: count values of each record, from stride values
// per record of the array, under the names given.
struct Column {
  const std::vector<double>* values;
  std::size_t stride;
  std::size_t count;
  const char* const* names;
  Type type; // uint8 for colours stored as 0..255
};

Column column(const std::vector<double>& values, std::size_t stride, std::size_t count,
              const char* const* names, bool colour)
{
  const Type type = colour && exact_bytes(values) ? Type::uint8
                    : exact_floats(values)        ? Type::float32
                                                  : Type::float64;
  return Column{&values, stride, count, names, type};
}

const char* type_word(Type type)
{
  return type == Type::uint8 ? "uchar" : type == Type::float32 ? "float" : "double";
}

// Kept properties of one element, written after the element's own.
struct Kept_element {
  std::string name;
  std::size_t records = 0;
  std::vector<const Mesh_property*> properties;
};

struct Kept_properties {
  Kept_element vertex;
  Kept_element face;
  std::vector<Kept_element> others; // in the order of their first property
};

// Whether a property's values and list lengths fit together.
bool consistent(const Mesh_property& property)
{
  const std::size_t size = Mesh_property::size_of(property.type);
  if (!property.list)
    return property.values.size() % size == 0;
  std::size_t total = 0;
  for (std::uint32_t n : property.counts)
    total += n;
  return total * size == property.values.size();
}

// The properties the file takes: of vertex and face those with a record per vertex or
// polygon and a name the slots do not write, of the other elements those with as many records
// as the element's first; the rest are left out with one warning naming them.
Kept_properties kept_properties(const std::string& path, const std::vector<Mesh_property>& all,
                                std::size_t vertices, std::size_t polygons,
                                const std::vector<std::string>& vertex_names,
                                const std::vector<std::string>& face_names)
{
  Kept_properties kept;
  kept.vertex.records = vertices;
  kept.face.records = polygons;
  std::string left_out;
  for (const Mesh_property& property : all) {
    Kept_element* element = nullptr;
    const std::vector<std::string>* taken = nullptr;
    if (property.element == "vertex") {
      element = &kept.vertex;
      taken = &vertex_names;
    } else if (property.element == "face") {
      element = &kept.face;
      taken = &face_names;
    } else {
      for (Kept_element& other : kept.others)
        if (other.name == property.element)
          element = &other;
      if (element == nullptr && consistent(property)) {
        kept.others.push_back({property.element, property.records(), {}});
        element = &kept.others.back();
      }
    }
    bool fits = element != nullptr && consistent(property) &&
                property.records() == element->records &&
                (taken == nullptr ||
                 std::find(taken->begin(), taken->end(), property.name) == taken->end());
    for (const Mesh_property* other :
         element != nullptr ? element->properties : std::vector<const Mesh_property*>())
      fits = fits && other->name != property.name;
    if (fits)
      element->properties.push_back(&property);
    else
      left_out += (left_out.empty() ? "" : ", ") + property.element + " " + property.name;
  }
  if (!left_out.empty())
    quill_warn("Warning: %s: PLY properties left out, their records no longer fit the mesh: "
               "%s\n",
               path.c_str(), left_out.c_str());
  return kept;
}

// The header lines and the records, in ASCII or in binary little-endian.
class Ply_writer
{
public:
  Ply_writer(Text_writer& out, bool ascii) : out(out), ascii(ascii) {}

  void properties(const std::vector<Column>& columns)
  {
    for (const Column& c : columns)
      for (std::size_t k = 0; k < c.count; ++k) {
        out.text("property ");
        out.text(type_word(c.type));
        out.text(" ");
        out.text(c.names[k]);
        out.text("\n");
      }
  }

  void values(const std::vector<Column>& columns, std::size_t record)
  {
    for (const Column& c : columns) {
      const double* v = c.values->data() + record * c.stride;
      for (std::size_t k = 0; k < c.count; ++k)
        value(c.type, v[k]);
    }
  }

  void value(Type type, double v)
  {
    if (ascii) {
      separate();
      if (type == Type::uint8)
        out.integer(static_cast<long long>(std::round(v * 255)));
      else if (type == Type::float32)
        // The value is a float: its fewest digits, or a double's for exact readers.
        out.exact(v);
      else
        out.shortest(v);
    } else if (type == Type::uint8) {
      bytes(static_cast<std::uint8_t>(std::round(v * 255)));
    } else if (type == Type::float32) {
      bytes(static_cast<float>(v));
    } else {
      bytes(v);
    }
  }

  // A list length (uchar, or int when wide) or a vertex index (int).
  void integer(std::size_t n, bool wide)
  {
    if (ascii) {
      separate();
      out.integer(static_cast<long long>(n));
    } else if (wide) {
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

  // The header line of a kept property.
  void kept_property(const Mesh_property& property)
  {
    out.text("property ");
    if (property.list) {
      out.text("list ");
      out.text(Mesh_property::type_name(property.count_type));
      out.text(" ");
    }
    out.text(Mesh_property::type_name(property.type));
    out.text(" ");
    out.text(property.name);
    out.text("\n");
  }

  // The values of record r of a kept property; start is where its values begin (for a list,
  // in values), advanced past them.
  void kept_values(const Mesh_property& property, std::size_t r, std::size_t& start)
  {
    std::size_t n = 1;
    if (property.list) {
      n = property.counts[r];
      kept_value(static_cast<Type>(property.count_type), n);
    }
    const std::size_t size = size_of(static_cast<Type>(property.type));
    const unsigned char* p = property.values.data() + start * size;
    for (std::size_t j = 0; j < n; ++j, p += size)
      kept_bytes(static_cast<Type>(property.type), p);
    start += n;
  }

private:
  // A list length of the given integer type.
  void kept_value(Type type, std::size_t n)
  {
    unsigned char raw[8];
    with_type(type, [&](auto t) {
      constexpr Type value_type = decltype(t)::value;
      const std::uint32_t bits = static_cast<std::uint32_t>(n);
      if (size_of(value_type) == 1) {
        raw[0] = static_cast<unsigned char>(n);
      } else if (size_of(value_type) == 2) {
        const auto v = static_cast<std::uint16_t>(n);
        std::memcpy(raw, &v, 2);
      } else {
        std::memcpy(raw, &bits, 4);
      }
    });
    kept_bytes(type, raw);
  }

  // One value of the type in host order at p.
  void kept_bytes(Type type, const unsigned char* p)
  {
    const std::size_t size = size_of(type);
    if (!ascii) {
      char raw[8];
      std::memcpy(raw, p, size);
      if (!host_little_endian)
        std::reverse(raw, raw + size);
      out.text(std::string_view(raw, size));
      return;
    }
    separate();
    with_type(type, [&](auto t) {
      constexpr Type value_type = decltype(t)::value;
      if constexpr (value_type == Type::float32) {
        float f;
        std::memcpy(&f, p, 4);
        out.shortest(f);
      } else if constexpr (value_type == Type::float64) {
        double d;
        std::memcpy(&d, p, 8);
        out.shortest(d);
      } else {
        out.integer(load_integer<false>(p, value_type));
      }
    });
  }

public:
private:
  void separate()
  {
    if (!record_start)
      out.text(" ");
    record_start = false;
  }

  // The value's bytes in little-endian order.
  template <typename T> void bytes(T value)
  {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof raw);
    if (!host_little_endian)
      std::reverse(raw, raw + sizeof raw);
    out.text(std::string_view(raw, sizeof raw));
  }

  Text_writer& out;
  bool ascii;
  bool record_start = true;
};

} // namespace

void Ply_format::read(const std::string& path, Mesh_arrays& mesh)
{
  Text_scanner in;
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
  read(in, path, mesh);
}

const char* Ply_format::read(const Text_scanner& in, const std::string& path, Mesh_arrays& mesh)
{
  mesh = Mesh_arrays();
  return Ply_reader(path, mesh).read(in);
}

Mesh_content Ply_format::content(std::string_view head)
{
  return head.substr(0, 4) == "ply\n" || head.substr(0, 5) == "ply\r\n" ? Mesh_content::certain
                                                                        : Mesh_content::none;
}

bool Ply_format::write(const std::string& path, const Mesh_arrays& mesh, bool ascii)
{
  static const char* const position_names[] = {"x", "y", "z"};
  static const char* const normal_names[] = {"nx", "ny", "nz"};
  static const char* const colour_names[] = {"red", "green", "blue", "alpha"};
  static const char* const uv_names[] = {"u", "v"};
  const std::size_t vertex_count = static_cast<std::size_t>(mesh.vertex_count());
  std::size_t polygon_count = 0;
  std::size_t largest = 0;
  for (std::size_t i = 0, start = 0; i < mesh.index.size(); ++i)
    if (mesh.index[i] == -1) {
      ++polygon_count;
      largest = std::max(largest, i - start);
      start = i + 1;
    }
  // List lengths as uchar unless a polygon has more corners (or a texcoord list more values).
  const bool wide = 2 * largest > 255;

  std::vector<Column> vertex_columns = {column(mesh.positions, 3, 3, position_names, false)};
  std::vector<Column> face_columns;
  auto attribute = [&](Mesh_arrays::Binding binding, const std::vector<double>& values,
                       std::size_t stride, std::size_t count, const char* const* names,
                       bool colour) {
    const bool vertex = binding == Mesh_arrays::per_vertex;
    if ((vertex || binding == Mesh_arrays::per_polygon) &&
        values.size() == (vertex ? vertex_count : polygon_count) * stride)
      (vertex ? vertex_columns : face_columns)
          .push_back(column(values, stride, count, names, colour));
  };
  attribute(mesh.normal_binding, mesh.normals, 3, 3, normal_names, false);
  attribute(mesh.color_binding, mesh.colors, 4, opaque(mesh.colors) ? 3 : 4, colour_names, true);
  std::vector<double> vertex_pairs;
  const Texture_layout layout = texture_layout(mesh, vertex_pairs);
  if (layout == Texture_layout::per_vertex)
    vertex_columns.push_back(column(vertex_pairs, 2, 2, uv_names, false));
  const Type pair_type = exact_floats(mesh.texture_pairs) ? Type::float32 : Type::float64;
  std::vector<std::string> vertex_names, face_names;
  for (const Column& c : vertex_columns)
    vertex_names.insert(vertex_names.end(), c.names, c.names + c.count);
  for (const Column& c : face_columns)
    face_names.insert(face_names.end(), c.names, c.names + c.count);
  face_names.insert(face_names.end(), {"vertex_indices", "texcoord"});
  const Kept_properties kept =
      kept_properties(path, mesh.properties, vertex_count, polygon_count, vertex_names, face_names);

  Text_writer out;
  if (!out.open_replace(path))
    return false;
  out.set_readers(mesh.readers);
  Ply_writer ply(out, ascii);
  out.text(ascii ? "ply\nformat ascii 1.0\n" : "ply\nformat binary_little_endian 1.0\n");
  out.text("comment written by Quillmoor\nelement vertex ");
  out.integer(static_cast<long long>(vertex_count));
  out.text("\n");
  ply.properties(vertex_columns);
  for (const Mesh_property* property : kept.vertex.properties)
    ply.kept_property(*property);
  out.text("element face ");
  out.integer(static_cast<long long>(polygon_count));
  out.text(wide ? "\nproperty list int int vertex_indices\n"
                : "\nproperty list uchar int vertex_indices\n");
  for (const Mesh_property* property : kept.face.properties)
    ply.kept_property(*property);
  ply.properties(face_columns);
  if (layout == Texture_layout::per_corner) {
    out.text(wide ? "property list int " : "property list uchar ");
    out.text(type_word(pair_type));
    out.text(" texcoord\n");
  }
  for (const Kept_element& element : kept.others) {
    out.text("element ");
    out.text(element.name);
    out.text(" ");
    out.integer(static_cast<long long>(element.records));
    out.text("\n");
    for (const Mesh_property* property : element.properties)
      ply.kept_property(*property);
  }
  out.text("end_header\n");

  std::vector<std::size_t> starts(kept.vertex.properties.size(), 0);
  for (std::size_t v = 0; v < vertex_count; ++v) {
    ply.values(vertex_columns, v);
    for (std::size_t k = 0; k < starts.size(); ++k)
      ply.kept_values(*kept.vertex.properties[k], v, starts[k]);
    ply.end_record();
  }
  std::vector<std::size_t> face_starts(kept.face.properties.size(), 0);
  for (std::size_t i = 0, k = 0; i < mesh.index.size(); ++k) {
    std::size_t end = i;
    while (mesh.index[end] != -1)
      ++end;
    ply.integer(end - i, wide);
    for (std::size_t j = i; j < end; ++j)
      ply.integer(static_cast<std::size_t>(mesh.index[j]), true);
    ply.values(face_columns, k);
    if (layout == Texture_layout::per_corner) {
      ply.integer(2 * (end - i), wide);
      for (std::size_t j = i; j < end; ++j) {
        const std::size_t t = static_cast<std::size_t>(mesh.texture_corners[j]);
        ply.value(pair_type, mesh.texture_pairs[2 * t]);
        ply.value(pair_type, mesh.texture_pairs[2 * t + 1]);
      }
    }
    for (std::size_t p = 0; p < face_starts.size(); ++p)
      ply.kept_values(*kept.face.properties[p], k, face_starts[p]);
    ply.end_record();
    i = end + 1;
  }
  for (const Kept_element& element : kept.others) {
    std::vector<std::size_t> at(element.properties.size(), 0);
    for (std::size_t r = 0; r < element.records; ++r) {
      for (std::size_t p = 0; p < at.size(); ++p)
        ply.kept_values(*element.properties[p], r, at[p]);
      ply.end_record();
    }
  }
  return out.close();
}

} // namespace quillmoor
