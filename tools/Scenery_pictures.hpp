// The pictures of the demo's skybox and ground: a tiling meadow for the ground tiles, and a sky
// with clouds, sun glow, hills and a hazy horizon for the four walls and the ceiling.
// The sky is one function of the viewing direction from the eye, sampled at the points of the
// faces where the demo places them, so that walls and ceiling meet without seams.
// Box coordinates: the eye at (0, 1, 0), walls at x, z = +-115 from y = -0.12 to 11.88, the
// ceiling at y = 11.88 (the box of 230 x 12 units the demo builds around the viewer).
#pragma once

#include "tools/Field_geometry.hpp"
#include "tools/Value_noise.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

struct Rgb {
  double r = 0, g = 0, b = 0;
};

inline Rgb mix(Rgb a, Rgb b, double t)
{
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb scaled(Rgb a, double s)
{
  return {a.r * s, a.g * s, a.b * s};
}

inline double smoothstep(double e0, double e1, double x)
{
  double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A picture, row 0 first (the first row of a PPM file), colours in [0, 1].
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;

  Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
  Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

  Rgb mean() const
  {
    Rgb sum;
    for (const Rgb& c : pixels)
      sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
    return scaled(sum, 1.0 / pixels.size());
  }
};

// Grass with drier patches, bare earth and pebbles; it repeats with the picture's size.
inline Picture meadow_picture(int size)
{
  Picture p(size, size);
  const Rgb grass_dark = {0.24, 0.44, 0.13}, grass_light = {0.42, 0.6, 0.2};
  const Rgb dry = {0.6, 0.58, 0.3}, earth = {0.47, 0.37, 0.24}, pebble = {0.62, 0.6, 0.56};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double u = (x + 0.5) / size, v = (y + 0.5) / size;
      Rgb c =
          mix(grass_dark, grass_light, smoothstep(0.2, 0.8, fractal_noise(6 * u, 6 * v, 6, 6, 1)));
      c = mix(c, dry, 0.6 * smoothstep(0.55, 0.75, fractal_noise(4 * u, 4 * v, 4, 5, 2)));
      double bare = smoothstep(0.6, 0.7, fractal_noise(5 * u, 5 * v, 5, 6, 3));
      c = mix(c, mix(earth, scaled(earth, 0.8), fractal_noise(40 * u, 40 * v, 40, 3, 6)), bare);
      double stones = smoothstep(0.75, 0.85, fractal_noise(64 * u, 64 * v, 64, 2, 4));
      c = mix(c, pebble, bare * stones * 0.7);
      // Fine grain, kept faint so that the far ground does not shimmer.
      double grain = 0.93 + 0.14 * fractal_noise(128 * u, 128 * v, 128, 2, 5);
      p.at(x, y) = scaled(c, grain);
    }
  return p;
}

class Sky
{
public:
  // ground: the mean colour of the ground picture, which the land below the horizon fades from.
  explicit Sky(Rgb ground) : ground(ground) {}

  // The colour seen at point w of a face, w in box coordinates; footprint is the size of the
  // pixel there, in units of the cloud layer, which decides how much cloud detail it can hold.
  Rgb colour(Vec3 w, double footprint) const
  {
    Vec3 d = w - eye;
    double across = std::hypot(d.x, d.z);
    double elevation = std::atan2(d.y, across);
    double azimuth = std::atan2(d.z, d.x);
    // The nearer hills stand on the land a little below the horizon.
    if (elevation < hill_foot)
      return land(d, across, azimuth);
    double far_top = far_ridge(azimuth), near_top = near_ridge(azimuth);
    if (elevation < near_top)
      return near_hills(azimuth, elevation);
    if (elevation < far_top)
      return far_hills(azimuth, elevation, far_top);
    return sky(d, elevation, footprint);
  }

  // Where the line from the eye through w meets the cloud layer, as (x, z) in .x and .z; .y is
  // 0 when it never does (w at or below eye height).
  Vec3 cloud_point(Vec3 w) const
  {
    Vec3 d = w - eye;
    if (d.y <= 1e-9)
      return {0, 0, 0};
    double s = (cloud_height - eye.y) / d.y;
    return {s * d.x, 1, s * d.z};
  }

private:
  static constexpr double pi = 3.14159265358979323846;
  static constexpr double degree = pi / 180;
  static constexpr double cloud_height = 11.88; // the ceiling: clouds there are drawn unstretched
  static constexpr double hill_foot = -0.12 * degree;
  const Vec3 eye = {0, 1, 0};
  const Rgb zenith = {0.28, 0.52, 1.0}, horizon = {0.74, 0.85, 1.0};
  Rgb ground;

  // Azimuth in turns, for noise that closes up around the viewer.
  static double turns(double azimuth) { return azimuth / (2 * pi) + 0.5; }

  double far_ridge(double azimuth) const
  {
    return (0.8 + 2.3 * smoothstep(0.25, 0.8, fractal_noise(9 * turns(azimuth), 9, 5, 21))) *
           degree;
  }
  double near_ridge(double azimuth) const
  {
    double hills = 0.2 + 1.1 * smoothstep(0.3, 0.85, fractal_noise(13 * turns(azimuth), 13, 4, 22));
    double trees = 0.22 * fractal_noise(360 * turns(azimuth), 360, 2, 23);
    return (hills + trees) * degree;
  }

  Rgb land(Vec3 d, double across, double azimuth) const
  {
    // The ground (1.12 below the eye) is seen at ground_distance; the face point itself is
    // across away. At the foot of a wall the two agree and the land has the ground's own
    // colour; beyond, it fades into haze.
    double ground_distance = 1.12 * across / std::max(-d.y, 1e-9);
    double haze = 1 - std::exp(-std::max(ground_distance - across, 0.0) / 500);
    double fields = 0.94 + 0.12 * fractal_noise(60 * turns(azimuth), 60, 3, 24);
    return mix(scaled(ground, fields), horizon, 0.45 * haze);
  }

  Rgb near_hills(double azimuth, double elevation) const
  {
    double shade =
        0.85 + 0.3 * fractal_noise(200 * turns(azimuth), elevation / degree * 8, 200, 3, 25);
    return mix(scaled({0.2, 0.36, 0.15}, shade), horizon, 0.35);
  }

  Rgb far_hills(double azimuth, double elevation, double top) const
  {
    double shade =
        0.9 + 0.2 * fractal_noise(80 * turns(azimuth), elevation / degree * 4, 80, 3, 26);
    Rgb rock = mix({0.34, 0.44, 0.42}, {0.3, 0.4, 0.3}, std::clamp(1 - elevation / top, 0.0, 1.0));
    return mix(scaled(rock, shade), horizon, 0.6);
  }

  Rgb sky(Vec3 d, double elevation, double footprint) const
  {
    double t = 1 - elevation / (pi / 2);
    Rgb c = mix(zenith, horizon, t * t * t);
    // Glow of a sun high in the south-west, away from the horizon.
    const Vec3 sun = {0.62, 0.57, 0.54};
    double angle = std::acos(std::clamp(dot(sun, d) / (length(sun) * length(d)), -1.0, 1.0));
    c = mix(c, {1.0, 0.97, 0.86}, 0.55 * std::exp(-angle * angle / 0.03));

    Vec3 p = cloud_point(eye + d);
    if (p.y == 0)
      return c;
    double distance = std::hypot(p.x, p.z);
    if (distance > 12000) // cloud density is below 1e-4 there
      return c;
    // Octave k has wavelength 90 / 2^k units; it fades out below about three pixels.
    auto weight = [footprint](int k) {
      double wavelength = 90.0 / (1 << k);
      return std::clamp(wavelength / footprint / 3 - 1, 0.0, 1.0);
    };
    const int far = 1 << 20; // a period no view reaches: the clouds never repeat
    double cover = fractal_noise(p.x / 90 + 500, p.z / 90 + 500, far, 6, 31, weight);
    double density = smoothstep(0.55, 0.75, cover) * std::exp(-distance / 1200);
    double light = fractal_noise(p.x / 30 + 900, p.z / 30 + 900, far, 3, 32, weight);
    Rgb cloud = mix({0.84, 0.86, 0.92}, {1.0, 1.0, 1.0}, smoothstep(0.3, 0.7, light));
    return mix(c, cloud, 0.92 * density);
  }
};

// One face of the box: its picture name and size, and point(u, t), the box point of face
// coordinates u (along a row of the picture, 0 at column 0) and t (down the picture, 0 at row
// 0), both in [0, 1]. The demo turns, moves and stretches its unit quad into these places and
// draws texture coordinate (u, 1 - v) at quad corner (u, v), so row 0 is the top of a wall.
struct Sky_face {
  const char* name;
  int width, height;
  std::function<Vec3(double, double)> point;
};

// The four walls (forward XN at z = +115, right ZN at x = +115, backward XP at z = -115, left
// ZP at x = -115) and the ceiling YP. Walls span 230 units across and 12 up, with 4 times as
// many pixels across as up.
inline std::vector<Sky_face> skybox_faces()
{
  const double half = 115, top = 11.88, height = 12;
  return {
      {"XN", 512, 128,
       [=](double u, double t) {
         return Vec3{2 * half * (u - 0.5), top - height * t, half};
       }},
      {"ZN", 512, 128,
       [=](double u, double t) {
         return Vec3{half, top - height * t, 2 * half * (0.5 - u)};
       }},
      {"XP", 512, 128,
       [=](double u, double t) {
         return Vec3{2 * half * (u - 0.5), top - height * t, -half};
       }},
      {"ZP", 512, 128,
       [=](double u, double t) {
         return Vec3{-half, top - height * t, 2 * half * (u - 0.5)};
       }},
      {"YP", 256, 256,
       [=](double u, double t) {
         return Vec3{2 * half * (u - 0.5), top, 2 * half * (0.5 - t)};
       }},
  };
}

// The picture of a face; each pixel averages 3 x 3 samples.
inline Picture sky_picture(const Sky& sky, const Sky_face& face)
{
  const int width = face.width, height = face.height;
  const std::function<Vec3(double, double)>& point = face.point;
  Picture p(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double u = (x + 0.5) / width, t = (y + 0.5) / height;
      Vec3 c0 = sky.cloud_point(point(u, t));
      Vec3 cu = sky.cloud_point(point(u + 1.0 / width, t));
      Vec3 ct = sky.cloud_point(point(u, t + 1.0 / height));
      double footprint = std::max(length(cu - c0), length(ct - c0));
      Rgb sum;
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          Rgb s = sky.colour(point((x + (i + 0.5) / 3) / width, (y + (j + 0.5) / 3) / height),
                             footprint);
          sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b};
        }
      p.at(x, y) = scaled(sum, 1.0 / 9);
    }
  return p;
}
