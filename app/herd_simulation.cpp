#include "app/herd_simulation.hpp"

#include "app/random_draws.hpp"
#include "app/scene_state.hpp"

#include <GL/glut.h>

void init_herd()
{
  v_position.clear();
  v_speed.clear();
  for (int i = 0; i < N_mesh; ++i) {
    const double position_z = get_centered_rand();
    const double position_x = get_centered_rand();
    v_position.push_back(V_3D(10 * position_x, 0, 10 * position_z));
    const double speed_z = get_centered_rand();
    const double speed_x = get_centered_rand();
    v_speed.push_back(V_3D(speed_x, 0, speed_z));
  }
  v_acceleration.assign(N_mesh, V_3D(0, 0, 0));
}

void idle_callback(int)
{
  glutTimerFunc(10, idle_callback, 1);
}
