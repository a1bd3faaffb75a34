// The rules of the OBJ file format: v and vt lines, faces and their corner forms, and the
// saved-mesh layout.
#pragma once

#include "../../common/Failure.hpp"
#include "../Mesh_material.hpp"
#include "Mesh_formats.hpp"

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

// Passes as those of Off_format: over the whole text, with the messages of the class read for,
// tables unbuilt. A # starts a comment that runs to its line end. Vertex and pair numbers
// count from 1 in the file and from 0 in the mesh; a negative number counts back from the v
// (vt) lines before it, -1 the last. Every pass takes a line's first token for the kind of its
// record (v, vt, f), so that all of them count the same records.
class Obj_format
{
public:
  // Possible when the first word of head outside # comments begins an OBJ record (v, vt, vn,
  // f, o, g, s, mtllib, usemtl), else none.
  static Mesh_content content(std::string_view head);
  // What Mesh_object::load_mesh_file reads of the vt pairs and the vn normals, in the passes
  // of read_vertices and read_polygons over one text when both are given it: the pairs as
  // read_texture reads them, and the normal each corner names. check_attributes then reports
  // their first fault.
  struct Attributes {
    // u v of each vt line, and the pair numbers (from 0) of each face whose first corner names
    // one (v/t or v/t/n), each face's followed by -1.
    std::vector<double> pairs;
    std::vector<int> texture_corners;
    // x y z of each vn line, their count, and the normal number (from 0) of each corner of
    // each face, told only when every corner names one.
    std::vector<double> normals;
    long long normal_lines = 0;
    std::vector<int> normal_corners;
    bool every_corner_named = true;

    // Left by read_vertices for read_polygons: the vt and vn lines before each part's first
    // face. Where the first vt and vn lines that cannot be read stand, the first pair number
    // below 1, and the first normal number outside the vn lines (as the file gives it).
    std::vector<long long> pairs_before_faces, normals_before_faces;
    // And the marks (below) each vertex part found before its first face, for the face pass
    // to put in file order among its own.
    std::vector<std::size_t> vertex_marks_per_part;
    const char* pair_line_fault = nullptr;
    const char* normal_line_fault = nullptr;
    const char* pair_fault = nullptr;
    const char* normal_fault = nullptr;
    int normal_fault_value = 0;
    // Every corner's normal number is its vertex number (the layout save_mesh_file writes):
    // normal_corners is then left empty, the index telling them.
    bool normals_follow_vertices = true;

    // r, g, b, 1 of each v line while every v line is `v x y z r g b` (empty when one is not),
    // as read_colors_and_materials keeps them.
    std::vector<double> colors;
    bool every_vertex_colored = true;
    // The l, usemtl and mtllib lines in file order, each with the f lines and the v records
    // before it, for read_polylines and read_colors_and_materials; and the f lines in all.
    enum class Line_kind { polyline, usemtl, mtllib };
    struct Line_mark {
      Line_kind kind;
      const char* at; // the line's first word
      long long f_lines_before;
      long long v_before;
    };
    std::vector<Line_mark> marks;
    long long f_lines = 0;
  };

  // Point_set::load_obj_file: the v lines' vertices (x y z, the rest of the line dropped),
  // appended; with attributes, the vt and vn lines into them too.
  static void read_vertices(Text_scanner& in, Point_set& set, const std::string& path,
                            Attributes* attributes = nullptr);
  // Connectivity::load_obj_file: the faces, appended as add_polygon appends them (its tests,
  // warnings and messages, face by face); a vertex number above vertex_number ends the process
  // with a line naming the file, the polygon and the number. Over the text the vertex pass
  // read, the faces are found where it saw them (no v line read again), and with the
  // attributes that pass filled, the pairs and normals each face names go into them too. A
  // text over 1 MiB is read in parts on several threads: the same polygons and the first
  // fault in the file.
  static void read_polygons(Text_scanner& in, Connectivity& connectivity, int vertex_number,
                            const std::string& path, Attributes* attributes = nullptr);
  // Mesh_object_loader::load_obj_texture: the vt pairs into the mesh's pool, then the pair
  // numbers of each face with v/t or v/t/n corners.
  static void read_texture(Text_scanner& in, Mesh_object& mesh, const std::string& path);
  // After the passes that filled attributes, the first fault among them, to be reported once
  // the polygon tables are built (as a load of the OBJ members and then the texture reports
  // them): a vt line that cannot be read, then a pair number below 1, with read_texture's
  // line; then a vn line that cannot be read with "ERROR loading PATH in load_mesh_file", and
  // a corner naming a normal the file does not have with a line naming the normal and the
  // count. found is false when there is none.
  struct Attribute_fault {
    bool found = false;
    std::string line;
    Failure_place place;
  };
  static Attribute_fault attribute_fault(Text_scanner& in, const Attributes& attributes,
                                         const std::string& path);

  // Mesh_object::load_mesh_file: the l records (polylines) into vertices, each polyline's
  // vertex numbers counted from 0 followed by -1 (the layout of Mesh_object::get_polylines).
  // A corner is v or v/t (t ignored), v negative counting back from the v lines before the
  // record. A record naming no vertex of the file, or with fewer than two corners or text that
  // is no corner, is left out with one warning for all such records. The records are those
  // the vertex and face passes found (attributes' marks).
  static void read_polylines(Text_scanner& in, const Attributes& attributes, int vertex_number,
                             std::vector<int>& vertices, const std::string& path);
  /// Mesh_object::load_mesh_file: what a v line holds beyond x y z and the materials.
  /// colors gets r, g, b, 1 per vertex when every v line is `v x y z r g b` (floats, as the
  /// vertex pass reads them), else stays empty. Each `mtllib` library (names joined to the OBJ
  /// file's folder; the whole rest of the line first, then each blank-separated name) is read
  /// into materials by Mtl_format (a library that cannot be opened gives a warning); each face
  /// (those read_polygons reads) gets the number of the material the last `usemtl` named, -1
  /// before any, in polygon_materials; a name no library gives becomes a material of its own.
  /// Both material lists stay empty when the file has no mtllib or usemtl. The colours and
  /// the lines are those the vertex and face passes found (attributes), so this reads no text
  /// but the libraries' names.
  static void read_colors_and_materials(const Text_scanner& in, Attributes& attributes,
                                        std::vector<double>& colors,
                                        std::vector<Mesh_material>& materials,
                                        std::vector<int>& polygon_materials,
                                        const std::string& path);

  // One line per polygon: "f ", then each vertex index plus 1 followed by a blank.
  static void write_polygon_lines(Text_writer& out, const Connectivity& connectivity);
  // Mesh_object::save_obj_file: header, v lines, f lines and trailer.
  static void write_mesh(Text_writer& out, const Mesh_object& mesh, const std::string& path);
  // Mesh_object::save_mesh_file: v lines, vt lines of the texture pairs, vn lines of the
  // normals (one per vertex, polygon or corner, as the mesh has them) and f lines whose corners
  // name their pair and normal (v/t/n, v/t or v//n); values as Text_writer::exact writes them.
  /// Per-vertex colours go on the v lines (`v x y z r g b`, alpha dropped); with a material
  /// library name (the .mtl the caller writes beside the file), an `mtllib` line comes first and
  /// a `usemtl` line before each run of faces of another material.
  static void write_arrays(Text_writer& out, const Mesh_arrays& mesh,
                           const std::string& material_library = std::string());
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Obj_format;
#endif
