// A mesh as plain arrays, as the PLY and STL readers produce it and their writers take it.
#pragma once

#include "../Mesh_material.hpp"
#include "../Mesh_property.hpp"
#include "Output_array.hpp"
#include "Read_precision.hpp"

#include <cstddef>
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

  // The material table and one material number per polygon (-1 for none); both empty when
  // the file names no materials.
  std::vector<Mesh_material> materials;
  std::vector<int> polygon_materials;

  // The polylines (OBJ l records): each one's vertex numbers followed by -1, the layout of
  // Mesh_object::get_polylines; empty when there are none. Only OBJ files hold them.
  std::vector<int> polylines;
  // The PLY properties no attribute takes, in file order (see Mesh_property).
  std::vector<Mesh_property> properties;
  // The readers a text save writes decimals for (Text_writer::set_readers): exact ones get the
  // digits of every value as a double.
  Read_precision readers = Read_precision::single;

  int vertex_count() const { return static_cast<int>(positions.size() / 3); }

  // Room for n values in values, in huge pages where the system gives them on request: the
  // arrays of a large mesh are written once from start to end, and first touches of small
  // pages cost more than the writing.
  template <typename T> static void reserve_in_huge_pages(std::vector<T>& values, std::size_t n)
  {
    Output_array::reserve(values, n);
  }
  // The texture pair numbers line up with index and each names a pair of the pool.
  bool texture_fits() const
  {
    const std::size_t pairs = texture_pairs.size() / 2;
    if (texture_corners.empty() || texture_corners.size() != index.size())
      return false;
    for (std::size_t i = 0; i < index.size(); ++i)
      if ((index[i] == -1) != (texture_corners[i] == -1) ||
          (texture_corners[i] != -1 &&
           (texture_corners[i] < 0 || static_cast<std::size_t>(texture_corners[i]) >= pairs)))
        return false;
    return true;
  }
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mesh_arrays;
#endif
