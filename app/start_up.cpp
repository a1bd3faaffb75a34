#include "app/start_up.hpp"

#include <cstdio>
#include <iostream>

void print_banner(int argc, char** argv)
{
  std::cout << "** Quillmoor **\n" << std::endl;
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
