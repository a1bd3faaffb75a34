// The rules of the OFF file format: keyword, count line, vertex and face lines, the colour
// columns of COFF, the saved-mesh layout and the visible-scene export.
#pragma once

#include "../../common/Failure.hpp"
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

  // The faces of one part of a text (the whole text when it is read on one thread), read up
  // to the part's end or its first fault, and the first face that add_polygon's tests may
  // report on (fewer than three corners, or one that is not three or four distinct vertices).
  // Their entries (corners, each face followed by -1) are written straight into the index or
  // collected in the part's own entries first.
  struct Face_part {
    static constexpr std::size_t no_suspect = SIZE_MAX;
    std::vector<int> entries;
    int faces = 0;
    // Position of the first suspect face among the part's entries.
    std::size_t suspect = no_suspect;
    // What ended the part: 0 its end, else a fault whose kind and value the reader gives.
    int fault = 0;
    int fault_value = 0;
    // Where in the text the fault was met.
    const char* fault_at = nullptr;
    // Where the part's entries stand in the index, how many of them, and the faces before
    // them in the text.
    std::size_t place = 0;
    std::size_t length = 0;
    int faces_before = 0;
    // The suspect faces, by their number in the part, and where each stands in the text.
    struct Suspect {
      int face;
      const char* at;
    };
    std::vector<Suspect> suspects;

    // Whether n corners are three or four distinct vertices, which add_polygon's tests pass.
    static bool plain(const int* c, std::size_t n)
    {
      return (n == 3 && c[0] != c[1] && c[0] != c[2] && c[1] != c[2]) ||
             (n == 4 && c[0] != c[1] && c[0] != c[2] && c[0] != c[3] && c[1] != c[2] &&
              c[1] != c[3] && c[2] != c[3]);
    }
    // Ends a face of n corners, those at corners, the first entry first of the part, read from
    // the text at (a place on the face's first line).
    void end_face(const int* corners, std::size_t n, std::size_t first, const char* at = nullptr)
    {
      if (!plain(corners, n)) {
        if (suspect == no_suspect)
          suspect = first;
        suspects.push_back({faces, at});
      }
      ++faces;
    }
  };
  // The place of a part's vertex fault in polygon (the number of the vertex as the file names
  // it, of vertices): its line and "polygon P names vertex V of N".
  static Failure_place vertex_fault_place(const Text_scanner& in, const Face_part& part,
                                          int polygon, int vertices);
  // Appends the first most faces of the parts' own entries to the connectivity's index in file
  // order, copied on several threads, and then tests them as check_face_parts does.
  static void append_face_parts(const Text_scanner& in, Connectivity& connectivity,
                                std::vector<Face_part>& parts, int most,
                                const std::function<void(const Face_part&, int)>& report);
  // Part by part, of the parts whose entries stand in the index (place, length, faces_before
  // set), tests each face as add_polygon does (its messages and warnings, placed on the face's
  // line of in, the text the parts were read from) and, when the part
  // ended at a fault before the most faces, calls report(part, number of the faulty face),
  // which must end the process. Parts after the one that holds the most-th face are not looked
  // at.
  static void check_face_parts(const Text_scanner& in, const Connectivity& connectivity,
                               const std::vector<Face_part>& parts, int most,
                               const std::function<void(const Face_part&, int)>& report);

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
