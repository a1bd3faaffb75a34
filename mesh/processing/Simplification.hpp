// Levels of detail of a mesh: simplify() reduces it by quadric-error edge collapses,
// lod_chain() makes a series of ever coarser levels.
#pragma once

#include "../Mesh_object.hpp"

#include <optional>
#include <vector>

namespace quillmoor
{

/// What simplify() aims at. At least one of the three stops must be given; the simplification
/// ends at the first one reached, or earlier when no collapse is allowed any more.
struct Simplify_options {
  /// Triangles to keep at most (0 or more); the count reached is this or one fewer (when the
  /// last collapse removes two triangles), unless no collapse is allowed before.
  std::optional<int> target_triangles;
  /// Share of the input's triangles to keep at most, in (0, 1].
  std::optional<double> ratio;
  /// Largest error a collapse may have, as a share of the diagonal of the input's bounding
  /// box (0 or more).
  std::optional<double> max_error;
  /// Keeps every vertex on a boundary (an edge of one polygon) where it is.
  bool lock_boundary = false;
};

/// What simplify() made.
struct Simplify_result {
  /// The simplified mesh: triangles only, the vertices the triangles use (in their input
  /// order, where the collapses put them), the input's name, and its attributes carried over
  /// (see simplify()).
  Mesh_object mesh;
  /// Triangles of mesh.
  int triangles = 0;
  /// The largest error of the collapses made, as a share of the diagonal of the input's
  /// bounding box: the root mean square distance (weighted by area) of a vertex left to the
  /// planes of the input triangles it stands for, attribute changes added (0 when nothing was
  /// collapsed).
  double error = 0;
};

/// Reduces the mesh by edge collapses, cheapest first by the quadric error of Garland and
/// Heckbert and the change of the normals, colours and texture coordinates the mesh holds. A
/// mesh with none of these has the two ends of an edge inside a smooth closed fan joined at the
/// point of least error; elsewhere a vertex moves onto a neighbour.
///
/// Polygons of more than three corners are cut into fans of triangles first; polygons that
/// repeat a vertex in a triangle of their fan lose that triangle. Attribute seams and creases
/// (a vertex whose corners hold different values) survive: such a vertex moves only along the
/// seam, each side keeping its own values. A boundary stays in place up to its own vertices
/// moving along it (or is kept whole with options.lock_boundary). No collapse turns a triangle
/// over, makes an edge of more than two triangles, or closes a hole or a handle: a closed
/// manifold stays closed and manifold, of the same genus. The result is the same for any
/// number of threads (QUILLMOOR_THREADS) and on every run.
///
/// Attributes carried over: per-vertex and per-corner normals and colours, texture
/// coordinates (one pair per corner, the texture number kept), and per-polygon colours (each
/// triangle keeps its polygon's); per-polygon normals are computed anew. An attribute table
/// whose size does not fit the mesh is left out.
///
/// A ratio outside (0, 1], a negative triangle count or error, no stop given, a mesh without
/// polygons or a polygon using a vertex the mesh does not have ends the process with a line
/// saying which (the library's failure convention).
Simplify_result simplify(const Mesh_object& mesh, const Simplify_options& options);

/// Levels of detail: level i has at most triangle_budgets[i] triangles and is made from level
/// i - 1 (level 0 from the mesh), so the levels are nested reductions of one another. Each
/// level's error is measured against the input mesh. The budgets must not be negative and
/// must not grow; otherwise, and for the reasons of simplify(), the process ends with a line
/// saying which.
std::vector<Simplify_result> lod_chain(const Mesh_object& mesh,
                                       const std::vector<int>& triangle_budgets);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::lod_chain;
using quillmoor::simplify;
using quillmoor::Simplify_options;
using quillmoor::Simplify_result;
#endif
