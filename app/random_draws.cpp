// The demo's two random draws from the C library generator.
#include "app/random_draws.hpp"

#include <cstdlib>

double get_rand()
{
  return (rand() % 50000) / 50000.0;
}

double get_centered_rand()
{
  return 2 * (rand() % 50000) / 50000.0 - 1;
}
