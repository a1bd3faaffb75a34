// OFF files without the comment lines of save_off_file: the keyword, the counts, the vertex
// lines and the polygon lines, as the readers' benchmarks load them.
#pragma once

#include "mesh/Mesh_object.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Saved_file_lines.hpp"
#include "mesh/io/Text_writer.hpp"

#include <cstdlib>
#include <string>

// Writes mesh to path as plain OFF; ends the benchmark when the file cannot be written.
inline void write_plain_off(const std::string& path, const quillmoor::Mesh_object& mesh)
{
  using namespace quillmoor;
  Text_writer out;
  out.open(path, "w");
  out.text("OFF\n");
  out.integer(mesh.get_vertex_number());
  out.text(" ");
  out.integer(mesh.connectivity.polygon_number());
  out.text(" 0\n");
  Saved_file_lines::write_vertex_lines(out, mesh.point_set, "");
  Off_format::write_polygon_lines(out, mesh.connectivity);
  if (!out.close())
    abort();
}
