// Definitions of the demo's shared scene objects, in their order of construction.
#include "app/scene_state.hpp"

// Defined in one file so that they are constructed in this order before main, and destroyed
// in the reverse order at exit.
int N_mesh = 40;
int N_subdiv = 8;
double Lx = 230.0;
double Ly = 12.0;

OpenGL_drawer openGL_drawer;
Navigator_tool navigator;
Mesh_object mesh;
std::vector<Mesh_object> v_mesh;

std::vector<V_3D> v_position;
std::vector<V_3D> v_speed;
std::vector<V_3D> v_acceleration;
std::vector<double> threshold_distance;
Mesh_object skybox_left;
Mesh_object skybox_right;
Mesh_object skybox_forward;
Mesh_object skybox_backward;
Mesh_object skybox_down;
Mesh_object skybox_up;

int counter = 0;
int N_polygon = 0;
int walk_count = 0;
int is_draw_grid = 0;
int is_normal_polygon = 0;
