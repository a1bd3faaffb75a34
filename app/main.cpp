// The herd demo: banner, start-up, key help, then the GLUT main loop.
#include "app/start_up.hpp"

#include <GL/glut.h>

int main(int argc, char** argv)
{
  print_banner(argc, argv);
  start_herd(argc, argv);
  print_key_help();
  glutMainLoop();
  return 0;
}
