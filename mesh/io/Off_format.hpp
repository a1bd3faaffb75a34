// The rules of the OFF file format: keyword, count line, vertex and face lines, the colour
// columns of COFF, the saved-mesh layout and the visible-scene export.
#pragma once

#include "Face_parts.hpp"
#include "Mesh_formats.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor
{

class Connectivity;
struct Mesh_arrays;
class Mesh_object;
class Point_set;
class Text_scanner;
class Text_writer;

// A reading pass scans the whole text of an opened scanner (several passes may share one
// read), reports a bad file, and a failed close of the file read, with the messages of the
// class it reads for (Point_set, Connectivity, Mesh_object_loader) naming the path, and leaves
// the derived tables of what it fills unbuilt. Vertex records are data lines (Text_scanner):
// every pass finds them at the same places. The writers add text to an open writer.
class Off_format
{
public:
  // Certain when the first word of head outside # comments is an OFF keyword (OFF, COFF,
  // NOFF, ...), else none.
  static Mesh_content content(std::string_view head);
  // Point_set::load_off_file: the keyword, the vertex count and the vertices, appended.
  static void read_vertices(Text_scanner& in, Point_set& set, const std::string& path);
  // Connectivity::load_off_file: the keyword, the counts, the vertex lines passed over and
  // the faces, appended with add_polygon.
  static void read_polygons(Text_scanner& in, Connectivity& connectivity, const std::string& path);
  // Mesh_object_loader::load_color_per_vertex_coff: the COFF keyword, the vertex count and
  // the r g b (a) of each vertex line, set as vertex i's colour (the mesh's per-vertex colours
  // must be set up).
  static void read_colors(Text_scanner& in, Mesh_object& mesh, const std::string& path);

  // From the vertex count on, shared with G files, the scanner's message reporting a bad or
  // missing record. The vertex count and the vertices (x y z, then three more numbers with
  // six_columns).
  static void read_vertex_block(Text_scanner& in, Point_set& set, bool six_columns);
  // The counts V F, the V vertex lines passed over and the F faces; reader names the loader
  // in the message for a vertex index the file does not have.
  static void read_face_block(Text_scanner& in, Connectivity& connectivity, const char* reader,
                              const std::string& path);

  // One line per polygon: the corner count and each vertex index, each followed by a blank
  // (the square 0 1 2 3 gives "4 0 1 2 3 \n").
  static void write_polygon_lines(Text_writer& out, const Connectivity& connectivity);
  // Mesh_object::save_off_file: header, keyword, counts, vertices, faces and trailer.
  static void write_mesh(Text_writer& out, const Mesh_object& mesh, const std::string& path);
  // Mesh_object::save_mesh_file: OFF, or COFF with r g b a after x y z when the mesh has
  // per-vertex colours, then the faces; every value with the fewest digits that read back
  // exactly (Text_writer::exact), no comment lines.
  static void write_arrays(Text_writer& out, const Mesh_arrays& mesh);
  // Its records, shared with the streaming writer: the lines of count vertices (x y z, then
  // r g b a where colors is not null) and the face lines of index (the corner count, then
  // the corners).
  static void write_exact_vertices(Text_writer& out, const double* positions, const double* colors,
                                   std::size_t count);
  static void write_exact_faces(Text_writer& out, const std::vector<int>& index);
  // Point_set::export_visible_off: a cube of half edge h around every vertex.
  static void write_visible_scene(Text_writer& out, const Point_set& set, double h,
                                  const std::string& path);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Off_format;
#endif
