// Statistics of herd screenshots: shares of the scene's colour classes and how much of the
// picture changed, robust to the herd's movement between two pictures.
#pragma once

#include "herd_process.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

// The creatures: the dark green (0.1, 0.4, 0.2) lit, bluer than it is red.
inline bool is_creature(const unsigned char* p)
{
  return p[1] > 1.5 * p[0] && p[2] > p[0] && p[1] > p[2];
}
// Grass and earth of the ground: yellowish or brownish, redder than blue.
inline bool is_ground(const unsigned char* p)
{
  return p[0] > p[2] + 10 && p[1] > p[2];
}
// Sky walls and ceiling: bluish or bluish grey, and like the ground no brighter than the
// pictures at 80 %, unlike the near-white highlights on the creatures.
inline bool is_sky(const unsigned char* p)
{
  return p[2] > p[0] + 10 && p[2] >= p[1] && p[2] < 230;
}
inline bool is_white(const unsigned char* p)
{
  return p[0] >= 250 && p[1] >= 250 && p[2] >= 250;
}
// The grid overlay's (0.1, 0.1, 0.8).
inline bool is_grid_blue(const unsigned char* p)
{
  return p[2] > 150 && p[0] < 90 && p[1] < 90;
}
// The overlay texts, drawn in black; the scene itself has nothing this dark.
inline bool is_text(const unsigned char* p)
{
  return p[0] < 40 && p[1] < 40 && p[2] < 40;
}

// Share of the pixels of rows [top, bottom) for which the class answers true.
template <typename Class>
double share(const Screenshot& shot, Class in_class, int top = 0, int bottom = -1)
{
  if (bottom < 0)
    bottom = shot.height;
  long count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < shot.width; ++x)
      count += in_class(shot.pixel(x, y));
  return double(count) / (double(bottom - top) * shot.width);
}

inline int luminance(const unsigned char* p)
{
  return p[0] + p[1] + p[2];
}

// Inside the creatures, away from their outlines (runs of five horizontally neighbouring
// creature pixels), the share of pixels at which the brightness (summed over the channels)
// bends by more than threshold levels: lit with one normal per polygon, facets meet in
// creases, while smooth shading bends gently.
inline double creature_creases(const Screenshot& shot, int threshold = 3)
{
  long runs = 0, creases = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 2; x + 2 < shot.width; ++x) {
      bool inside = true;
      for (int d = -2; d <= 2 && inside; ++d)
        inside = is_creature(shot.pixel(x + d, y));
      if (!inside)
        continue;
      runs++;
      const int bend = luminance(shot.pixel(x - 1, y)) - 2 * luminance(shot.pixel(x, y)) +
                       luminance(shot.pixel(x + 1, y));
      creases += std::abs(bend) > threshold;
    }
  return runs == 0 ? 0 : double(creases) / runs;
}

// Mean row and spread of brightness of the pixels of a class.
struct Class_layout {
  long pixels = 0;
  double mean_row = 0;
  double brightness_spread = 0; // standard deviation of the channel sum
};

template <typename Class> Class_layout layout(const Screenshot& shot, Class in_class)
{
  Class_layout l;
  double rows = 0, sum = 0, squares = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const unsigned char* p = shot.pixel(x, y);
      if (!in_class(p))
        continue;
      l.pixels++;
      rows += y;
      sum += luminance(p);
      squares += double(luminance(p)) * luminance(p);
    }
  if (l.pixels > 0) {
    l.mean_row = rows / l.pixels;
    const double mean = sum / l.pixels;
    l.brightness_spread = std::sqrt(std::max(0.0, squares / l.pixels - mean * mean));
  }
  return l;
}

// Share of the pixels that changed between two pictures, among those inside a region of the
// class in both: the pixel and its four neighbours belong to it in both pictures, so the edges
// of moving creatures, blended with what lies behind, stay out. 1 when no pixel qualifies.
template <typename Class>
double class_change(const Screenshot& a, const Screenshot& b, Class in_class)
{
  auto inside = [&](int x, int y) {
    for (const auto& d : {std::make_pair(0, 0), std::make_pair(-1, 0), std::make_pair(1, 0),
                          std::make_pair(0, -1), std::make_pair(0, 1)}) {
      const int u = x + d.first, v = y + d.second;
      if (!in_class(a.pixel(u, v)) || !in_class(b.pixel(u, v)))
        return false;
    }
    return true;
  };
  long compared = 0, changed = 0;
  for (int y = 1; y + 1 < a.height && y + 1 < b.height; ++y)
    for (int x = 1; x + 1 < a.width && x + 1 < b.width; ++x) {
      if (!inside(x, y))
        continue;
      compared++;
      const unsigned char *p = a.pixel(x, y), *q = b.pixel(x, y);
      int difference = 0;
      for (int c = 0; c < 3; ++c)
        difference += std::abs(int(p[c]) - int(q[c]));
      changed += difference > 6;
    }
  return compared == 0 ? 1 : double(changed) / compared;
}
