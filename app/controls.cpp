#include "app/controls.hpp"

void keyboard_callback(unsigned char, int, int) {}

void mouse_callback(int, int, int, int) {}

void motion_callback(int, int) {}
