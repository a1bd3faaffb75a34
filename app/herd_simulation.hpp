// The herd: its initial state and the timer that advances it.
#pragma once

// Fills v_position and v_speed with N_mesh random members on the plane y = 0 (positions in
// the square -10 <= x, z < 10, velocities with x and z in [-1, 1)) and sets every acceleration
// to zero. Draws four random values per member: the z then the x of its position, the z then
// the x of its velocity.
void init_herd();

// One tick of the herd, without GLUT. First every member integrates its motion:
//   speed += 0.01 * acceleration; position += (0.01 * speed) * 0.9; acceleration *= 0.9.
// Then member by member, with the positions after integration, three rules each replace the
// acceleration set before them:
// - in frames whose counter is a multiple of 25, one draw r1; when r1 > 0.7, two more draws r2
//   and r3 give acceleration = acceleration / 2 + (2 r3 - 1, 0, 2 r2 - 1);
// - every other member j closer than 6 sets it to the unit vector from j towards this member,
//   so the last such j in index order wins;
// - farther than 25 from the viewer's point on the ground, (-tr_x, 0, -tr_z) of navigator read
//   once per tick, one draw u sets it to a pull of strength u straight towards that point.
// Finally navigator counts the tick.
void advance_herd();

// GLUT timer callback: advances the herd, asks for a redisplay and re-arms itself in 10 ms;
// value is ignored.
void idle_callback(int value);
