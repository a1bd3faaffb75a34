#include "app/frame_loop.hpp"
#include "app/herd_simulation.hpp"
#include "app/model_loading.hpp"
#include "app/scene_drawing.hpp"
#include "app/scene_state.hpp"
#include "app/skybox.hpp"
#include "app/start_up.hpp"

#include <GL/glut.h>

int main(int argc, char** argv)
{
  print_banner(argc, argv);
  navigator.set_screen_size(800, 800);
  setup_opengl(argc, argv);
  load_model();
  load_skybox();
  init_herd();
  init_threshold_distance();
  print_key_help();
  glutMainLoop();
  return 0;
}
