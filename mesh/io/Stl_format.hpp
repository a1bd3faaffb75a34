// STL files (binary and ASCII): facets read and welded into shared vertices, and meshes
// written as facets.
#pragma once

#include "Mesh_arrays.hpp"
#include "Mesh_formats.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmoor
{

class Text_writer;

class Text_scanner;

// Binary and ASCII files are told apart by their content (layout), not by a leading "solid":
// many binary files begin with "solid" too. Coordinates are single precision (ASCII ones are
// doubles when the scanner's precision is exact). Facet corners at the same position (compared
// as floats, or as those doubles, so 0 and -0 are one position) become one vertex, numbered in
// order of first use. Stored facet normals and the attribute word of binary facets are not read. An
// ASCII file may hold several solids, read as one mesh; its keywords may be in any case and its
// facets may have more than three corners.
//
// Every fault ends the process with one line naming the file and the fault (status 255).
class Stl_format
{
public:
  // One facet of the three corners, with its unit normal (0 0 0 for a degenerate triangle): an
  // ASCII facet block, or the 50-byte binary record (attribute word 0), little-endian. With
  // exact_corners (x y z of each corner as doubles), an ASCII block gives the corners the fewest
  // digits that read back as those doubles (for exact readers); the normal is the floats'.
  static void write_facet(Text_writer& out, const float (&corners)[3][3], bool ascii,
                          const double* exact_corners = nullptr);
  static void read(const std::string& path, Mesh_arrays& mesh);
  // The same from the whole file already read into in, path naming it in the messages;
  // returns "binary" or "ascii", the body read.
  static const char* read(const Text_scanner& in, const std::string& path, Mesh_arrays& mesh);

  // How a file of size bytes that begins with head (its first 84 bytes at least, when it has
  // them) is laid out: binary when the count at byte 80 gives its size exactly; else ASCII
  // when its first word is solid and head holds no control character but white space; else
  // binary_with_tail when less than a facet follows the counted facets (read by the count,
  // with a warning), facets_after_count when a facet or more does and count_past_end when
  // the counted facets do not fit (both refused); neither for a short file that is not ASCII.
  enum class Layout {
    binary,
    binary_with_tail,
    ascii,
    count_past_end,
    facets_after_count,
    neither
  };
  static Layout layout(std::string_view head, std::uint64_t size);
  // Whether the first word of text is solid, in any case (an ASCII file's first keyword).
  static bool starts_with_solid(std::string_view text);
  // Whether word is keyword (given in lower case) in any case, as ASCII keywords are read.
  static bool same_word(std::string_view word, const char* keyword);
  // Certain for the binary layouts that are read, possible for ASCII, else none.
  static Mesh_content content(std::string_view head, std::uint64_t size);
  // Writes every polygon as triangles (Polygon_triangulation: the fan from its first corner
  // when it is convex, ear clipping otherwise), each with its unit normal (right-hand rule;
  // 0 0 0 for a degenerate triangle), through a temporary file renamed over path: binary
  // unless ascii, where coordinates get the fewest digits that read back as the same floats.
  // False when the file cannot be written.
  static bool write(const std::string& path, const Mesh_arrays& mesh, bool ascii,
                    const std::string& name);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Stl_format;
#endif
