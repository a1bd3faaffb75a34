// The STL format rules: binary and ASCII facets, welding into shared vertices, writing.
#include "mesh/io/Stl_format.hpp"

#include "common/fail.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace quillmoor
{

namespace
{

constexpr bool host_little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

std::uint32_t load_u32(const unsigned char* p)
{
  std::uint32_t bits;
  std::memcpy(&bits, p, sizeof bits);
  return host_little_endian ? bits : __builtin_bswap32(bits);
}

float load_float(const unsigned char* p)
{
  const std::uint32_t bits = load_u32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Corners welded by position: an open-addressing table keyed by the float bits of x y z (with
// -0 taken as 0), kept at most half full. Each slot holds its key beside the vertex number, so
// that a probe touches one place in memory.
class Welder
{
public:
  // corners: the most the file can hold, of which a closed mesh has about one sixth as
  // vertices.
  explicit Welder(std::size_t corners)
  {
    std::size_t size = 16;
    while (size < corners / 3)
      size *= 2;
    slots.assign(size, Slot{});
    xyz.reserve(3 * std::min(corners / 4 + 1, std::size_t(1) << 22));
  }

  // The vertex at (x, y, z), made when new.
  int vertex(float x, float y, float z)
  {
    const Slot key{{bits(x), bits(y), bits(z)}, -1};
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash(key) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots[at];
      if (slot.vertex < 0) {
        const int v = static_cast<int>(xyz.size() / 3);
        slot = key;
        slot.vertex = v;
        xyz.insert(xyz.end(), {x, y, z});
        if (2 * static_cast<std::size_t>(v + 1) > slots.size())
          grow();
        return v;
      }
      // NaN coordinates never match, as they never compare equal.
      if (slot.key[0] == key.key[0] && slot.key[1] == key.key[1] && slot.key[2] == key.key[2] &&
          x == x && y == y && z == z)
        return slot.vertex;
    }
  }

  // Brings the slot where (x, y, z) is looked for into the cache ahead of its use.
  void prefetch(float x, float y, float z) const
  {
    const Slot key{{bits(x), bits(y), bits(z)}, -1};
    __builtin_prefetch(&slots[hash(key) & (slots.size() - 1)]);
  }

  std::vector<double> positions() const { return std::vector<double>(xyz.begin(), xyz.end()); }

private:
  struct Slot {
    std::uint32_t key[3] = {0, 0, 0};
    int vertex = -1; // -1 for a free slot
  };

  void grow()
  {
    std::vector<Slot> old(2 * slots.size());
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
      if (slot.vertex < 0)
        continue;
      std::size_t at = hash(slot) & mask;
      while (slots[at].vertex >= 0)
        at = (at + 1) & mask;
      slots[at] = slot;
    }
  }

  static std::uint32_t bits(float value)
  {
    // Adding 0 turns -0 into 0, so that both hash and compare alike.
    value += 0.0f;
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
  }

  static std::size_t hash(const Slot& slot)
  {
    std::uint64_t h = slot.key[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ slot.key[1]) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ slot.key[2]) * 0x165667B19E3779F9ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }

  std::vector<Slot> slots; // a power of two of them
  std::vector<float> xyz;
};

void read_binary(const std::string& path, std::string_view bytes, Mesh_arrays& mesh)
{
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint64_t facets = load_u32(data + 80);
  if (84 + 50 * facets > bytes.size())
    quill_fail("ERROR in STL file %s: the binary body ends within facet %llu of %llu\n",
               path.c_str(), static_cast<unsigned long long>((bytes.size() - 84) / 50),
               static_cast<unsigned long long>(facets));
  if (facets > INT_MAX / 4)
    quill_fail("ERROR in STL file %s: more facets than a mesh holds\n", path.c_str());
  Welder welder(3 * facets);
  mesh.index.resize(4 * facets);
  int* index = mesh.index.data();
  const unsigned char* facet = data + 84;
  // Table probes miss the cache: the slots of the facets a few ahead are fetched meanwhile.
  constexpr std::uint64_t ahead = 8;
  for (std::uint64_t f = 0; f < facets; ++f, facet += 50) {
    if (f + ahead < facets)
      for (int c = 0; c < 3; ++c) {
        const unsigned char* p = facet + ahead * 50 + 12 + 12 * c;
        welder.prefetch(load_float(p), load_float(p + 4), load_float(p + 8));
      }
    // 12 bytes of normal, then three corners of three floats, then the attribute word.
    for (int c = 0; c < 3; ++c) {
      const unsigned char* p = facet + 12 + 12 * c;
      *index++ = welder.vertex(load_float(p), load_float(p + 4), load_float(p + 8));
    }
    *index++ = -1;
  }
  mesh.positions = welder.positions();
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

// The words of an ASCII file with their line numbers.
class Stl_words
{
public:
  Stl_words(const std::string& path, std::string_view text)
      : path(path), p(text.data()), end(text.data() + text.size())
  {
  }

  // The next word; false at the end of the text.
  bool next(std::string_view& word)
  {
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) {
      line += *p == '\n';
      ++p;
    }
    if (p == end) {
      at_end = true;
      return false;
    }
    const char* start = p;
    while (p < end && !(*p == ' ' || (*p >= '\t' && *p <= '\r')))
      ++p;
    word = std::string_view(start, static_cast<std::size_t>(p - start));
    return true;
  }

  void expect(const char* keyword)
  {
    std::string_view word;
    if (!next(word) || !same_word(word, keyword))
      fault(keyword);
  }

  float number()
  {
    std::string_view word;
    float value;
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
      value = std::strtof(std::string(first, last).c_str(), nullptr);
    return value;
  }

  // Passes the rest of the current line (a solid's name).
  void skip_line()
  {
    while (p < end && *p != '\n')
      ++p;
  }

  [[noreturn]] void fault(const char* expected) const
  {
    if (at_end)
      quill_fail("ERROR in STL file %s: the file ends where %s is expected\n", path.c_str(),
                 expected);
    quill_fail("ERROR in STL file %s: line %lld: %s expected\n", path.c_str(), line, expected);
  }

private:
  const std::string& path;
  const char* p;
  const char* end;
  long long line = 1;
  bool at_end = false;
};

void read_ascii(const std::string& path, std::string_view text, Mesh_arrays& mesh)
{
  // Each corner takes at least the 13 characters of "vertex 0 0 0\n".
  Welder welder(text.size() / 13 + 1);
  Stl_words words(path, text);
  std::string_view word;
  if (!words.next(word) || !same_word(word, "solid"))
    words.fault("solid");
  words.skip_line();
  for (;;) {
    if (!words.next(word))
      words.fault("endsolid");
    if (same_word(word, "endsolid")) {
      words.skip_line();
      if (!words.next(word))
        break;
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
      const float x = words.number();
      const float y = words.number();
      const float z = words.number();
      if (mesh.index.size() >= INT_MAX - 1)
        quill_fail("ERROR in STL file %s: more facets than a mesh holds\n", path.c_str());
      mesh.index.push_back(welder.vertex(x, y, z));
      ++corners;
    }
    if (corners < 3)
      words.fault("a third vertex");
    mesh.index.push_back(-1);
    words.expect("endfacet");
  }
  mesh.positions = welder.positions();
}

// The first word of the text is solid, in any case.
bool starts_with_solid(std::string_view text)
{
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
    ++i;
  if (text.size() - i < 5)
    return false;
  const std::string_view word = text.substr(i, 5);
  return same_word(word, "solid") && (text.size() - i == 5 || text[i + 5] == ' ' ||
                                      (text[i + 5] >= '\t' && text[i + 5] <= '\r'));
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

void put_float(std::string& out, float value)
{
  char raw[4];
  std::memcpy(raw, &value, sizeof raw);
  if (!host_little_endian)
    std::reverse(raw, raw + 4);
  out.append(raw, 4);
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

} // namespace

void Stl_format::read(const std::string& path, Mesh_arrays& mesh)
{
  mesh = Mesh_arrays();
  Text_scanner in;
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
  const std::string_view bytes = in.bytes();
  const bool sized_binary =
      bytes.size() >= 84 &&
      84 + 50 * std::uint64_t(
                    load_u32(reinterpret_cast<const unsigned char*>(bytes.data()) + 80)) ==
          bytes.size();
  if (sized_binary || (!starts_with_solid(bytes) && bytes.size() >= 84))
    read_binary(path, bytes, mesh);
  else if (starts_with_solid(bytes))
    read_ascii(path, bytes, mesh);
  else
    quill_fail("ERROR in STL file %s: neither an ASCII file (solid ...) nor a binary one (84 + 50 "
               "n bytes)\n",
               path.c_str());
}

bool Stl_format::write(const std::string& path, const Mesh_arrays& mesh, bool ascii,
                       const std::string& name)
{
  // The fan triangles, three vertex numbers each.
  std::vector<int> triangles;
  for (std::size_t i = 0; i < mesh.index.size();) {
    std::size_t end = i;
    while (mesh.index[end] != -1)
      ++end;
    for (std::size_t j = i + 2; j < end; ++j)
      triangles.insert(triangles.end(), {mesh.index[i], mesh.index[j - 1], mesh.index[j]});
    i = end + 1;
  }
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
    const std::uint32_t little = host_little_endian ? n : __builtin_bswap32(n);
    char raw[4];
    std::memcpy(raw, &little, sizeof raw);
    out.text(std::string_view(raw, sizeof raw));
  }
  std::string record;
  for (std::size_t t = 0; t < count; ++t) {
    float corner[3][3];
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k)
        corner[c][k] = static_cast<float>(
            mesh.positions[3 * static_cast<std::size_t>(triangles[3 * t + c]) + k]);
    float normal[3];
    facet_normal(corner[0], corner[1], corner[2], normal);
    if (ascii) {
      out.text("  facet normal");
      for (float value : normal) {
        out.text(" ");
        out.shortest(value);
      }
      out.text("\n    outer loop\n");
      for (const float* p : corner) {
        out.text("      vertex");
        for (int k = 0; k < 3; ++k) {
          out.text(" ");
          out.shortest(p[k]);
        }
        out.text("\n");
      }
      out.text("    endloop\n  endfacet\n");
      continue;
    }
    record.clear();
    for (float value : normal)
      put_float(record, value);
    for (const float* p : corner)
      for (int k = 0; k < 3; ++k)
        put_float(record, p[k]);
    record.append(2, '\0');
    out.text(record);
  }
  if (ascii) {
    out.text("endsolid ");
    out.text(solid);
    out.text("\n");
  }
  return out.close();
}

} // namespace quillmoor
