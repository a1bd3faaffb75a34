// Mesh formats by extension or content, loads and saves, standard input and output as files.
#include "cli/mesh_files.hpp"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace quillmoor
{
namespace cli
{

const char* const known_extensions = ".off .obj .g .ply .stl .gltf .glb";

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

// G files: a comment, the counts, then the vertex and polygon lines the library's appending
// writers give (the polygon lines of OFF are those of G). Written beside the target and
// renamed over it, so a failed save leaves an earlier file as it was.
void save_g_file(const Mesh_object& mesh, const std::string& path)
{
  const std::string part = path + ".part";
  FILE* out = fopen(part.c_str(), "w");
  if (out == nullptr ||
      fprintf(out, "# %s\n%d %d\n", mesh.get_name().c_str(), mesh.point_set.size(),
              mesh.connectivity.polygon_number()) < 0 ||
      fclose(out) != 0) {
    fprintf(stderr, "quillmoor: cannot write %s\n", path.c_str());
    exit(1);
  }
  mesh.point_set.write_g_type(part);
  mesh.connectivity.write_off_type(part);
  if (rename(part.c_str(), path.c_str()) != 0) {
    remove(part.c_str());
    fprintf(stderr, "quillmoor: cannot write %s\n", path.c_str());
    exit(1);
  }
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
      extension == "stl" || extension == "gltf" || extension == "glb")
    return extension;
  return "";
}

std::string format_of_content(const std::string& head, long long size)
{
  if (head.compare(0, 4, "glTF") == 0)
    return "glb";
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
  const std::string head = file_head(path, 4096);
  if (format == "obj" || format == "g")
    return format == "obj" ? "OBJ" : "G";
  if (format == "ply")
    return "PLY " + ply_encoding(head);
  if (format == "stl")
    return is_binary_stl(head, file_size(path)) ? "STL binary" : "STL ascii";
  if (format == "gltf" || format == "glb")
    return head.compare(0, 4, "glTF") == 0 ? "glTF binary" : "glTF";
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

bool copy_standard_input(const std::string& path)
{
  std::ofstream out(path, std::ios::binary);
  out << std::cin.rdbuf();
  return !std::cin.bad() && out.good();
}

bool copy_to_standard_output(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::cout << in.rdbuf();
  std::cout.flush();
  return in.good() || in.eof() ? std::cout.good() : false;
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
