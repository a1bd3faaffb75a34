// The lines the OFF and OBJ saves share: the comment lines that open a saved file, the vertex
// lines and the trailer line.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor
{

class Mesh_object;
class Point_set;
class Text_writer;

class Saved_file_lines
{
public:
  // The comment lines that open a saved OFF or OBJ file (name, path, date, counts), and the
  // trailer line that ends it.
  static void write_header(Text_writer& out, const Mesh_object& mesh, const std::string& path);
  static void write_trailer(Text_writer& out, const std::string& path);
  // One line per vertex: prefix, then x y z in "%9.9f %9.9f %9.9f\n".
  static void write_vertex_lines(Text_writer& out, const Point_set& set, std::string_view prefix);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Saved_file_lines;
#endif
