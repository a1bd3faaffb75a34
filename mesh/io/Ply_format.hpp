// PLY files (ascii, binary_little_endian, binary_big_endian): read into mesh arrays with
// their normals, colours and texture coordinates, and written from them.
#pragma once

#include "Mesh_arrays.hpp"
#include "Mesh_formats.hpp"

#include <string>
#include <string_view>

namespace quillmoor
{

class Text_scanner;

// Reading: element vertex gives the positions (x y z of any scalar type, kept as doubles),
// nx ny nz the per-vertex normals, red green blue [alpha] (or diffuse_red ...) the per-vertex
// colours (integer types scaled from 0..type maximum to 0..1, floating types as they are, alpha
// 1 when absent), u v, s t or texture_u texture_v the texture coordinates (one pair per vertex).
// Element face gives the polygons (list vertex_indices or vertex_index, any integer types) and,
// where the vertices carry none, per-polygon colours and normals and the per-corner list
// texcoord (u v per corner). Every other property of vertex and face, and every property of
// the other elements, is kept in the arrays' properties with its type (an element without
// properties, or one named vertex or face again, is passed over). A file without faces is a mesh of
// vertices only. Repeated vertices in a face are kept as they are, without a warning.
//
// Every fault ends the process with one line naming the file and the fault (status 255); no
// array is sized from a count before the data are known to hold that many records.
class Ply_format
{
public:
  static void read(const std::string& path, Mesh_arrays& mesh);
  // The same from the whole file already read into in, path naming it in the messages;
  // returns the header's encoding: "ascii", "binary_little_endian" or "binary_big_endian".
  static const char* read(const Text_scanner& in, const std::string& path, Mesh_arrays& mesh);
  // Certain for a text that begins with the ply line, else none.
  static Mesh_content content(std::string_view head);
  // Writes the arrays whole through a temporary file renamed over path: binary little-endian
  // unless ascii. Values are written as float where every value of an attribute is exactly a
  // float (colours as uchar where every component is exactly k / 255), otherwise as double;
  // ASCII values with the fewest digits that read back exactly. Per-corner normals and colours
  // have no place in the format and are left out. The kept properties follow the attributes'
  // own, in their order and types (list lengths of their count type), vertex and face
  // properties while they have a record per vertex or polygon and a name the attributes do not
  // write, the other elements after face; the rest are left out with one warning. False when
  // the file cannot be written.
  static bool write(const std::string& path, const Mesh_arrays& mesh, bool ascii);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Ply_format;
#endif
