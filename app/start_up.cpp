// The herd demo's start-up texts and its scene start-up, start_herd.
#include "app/start_up.hpp"

#include "app/frame_loop.hpp"
#include "app/herd_simulation.hpp"
#include "app/model_loading.hpp"
#include "app/scene_drawing.hpp"
#include "app/scene_state.hpp"
#include "app/skybox.hpp"

#include <cstdio>
#include <iostream>

void print_banner(int argc, char** argv)
{
  std::cout << "** Quillmoor **\n" << std::endl;
  // argc also counts the program name, so argc = 3 prints 2.
  printf("run %s with %d parameters ... \n\n", argv[0], argc - 1);
}

void print_key_help()
{
  // Entries ending in \n leave an extra empty line after them.
  const char* const help[] = {
      "**RUN**\n",
      "Navigation with keys:\n",
      "==========================",
      "Space Displacement",
      "  z :Forward  ",
      "  s :Backward \n",
      "and mouse with drag & drop\n",
      "W: wireframe mode",
      "F: filled mode",
      "N: Normal type per vertex/polygon",
      "D: Grid on/off",
      "==========================",
  };
  for (const char* line : help)
    puts(line);
}

void start_herd(int argc, char** argv)
{
  // Must come before setup_opengl, which opens the window at this size.
  navigator.set_screen_size(800, 800);
  setup_opengl(argc, argv);
  // This and load_skybox need the rendering context that setup_opengl creates.
  load_model();
  load_skybox();
  // The callbacks are already installed and index the herd and threshold vectors, so both must be
  // filled before the main loop or a direct display_callback call.
  init_herd();
  init_threshold_distance();
}
