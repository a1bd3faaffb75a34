// A mesh as plain arrays, as the PLY and STL readers produce it and their writers take it.
#pragma once

#include <vector>

namespace quillmoor
{

// The layouts are those of Mesh_object: index holds each polygon's vertex indices followed by
// -1; a corner is a position in that list that is not a -1. Attribute arrays are empty when
// the mesh has no such attribute.
struct Mesh_arrays {
  // Which element an attribute array has its values for.
  enum Binding { none, per_vertex, per_polygon, per_corner };

  std::vector<double> positions; // x y z per vertex
  std::vector<int> index;

  Binding normal_binding = none;
  std::vector<double> normals; // x y z per vertex, polygon or corner
  Binding color_binding = none;
  std::vector<double> colors; // r g b a per vertex, polygon or corner, normally 0 to 1

  // Texture coordinates: a pool of u v pairs and one pair number per entry of index (-1 at
  // the polygons' -1), the layout of Mesh_object's texture slot.
  std::vector<double> texture_pairs;
  std::vector<int> texture_corners;

  int vertex_count() const { return static_cast<int>(positions.size() / 3); }
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mesh_arrays;
#endif
