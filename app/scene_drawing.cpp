#include "app/scene_drawing.hpp"

#include "app/scene_state.hpp"

void init_threshold_distance()
{
  threshold_distance.resize(N_subdiv - 1);
  for (int j = 0; j < N_subdiv - 1; ++j)
    threshold_distance[j] = 2 * j;
}

int draw_scene()
{
  return 0;
}
