// Loading of the herd's level-of-detail meshes and their display lists.
#pragma once

// Reads the N_subdiv meshes into v_mesh and compiles one display list each; needs the
// rendering context. Returns 0.
int load_model();
