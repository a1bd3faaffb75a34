// The herd: its initial state and the timer that advances it.
#pragma once

// Fills v_position and v_speed with N_mesh random members on the plane y = 0 (positions in
// the square -10 <= x, z < 10, velocities with x and z in [-1, 1)) and sets every acceleration
// to zero. Draws four random values per member: the z then the x of its position, the z then
// the x of its velocity.
void init_herd();

// GLUT timer callback: re-arms itself every 10 ms; value is ignored.
void idle_callback(int value);
