// The herd demo's scene: every global object that the callbacks, the simulation and the
// drawing share. They are defined in scene_state.cpp, in their order of construction.
#pragma once

#include "algebra/V_3D.hpp"
#include "mesh/Mesh_object.hpp"
#include "render/Navigator_tool.hpp"
#include "render/OpenGL_drawer.hpp"

#include <vector>

extern int N_mesh;   // herd members
extern int N_subdiv; // level-of-detail meshes
extern double Lx;    // width and depth of the skybox and of one ground tile
extern double Ly;    // height of the skybox walls

extern OpenGL_drawer openGL_drawer;
extern Navigator_tool navigator;

// Scratch mesh into which each level-of-detail file is loaded.
extern Mesh_object mesh;
// The level-of-detail meshes, 0 the finest; level i is display list i of openGL_drawer.
extern std::vector<Mesh_object> v_mesh;

// Herd state, N_mesh elements each once the herd is initialised; y stays 0.
extern std::vector<V_3D> v_position;
extern std::vector<V_3D> v_speed;
extern std::vector<V_3D> v_acceleration;
// Eye-space depth thresholds of the level-of-detail choice, N_subdiv - 1 of them.
extern std::vector<double> threshold_distance;

// The textured quads of the skybox walls and ceiling, and one ground tile.
extern Mesh_object skybox_left, skybox_right, skybox_forward, skybox_backward, skybox_down,
    skybox_up;

extern int counter;           // frames displayed so far
extern int N_polygon;         // polygon count shown in the overlay
extern int walk_count;        // walking steps taken, drives the head bob
extern int is_draw_grid;      // 1 while the wireframe grid overlay is shown
extern int is_normal_polygon; // 1 while the meshes carry per-polygon normals, 0 per-vertex
