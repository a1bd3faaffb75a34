// Pictures the command writes, read back for statistics: binary PPM directly, PNG through
// ImageMagick's convert.
#pragma once

#include "e2e/herd_process.hpp"

#include <algorithm>
#include <sstream>
#include <string>

// A binary PPM (P6) as convert and the command write it; empty when it is not one.
inline Screenshot read_ppm(const std::string& bytes)
{
  std::istringstream in(bytes);
  std::string magic;
  int width = 0, height = 0, max_value = 0;
  in >> magic >> width >> height >> max_value;
  in.get();
  Screenshot shot;
  if (magic != "P6" || max_value != 255 || width <= 0 || height <= 0)
    return shot;
  shot.width = width;
  shot.height = height;
  shot.rgb.resize(3 * size_t(width) * height);
  in.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
  if (in.gcount() != std::streamsize(shot.rgb.size()))
    return Screenshot();
  return shot;
}

inline Screenshot read_png(const std::string& path)
{
  return read_ppm(command_output("convert '" + path + "' -depth 8 ppm:-"));
}

// The smallest rectangle holding every pixel of a class: columns [left, right], rows [top,
// bottom]; left > right when there is none.
struct Pixel_box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return left > right; }
  double centre_x() const { return (left + right) / 2.0; }
  double centre_y() const { return (top + bottom) / 2.0; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

template <typename Class>
Pixel_box pixel_box(const Screenshot& shot, Class in_class, int top = 0, int bottom = -1)
{
  if (bottom < 0)
    bottom = shot.height;
  Pixel_box box;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (in_class(shot.pixel(x, y))) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}
