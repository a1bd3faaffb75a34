// The sub-commands of `quillmoor`, each given the words after its name; each returns the
// process's exit status (0 done, 1 a file failed, 2 a usage error).
#pragma once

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

// Prints "quillmoor: " and the message on standard error, then the usage text; returns 2.
int usage_error(const std::string& message, const char* usage);

// Loads a file or, for "-", standard input (format told by its content) into the mesh and
// returns the format's name. On failure "" is returned with *status set: 2 for an unknown
// format (a usage error), 1 for a file the library could not read (its line reported by
// file_error). Warnings of the load are reported after it.
std::string load_input(const std::string& path, Mesh_object& mesh, const char* usage, int* status);

// Prints a library failure about a file on standard error as "quillmoor: FILE: LINE"; returns 1.
int file_error(const std::string& file, const std::string& line);

// The library's warnings, routed here by main (set_warning_handler), are kept until
// report_warnings prints those of one file on standard error, one line per kind of warning
// (the text with its numbers left out), "quillmoor: FILE: the first warning of the kind (and N
// more warnings)", and forgets them.
void record_warning(const std::string& line);
void report_warnings(const std::string& file);

} // namespace cli
} // namespace quillmoor
