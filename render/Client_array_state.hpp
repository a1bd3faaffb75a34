// The fixed-function state a mesh draw sets (client arrays, texturing, lighting, blending,
// polygon offset), reset in one place by the draws that set it.
#pragma once

#include <GL/gl.h>

namespace quillmoor
{

// Disables the four client arrays and the capabilities the mesh draws enable.
inline void reset_mesh_draw_state()
{
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

} // namespace quillmoor
