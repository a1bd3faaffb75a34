// OpenGL_drawer members for context set-up and the frame-rate overlay.
#include "render/OpenGL_drawer.hpp"

#include <GL/glut.h>

#include <cstdio>

namespace quillmoor
{

int OpenGL_drawer::init_opengl(int argc, char** argv, const Navigator_tool& tool)
{
  int glut_argc = argc;
  glutInit(&glut_argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(tool.get_X_screen(), tool.get_Y_screen());
  glutCreateWindow("win_1");
  return init_state();
}

int OpenGL_drawer::init_state()
{
  glClearColor(1, 1, 1, 1);
  glPointSize(5.0);
  glLineWidth(2.0);

  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_FOG);

  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);

  // Set while the modelview matrix is the identity: the light keeps its place relative to the eye.
  const GLfloat light_position[] = {2, 100, 100, 1};
  const GLfloat light_ambient[] = {0.4f, 0.4f, 0.4f, 1};
  const GLfloat light_diffuse[] = {0.4f, 0.4f, 0.4f, 1};
  const GLfloat light_specular[] = {1, 1, 1, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light_position);
  glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, light_specular);

  const GLfloat material[] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 60);

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  return 0;
}

double OpenGL_drawer::draw_fps(const Navigator_tool& tool) const
{
  glDisable(GL_DEPTH_TEST);
  const double fps = tool.get_fps();

  glPushMatrix();
  glLoadIdentity();
  glRasterPos3f(-0.52f, 1.485f, -1.3f);
  // Bounded: a frame rate too wide for the buffer is cut short, never written past it.
  char text[15] = {};
  snprintf(text, sizeof text, "%4.1f fps", fps);
  for (const char* c = text; *c != '\0'; ++c)
    glutBitmapCharacter(GLUT_BITMAP_TIMES_ROMAN_24, *c);
  glPopMatrix();

  glEnable(GL_DEPTH_TEST);
  return fps;
}

} // namespace quillmoor
