// The signed-distance field of the demo's creature: a winged, four-legged dragon built from
// blended ellipsoids, tapered capsules and thin wing membranes.
// Model frame: the head points to -x, the feet stand on y = 0, the body is symmetric in z.
// The creature is about 3.4 units long from snout to tail and 1.6 high to the wing tips.
#pragma once

#include "tools/Field_geometry.hpp"

#include <vector>

class Dragon_shape
{
public:
  Dragon_shape() { build(); }

  // Smallest box, in model units, that holds the whole surface.
  Vec3 box_min() const { return {-1.32, 0.0, -1.12}; }
  Vec3 box_max() const { return {2.2, 1.62, 1.12}; }

  double distance(Vec3 p) const
  {
    // The creature is symmetric: evaluate the side of +z only.
    Vec3 q = {p.x, p.y, std::fabs(p.z)};
    double d = 1e9;
    for (const Part& part : body)
      d = smooth_union(d, part.distance(q), part.blend);
    double wing = wing_distance(q);
    return smooth_union(d, wing, 0.03);
  }

private:
  struct Part {
    enum Kind { ellipsoid, capsule } kind;
    Vec3 a, b;     // ellipsoid centre and semi-axes, or capsule ends
    double ra, rb; // capsule radii at a and b
    double blend;  // width over which the part merges into what came before
    double distance(Vec3 p) const
    {
      return kind == ellipsoid ? ellipsoid_distance(p, a, b)
                               : tapered_capsule_distance(p, a, b, ra, rb);
    }
  };

  void ellipsoid(Vec3 centre, Vec3 r, double blend)
  {
    body.push_back({Part::ellipsoid, centre, r, 0, 0, blend});
  }
  void capsule(Vec3 a, Vec3 b, double ra, double rb, double blend)
  {
    body.push_back({Part::capsule, a, b, ra, rb, blend});
  }
  // A chain of capsules through the points, with one radius per point.
  void limb(const std::vector<Vec3>& points, const std::vector<double>& radii, double blend)
  {
    for (size_t i = 0; i + 1 < points.size(); ++i)
      capsule(points[i], points[i + 1], radii[i], radii[i + 1], blend);
  }
  // A foot with three clawed toes pointing to -x.
  void foot(Vec3 ankle, double size)
  {
    Vec3 sole = {ankle.x - 0.07 * size, 0.042 * size, ankle.z};
    ellipsoid(sole, {0.11 * size, 0.042 * size, 0.075 * size}, 0.04);
    for (int t = -1; t <= 1; ++t) {
      Vec3 base = {sole.x - 0.06 * size, 0.03 * size, sole.z + t * 0.045 * size};
      Vec3 tip = {base.x - 0.09 * size, 0.012 * size, base.z + t * 0.02 * size};
      capsule(base, tip, 0.028 * size, 0.012 * size, 0.02);
    }
  }

  void build()
  {
    // Trunk: chest, belly and hips.
    ellipsoid({0.0, 0.64, 0.0}, {0.5, 0.25, 0.24}, 0.08);
    ellipsoid({-0.32, 0.68, 0.0}, {0.3, 0.27, 0.25}, 0.1);
    ellipsoid({0.36, 0.62, 0.0}, {0.27, 0.24, 0.22}, 0.1);
    // Neck rising to the head.
    limb({{-0.45, 0.76, 0}, {-0.66, 0.97, 0}, {-0.8, 1.13, 0}}, {0.17, 0.12, 0.095}, 0.08);
    // Head, snout, lower jaw, brow ridges, eyes, horns.
    ellipsoid({-0.9, 1.18, 0.0}, {0.16, 0.115, 0.115}, 0.06);
    capsule({-0.98, 1.16, 0}, {-1.2, 1.1, 0}, 0.085, 0.058, 0.05);
    capsule({-0.92, 1.09, 0}, {-1.16, 1.04, 0}, 0.065, 0.042, 0.03);
    capsule({-0.96, 1.25, 0.055}, {-1.06, 1.22, 0.06}, 0.035, 0.025, 0.03);
    ellipsoid({-1.0, 1.215, 0.07}, {0.03, 0.025, 0.025}, 0.015);
    limb({{-0.86, 1.26, 0.06}, {-0.75, 1.35, 0.085}, {-0.62, 1.39, 0.11}}, {0.035, 0.02, 0.006},
         0.02);
    // Tail, sweeping back and curling up, with a spade at the tip.
    limb({{0.5, 0.64, 0},
          {0.86, 0.53, 0},
          {1.22, 0.43, 0},
          {1.56, 0.39, 0},
          {1.86, 0.44, 0},
          {2.05, 0.53, 0}},
         {0.17, 0.12, 0.085, 0.055, 0.035, 0.02}, 0.06);
    ellipsoid({2.1, 0.555, 0.0}, {0.085, 0.05, 0.03}, 0.03);
    // Spines along the neck, back and tail.
    const Vec3 spine[] = {{-0.72, 1.09}, {-0.58, 0.96}, {-0.42, 0.9}, {-0.22, 0.88},
                          {0.0, 0.88},   {0.22, 0.86},  {0.44, 0.84}, {0.7, 0.73},
                          {0.98, 0.6},   {1.26, 0.5},   {1.54, 0.44}};
    for (size_t i = 0; i < sizeof spine / sizeof spine[0]; ++i) {
      double s = 1.0 - 0.05 * i;
      Vec3 base = spine[i];
      Vec3 tip = {base.x + 0.06 * s, base.y + 0.09 * s, 0};
      base.y -= 0.03;
      capsule(base, tip, 0.035 * s, 0.004, 0.02);
    }
    // Front legs: shoulder, elbow, wrist.
    limb({{-0.3, 0.64, 0.16}, {-0.24, 0.37, 0.24}, {-0.32, 0.1, 0.25}}, {0.11, 0.075, 0.058}, 0.06);
    foot({-0.32, 0.1, 0.25}, 1.0);
    // Hind legs: hip, knee, hock, ankle.
    limb({{0.36, 0.62, 0.15}, {0.22, 0.38, 0.25}, {0.42, 0.2, 0.26}, {0.37, 0.09, 0.26}},
         {0.16, 0.1, 0.066, 0.056}, 0.07);
    foot({0.37, 0.09, 0.26}, 1.15);
  }

  // Wing of the +z side: arm bones from the shoulder to the wrist, three fingers, and a thin
  // membrane between them with scalloped trailing edges.
  double wing_distance(Vec3 p) const
  {
    const Vec3 root = {-0.2, 0.86, 0.14};
    const Vec3 elbow = {-0.16, 1.1, 0.4};
    const Vec3 wrist = {-0.02, 1.32, 0.6};
    const Vec3 tips[] = {{0.28, 1.56, 0.98}, {0.56, 1.26, 1.06}, {0.62, 0.98, 0.76}};
    const Vec3 rear = {0.36, 0.84, 0.16};
    double bones = tapered_capsule_distance(p, root, elbow, 0.06, 0.045);
    bones = smooth_union(bones, tapered_capsule_distance(p, elbow, wrist, 0.045, 0.035), 0.02);
    for (const Vec3& tip : tips)
      bones = smooth_union(bones, tapered_capsule_distance(p, wrist, tip, 0.03, 0.008), 0.02);
    bones = smooth_union(bones, sphere_distance(p, wrist, 0.045), 0.02);

    const Vec3 outline[] = {root, wrist, tips[0], tips[1], tips[2], rear};
    double sheet = 1e9;
    for (int i = 1; i + 1 < 6; ++i)
      sheet = std::min(sheet, triangle_distance(p, root, outline[i], outline[i + 1]));
    double membrane = sheet - 0.02;
    // Scallops: a sphere beyond each stretch of trailing edge, through (almost) both of its
    // ends, bites a shallow arc of the given depth out of the membrane.
    const Vec3 middle = (1.0 / 5) * (root + wrist + tips[0] + tips[1] + tips[2]);
    const Vec3 edge[] = {tips[0], tips[1], tips[2], rear};
    const double depth[] = {0.07, 0.06, 0.1};
    for (int i = 0; i < 3; ++i) {
      Vec3 mid = lerp(edge[i], edge[i + 1], 0.5);
      Vec3 out = mid - middle;
      double half = 0.5 * length(edge[i + 1] - edge[i]);
      double beyond = 0.5 * (half * half / depth[i] - depth[i]);
      Vec3 centre = mid + (beyond / length(out)) * out;
      double r = std::sqrt(half * half + beyond * beyond) - 0.015;
      membrane = smooth_subtraction(membrane, sphere_distance(p, centre, r), 0.02);
    }
    return smooth_union(bones, membrane, 0.025);
  }

  std::vector<Part> body;
};
