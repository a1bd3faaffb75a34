// The comment header, vertex lines and trailer of saved OFF and OBJ files.
#include "mesh/io/Saved_file_lines.hpp"

#include "mesh/Mesh_object.hpp"
#include "mesh/io/Text_writer.hpp"

#include <ctime>

namespace quillmoor
{

// Emits the text shared by both formats piece by piece into a Text_writer that these methods
// neither open, close nor check, so a failed write is left for the caller to detect.
void Saved_file_lines::write_header(Text_writer& out, const Mesh_object& mesh,
                                    const std::string& path)
{
  out.text("# Geometrical Mesh [");
  out.text(mesh.name);
  out.text("] in [");
  out.text(path);
  out.text("]\n# Mesh Exported on ");
  // The form of asctime, line end included: "Thu Jan  1 00:00:00 1970\n".
  char date[64] = "\n";
  std::time_t now = std::time(nullptr);
  std::tm local;
  // If the conversion fails, date stays a lone newline, so the comment line still ends and the
  // next # starts its own.
  if (localtime_r(&now, &local) != nullptr)
    strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &local);
  out.text(date);
  out.text("#\n# N_vertices [");
  out.integer(mesh.point_set.size());
  out.text("]\n# N_polygons [");
  out.integer(mesh.connectivity.polygon_number());
  out.text("]\n#\n");
}

void Saved_file_lines::write_trailer(Text_writer& out, const std::string& path)
{
  // Unlike the header lines this one has no #, so it belongs after the last mesh data.
  out.text("EOF Mesh Geometry ");
  out.text(path);
  out.text(" [OK]\n");
}

void Saved_file_lines::write_vertex_lines(Text_writer& out, const Point_set& set,
                                          std::string_view prefix)
{
  const int n = set.size();
  const double* xyz = set.get_vertex();
  // xyz steps through packed triples; an empty set writes nothing.
  for (int i = 0; i < n; ++i, xyz += 3) {
    // No separator follows the prefix, so it must bring its own space.
    out.text(prefix);
    out.fixed9(xyz[0]);
    out.text(" ");
    out.fixed9(xyz[1]);
    out.text(" ");
    out.fixed9(xyz[2]);
    out.text("\n");
  }
}

} // namespace quillmoor
