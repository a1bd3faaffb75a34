// The herd demo's window and frame loop.
#pragma once

// Opens the window through openGL_drawer with navigator's screen size and installs the
// callbacks, among them the herd timer, first due 33 ms later. Returns 0.
int setup_opengl(int argc, char** argv);

// GLUT reshape callback: records the new size in navigator; the viewport follows next frame.
void reshape_callback(int width, int height);

// GLUT display callback: one frame of the scene with the frame-rate and polygon overlays.
// Ends the program with status -2 when OpenGL reports an error at the end of the frame.
void display_callback();
