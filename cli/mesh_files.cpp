// Mesh formats by extension or content, loads and saves.
#include "cli/mesh_files.hpp"

#include "common/Failure.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Text_writer.hpp"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace quillmoor
{
namespace cli
{

const char* const known_extensions = ".off .obj .g .ply .stl";

namespace
{

std::string lower(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The first token of the text that is not in a # comment.
std::string first_word(const std::string& text)
{
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word[0] != '#')
      return word;
    std::getline(in, word);
  }
  return "";
}

// 80 header bytes, the facet count n, then 50 bytes per facet, and nothing else.
bool is_binary_stl(const std::string& head, long long size)
{
  if (head.size() < 84 || size < 84)
    return false;
  unsigned long long n = 0;
  for (int k = 3; k >= 0; --k)
    n = (n << 8) | static_cast<unsigned char>(head[80 + static_cast<size_t>(k)]);
  return static_cast<unsigned long long>(size) == 84 + 50 * n;
}

// The encoding on a PLY header's format line, e.g. "binary_little_endian".
std::string ply_encoding(const std::string& head)
{
  std::istringstream in(head);
  std::string word;
  while (in >> word)
    if (word == "format" && in >> word)
      return word;
  return "";
}

// G files: a comment (the mesh's name up to a line end), the counts, the vertex lines and the
// polygon lines of OFF, replacing the target only once complete.
void save_g_file(const Mesh_object& mesh, const std::string& path)
{
  Text_writer out;
  if (!out.open_replace(path))
    throw Failure("cannot write " + path);
  const std::string& name = mesh.get_name();
  out.text("# ");
  out.text(name.substr(0, name.find_first_of("\r\n")));
  out.text("\n");
  out.integer(mesh.point_set.size());
  out.text(" ");
  out.integer(mesh.connectivity.polygon_number());
  out.text("\n");
  const double* xyz = mesh.point_set.get_vertex();
  for (int v = 0; v < mesh.point_set.size(); ++v)
    for (int k = 0; k < 3; ++k) {
      out.exact(xyz[3 * static_cast<size_t>(v) + static_cast<size_t>(k)]);
      out.text(k < 2 ? " " : "\n");
    }
  Off_format::write_polygon_lines(out, mesh.connectivity);
  if (!out.close())
    throw Failure("cannot write " + path);
}

} // namespace

std::string format_of_path(const std::string& path)
{
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  const std::string extension = lower(path.substr(dot + 1));
  if (extension == "off" || extension == "obj" || extension == "g" || extension == "ply" ||
      extension == "stl")
    return extension;
  return "";
}

std::string format_of_content(const std::string& head, long long size)
{
  if (is_binary_stl(head, size))
    return "stl";
  if (head.compare(0, 4, "ply\n") == 0 || head.compare(0, 5, "ply\r\n") == 0)
    return "ply";
  const std::string word = first_word(head);
  if (word == "solid")
    return "stl";
  if (word.size() >= 3 && word.compare(word.size() - 3, 3, "OFF") == 0 && word.size() <= 4)
    return "off";
  if (word == "v" || word == "vt" || word == "vn" || word == "f" || word == "o" || word == "g" ||
      word == "mtllib" || word == "usemtl" || word == "s")
    return "obj";
  if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
    return "g";
  return "";
}

std::string load_mesh(const std::string& path, const std::string& format, Mesh_object& mesh)
{
  mesh.load_mesh_file(path);
  return format_name(format, file_head(path, 4096), file_size(path));
}

std::string format_name(const std::string& format, const std::string& head, long long size)
{
  if (format == "obj" || format == "g")
    return format == "obj" ? "OBJ" : "G";
  if (format == "ply")
    return "PLY " + ply_encoding(head);
  if (format == "stl")
    return is_binary_stl(head, size) ? "STL binary" : "STL ascii";
  const std::string keyword = first_word(head);
  return keyword == "COFF" || keyword == "NOFF" ? keyword : "OFF";
}

void save_mesh(const Mesh_object& mesh, const std::string& path, const std::string& format,
               bool ascii)
{
  if (format == "g")
    save_g_file(mesh, path);
  else
    mesh.save_mesh_file(path, ascii);
}

long long file_size(const std::string& path)
{
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<long long>(in.tellg()) : -1;
}

std::string file_head(const std::string& path, size_t n)
{
  std::ifstream in(path, std::ios::binary);
  std::string head(n, '\0');
  in.read(&head[0], static_cast<std::streamsize>(n));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

} // namespace cli
} // namespace quillmoor
