/// \file
/// A mesh in OpenGL vertex buffer objects, drawn as triangles (polygons as fans, concave ones
/// cut by Polygon_triangulation), lit as the display lists of OpenGL_drawer are.
#pragma once

#include "../mesh/Mesh_object.hpp"

#include <cstddef>

namespace quillmoor
{

/// A mesh in vertex buffer objects, drawn as triangles.
///
/// The buffers live in the context that was current at upload, which must be current for draw,
/// upload again, release and the destructor (without a current context freeing does nothing).
class Vertex_buffers
{
public:
  Vertex_buffers() = default;
  Vertex_buffers(const Vertex_buffers&) = delete;
  Vertex_buffers& operator=(const Vertex_buffers&) = delete;
  ~Vertex_buffers();

  /// Uploads the mesh, whose polygon tables must be current: positions, normals, colours (with
  /// colors; colours of bytes, 0 to 255, scaled to 0 to 1) and texture coordinates (texture v
  /// flipped, as in Drawable_mesh). When every attribute the mesh has is per vertex, the
  /// vertices are shared by the polygons; otherwise each corner is a vertex of its own (from a
  /// Drawable_mesh).
  void upload(const Mesh_object& mesh, bool colors);
  /// Draws the triangles in the current state, with lighting, colour arrays (blended) and the
  /// mesh's texture when it has them, and a polygon offset; leaves lighting, offset, texturing
  /// and blending disabled, as calling an OpenGL_drawer display list does.
  void draw() const;
  /// Draws the closed outline of every polygon (its edges, no fan diagonals) as lines, in the
  /// state draw sets up; the outline indices are made from the mesh of the last upload (which
  /// must be unchanged) at the first call.
  void draw_outlines(const Mesh_object& mesh);
  /// Leaves out of the triangles draw draws those that cover no pixel centre of a width x
  /// height viewport at (0, 0) under the current model-view and projection matrices: their
  /// bounding boxes in the window hold none (with a margin for rounding), so they make no
  /// fragment and the picture stays the same, pixel for pixel. A mesh of more triangles than
  /// pixels draws much faster without them. For one view: another one needs a new upload.
  void keep_sampled_triangles(int width, int height);
  /// Frees the buffers.
  void release();

  /// Triangles drawn by draw().
  std::size_t triangles() const { return index_count / 3; }
  /// Bytes held by the buffers.
  std::size_t bytes() const { return buffer_bytes; }

private:
  /// Sets up the arrays and state for draw and draw_outlines, and back.
  void begin() const;
  void end() const;

  unsigned int vertex_buffer = 0, index_buffer = 0, outline_buffer = 0;
  std::size_t index_count = 0, outline_count = 0, buffer_bytes = 0;
  bool shared = false; ///< vertices shared by the polygons, else one per corner
  /// Byte offsets of the arrays in the vertex buffer; has_* tells which exist.
  std::size_t normal_offset = 0, color_offset = 0, texture_offset = 0;
  bool has_normals = false, has_colors = false, has_texture = false;
  int texture_name = -1;
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Vertex_buffers;
#endif
