// The herd demo's window set-up, reshape and display callbacks and the overlays.
#include "app/frame_loop.hpp"

#include "app/controls.hpp"
#include "app/herd_simulation.hpp"
#include "app/scene_drawing.hpp"
#include "app/scene_state.hpp"

#include <GL/glu.h>
#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>

namespace
{

// Polygon count at the top left, just below the frame rate, in the current colour.
void draw_polygon_count()
{
  glDisable(GL_DEPTH_TEST);
  glPushMatrix();
  glLoadIdentity();
  // The identity modelview makes these eye coordinates. The projection of display_callback lowers
  // y by 1, so the text sits at 1.45 - 1 = 0.45, below the top edge at 1.3 * tan(22.5 degrees),
  // about 0.54.
  glRasterPos3f(-0.52f, 1.45f, -1.3f);
  char text[50] = {};
  snprintf(text, sizeof text, "%d Polygons", N_polygon);
  for (const char* c = text; *c != '\0'; ++c)
    glutBitmapCharacter(GLUT_BITMAP_TIMES_ROMAN_24, *c);
  glPopMatrix();
  glEnable(GL_DEPTH_TEST);
}

} // namespace

int setup_opengl(int argc, char** argv)
{
  // The window must exist first, because GLUT attaches the display, reshape, key and mouse
  // callbacks to the current window.
  openGL_drawer.init_opengl(argc, argv, navigator);
  glutDisplayFunc(display_callback);
  glutReshapeFunc(reshape_callback);
  glutKeyboardFunc(keyboard_callback);
  glutTimerFunc(33, idle_callback, 1);
  glutMotionFunc(motion_callback);
  glutMouseFunc(mouse_callback);
  return 0;
}

void reshape_callback(int width, int height)
{
  navigator.set_screen_size(width, height);
}

void display_callback()
{
  glViewport(0, 0, navigator.get_X_screen(), navigator.get_Y_screen());
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, navigator.get_screen_ratio(), 0.05, 520);
  // Puts the eye 1 above y = 0. Kept out of the modelview matrix, which draw_scene reads back for
  // its depths.
  glTranslatef(0, -1, 0);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The translation below applies to points first, so the heading turns the world about the viewer
  // and not about the origin.
  glRotatef(static_cast<float>(navigator.get_theta_2()), 0, 1, 0);
  glTranslatef(static_cast<float>(navigator.get_tr_x()), static_cast<float>(navigator.get_tr_y()),
               static_cast<float>(navigator.get_tr_z()));

  draw_scene();

  navigator.set_current_time(glutGet(GLUT_ELAPSED_TIME));
  if (navigator.get_delta_time() > 1000)
    navigator.refresh_fps();

  glColor4f(0, 0, 0, 1);
  openGL_drawer.draw_fps(navigator);
  draw_polygon_count();

  // The flag may date from an earlier call, even one during loading. Exiting here leaves the
  // failed frame unswapped.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    printf("ERROR OPENGL : %s\n", gluErrorString(error));
    exit(-2);
  }

  glFlush();
  glutSwapBuffers();
  // Raised after drawing, so the first frame sees 0 and draw_scene counts its polygons.
  counter++;
  navigator.increase_frame();
}
