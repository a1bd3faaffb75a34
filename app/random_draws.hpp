// The demo's random values, from the C library generator, which is never seeded: every run
// draws the same sequence.
#pragma once

// (rand() mod 50000) / 50000.0, in [0, 0.99998].
double get_rand();
// 2 * (rand() mod 50000) / 50000.0 - 1, in [-1, 0.99996].
double get_centered_rand();
