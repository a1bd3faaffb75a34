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
// returns the format's name. Unknown formats are usage errors: *status is set to 2 and "" is
// returned.
std::string load_input(const std::string& path, Mesh_object& mesh, const char* usage, int* status);

} // namespace cli
} // namespace quillmoor
