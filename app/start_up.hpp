// The herd demo's start-up: its texts and the scene it opens on.
#pragma once

// The banner, an empty line, then the program name and its argument count.
void print_banner(int argc, char** argv);
// The key help, one puts per entry.
void print_key_help();

// Everything between the banner and the key help: opens the 800 x 800 window, loads the
// level-of-detail meshes and the skybox, places the herd and sets the level thresholds. Needs
// a display and the data folder under the working directory. The demo and the frame-rate
// benchmark both start here.
void start_herd(int argc, char** argv);
