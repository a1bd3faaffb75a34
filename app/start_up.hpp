// The texts the herd demo prints at start-up.
#pragma once

// The banner, an empty line, then the program name and its argument count.
void print_banner(int argc, char** argv);
// The key help, one puts per entry.
void print_key_help();
