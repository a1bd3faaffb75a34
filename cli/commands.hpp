// The sub-commands of `quillmoor`, each given the words after its name; each returns the
// process's exit status (0 done, 1 a file failed, 2 a usage error).
#pragma once

#include "common/Failure.hpp"
#include "mesh/Mesh_object.hpp"

#include <string>
#include <vector>

namespace quillmoor
{
namespace cli
{

using Arguments = std::vector<std::string>;

int info_command(const Arguments& arguments);
int convert_command(const Arguments& arguments);
int view_command(const Arguments& arguments);
int render_command(const Arguments& arguments);
int simplify_command(const Arguments& arguments);
int lod_command(const Arguments& arguments);
int herd_command(const Arguments& arguments);

// Triangle budgets of levels of detail, the herd's way: the finest level keeps at most finest
// of the mesh's triangles, each further level 1.82 times fewer, rounded.
std::vector<int> level_budgets(int triangles, int finest, int levels);

// Prints "quillmoor: " and the message on standard error, then the usage text; returns 2.
int usage_error(const std::string& message, const char* usage);

// Loads a file or, for "-", standard input (read into memory, its format told by its content)
// into the mesh and returns the format's name. On failure "" is returned with *status set to 1
// and the reason reported by file_error: an unknown format, or the line of the library, which
// could not read the file. Warnings of the load are reported after it. Decimals are read with
// precision (Read_precision).
std::string load_input(const std::string& path, Mesh_object& mesh, int* status,
                       Read_precision precision = Read_precision::single);

// Prints a library failure about a file on standard error as "quillmoor: FILE: LINE"; returns 1.
int file_error(const std::string& file, const std::string& line);
// The same for a failure, with the place the reader met the fault under its line when it has
// one ("quillmoor: FILE:LINE: REASON"); returns 1.
int failure_error(const std::string& file, const Failure& failure);

// The library's warnings, routed here by main (set_warning_handler), are kept until
// report_warnings prints those of one file on standard error, one line per kind of warning
// (the text with its numbers left out), "quillmoor: FILE: the first warning of the kind (and N
// more warnings)", FILE followed by ":LINE" (": byte N" in a binary file) where the reader
// placed the first one (warning_place), and forgets them.
void record_warning(const std::string& line);
void report_warnings(const std::string& file);

} // namespace cli
} // namespace quillmoor
