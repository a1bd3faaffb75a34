// STL files (binary and ASCII): facets read and welded into shared vertices, and meshes
// written as facets.
#pragma once

#include "Mesh_arrays.hpp"

#include <string>

namespace quillmoor
{

// Binary and ASCII files are told apart by their content, not by a leading "solid": a file of
// exactly 84 + 50 n bytes, n being the facet count at byte 80, is binary (many binary files
// begin with "solid" too); otherwise one whose first word is solid is ASCII, and any other is
// binary. Coordinates are single precision. Facet corners at the same position (compared as
// floats, so 0 and -0 are one position) become one vertex, numbered in order of first use.
// Stored facet normals and the attribute word of binary facets are not read. An ASCII file
// may hold several solids, read as one mesh; its keywords may be in any case and its facets
// may have more than three corners.
//
// Every fault ends the process with one line naming the file and the fault (status 255).
class Stl_format
{
public:
  static void read(const std::string& path, Mesh_arrays& mesh);
  // Writes every polygon as the fan of triangles from its first corner, each with its unit
  // normal (right-hand rule; 0 0 0 for a degenerate triangle), through a temporary file renamed
  // over path: binary unless ascii, where coordinates get the fewest digits that read back as
  // the same floats. False when the file cannot be written.
  static bool write(const std::string& path, const Mesh_arrays& mesh, bool ascii,
                    const std::string& name);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Stl_format;
#endif
