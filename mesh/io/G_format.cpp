// The G format rules: vertex and polygon records of an OFF file without keyword.
#include "mesh/io/G_format.hpp"

#include "common/fail.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Text_scanner.hpp"

namespace quillmoor
{

// Recognizes and reads G files, leaving the record parsing to the block readers of Off_format.
// Each read method rewinds the scanner and sets its own message before parsing, so neither depends
// on where the other stopped.
Mesh_content G_format::content(std::string_view head)
{
  const std::string_view word = Mesh_formats::first_word(head);
  // Only the first character counts: a word like 8 is possible, while OFF or -8 is none. The empty
  // test must come first to guard word[0].
  return !word.empty() && word[0] >= '0' && word[0] <= '9' ? Mesh_content::possible
                                                           : Mesh_content::none;
}

void G_format::read_vertices(Text_scanner& in, Point_set& set, const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading %s in Point_set\n", path.c_str());
  Off_format::read_vertex_block(in, set, false);
  // Checked after the block is read, so the set is already filled when a failed close is reported.
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_obj_file in Point_set\n", path.c_str());
}

void G_format::read_polygons(Text_scanner& in, Connectivity& connectivity, const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading polygons in load_g_file %s in Connectivity\n", path.c_str());
  Off_format::read_face_block(in, connectivity, "load_g_file", path);
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_g_file in Connectivity\n", path.c_str());
}

} // namespace quillmoor
