// Keyboard and mouse callbacks of the herd demo.
#pragma once

// Keys are case-sensitive; x and y are ignored.
void keyboard_callback(unsigned char key, int x, int y);
// GLUT button and state codes: left 0, right 2; pressed 0, released 1.
void mouse_callback(int button, int state, int x, int y);
// Mouse moved with a button held; x and y in window pixels.
void motion_callback(int x, int y);
