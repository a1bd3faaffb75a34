// Keyboard and mouse input of the herd demo and the GLUT callbacks that pass it on.
#include "app/controls.hpp"

#include "app/scene_state.hpp"
#include "common/rounded_pi.hpp"

#include <GL/glut.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

// The vertical offset follows the running sum of two cosines of the step count, one with a
// period of 40 steps.
void head_bob()
{
  const double w = walk_count;
  // A count of 0 gives 0.01 + 0.0025 = 0.0125; at 20 the first term has swung to about -0.01.
  const double h = 0.01 * cos(w * 2 * rounded_pi / 40) + 0.0025 * cos(w * 20.420335 / 70);
  navigator.go_up(h);
  walk_count++;
}

void switch_normals()
{
  // The flag flips before the loop, so the meshes are rebuilt for the new mode.
  is_normal_polygon = is_normal_polygon != 0 ? 0 : 1;
  for (int i = 0; i < N_subdiv; ++i) {
    if (is_normal_polygon == 0)
      v_mesh[i].build_normal_per_vertex();
    else
      v_mesh[i].build_normal_per_polygon();
    // This comes after the rebuild so that the drawer is handed the mesh with its new normals.
    openGL_drawer.set_draw_list(i, v_mesh[i]);
  }
}

} // namespace

void press_key(unsigned char key)
{
  // The step grows with the observer distance: 0 gives 0.001 and 2 gives 0.201. The added 1 keeps
  // it from reaching zero.
  const double step = (std::fabs(navigator.get_dist_obs()) * 100 + 1) * 0.001;
  switch (key) {
  case 'D':
    is_draw_grid = is_draw_grid == 0 ? 1 : 0;
    break;
  case 'F':
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    break;
  case 'N':
    switch_normals();
    break;
  case 'Q':
    puts("\n[EXIT OK]\n");
    // exit() does not return, so this case cannot run on into the next.
    exit(0);
  case 'W':
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    break;
  case 's':
    navigator.go_backward(step);
    head_bob();
    break;
  case 'z':
    navigator.go_forward(step);
    head_bob();
    break;
  default:
    break;
  }
}

void press_button(int button, int state, int x, int y)
{
  if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN) {
    navigator.set_left_b(1);
    // Storing the press position makes the first drag measure from here, not from where an earlier
    // drag ended.
    navigator.set_x_prec(x);
    navigator.set_y_prec(y);
  }
  if (button == GLUT_LEFT_BUTTON && state == GLUT_UP)
    navigator.set_left_b(0);
  if (button == GLUT_RIGHT_BUTTON && state == GLUT_DOWN) {
    navigator.set_right_b(1);
    navigator.set_y_prec(y);
  }
  if (button == GLUT_RIGHT_BUTTON && state == GLUT_UP)
    navigator.set_right_b(0);
}

void drag_to(int x, int y)
{
  if (navigator.get_left_b() == 0)
    return;
  // Moving 40 pixels to the right adds 10 to the angle.
  navigator.set_theta_2((x - navigator.get_x_prec()) * 0.25 + navigator.get_theta_2());
  // Moving the reference point on each event means the next one adds only the new movement;
  // otherwise earlier pixels would count again.
  navigator.set_x_prec(x);
  navigator.set_y_prec(y);
}

void keyboard_callback(unsigned char key, int, int)
{
  press_key(key);
  // GLUT redraws later from its main loop, and several requests may merge into one redraw.
  glutPostRedisplay();
}

void mouse_callback(int button, int state, int x, int y)
{
  press_button(button, state, x, y);
  glutPostRedisplay();
}

void motion_callback(int x, int y)
{
  drag_to(x, y);
  glutPostRedisplay();
}
