// Mesh formats by extension or content, loads and saves, standard input and output as files.
#include "cli/mesh_files.hpp"

#include "mesh/io/Mesh_formats.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace quillmoor
{
namespace cli
{

const std::string known_extensions = Mesh_formats::extension_list();

namespace
{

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
  const Mesh_format* format = Mesh_formats::by_path(path);
  return format != nullptr ? format->name : "";
}

std::string format_of_content(const std::string& head, long long size)
{
  const Mesh_format* format =
      Mesh_formats::by_content(head, size < 0 ? 0 : static_cast<std::uint64_t>(size));
  return format != nullptr ? format->name : "";
}

std::string load_mesh(const std::string& path, Mesh_object& mesh)
{
  return Mesh_formats::load(path, mesh);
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
