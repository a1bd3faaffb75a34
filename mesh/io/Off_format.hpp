// The rules of the OFF file format: keyword, count line, vertex and face lines, the colour
// columns of COFF, the saved-mesh layout and the visible-scene export.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor
{

class Connectivity;
struct Mesh_arrays;
class Mesh_object;
class Point_set;
class Text_scanner;
class Text_writer;

// The passes read from the scanner's position on, report a bad file with the messages of the
// class they read for (Point_set, Connectivity, Mesh_object_loader) and the path, and leave
// the derived tables of what they fill unbuilt. The writers add text to an open writer.
class Off_format
{
public:
  // Point_set::load_off_file: the keyword, the vertex count and the vertices, appended.
  static void read_vertices(Text_scanner& in, Point_set& set, const std::string& path);
  // Connectivity::load_off_file: the keyword, the counts, the vertex lines passed over and
  // the faces, appended with add_polygon.
  static void read_polygons(Text_scanner& in, Connectivity& connectivity, const std::string& path);
  // Mesh_object_loader::load_color_per_vertex_coff: the COFF keyword, the vertex count and
  // the r g b (a) of each vertex line, set as vertex i's colour (the mesh's per-vertex colours
  // must be set up).
  static void read_colors(Text_scanner& in, Mesh_object& mesh, const std::string& path);

  // From the vertex count on, shared with G files. The count vertices, each x y z (six
  // numbers of which the first three are kept with six_columns); format_error (with the path)
  // reports a bad or missing vertex.
  static void read_vertex_block(Text_scanner& in, Point_set& set, bool six_columns,
                                const char* format_error, const std::string& path);
  // The counts V F, the V vertex lines passed over and the F faces; format_error (with the
  // path) reports a bad or missing face, and reader names the loader in the message for a
  // vertex index the file does not have.
  static void read_face_block(Text_scanner& in, Connectivity& connectivity,
                              const char* format_error, const char* reader,
                              const std::string& path);

  // One line per vertex: prefix, then x y z in "%9.9f %9.9f %9.9f\n".
  static void write_vertex_lines(Text_writer& out, const Point_set& set, std::string_view prefix);
  // One line per polygon: the corner count and each vertex index, each followed by a blank
  // (the square 0 1 2 3 gives "4 0 1 2 3 \n").
  static void write_polygon_lines(Text_writer& out, const Connectivity& connectivity);
  // The comment lines that open a saved OFF or OBJ file (name, path, date, counts), and the
  // trailer line that ends it.
  static void write_saved_header(Text_writer& out, const Mesh_object& mesh,
                                 const std::string& path);
  static void write_saved_trailer(Text_writer& out, const std::string& path);
  // Mesh_object::save_off_file: header, keyword, counts, vertices, faces and trailer.
  static void write_mesh(Text_writer& out, const Mesh_object& mesh, const std::string& path);
  // Mesh_object::save_mesh_file: OFF, or COFF with r g b a after x y z when the mesh has
  // per-vertex colours, then the faces; every value with the fewest digits that read back
  // exactly (Text_writer::exact), no comment lines.
  static void write_arrays(Text_writer& out, const Mesh_arrays& mesh);
  // Point_set::export_visible_off: a cube of half edge h around every vertex.
  static void write_visible_scene(Text_writer& out, const Point_set& set, double h,
                                  const std::string& path);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Off_format;
#endif
