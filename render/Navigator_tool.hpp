/// \file
/// Camera and interaction state of a viewer: world translation, heading and pitch, window
/// size, mouse state and frame-rate bookkeeping.
#pragma once

#include "../algebra/V_3D.hpp"

namespace quillmoor
{

/// Camera and interaction state of a viewer: world translation, heading and pitch, window size,
/// mouse state and frame-rate bookkeeping.
///
/// Angles are kept in degrees and turned into radians with 3.14159 / 180. With
/// alpha = theta_2 and beta = theta_1 in radians, the viewing direction is
///   F = (cos beta * sin(-alpha), sin beta, cos beta * cos alpha),
/// the sideways direction L = (cos beta * cos alpha, 0, cos beta * sin alpha) and the up
/// direction U = (-sin beta * sin alpha, -cos beta, sin beta * cos alpha). The viewer stands at
/// the negated translation, so adding d * F to the translation walks d units forward.
/// State-changing members return 0.
class Navigator_tool
{
public:
  /// The world translation (tr_x, tr_y, tr_z) applied before drawing: the viewer stands at its
  /// negation. The setters return 0.
  ///@{
  int set_tr_x(double x);
  int set_tr_y(double y);
  int set_tr_z(double z);
  double get_tr_x();
  double get_tr_y();
  double get_tr_z();
  ///@}

  /// A second translation kept for the host program (the navigator does not use it); the setters
  /// return 0.
  ///@{
  int set_tr2_x(double x);
  int set_tr2_y(double y);
  int set_tr2_z(double z);
  double get_tr2_x();
  double get_tr2_y();
  double get_tr2_z();
  ///@}

  /// A third translation kept for the host program; the setters return 0.
  ///@{
  int set_tr3_x(double x);
  int set_tr3_y(double y);
  int set_tr3_z(double z);
  double get_tr3_x();
  double get_tr3_y();
  double get_tr3_z();
  ///@}

  /// A fourth translation kept for the host program; the setters return 0.
  ///@{
  int set_tr4_x(double x);
  int set_tr4_y(double y);
  int set_tr4_z(double z);
  double get_tr4_x();
  double get_tr4_y();
  double get_tr4_z();
  ///@}

  /// Angles in degrees; never wrapped into 0..360.
  ///@{
  int set_theta_1(double x);
  int set_theta_2(double x);
  double get_theta_1();
  double get_theta_2();
  int increase_theta_1(double x);
  int increase_theta_2(double x);
  ///@}

  /// The viewer's width and height values, kept for the host program; the setters return 0.
  ///@{
  int set_width(double x);
  int set_height(double x);
  double get_width();
  double get_height();
  ///@}

  /// Observer distances, kept at or below 0 by the increase members.
  ///@{
  int set_dist_obs(double d);
  int set_dist_obs2(double d);
  int set_dist_obs3(double d);
  int set_dist_obs4(double d);
  double get_dist_obs();
  double get_dist_obs2();
  double get_dist_obs3();
  double get_dist_obs4();
  ///@}
  /// d <- d + (|d| + 1) * x, then clamped to 0 when it reaches 0 or is not a number.
  ///@{
  int increase_dist_obs(double x);
  int increase_dist_obs2(double x);
  int increase_dist_obs3(double x);
  int increase_dist_obs4(double x);
  ///@}

  /// Mouse buttons: 1 while held. Positions in window pixels at the previous event.
  ///@{
  int set_left_b(int b);
  int set_right_b(int b);
  int get_left_b();
  int get_right_b();
  int set_x_prec(int x);
  int set_y_prec(int y);
  int get_x_prec();
  int get_y_prec();
  ///@}

  /// A selection point (sel_x, sel_y, sel_z) kept for the host program: set, read or moved by an
  /// amount. The state-changing members return 0.
  ///@{
  int set_sel_x(double x);
  int set_sel_y(double y);
  int set_sel_z(double z);
  double get_sel_x();
  double get_sel_y();
  double get_sel_z();
  int increase_sel_x(double x);
  int increase_sel_y(double y);
  int increase_sel_z(double z);
  ///@}

  /// Two fractions kept for the host program (0.65 each at start); the setters return 0.
  ///@{
  int set_percent_x(double x);
  int set_percent_y(double y);
  double get_percent_x() const;
  double get_percent_y() const;
  ///@}

  /// Modes and indices kept for the host program (view 1, selection mode 0, selected joint -1, view
  /// selection mode 0, rotation mode 0, skeleton hidden at start); the setters return 0.
  ///@{
  int set_current_view(int v);
  int get_current_view() const;
  int set_selection_mode(int m);
  int get_selection_mode() const;
  int set_selected_joint(int j);
  int get_selected_joint() const;
  int set_view_selection_mode(int m);
  int get_view_selection_mode() const;
  int set_rotation_mode(int m);
  int get_rotation_mode() const;
  int set_skeleton_shown(int s);
  int is_skeleton_shown() const;
  ///@}

  /// Window size in pixels.
  ///@{
  int set_screen_size(int width, int height);
  int get_X_screen() const;
  int get_Y_screen() const;
  ///@}
  /// X_screen / Y_screen; no guard against a height of 0.
  double get_screen_ratio() const;

  /// Simulation ticks and the normalised time derived from them.
  ///@{
  int increase_time();
  int get_counter();
  int set_N_speed(int n);
  ///@}
  int get_N_speed() const; ///< truncated towards zero
  /// time_start + (time_end - time_start) * ((time_counter mod N) / (N_speed + 1)), N being
  /// N_speed truncated; needs N >= 1.
  double get_time();

  /// Frame timing, in milliseconds of the GLUT clock.
  ///@{
  int set_current_time(unsigned int t);
  unsigned int get_current_time() const;
  unsigned int get_old_time() const;
  ///@}
  unsigned int get_delta_time() const; ///< current_time - old_time, unsigned (wraps)
  int increase_frame();                ///< returns the new frame count
  /// fps <- frame_count * 1000 / (current_time - old_time), then starts a new interval at
  /// current_time; returns the new fps. Needs some time elapsed since the last refresh.
  double refresh_fps();
  /// The frame rate of the last refresh_fps(), in frames per second.
  double get_fps() const;

  /// The world translation as one vector; set_tr returns 0.
  ///@{
  int set_tr(const V_3D& v);
  V_3D get_tr() const;
  ///@}
  /// The translation plus dist_obs * F.
  V_3D get_current_position() const;
  int go_forward(double d);  ///< translation += d * F
  int go_backward(double d); ///< translation -= d * F
  int go_left(double d);     ///< translation += d * L
  int go_right(double d);    ///< translation -= d * L
  int go_up(double d);       ///< translation += d * U: with no pitch, tr_y -= d
  int go_down(double d);     ///< translation -= d * U

private:
  V_3D forward_direction() const;
  V_3D left_direction() const;
  V_3D up_direction() const;
  int move(const V_3D& step);

  double tr_x = 0, tr_y = 0, tr_z = 0;
  double theta_1 = 0; ///< pitch, degrees
  double theta_2 = 0; ///< heading about y, degrees
  double width = 0, height = 0;
  double dist_obs = -1.0;
  double tr2_x = 0, tr2_y = 0, tr2_z = 0;
  double dist_obs2 = -1.0;
  double tr3_x = 0, tr3_y = 0, tr3_z = 0;
  double dist_obs3 = -1.0;
  double tr4_x = 0, tr4_y = 0, tr4_z = 0;
  double dist_obs4 = -1.0;
  int X_screen = 640, Y_screen = 480;
  double percent_x = 0.65, percent_y = 0.65;
  int left_b = 0, right_b = 0;
  int x_prec = 0, y_prec = 0;
  double sel_x = 0, sel_y = 0, sel_z = 0;
  int time_counter = 0;
  double N_speed = 260.0; ///< period of get_time, in ticks
  double time_start = 0.0;
  double time_end = 1.0;
  int current_view = 1;
  int selection_mode = 0;
  int selected_joint = -1;
  int view_selection_mode = 0;
  int rotation_mode = 0;
  int skeleton_shown = 0;
  unsigned int current_time = 0; ///< ms, current frame
  unsigned int old_time = 0;     ///< ms, last frame-rate refresh
  int frame_count = 0;           ///< frames since the last refresh
  double fps = 0;
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Navigator_tool;
#endif
