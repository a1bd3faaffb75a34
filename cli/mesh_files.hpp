// Mesh files for the command: formats told by extension or content, loading with the
// attributes a file carries, saving, and standard input and output through temporary files.
#pragma once

#include "mesh/Mesh_object.hpp"

#include <string>

namespace quillmoor
{
namespace cli
{

// The extensions the command reads and writes, for messages: ".off .obj .g .ply .stl .gltf .glb".
extern const char* const known_extensions;

// "off", "obj", "g", "ply" or "stl" from the path's extension (any case); "" for any other.
std::string format_of_path(const std::string& path);
// The format of a file of size bytes from its first bytes: "stl" for a binary STL body (84 + 50
// bytes a facet) or a first word solid, "ply" after a ply line, "off" when an OFF keyword comes
// first, "obj" when a v or f line does, "g" when a number does; "" otherwise.
std::string format_of_content(const std::string& head, long long size);

// Loads the file with the library's load_mesh_file, attributes included, and returns the name
// of the format found: "OFF", "COFF", "NOFF", "OBJ", "G", "PLY " and the encoding of its
// header, "STL binary" or "STL ascii". A file the library cannot read fails as the library does.
std::string load_mesh(const std::string& path, const std::string& format, Mesh_object& mesh);
// Saves the mesh, whose polygon tables must be current, in the format: G by the command's own
// writer (a comment, the counts, then the library's vertex and polygon lines), the others with
// everything they hold by save_mesh_file, PLY and STL binary unless ascii.
void save_mesh(const Mesh_object& mesh, const std::string& path, const std::string& format,
               bool ascii);

// Copies all of standard input into the file; false on a read or write error.
bool copy_standard_input(const std::string& path);
// Copies the file to standard output; false on a read or write error.
bool copy_to_standard_output(const std::string& path);
// Size of a file in bytes, -1 when it cannot be opened.
long long file_size(const std::string& path);
// Up to n first bytes of a file.
std::string file_head(const std::string& path, size_t n);

} // namespace cli
} // namespace quillmoor
