// The herd's initial placement and its tick: integration, wander, repulsion, pull.
#include "app/herd_simulation.hpp"

#include "app/random_draws.hpp"
#include "app/scene_state.hpp"

#include <GL/glut.h>

namespace
{

const double time_factor = 0.01;
const double damping = 0.9;
const int impulse_period = 25;         // frames
const double impulse_threshold = 0.7;  // an impulse needs a draw above this
const double impulse_decay = 2.0;      // the old acceleration is divided by this
const double separation_radius = 6.0;  // members closer than this repel
const double tether_radius = 25.0;     // members farther than this from the viewer are pulled
const unsigned int tick_delay_ms = 10; // between two timer calls

void integrate_herd()
{
  for (int i = 0; i < N_mesh; ++i) {
    v_speed[i] = v_speed[i] + time_factor * v_acceleration[i];
    v_position[i] = v_position[i] + (time_factor * v_speed[i]) * damping;
    v_acceleration[i] = v_acceleration[i] * damping;
  }
}

void steer_member(int i, const V_3D& viewer)
{
  if (counter % impulse_period == 0 && get_rand() > impulse_threshold) {
    const double z = get_centered_rand();
    const double x = get_centered_rand();
    v_acceleration[i] = v_acceleration[i] / impulse_decay + V_3D(x, 0, z);
  }

  for (int j = 0; j < N_mesh; ++j) {
    if (j == i)
      continue;
    const V_3D away = v_position[i] - v_position[j];
    if (away.norm() < separation_radius)
      v_acceleration[i] = away.normalized();
  }

  const V_3D from_viewer = v_position[i] - viewer;
  if (from_viewer.norm() > tether_radius)
    v_acceleration[i] = ((-0.5 * from_viewer.normalized()) * 2.0) * get_rand();
}

} // namespace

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

void advance_herd()
{
  const V_3D viewer(-navigator.get_tr_x(), 0, -navigator.get_tr_z());
  integrate_herd();
  for (int i = 0; i < N_mesh; ++i)
    steer_member(i, viewer);
  navigator.increase_time();
}

void idle_callback(int)
{
  advance_herd();
  glutPostRedisplay();
  glutTimerFunc(tick_delay_ms, idle_callback, 1);
}
