// Loading of the herd's level-of-detail meshes and their display lists.
#pragma once

#include "mesh/Mesh_object.hpp"

#include <string>

// "data/meshes/dragon_<level>.off", relative to the working directory.
std::string level_file_name(int level);

// Loads the OFF file into target and makes it a herd member's mesh: scaled by 11, turned half
// a turn about the y axis, per-vertex normals, the dark green (0.1, 0.4, 0.2, 1) on every
// vertex, moved so that its smallest x, y and z are 0 (it stands on y = 0 with that corner at
// the member's position), named after the file. Needs no rendering context. Returns 0.
int load_level_mesh(const std::string& file_name, Mesh_object& target);

// Reads the N_subdiv levels into mesh in turn, appends a copy of each to v_mesh and compiles
// it into the drawer's display list of the same index; needs the rendering context. Returns 0.
int load_model();
