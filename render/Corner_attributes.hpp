// The normal, colour and texture coordinate that a mesh gives one polygon corner when it is
// drawn, looked up by the mesh's attribute types: the one lookup of the Drawable_mesh arrays and
// of immediate-mode drawing. Internal to the render library.
#pragma once

#include "../algebra/V_3D.hpp"
#include "../mesh/Mesh_object.hpp"

namespace quillmoor
{

class Corner_attributes
{
public:
  // Reads the attribute types of the mesh, which must outlive this object; values start at 0.
  explicit Corner_attributes(const Mesh_object& mesh);

  // The values of the last lookups. A lookup whose getter answers -1 leaves its values as they
  // were; the mesh getters end the program on corners their tables do not hold.
  V_3D normal;
  double rgba[4] = {0, 0, 0, 0};
  double u = 0, v = 0;

  // Each looks up corner k_index of polygon k_polygon and answers whether the mesh has that
  // attribute at all (normal types 1 to 3, colour types 1 to 3, texture type 0); without it
  // the values stay as they were.
  bool look_up_normal(int k_polygon, int k_index);
  bool look_up_color(int k_polygon, int k_index);
  bool look_up_texture(int k_polygon, int k_index);

  // The texture coordinate drawn for the pair (u, v): pictures are stored from the top row
  // down, so v is flipped to 1 - v.
  double texture_s() const { return u; }
  double texture_t() const { return 1 - v; }

  // Every value back to 0.
  void clear();

private:
  const Mesh_object& mesh;
  int normal_kind;
  int color_kind;
  bool textured;
};

} // namespace quillmoor
