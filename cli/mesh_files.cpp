// Mesh formats by extension or content, loads and saves.
#include "cli/mesh_files.hpp"

#include "common/Failure.hpp"
#include "mesh/io/Mesh_formats.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Text_writer.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>

namespace quillmoor
{
namespace cli
{

// Connects the commands to the library's format table and its loading and saving, turning a
// missing table entry into an empty name. Saving goes through the library except for the format
// "g", which has its own writer here. Two small helpers give a file's size and first bytes, the
// values that the content test takes.
const std::string known_extensions = Mesh_formats::extension_list();

namespace
{

// G files: a comment (the mesh's name up to a line end), the counts, the vertex lines and the
// polygon lines of OFF, replacing the target only once complete.
void save_g_file(const Mesh_object& mesh, const std::string& path, Read_precision readers)
{
  Text_writer out;
  if (!out.open_replace(path))
    throw Failure("cannot write " + path);
  // Set before the first coordinate, as it governs how the decimals below are written.
  out.set_readers(readers);
  const std::string& name = mesh.get_name();
  out.text("# ");
  // Cut at the first line end, since the rest of the name would otherwise stand where the counts
  // are expected. Without a line end, find_first_of gives npos and the whole name is kept.
  out.text(name.substr(0, name.find_first_of("\r\n")));
  out.text("\n");
  out.integer(mesh.point_set.size());
  out.text(" ");
  out.integer(mesh.connectivity.polygon_number());
  out.text("\n");
  const double* xyz = mesh.point_set.get_vertex();
  for (int v = 0; v < mesh.point_set.size(); ++v)
    for (int k = 0; k < 3; ++k) {
      // The index is widened before the multiplication: as an int, 3 * v would overflow from
      // vertex 715827883 on.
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
  const Mesh_format* format = Mesh_formats::by_path(path);
  return format != nullptr ? format->name : "";
}

std::string format_of_content(const std::string& head, long long size)
{
  // A negative size, such as the -1 of file_size, becomes 0; cast directly it would turn into a
  // huge unsigned number.
  const Mesh_format* format =
      Mesh_formats::by_content(head, size < 0 ? 0 : static_cast<std::uint64_t>(size));
  return format != nullptr ? format->name : "";
}

std::string load_mesh(const std::string& path, Mesh_object& mesh, Read_precision precision)
{
  return Mesh_formats::load(path, mesh, precision);
}

void save_mesh(const Mesh_object& mesh, const std::string& path, const std::string& format,
               bool ascii, Read_precision readers)
{
  if (format == "g")
    save_g_file(mesh, path, readers);
  else
    mesh.save_mesh_file(path, ascii, readers);
}

long long file_size(const std::string& path)
{
  // Opening with ate places the stream at the end, so tellg gives the size without reading
  // anything.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<long long>(in.tellg()) : -1;
}

std::string file_head(const std::string& path, size_t n)
{
  std::ifstream in(path, std::ios::binary);
  std::string head(n, '\0');
  in.read(&head[0], static_cast<std::streamsize>(n));
  // A file shorter than n gives fewer bytes, and one that cannot be opened gives none; gcount
  // tells how many arrived, and the zero padding is cut off.
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

} // namespace cli
} // namespace quillmoor
