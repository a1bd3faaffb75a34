// Keyboard and mouse input of the herd demo.
#pragma once

// What a key does, without the redisplay: z and s walk forward and backward by
// (|dist_obs| * 100 + 1) * 0.001 with a head bob, W and F switch to wireframe and filled
// polygons, D toggles the grid overlay, N switches the level-of-detail meshes between
// per-vertex and per-polygon normals and recompiles their lists, Q prints "\n[EXIT OK]\n" and
// ends the program with status 0. Keys are case-sensitive; others do nothing. W, F and N need
// the rendering context.
void press_key(unsigned char key);
// Records the left and right buttons in navigator (GLUT codes: left 0, right 2; pressed 0,
// released 1), with the position where the left one went down.
void press_button(int button, int state, int x, int y);
// While the left button is held, turns the heading by a quarter of a degree per pixel moved
// to the right since the last event.
void drag_to(int x, int y);

// The GLUT callbacks: each acts as above, then asks for a redisplay; x and y of a key are
// ignored.
void keyboard_callback(unsigned char key, int x, int y);
void mouse_callback(int button, int state, int x, int y);
void motion_callback(int x, int y);
