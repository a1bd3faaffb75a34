// The skybox that travels with the viewer and the tiled ground fixed in the world.
#pragma once

// Builds the six textured faces and uploads their pictures; needs the rendering context.
// Returns 0.
int load_skybox();
// Draws the box around the viewer and the ground tiles; returns 0.
int draw_skybox();
