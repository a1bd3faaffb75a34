#include "cli/mesh_files.hpp"

#include "mesh/Mesh_object_loader.hpp"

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

const char* const known_extensions = ".off .obj .g";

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

bool has_texture_lines(const std::string& path)
{
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 3, "vt ") == 0 || line.compare(0, 3, "vt\t") == 0)
      return true;
  return false;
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
  if (extension == "off" || extension == "obj" || extension == "g")
    return extension;
  return "";
}

std::string format_of_content(const std::string& head)
{
  const std::string word = first_word(head);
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
  Mesh_object_loader loader;
  if (format == "g") {
    mesh.load_g_file(path);
    return "G";
  }
  if (format == "obj") {
    mesh.load_obj_file(path);
    if (has_texture_lines(path)) {
      loader.load_obj_texture(path, &mesh);
      // Pair numbers line up with the polygons only when every face gave them.
      if (mesh.get_texture_polygon_number() != mesh.polygon_number())
        mesh.v_parameter.resize(2);
    }
    return "OBJ";
  }
  mesh.load_off_file(path);
  const std::string keyword = first_word(file_head(path, 4096));
  if (keyword == "COFF") {
    loader.load_color_per_vertex_coff(path, &mesh);
    return "COFF";
  }
  return keyword == "NOFF" ? "NOFF" : "OFF";
}

void save_mesh(Mesh_object& mesh, const std::string& path, const std::string& format)
{
  if (format == "obj")
    mesh.save_obj_file(path);
  else if (format == "g")
    save_g_file(mesh, path);
  else
    mesh.save_off_file(path);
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
