#include "app/skybox.hpp"

int load_skybox()
{
  return 0;
}

int draw_skybox()
{
  return 0;
}
