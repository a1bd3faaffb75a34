// Opens a window and draws a mesh from a display list, lit, with the frame rate. z and s walk
// forward and back, a left-button drag turns the view, Q quits.
// Usage: draw_mesh [MESH.off]; without a file it draws a torus.
#include <quillmoor/mesh/Mesh_object.hpp>
#include <quillmoor/render/Navigator_tool.hpp>
#include <quillmoor/render/OpenGL_drawer.hpp>

#include <GL/glu.h>
#include <GL/glut.h>

#include <cstdlib>

namespace
{

quillmoor::Navigator_tool navigator;
quillmoor::OpenGL_drawer drawer;

// A 45-degree perspective, the view lowered by `lowered` units.
void set_projection(double lowered)
{
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, navigator.get_screen_ratio(), 0.05, 100);
  glTranslated(0, -lowered, 0);
  glMatrixMode(GL_MODELVIEW);
}

void display()
{
  glViewport(0, 0, navigator.get_X_screen(), navigator.get_Y_screen());
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  set_projection(0);
  glLoadIdentity();
  // Heading in degrees about y, then the viewer's place as the negated translation.
  glRotated(navigator.get_theta_2(), 0, 1, 0);
  glTranslated(navigator.get_tr_x(), navigator.get_tr_y(), navigator.get_tr_z());

  glColor4d(0.5, 0.0, 0.2, 1.0);
  drawer.draw_stored_list();

  navigator.set_current_time(glutGet(GLUT_ELAPSED_TIME));
  if (navigator.get_delta_time() > 1000)
    navigator.refresh_fps();
  // draw_fps puts its text at the top left of the herd's view, which is lowered by one unit.
  set_projection(1);
  glColor4d(0, 0, 0, 1);
  drawer.draw_fps(navigator);
  glutSwapBuffers();
  navigator.increase_frame();
}

void reshape(int width, int height)
{
  navigator.set_screen_size(width, height);
}

void key(unsigned char pressed, int, int)
{
  if (pressed == 'z')
    navigator.go_forward(0.1);
  else if (pressed == 's')
    navigator.go_backward(0.1);
  else if (pressed == 'Q')
    std::exit(0);
  glutPostRedisplay();
}

void button(int which, int state, int x, int)
{
  if (which == GLUT_LEFT_BUTTON) {
    navigator.set_left_b(state == GLUT_DOWN ? 1 : 0);
    navigator.set_x_prec(x);
  }
}

// A quarter of a degree of heading per pixel dragged sideways.
void drag(int x, int)
{
  if (navigator.get_left_b() == 0)
    return;
  navigator.increase_theta_2((x - navigator.get_x_prec()) * 0.25);
  navigator.set_x_prec(x);
  glutPostRedisplay();
}

void tick(int)
{
  glutPostRedisplay();
  glutTimerFunc(33, tick, 0);
}

} // namespace

int main(int argc, char** argv)
{
  quillmoor::Mesh_object mesh = quillmoor::Mesh_object::build_torus(1.0, 0.3, 24, 48);
  if (argc > 1)
    mesh.load_off_file(argv[1]);
  mesh.unitize_size();
  mesh.center_mesh();
  mesh.build_normal_per_vertex();

  navigator.set_screen_size(800, 800);
  navigator.set_tr_z(-3); // the viewer 3 units back from the mesh
  drawer.init_opengl(argc, argv, navigator);
  drawer.add_draw_list(mesh);

  glutDisplayFunc(display);
  glutReshapeFunc(reshape);
  glutKeyboardFunc(key);
  glutMouseFunc(button);
  glutMotionFunc(drag);
  glutTimerFunc(33, tick, 0);
  glutMainLoop();
  return 0;
}
