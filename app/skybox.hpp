// The skybox that travels with the viewer and the tiled ground fixed in the world.
#pragma once

// Makes the six faces from copies of the quad file (the unit square (0, 0, 0)-(1, 1, 0) in the
// plane z = 0 with one texture pair per corner) and colours them (0.8, 0.8, 0.8, 1), without
// pictures: walls at z = +Lx / 2 (forward), z = -Lx / 2 (backward), x = +Lx / 2 (right) and
// x = -Lx / 2 (left), spanning -Lx / 2 to Lx / 2 sideways and -0.01 Ly to 0.99 Ly upwards; the
// ceiling at y = 0.99 Ly and one ground tile at y = -0.01 Ly, both spanning -Lx / 2 to Lx / 2
// in x and z. Needs no rendering context. Returns 0.
int build_skybox_faces(const char* quad_file);

// Builds the faces from "data/meshes/textured_quad.obj" and uploads one picture of
// data/textures/ per face; needs the rendering context. Returns 0.
int load_skybox();

// Draws the walls and the ceiling centred on the viewer, turning with the view, then 5 x 5
// ground tiles fixed in the world, all unlit; leaves lighting enabled. Returns 0.
int draw_skybox();
