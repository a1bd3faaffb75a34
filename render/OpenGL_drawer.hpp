// The one OpenGL drawer of a program: rendering-context set-up and the frame-rate overlay.
#pragma once

#include "render/Navigator_tool.hpp"

class OpenGL_drawer
{
public:
  // Context set-up and overlays (OpenGL_drawer.cpp).

  // Initialises GLUT with a copy of argc (the caller's count is left as it was), opens the
  // double-buffered RGB window "win_1" with a depth buffer at (0, 0), sized from the tool's
  // screen size, and sets the fixed state: white background, one positional light fixed to
  // the eye, two-sided lighting, colour material, depth test. Returns 0.
  int init_opengl(int argc, char** argv, const Navigator_tool& tool);
  // Draws "%4.1f fps" with the tool's frame rate at the top left of the window, in the current
  // colour, through the current projection; returns the frame rate drawn.
  double draw_fps(const Navigator_tool& tool) const;
};
