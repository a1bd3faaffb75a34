// Corner_attributes: the per-corner normal, colour and texture lookups.
#include "render/Corner_attributes.hpp"

#include "mesh/Attribute_slots.hpp"

namespace quillmoor
{

// The attribute types are read once and kept, so an object made before the mesh changes its types
// goes on using the old ones.
Corner_attributes::Corner_attributes(const Mesh_object& mesh)
    : mesh(mesh), normal_kind(mesh.normal_type()), color_kind(mesh.color_type()),
      textured(mesh.texture_type() == texture_pairs_per_corner)
{
}

// With one normal per polygon k_index plays no part, so the four corners of a quad all receive the
// same normal.
bool Corner_attributes::look_up_normal(int k_polygon, int k_index)
{
  if (normal_kind == normals_per_polygon)
    normal = mesh.get_polygon_normal(k_polygon);
  else if (normal_kind == normals_per_vertex)
    normal = mesh.get_vertex_normal(k_polygon, k_index);
  else if (normal_kind == normals_per_corner)
    normal = mesh.get_polygon_and_vertex_normal(k_polygon, k_index);
  else
    return false;
  return true;
}

bool Corner_attributes::look_up_color(int k_polygon, int k_index)
{
  // The getters write through these pointers straight into the member array, alpha last.
  double* c = rgba;
  if (color_kind == colors_per_vertex)
    mesh.get_per_vertex_color(k_polygon, k_index, &c[0], &c[1], &c[2], &c[3]);
  else if (color_kind == colors_per_polygon)
    mesh.get_per_polygon_color(k_polygon, &c[0], &c[1], &c[2], &c[3]);
  else if (color_kind == colors_per_corner)
    mesh.get_per_polygon_and_vertex_color(k_polygon, k_index, &c[0], &c[1], &c[2], &c[3]);
  else
    return false;
  return true;
}

bool Corner_attributes::look_up_texture(int k_polygon, int k_index)
{
  if (!textured)
    return false;
  mesh.get_intermediate_texture(k_polygon, k_index, &u, &v);
  return true;
}

// Also resets v, not the flipped value: after this call texture_s() answers 0 but texture_t()
// answers 1 - 0 = 1.
void Corner_attributes::clear()
{
  normal = V_3D(0, 0, 0);
  for (double& c : rgba)
    c = 0;
  u = 0;
  v = 0;
}

} // namespace quillmoor
