// Level-of-detail thresholds and choice, and the drawing of the herd and scenery.
#include "app/scene_drawing.hpp"

#include "algebra/Matrix.hpp"
#include "app/scene_state.hpp"
#include "app/skybox.hpp"

#include <GL/gl.h>

void init_threshold_distance()
{
  threshold_distance.resize(N_subdiv - 1);
  for (int j = 0; j < N_subdiv - 1; ++j)
    threshold_distance[j] = 2 * j;
}

int level_of_detail(double eye_z)
{
  // Drawn only while -z > -1, which a NaN depth does not satisfy either.
  if (!(-eye_z > -1))
    return -1;
  int level = N_subdiv - 1;
  for (int j = N_subdiv - 2; j >= 0; --j)
    if (threshold_distance[j] > -eye_z)
      level = j;
  return level;
}

int draw_scene()
{
  glEnable(GL_LIGHTING);
  GLfloat modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  Matrix view;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      view(i, j) = modelview[i + 4 * j];

  const bool counting = counter % 200 == 0;
  if (counting)
    N_polygon = 0;
  glEnable(GL_LIGHTING);
  for (int i = 0; i < N_mesh; ++i) {
    // Turns the model's x axis into the velocity, then places it; transposed for OpenGL.
    Matrix model;
    model.build_rotation_matrix_to_vector(V_3D(1, 0, 0), v_speed[i]);
    model.set_translation(v_position[i]);
    model = model.transpose();

    const int level = level_of_detail((view * v_position[i]).z);
    if (level < 0)
      continue;
    glPushMatrix();
    glMultMatrixd(model.get_pointer());
    openGL_drawer.draw_in_list(level);
    if (is_draw_grid == 1) {
      glLineWidth(1.0);
      glColor4d(0.1, 0.1, 0.8, 1.0);
      openGL_drawer.draw_mesh_grid(v_mesh[level]);
    }
    if (counting)
      N_polygon += v_mesh[level].polygon_number();
    glPopMatrix();
  }
  draw_skybox();
  return 0;
}
