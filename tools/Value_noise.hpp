// Value noise over an integer lattice that repeats with a given period, and its fractal sums.
// A picture whose side spans a whole number of periods tiles without seams. Values are in
// [0, 1]; the same arguments give the same value on every machine.
#pragma once

#include <cmath>
#include <cstdint>

namespace value_noise_detail
{

inline uint32_t mix(uint32_t x)
{
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

inline int wrap(int i, int period)
{
  return ((i % period) + period) % period;
}

inline double lattice(int i, int j, int period, uint32_t seed)
{
  uint32_t h = mix(static_cast<uint32_t>(wrap(i, period)) +
                   mix(static_cast<uint32_t>(wrap(j, period)) + mix(seed)));
  return h / 4294967295.0;
}

// Quintic fade: smooth to the second derivative at the lattice points.
inline double fade(double t)
{
  return t * t * t * (t * (t * 6 - 15) + 10);
}

} // namespace value_noise_detail

// Noise at (x, y), one lattice cell per unit, repeating every period units along both axes.
inline double value_noise(double x, double y, int period, uint32_t seed)
{
  using namespace value_noise_detail;
  double fx = std::floor(x), fy = std::floor(y);
  int i = static_cast<int>(fx), j = static_cast<int>(fy);
  double a = fade(x - fx), b = fade(y - fy);
  double v00 = lattice(i, j, period, seed), v10 = lattice(i + 1, j, period, seed);
  double v01 = lattice(i, j + 1, period, seed), v11 = lattice(i + 1, j + 1, period, seed);
  return (v00 * (1 - a) + v10 * a) * (1 - b) + (v01 * (1 - a) + v11 * a) * b;
}

// Noise along a line, repeating every period units.
inline double value_noise(double x, int period, uint32_t seed)
{
  return value_noise(x, 0.0, period, seed);
}

// Sum of octaves of halving amplitude and doubling frequency, each octave's period doubled so
// that the sum repeats every period units. The weight of octave k is weight(k) in [0, 1]: an
// octave left out counts with its mean, which keeps the mean of the sum where it was.
template <class Weight>
double fractal_noise(double x, double y, int period, int octaves, uint32_t seed, Weight weight)
{
  double sum = 0, amplitude = 1, total = 0, frequency = 1;
  for (int k = 0; k < octaves; ++k) {
    double w = weight(k);
    double n = w > 0 ? value_noise(x * frequency, y * frequency,
                                   period * static_cast<int>(frequency), seed + 977u * k)
                     : 0.5;
    sum += amplitude * (w * n + (1 - w) * 0.5);
    total += amplitude;
    amplitude *= 0.5;
    frequency *= 2;
  }
  return sum / total;
}

inline double fractal_noise(double x, double y, int period, int octaves, uint32_t seed)
{
  return fractal_noise(x, y, period, octaves, seed, [](int) { return 1.0; });
}

inline double fractal_noise(double x, int period, int octaves, uint32_t seed)
{
  return fractal_noise(x, 0.0, period, octaves, seed);
}
