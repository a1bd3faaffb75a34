// Drawing of the herd at its levels of detail, then the skybox and the ground.
#pragma once

// Sets threshold_distance to the N_subdiv - 1 depths 0, 2, 4, ...: a member at eye depth d
// gets the first level whose threshold exceeds d, or the coarsest level.
void init_threshold_distance();

// The level drawn for a member whose reference point lies at eye-space z (the eye looks down
// -z, so its depth is -z), from threshold_distance; -1 when z >= 1: such a member is neither
// drawn nor counted.
int level_of_detail(double eye_z);

// Draws the scene with the camera transform already on the modelview matrix, the grid of each
// member's level over it while is_draw_grid is 1; recounts N_polygon in frames whose counter is
// a multiple of 200. Returns 0.
int draw_scene();
