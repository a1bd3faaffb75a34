// Mesh files for the command: formats told by extension or content, loading with the
// attributes a file carries, and saving.
#pragma once

#include "mesh/Mesh_object.hpp"

#include <string>

namespace quillmoor
{
namespace cli
{

// The extensions the command reads and writes, for messages: ".off .obj .g .ply .stl" (the
// format table's, mesh/io/Mesh_formats.hpp).
extern const std::string known_extensions;

// The format table's name of the format of the path's extension (any case): "off", "obj", ...;
// "" for any other.
std::string format_of_path(const std::string& path);
// The name of the format of a file of size bytes from its first bytes, by the format table's
// content tests (Mesh_formats::by_content); "" when none knows them.
std::string format_of_content(const std::string& head, long long size);

// Loads the file with the library's load_mesh_file, attributes included, and returns the name
// of the format found (Mesh_formats::load): "OFF", "COFF", "NOFF", "OBJ", "G", "PLY " and the
// encoding of its header, "STL binary" or "STL ascii". A file the library cannot read fails as
// the library does. Decimals are read with precision.
std::string load_mesh(const std::string& path, Mesh_object& mesh,
                      Read_precision precision = Read_precision::single);
// Saves the mesh, whose polygon tables must be current, in the format: G by the command's own
// writer (a comment, the counts, then vertex lines with the fewest digits that read back
// exactly, and the library's polygon lines), the others with everything they hold by
// save_mesh_file, PLY and STL binary unless ascii. Fails (throws Failure) as the library does,
// the G writer with "cannot write PATH". Decimals are written for readers of precision
// (Mesh_object::save_mesh_file).
void save_mesh(const Mesh_object& mesh, const std::string& path, const std::string& format,
               bool ascii, Read_precision readers = Read_precision::single);

// Size of a file in bytes, -1 when it cannot be opened.
long long file_size(const std::string& path);
// Up to n first bytes of a file.
std::string file_head(const std::string& path, size_t n);

} // namespace cli
} // namespace quillmoor
