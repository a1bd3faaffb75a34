// Polygon_triangulation: triangles that cover polygons exactly, concave ones included.
#pragma once

#include <cstddef>
#include <vector>

namespace quillmoor
{

/// Splits polygons into triangles that cover each of them once, for everything that hands
/// triangles on (STL files, a triangulated copy of a mesh, drawing, areas and volumes).
///
/// A polygon is taken on its best-fit plane (the Newell normal of its corners). A convex
/// polygon keeps the fan from its first corner, (0, k, k + 1), the triangles of
/// Connectivity's fan table; any other is cut by ear clipping on that plane: no triangle
/// leaves the polygon or overlaps another. Collinear corners and corners at one position (a
/// corner repeated, the two sides of a slit joining a hole to the outline) give triangles of
/// no area rather than a wrong cover. A polygon of n >= 3 corners always gives n - 2
/// triangles, each turning as the polygon does (right-hand rule about its normal); one that
/// is not simple (crossing itself) or has no plane (all corners on a line) gives triangles
/// that still use every corner, the fan where nothing better is found.
class Polygon_triangulation
{
public:
  /// Appends to triangles the triangles of the polygon of n corners whose corner k lies at
  /// xyz[3 * corners[k]] (x, y, z), as triples of corner numbers k (0 to n - 1); nothing for
  /// n < 3.
  static void triangulate(const double* xyz, const int* corners, int n,
                          std::vector<int>& triangles);

  /// The triangles of every polygon of a flat index (each polygon's vertex numbers followed
  /// by -1; a last polygon without -1 counts too), appended to triangles as triples of vertex
  /// numbers, polygon by polygon. Every vertex number must name a point of xyz.
  static void triangulate_index(const double* xyz, const int* index, std::size_t entries,
                                std::vector<int>& triangles);

  /// Whether the fan from the first corner covers the polygon of n corners (as in
  /// triangulate): every corner turns the same way on the polygon's plane, or runs straight
  /// on, and the outline goes round once.
  static bool fan_covers(const double* xyz, const int* corners, int n);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Polygon_triangulation;
#endif
