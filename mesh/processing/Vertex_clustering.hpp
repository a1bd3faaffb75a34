// A coarse stand-in for a large mesh, by vertex clustering: the vertices in each cell of a
// regular grid merge into one at their mean, and triangles that lose a corner on the way go.
#pragma once

#include "../Mesh_object.hpp"

namespace quillmoor
{

/// Vertex clustering on a regular grid: the vertices in each cell merge into one at their mean,
/// and triangles that lose a corner on the way go.
class Vertex_clustering
{
public:
  /// Clusters the fan triangles of the mesh (whose polygon tables must be current) on a grid
  /// whose cells make the result about target_triangles triangles: the cell side is estimated
  /// from the mesh's area, then widened once if the result is far above the target. Per-vertex
  /// colours are averaged per cell; no other attribute is kept. The result has its polygon
  /// tables built and the name "clustered".
  static Mesh_object reduce(const Mesh_object& mesh, int target_triangles);

  /// The same on a grid of cells of the given side.
  static Mesh_object cluster(const Mesh_object& mesh, double cell);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Vertex_clustering;
#endif
