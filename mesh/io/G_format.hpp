// The rules of the G file format: an OFF file without keyword, whose face lines may carry
// further values after their indices.
#pragma once

#include "Mesh_formats.hpp"

#include <string>
#include <string_view>

namespace quillmoor
{

class Connectivity;
class Point_set;
class Text_scanner;

// Passes as those of Off_format: over the whole text, with the messages of the class read
// for, tables unbuilt.
class G_format
{
public:
  // Possible when the first word of head outside # comments begins with a digit (the vertex
  // count), else none.
  static Mesh_content content(std::string_view head);
  // Point_set::load_g_file: the vertex count and the vertices, appended.
  static void read_vertices(Text_scanner& in, Point_set& set, const std::string& path);
  // Connectivity::load_g_file: the counts, the vertex lines passed over and the faces.
  static void read_polygons(Text_scanner& in, Connectivity& connectivity, const std::string& path);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::G_format;
#endif
