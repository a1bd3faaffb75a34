// Mesh files for the command: formats told by extension or content, loading with the
// attributes a file carries, saving, and standard input and output through temporary files.
#pragma once

#include "mesh/Mesh_object.hpp"

#include <string>

namespace quillmoor
{
namespace cli
{

// The extensions the command reads and writes, for messages: ".off .obj .g".
extern const char* const known_extensions;

// "off", "obj" or "g" from the path's extension (any case); "" for any other.
std::string format_of_path(const std::string& path);
// The format of a file's first bytes: "off" when an OFF keyword comes first, "obj" when a v or
// f line does, "g" when a number does; "" otherwise.
std::string format_of_content(const std::string& head);

// Loads the file into the mesh: OFF (COFF colours as per-vertex colours), OBJ (with texture
// coordinates when every face has them) or G. Returns the name of the format found, such as
// "OFF", "COFF" or "OBJ". A file the library cannot read ends the process with its message.
std::string load_mesh(const std::string& path, const std::string& format, Mesh_object& mesh);
// Saves the mesh, whose polygon tables must be current, in the format.
void save_mesh(Mesh_object& mesh, const std::string& path, const std::string& format);

// Copies all of standard input into the file; false on a read or write error.
bool copy_standard_input(const std::string& path);
// Copies the file to standard output; false on a read or write error.
bool copy_to_standard_output(const std::string& path);
// Up to n first bytes of a file.
std::string file_head(const std::string& path, size_t n);

} // namespace cli
} // namespace quillmoor
