// Drawing of the herd at its levels of detail, then the skybox and the ground.
#pragma once

// Sets threshold_distance to the N_subdiv - 1 depths 0, 2, 4, ...: a member at eye depth d
// gets the first level whose threshold exceeds d, or the coarsest level.
void init_threshold_distance();

// Draws the scene with the camera transform already on the modelview matrix; returns 0.
int draw_scene();
