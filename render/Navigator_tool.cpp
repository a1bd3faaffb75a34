// Navigator_tool: viewer position and angles, moves, timing and frame rate.
#include "render/Navigator_tool.hpp"

#include "common/rounded_pi.hpp"

#include <cmath>

namespace quillmoor
{

namespace
{

// The angles theta_1 and theta_2 are kept in degrees, while sin and cos take radians.
const double degrees_to_radians = rounded_pi / 180;

// d <- d + (|d| + 1) * x; the distance never becomes positive.
int increase_distance(double& d, double x)
{
  // The step grows with the distance: from -4, x = 0.1 gives -4 + 5 * 0.1 = -3.5. The added 1 lets
  // the distance leave 0 again, where a purely proportional step would be stuck: from 0, x = -0.1
  // gives -0.1.
  d = d + (std::fabs(d) + 1) * x;
  // Written as a negated comparison so that NaN also becomes 0. From -4, x = 1 would reach 1 and
  // is held at 0.
  if (!(d < 0))
    d = 0;
  return 0;
}

} // namespace

// The point tr is the one that move() and the go_ methods shift and that get_current_position()
// starts from.
int Navigator_tool::set_tr_x(double x)
{
  tr_x = x;
  return 0;
}
int Navigator_tool::set_tr_y(double y)
{
  tr_y = y;
  return 0;
}
int Navigator_tool::set_tr_z(double z)
{
  tr_z = z;
  return 0;
}
double Navigator_tool::get_tr_x()
{
  return tr_x;
}
double Navigator_tool::get_tr_y()
{
  return tr_y;
}
double Navigator_tool::get_tr_z()
{
  return tr_z;
}

// The second, third and fourth triples are stored separately from tr, so moving with the go_
// methods leaves them unchanged.
int Navigator_tool::set_tr2_x(double x)
{
  tr2_x = x;
  return 0;
}
int Navigator_tool::set_tr2_y(double y)
{
  tr2_y = y;
  return 0;
}
int Navigator_tool::set_tr2_z(double z)
{
  tr2_z = z;
  return 0;
}
double Navigator_tool::get_tr2_x()
{
  return tr2_x;
}
double Navigator_tool::get_tr2_y()
{
  return tr2_y;
}
double Navigator_tool::get_tr2_z()
{
  return tr2_z;
}

int Navigator_tool::set_tr3_x(double x)
{
  tr3_x = x;
  return 0;
}
int Navigator_tool::set_tr3_y(double y)
{
  tr3_y = y;
  return 0;
}
int Navigator_tool::set_tr3_z(double z)
{
  tr3_z = z;
  return 0;
}
double Navigator_tool::get_tr3_x()
{
  return tr3_x;
}
double Navigator_tool::get_tr3_y()
{
  return tr3_y;
}
double Navigator_tool::get_tr3_z()
{
  return tr3_z;
}

int Navigator_tool::set_tr4_x(double x)
{
  tr4_x = x;
  return 0;
}
int Navigator_tool::set_tr4_y(double y)
{
  tr4_y = y;
  return 0;
}
int Navigator_tool::set_tr4_z(double z)
{
  tr4_z = z;
  return 0;
}
double Navigator_tool::get_tr4_x()
{
  return tr4_x;
}
double Navigator_tool::get_tr4_y()
{
  return tr4_y;
}
double Navigator_tool::get_tr4_z()
{
  return tr4_z;
}

// Tilt in degrees: the direction methods use it as the angle between the forward direction and the
// horizontal xz plane.
int Navigator_tool::set_theta_1(double x)
{
  theta_1 = x;
  return 0;
}
// Heading in degrees, a turn about the y axis.
int Navigator_tool::set_theta_2(double x)
{
  theta_2 = x;
  return 0;
}
double Navigator_tool::get_theta_1()
{
  return theta_1;
}
double Navigator_tool::get_theta_2()
{
  return theta_2;
}
// The sum is not wrapped to a full turn. The directions come out the same for 370 as for 10, but
// get_theta_1() answers 370.
int Navigator_tool::increase_theta_1(double x)
{
  theta_1 += x;
  return 0;
}
int Navigator_tool::increase_theta_2(double x)
{
  theta_2 += x;
  return 0;
}

// These are separate from the screen size: get_screen_ratio() does not read them.
int Navigator_tool::set_width(double x)
{
  width = x;
  return 0;
}
int Navigator_tool::set_height(double x)
{
  height = x;
  return 0;
}
double Navigator_tool::get_width()
{
  return width;
}
double Navigator_tool::get_height()
{
  return height;
}

// Stores the value as given, while increase_dist_obs() holds its result at 0 or below. A distance
// set to 2 therefore becomes 0 at the next increase by -0.1, since 2 - 0.3 is still positive.
int Navigator_tool::set_dist_obs(double d)
{
  dist_obs = d;
  return 0;
}
int Navigator_tool::set_dist_obs2(double d)
{
  dist_obs2 = d;
  return 0;
}
int Navigator_tool::set_dist_obs3(double d)
{
  dist_obs3 = d;
  return 0;
}
int Navigator_tool::set_dist_obs4(double d)
{
  dist_obs4 = d;
  return 0;
}
double Navigator_tool::get_dist_obs()
{
  return dist_obs;
}
double Navigator_tool::get_dist_obs2()
{
  return dist_obs2;
}
double Navigator_tool::get_dist_obs3()
{
  return dist_obs3;
}
double Navigator_tool::get_dist_obs4()
{
  return dist_obs4;
}
// As the distance is 0 or negative afterwards, a positive x brings the position nearer to tr and a
// negative x takes it further away.
int Navigator_tool::increase_dist_obs(double x)
{
  return increase_distance(dist_obs, x);
}
int Navigator_tool::increase_dist_obs2(double x)
{
  return increase_distance(dist_obs2, x);
}
int Navigator_tool::increase_dist_obs3(double x)
{
  return increase_distance(dist_obs3, x);
}
int Navigator_tool::increase_dist_obs4(double x)
{
  return increase_distance(dist_obs4, x);
}

int Navigator_tool::set_left_b(int b)
{
  left_b = b;
  return 0;
}
int Navigator_tool::set_right_b(int b)
{
  right_b = b;
  return 0;
}
int Navigator_tool::get_left_b()
{
  return left_b;
}
int Navigator_tool::get_right_b()
{
  return right_b;
}
int Navigator_tool::set_x_prec(int x)
{
  x_prec = x;
  return 0;
}
int Navigator_tool::set_y_prec(int y)
{
  y_prec = y;
  return 0;
}
int Navigator_tool::get_x_prec()
{
  return x_prec;
}
int Navigator_tool::get_y_prec()
{
  return y_prec;
}

int Navigator_tool::set_sel_x(double x)
{
  sel_x = x;
  return 0;
}
int Navigator_tool::set_sel_y(double y)
{
  sel_y = y;
  return 0;
}
int Navigator_tool::set_sel_z(double z)
{
  sel_z = z;
  return 0;
}
double Navigator_tool::get_sel_x()
{
  return sel_x;
}
double Navigator_tool::get_sel_y()
{
  return sel_y;
}
double Navigator_tool::get_sel_z()
{
  return sel_z;
}
int Navigator_tool::increase_sel_x(double x)
{
  sel_x += x;
  return 0;
}
int Navigator_tool::increase_sel_y(double y)
{
  sel_y += y;
  return 0;
}
int Navigator_tool::increase_sel_z(double z)
{
  sel_z += z;
  return 0;
}

int Navigator_tool::set_percent_x(double x)
{
  percent_x = x;
  return 0;
}
int Navigator_tool::set_percent_y(double y)
{
  percent_y = y;
  return 0;
}
double Navigator_tool::get_percent_x() const
{
  return percent_x;
}
double Navigator_tool::get_percent_y() const
{
  return percent_y;
}

int Navigator_tool::set_current_view(int v)
{
  current_view = v;
  return 0;
}
int Navigator_tool::get_current_view() const
{
  return current_view;
}
int Navigator_tool::set_selection_mode(int m)
{
  selection_mode = m;
  return 0;
}
int Navigator_tool::get_selection_mode() const
{
  return selection_mode;
}
int Navigator_tool::set_selected_joint(int j)
{
  selected_joint = j;
  return 0;
}
int Navigator_tool::get_selected_joint() const
{
  return selected_joint;
}
int Navigator_tool::set_view_selection_mode(int m)
{
  view_selection_mode = m;
  return 0;
}
int Navigator_tool::get_view_selection_mode() const
{
  return view_selection_mode;
}
int Navigator_tool::set_rotation_mode(int m)
{
  rotation_mode = m;
  return 0;
}
int Navigator_tool::get_rotation_mode() const
{
  return rotation_mode;
}
int Navigator_tool::set_skeleton_shown(int s)
{
  skeleton_shown = s;
  return 0;
}
// Answers the stored int itself, not reduced to 0 or 1.
int Navigator_tool::is_skeleton_shown() const
{
  return skeleton_shown;
}

int Navigator_tool::set_screen_size(int width, int height)
{
  // Here width and height are the parameters, which hide the members of the same names; those
  // members keep their values.
  X_screen = width;
  Y_screen = height;
  return 0;
}
int Navigator_tool::get_X_screen() const
{
  return X_screen;
}
int Navigator_tool::get_Y_screen() const
{
  return Y_screen;
}
double Navigator_tool::get_screen_ratio() const
{
  // Converted before dividing, because integer division would turn 1920 / 1080 into 1. The height
  // must have been set to a nonzero value for a finite ratio.
  return static_cast<double>(X_screen) / static_cast<double>(Y_screen);
}

int Navigator_tool::increase_time()
{
  time_counter++;
  return 0;
}
int Navigator_tool::get_counter()
{
  return time_counter;
}
int Navigator_tool::set_N_speed(int n)
{
  N_speed = n;
  return 0;
}
int Navigator_tool::get_N_speed() const
{
  return static_cast<int>(N_speed);
}
double Navigator_tool::get_time()
{
  // N_speed must be at least 1 here, as the integer remainder by 0 is undefined.
  const int period = static_cast<int>(N_speed);
  // The time repeats every N_speed steps: with N_speed 4 the remainder runs 0, 1, 2, 3 and starts
  // again. Dividing by N_speed + 1 keeps the fraction below 1, so the cycle restarts before
  // reaching time_end.
  return time_start + (time_end - time_start) * ((time_counter % period) / (N_speed + 1));
}

// Leaves old_time alone; refresh_fps() is what moves it forward. The delta is thus the time since
// the last refresh, not since the last call of this setter.
int Navigator_tool::set_current_time(unsigned int t)
{
  current_time = t;
  return 0;
}
unsigned int Navigator_tool::get_current_time() const
{
  return current_time;
}
unsigned int Navigator_tool::get_old_time() const
{
  return old_time;
}
unsigned int Navigator_tool::get_delta_time() const
{
  // Unsigned subtraction stays right when the clock wraps once: with 32 bits, old 4294967290 and
  // current 10 give 16.
  return current_time - old_time;
}
int Navigator_tool::increase_frame()
{
  // Answers the count including this frame, counted since the last refresh_fps().
  return ++frame_count;
}
double Navigator_tool::refresh_fps()
{
  // With times in milliseconds, 30 frames over 500 ms give 30000 / 500 = 60 frames per second.
  // Some time must have passed since the last refresh for the quotient to be finite.
  const unsigned int frames_ms = static_cast<unsigned int>(frame_count) * 1000u;
  const unsigned int elapsed = current_time - old_time;
  fps = static_cast<double>(frames_ms) / static_cast<double>(elapsed);
  // The new interval starts only after the rate has been computed from the old one. Until the next
  // refresh get_fps() answers this stored rate.
  old_time = current_time;
  frame_count = 0;
  return fps;
}
double Navigator_tool::get_fps() const
{
  return fps;
}

int Navigator_tool::set_tr(const V_3D& v)
{
  tr_x = v.x;
  tr_y = v.y;
  tr_z = v.z;
  return 0;
}
V_3D Navigator_tool::get_tr() const
{
  return V_3D(tr_x, tr_y, tr_z);
}
V_3D Navigator_tool::get_current_position() const
{
  // With both angles 0, tr at the origin and dist_obs -5, the position is (0, 0, -5): a negative
  // distance puts the viewer behind tr, looking towards it.
  return get_tr() + dist_obs * forward_direction();
}

V_3D Navigator_tool::forward_direction() const
{
  const double alpha = theta_2 * degrees_to_radians;
  const double beta = theta_1 * degrees_to_radians;
  // A vector of length 1. Both angles 0 give (0, 0, 1), theta_2 = 90 gives (-1, 0, 0) and theta_1
  // = 90 gives (0, 1, 0).
  return V_3D(cos(beta) * sin(-alpha), sin(beta), cos(beta) * cos(alpha));
}
V_3D Navigator_tool::left_direction() const
{
  const double alpha = theta_2 * degrees_to_radians;
  const double beta = theta_1 * degrees_to_radians;
  // This is the cross product of the y axis with the forward direction, not scaled to length 1.
  // Its length is |cos(beta)|, so at theta_1 = 60 a go_left(1) shifts tr by 0.5.
  return V_3D(cos(beta) * cos(alpha), 0, cos(beta) * sin(alpha));
}
V_3D Navigator_tool::up_direction() const
{
  const double alpha = theta_2 * degrees_to_radians;
  const double beta = theta_1 * degrees_to_radians;
  // Length 1 and at right angles to the forward direction. With both angles 0 it is (0, -1, 0), so
  // go_up(2) lowers tr_y by 2.
  return V_3D(-sin(beta) * sin(alpha), -cos(beta), sin(beta) * cos(alpha));
}
// The step is in world coordinates. Since dist_obs and the angles stay as they are,
// get_current_position() shifts by the same step.
int Navigator_tool::move(const V_3D& step)
{
  tr_x += step.x;
  tr_y += step.y;
  tr_z += step.z;
  return 0;
}
int Navigator_tool::go_forward(double d)
{
  return move(d * forward_direction());
}
int Navigator_tool::go_backward(double d)
{
  // Undoes go_forward(d), up to rounding, as long as the angles have not changed in between.
  return move(-d * forward_direction());
}
// L has no y component: the sideways moves leave tr_y exactly as it was.
int Navigator_tool::go_left(double d)
{
  const V_3D step = d * left_direction();
  tr_x += step.x;
  tr_z += step.z;
  return 0;
}
int Navigator_tool::go_right(double d)
{
  const V_3D step = -d * left_direction();
  tr_x += step.x;
  tr_z += step.z;
  return 0;
}
int Navigator_tool::go_up(double d)
{
  return move(d * up_direction());
}
int Navigator_tool::go_down(double d)
{
  return move(-d * up_direction());
}

} // namespace quillmoor
