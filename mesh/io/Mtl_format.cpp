// MTL reading (newmtl, Kd, d, Tr, map_Kd) and writing.
#include "mesh/io/Mtl_format.hpp"

#include "common/fail.hpp"
#include "mesh/io/Text_writer.hpp"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/stat.h>

namespace quillmoor
{

namespace
{

bool blank(char c)
{
  // The carriage return counts as blank, so lines ending in CR LF read like those ending in LF.
  // The line feed is not here because read() cuts the lines at it.
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s)
{
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// The next blank-separated word of rest, taken off it.
std::string_view word(std::string_view& rest)
{
  // Trimming first means that an empty result says nothing is left. From "  Kd 1 0" this gives
  // "Kd" and leaves " 1 0".
  rest = trimmed(rest);
  std::size_t n = 0;
  while (n < rest.size() && !blank(rest[n]))
    ++n;
  const std::string_view w = rest.substr(0, n);
  rest.remove_prefix(n);
  return w;
}

// Up to count numbers of rest into values; how many were numbers. A word that is not one
// stops the reading.
int numbers(std::string_view rest, double* values, int count)
{
  int n = 0;
  for (; n < count; ++n) {
    const std::string_view w = word(rest);
    if (w.empty())
      break;
    const auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), values[n]);
    // The whole word has to be a number, so "0.5x" stops the reading. Its 0.5 may already be in
    // values[n], so callers may use no more than the first n values.
    if (error != std::errc() || end != w.data() + w.size())
      break;
  }
  return n;
}

// The number of values each map option takes before the picture's name.
int option_values(std::string_view option)
{
  static const struct {
    const char* name;
    int values;
  } options[] = {{"-blendu", 1}, {"-blendv", 1}, {"-bm", 1},      {"-boost", 1},
                 {"-cc", 1},     {"-clamp", 1},  {"-imfchan", 1}, {"-mm", 2},
                 {"-o", 3},      {"-s", 3},      {"-t", 3},       {"-texres", 1}};
  for (const auto& o : options)
    if (option == o.name)
      return o.values;
  // An option not in the table takes no values, so read() passes over its own word alone.
  return 0;
}

} // namespace

bool Mtl_format::read(const std::string& path, std::vector<Mesh_material>& materials)
{
  // Only a regular file: a folder fails on its first read, and a pipe or a device may never
  // end.
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // A read that fails (the file unreadable after its opening) throws from the stream buffer.
    return false;
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // Materials gather here and are appended at the end, so a failed read leaves the caller's list
  // as it was.
  std::vector<Mesh_material> read;
  long long line_number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos)
      stop = text.size();
    std::string_view rest(text.data() + start, stop - start);
    start = stop + 1;
    ++line_number;
    const std::string_view keyword = word(rest);
    if (keyword == "newmtl") {
      read.emplace_back();
      // The name is the whole rest of the line, so "newmtl dark wood" names one material "dark
      // wood".
      read.back().name = std::string(trimmed(rest));
      continue;
    }
    // Without a material yet, read.back() would have nothing to refer to.
    if (read.empty())
      continue;
    Mesh_material& m = read.back();
    if (keyword == "Kd") {
      double rgb[3];
      const int n = numbers(rest, rgb, 3);
      if (n != 1 && n != 3)
        quill_fail("ERROR in MTL file %s: line %lld has a Kd without its numbers\n", path.c_str(),
                   line_number);
      // A single value is spread over all three channels: "Kd 0.5" gives 0.5 0.5 0.5. Two values
      // end in the error above.
      for (int k = 0; k < 3; ++k)
        m.base_color[k] = rgb[n == 1 ? 0 : k];
    } else if (keyword == "d" || keyword == "Tr") {
      double alpha;
      if (numbers(rest, &alpha, 1) != 1)
        quill_fail("ERROR in MTL file %s: line %lld has a %s without its number\n", path.c_str(),
                   line_number, keyword == "d" ? "d" : "Tr");
      // "Tr 0.25" gives an alpha of 0.75. When a material has both statements, the later one
      // holds.
      m.base_color[3] = keyword == "d" ? alpha : 1 - alpha;
    } else if (keyword == "map_Kd") {
      // Each round takes the option's word and then its values, so "-bm 1 -s 2 2 1 wood grain.png"
      // leaves "wood grain.png". option still views the text from before word() shortened rest,
      // which is why its first word can be looked up afterwards.
      for (std::string_view option = trimmed(rest); !option.empty() && option[0] == '-';
           option = trimmed(rest)) {
        word(rest);
        for (int k = option_values(option.substr(0, option.find_first_of(" \t"))); k > 0; --k)
          word(rest);
      }
      const std::string name(trimmed(rest));
      // A statement without a name keeps the picture set before it, if there was one.
      if (!name.empty())
        m.texture_path = name[0] == '/' ? name : folder + name;
    }
  }
  materials.insert(materials.end(), read.begin(), read.end());
  return true;
}

std::string Mtl_format::name_of(const std::vector<Mesh_material>& materials, std::size_t k)
{
  return materials[k].name.empty() ? "material_" + std::to_string(k) : materials[k].name;
}

bool Mtl_format::write(const std::string& path, const std::vector<Mesh_material>& materials)
{
  namespace fs = std::filesystem;
  const std::size_t slash = path.rfind('/');
  const fs::path folder =
      slash == std::string::npos ? fs::path(".") : fs::path(path.substr(0, slash));
  Text_writer out;
  if (!out.open_replace(path))
    return false;
  for (std::size_t k = 0; k < materials.size(); ++k) {
    const Mesh_material& m = materials[k];
    out.text("newmtl ");
    out.text(name_of(materials, k));
    out.text("\nKd");
    for (int c = 0; c < 3; ++c) {
      out.text(" ");
      out.shortest(m.base_color[c]);
    }
    out.text("\nd ");
    out.shortest(m.base_color[3]);
    out.text("\n");
    if (!m.texture_path.empty()) {
      std::error_code error;
      // lexically_relative compares the paths as text, so both are first made absolute and freed
      // of "." and ".." steps. A picture /a/tex/w.png seen from /a/out becomes ../tex/w.png.
      const fs::path picture = fs::absolute(m.texture_path, error).lexically_normal();
      const fs::path relative =
          picture.lexically_relative(fs::absolute(folder, error).lexically_normal());
      // An empty result means that no relative path could be formed, and the absolute one is
      // written.
      const std::string name = relative.empty() ? picture.string() : relative.string();
      out.text("map_Kd ");
      out.text(name);
      out.text("\n");
    }
  }
  // The single writes are not checked one by one, so the result of close() decides what the caller
  // is told.
  return out.close();
}

} // namespace quillmoor
