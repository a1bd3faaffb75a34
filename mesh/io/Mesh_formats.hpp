// The table of mesh file formats: one row per format, which every load and save by path or by
// content, the command's format names and its messages take their lists from.
#pragma once

#include "Read_precision.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor
{

struct Mesh_arrays;
class Mesh_object;
class Text_scanner;

/// How sure the first bytes of a file make a format.
enum class Mesh_content {
  none,     ///< not this format
  possible, ///< the format's usual start, which other texts may share (an OBJ `v` line)
  certain   ///< a mark only this format has (the `ply` line, an `OFF` keyword, a binary STL size)
};

/// What a reader leaves once it has gone through the text.
struct Mesh_read {
  /// The format as found, for people: "OFF", "COFF", "OBJ", "PLY binary_little_endian",
  /// "STL binary", ...
  std::string display_name;
  /// Runs after the text is let go (the step that needs the most memory comes last): builds
  /// the polygon tables and whatever rests on them. Empty when nothing is left to do.
  std::function<void(Mesh_object& mesh)> finish;
};

/// One row of the format table.
struct Mesh_format {
  /// The format's word: the command's `--to` value and the fuzz reader's name ("off", "ply").
  const char* name;
  /// Extensions without their dot, lower case, matched in any case; the first is the format's
  /// own.
  std::vector<const char*> extensions;
  /// The format's name for people, in messages: "OFF", "PLY".
  const char* title;
  /// Whether the reader goes through every byte of the file at once (a binary body): its zero
  /// bytes are no sign of UTF-16 or UTF-32 text.
  bool every_byte;
  /// The failure line of a file that cannot be opened or read, its one %s the path.
  const char* open_error;
  /// How sure head, the first bytes of a file of size bytes (up to content_head_bytes of them,
  /// or all), makes this format.
  Mesh_content (*content)(std::string_view head, std::uint64_t size);
  /// Reads the whole text of an opened scanner into an empty mesh, path naming the file in the
  /// messages; a bad file ends with the reader's line (Failure in the throwing mode). The
  /// polygon tables are built by the returned finish step, once the caller lets the text go.
  Mesh_read (*read)(Text_scanner& in, const std::string& path, Mesh_object& mesh);
  /// Writes the mesh's arrays (Mesh_object::save_mesh_file's) to path, replacing the file
  /// whole, in the encoding ascii names where the format has two; name is the mesh's name.
  /// False when the file cannot be written. Null when save_mesh_file does not write the
  /// format.
  bool (*write)(const Mesh_arrays& mesh, const std::string& path, bool ascii,
                const std::string& name);
  /// The writer's encodings, its default first ("binary", "ascii"); empty when it has one.
  std::vector<const char*> encodings;
};

/// The format table and what is looked up in it.
class Mesh_formats
{
public:
  /// How many first bytes of a file the content tests are given at most.
  static constexpr std::size_t content_head_bytes = 4096;

  /// Every format, in the order messages list them.
  static const std::vector<Mesh_format>& table();

  /// The row whose name is name; null when none.
  static const Mesh_format* by_name(std::string_view name);
  /// The row one of whose extensions ends path (after its last dot, in its last component, any
  /// case); null when none.
  static const Mesh_format* by_path(std::string_view path);
  /// The row the content makes certain, else the first that it makes possible, else null.
  static const Mesh_format* by_content(std::string_view head, std::uint64_t size);

  /// The formats' own extensions, each with its dot (".off"); only those save_mesh_file writes
  /// when writable.
  static std::vector<std::string> extensions(bool writable = false);
  /// The formats' names ("off").
  static std::vector<std::string> names();
  /// The extensions separated by blanks: ".off .obj .g .ply .stl".
  static std::string extension_list(bool writable = false);
  /// The names as a sentence lists them: "off, obj, g, ply or stl".
  static std::string name_list();
  /// Words as a sentence lists them: "a, b or c" (last_join " and " for "a, b and c").
  static std::string sentence(const std::vector<std::string>& words,
                              const char* last_join = " or ");

  /// Mesh_object::load_mesh_file: the format by the path's extension (a path with none of them
  /// fails naming them all), the file read once into the emptied mesh. Content that is
  /// certainly another format is read as that one, with a warning naming both; UTF-16 and
  /// UTF-32 text is refused. Returns the format as found (Mesh_read::display_name). The text
  /// readers convert decimal numbers with precision (Read_precision).
  static std::string load(const std::string& path, Mesh_object& mesh,
                          Read_precision precision = Read_precision::single);
  /// The same for a text already read (standard input, say): format by the content when null,
  /// name in the messages in place of a path; precision is set on the scanner.
  static std::string load_text(Text_scanner& in, const std::string& name, const Mesh_format* format,
                               Mesh_object& mesh,
                               Read_precision precision = Read_precision::single);

  /// Fills the mesh with arrays, as the PLY and STL readers give them, path naming the file in
  /// the messages: positions, polygons (tables built when there are any), and the normals,
  /// colours and texture coordinates into their slots.
  static void keep_arrays(Mesh_arrays&& arrays, const std::string& path, Mesh_object& mesh);
  /// The first word of text that is not in a # comment (which runs to its line's end); empty
  /// when there is none.
  static std::string_view first_word(std::string_view text);
  /// 16 or 32 when text begins as UTF-16 or UTF-32 does (a byte-order mark, or zero bytes
  /// among its first four where ASCII characters would stand), else 0.
  static int utf_width(std::string_view text);

  /// The arrays of a mesh, whose polygon tables must be current: what writers are given.
  static Mesh_arrays arrays_of(const Mesh_object& mesh);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mesh_content;
using quillmoor::Mesh_format;
using quillmoor::Mesh_formats;
using quillmoor::Mesh_read;
#endif
