/// \file
/// A mesh flattened into per-corner vertex arrays and index lists, laid out for OpenGL vertex
/// arrays with a stride of 0.
#pragma once

#include "../mesh/Mesh_object.hpp"

#include <vector>

namespace quillmoor
{

/// A mesh flattened into per-corner vertex arrays and index lists for OpenGL vertex arrays.
///
/// One vertex per polygon corner: corner c (numbered through the mesh in polygon order) has its
/// coordinates at point_set[3c..3c+2], its normal at normal[3c..3c+2], its colour r, g, b, a at
/// color[4c..4c+3] and its texture coordinates u, v at texture[2c, 2c+1]. The attribute arrays
/// are empty when the mesh has no such attribute. Polygons of 3 and 4 corners are indexed in
/// connectivity_triangles and connectivity_quads; larger ones have their corner count in
/// connectivity_polygons_size and their corners concatenated in connectivity_polygons. Polygons
/// of fewer than 3 corners keep their corners but are not indexed.
class Drawable_mesh
{
public:
  /// Corner coordinates: x, y, z of corner c at 3c.
  std::vector<double> point_set;
  /// Corner normals: x, y, z of corner c at 3c; empty without normals.
  std::vector<double> normal;
  /// Corner colours: r, g, b, a of corner c at 4c; empty without colours.
  std::vector<double> color;
  /// Corner texture coordinates: u, 1 - v of corner c at 2c; empty without a texture mapping.
  std::vector<double> texture;
  /// Three corner numbers per triangle.
  std::vector<int> connectivity_triangles;
  /// Four corner numbers per quadrilateral.
  std::vector<int> connectivity_quads;
  /// The corner count of each polygon of more than 4 corners.
  std::vector<int> connectivity_polygons_size;
  /// The corner numbers of the polygons of more than 4 corners, one after the other.
  std::vector<int> connectivity_polygons;
  /// The OpenGL texture name to bind when drawing; -1 for none.
  int texture_number;

  Drawable_mesh();
  /// Copies of every array.
  ///@{
  Drawable_mesh(const Drawable_mesh&) = default;
  Drawable_mesh& operator=(const Drawable_mesh&) = default;
  ///@}
  ~Drawable_mesh();

  /// Empties every array, keeping its storage, and sets the texture number to -1. Returns 0.
  int destroy();
  /// Rebuilds all arrays from the mesh, whose polygon tables must be current. The texture v
  /// coordinate is stored flipped, as 1 - v. Returns 0.
  int build_drawable(const Mesh_object& mesh);

  /// The number of triangles and of quadrilaterals indexed.
  ///@{
  int triangle_number() const;
  int quad_number() const;
  ///@}
  /// Polygons of more than 4 corners only.
  int polygon_number() const;
  /// Corner count of the k_polygon-th polygon of more than 4 corners.
  int polygon_size(int k_polygon) const;

  /// 1 when the attribute array holds one entry per corner, else 0.
  ///@{
  int is_normal() const;
  int is_texture() const;
  int is_color() const;
  ///@}

  /// OpenGL texture name to bind when drawing; -1 for none.
  ///@{
  int set_texture_number(int number);
  int get_texture_number() const;
  ///@}

  /// Value i (0 to 2, 0 to 3 for quads) of corner or element k.
  ///@{
  double get_point_set(int k, int i) const;
  double get_connectivity_triangles(int k, int i) const;
  double get_connectivity_quads(int k, int i) const;
  ///@}

  /// First element of each array for OpenGL; null while an array has never held data.
  ///@{
  double* point_set_pointer();
  double* normal_pointer();
  double* color_pointer();
  double* texture_pointer();
  int* connectivity_triangles_pointer();
  int* connectivity_quads_pointer();
  int* connectivity_polygons_size_pointer();
  int* connectivity_polygons_pointer();
  ///@}
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Drawable_mesh;
#endif
