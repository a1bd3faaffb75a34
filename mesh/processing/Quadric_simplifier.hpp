// Edge-collapse simplification of a triangle mesh by quadric error, on flat arrays: the engine
// behind simplify() and lod_chain() (mesh/processing/Simplification.hpp).
#pragma once

#include <cstdint>
#include <vector>

namespace quillmoor
{

/// Reduces a triangle mesh by edge collapses, cheapest first by the quadric error of Garland
/// and Heckbert plus the change of the vertex attributes. The error of a collapse is the
/// weighted mean squared distance of the kept vertex to the planes of the input triangles the
/// two vertices stand for, weighted by area (a root mean square distance once its root is
/// taken), plus the squared attribute differences.
///
/// Where the mesh has no attributes and both ends of an edge are inside a smooth closed fan, the
/// two become one vertex at the point of least error: the minimum of their summed quadric when it
/// lies within an edge length of the edge's middle, otherwise the best point of the edge.
/// Elsewhere a collapse is a half-edge collapse: one vertex moves onto its neighbour.
///
/// A *wedge* is one vertex with one set of attribute values: a vertex on a texture seam or a
/// normal crease has one wedge per side. A vertex with several wedges moves only along an edge
/// whose two sides it can hand its wedges to (the seam itself), so every side keeps its own
/// values. A boundary vertex moves only along the boundary, and not at all when the boundary is
/// locked; a vertex whose triangles do not form one fan (a non-manifold vertex) never moves. No
/// collapse turns a triangle over (against its former self, or against the input's normals at
/// its three corners), joins two edges into one, closes a hole or a handle, or leaves a vertex
/// of fewer than three edges (two on a boundary).
///
/// The collapses run in passes: every vertex's cheapest allowed collapse is found (on several
/// threads), then the collapses are taken cheapest first, each one only when the fans it was
/// checked on (of its two vertices and of the third corners of its edge) are unchanged in the
/// pass (a vertex placed anew changes the fans of all its neighbours), so that it is as allowed
/// as when it was checked. The result depends on the input alone, never on the number of
/// threads.
class Quadric_simplifier
{
public:
  /// Sets up the reduction of the triangles `corners` (three vertex numbers per triangle, each
  /// below `vertex_number`) over `positions` (x, y, z per vertex, copied).
  /// `corner_wedges` gives each corner's wedge, or is empty when the wedges are the vertices;
  /// `wedge_attributes` holds `attribute_dimension` values per wedge, scaled so that a squared
  /// difference is worth a squared distance. With `lock_boundary` no boundary vertex moves.
  /// Triangles that repeat a vertex are left out.
  Quadric_simplifier(const double* positions, int vertex_number, std::vector<int> corners,
                     std::vector<int> corner_wedges, std::vector<double> wedge_attributes,
                     int attribute_dimension, bool lock_boundary);

  /// Collapses until at most `target` triangles remain, or until the cheapest allowed collapse
  /// would cost more than `max_error` (a distance, in model units), or until no collapse is
  /// allowed. Returns the triangles left; may be called again with a smaller target.
  int reduce(int target, double max_error);

  /// Triangles left.
  int triangle_number() const { return static_cast<int>(sources.size()); }
  /// The root of the largest error of a collapse taken so far (a distance in model units; 0
  /// before any).
  double largest_error() const;
  /// Three vertex numbers per triangle left, numbered as in the input.
  const std::vector<int>& triangle_corners() const { return corners; }
  /// The wedge of each corner of triangle_corners(); empty when the wedges are the vertices.
  const std::vector<int>& triangle_wedges() const { return wedges; }
  /// The input triangle each triangle left was (its place in the input's list).
  const std::vector<int>& triangle_sources() const { return sources; }
  /// x, y, z of every vertex, numbered as in the input: where the collapses put them.
  const std::vector<double>& vertex_positions() const { return points; }

  /// A sum of weighted squared plane distances, p^T A p + 2 b.p + c with A symmetric, and
  /// the sum w of the weights (triangle areas, squared boundary edge lengths).
  struct Quadric {
    double a00 = 0; ///< A, row 0 column 0
    double a01 = 0; ///< A, row 0 column 1 (and 1, 0)
    double a02 = 0; ///< A, row 0 column 2 (and 2, 0)
    double a11 = 0; ///< A, row 1 column 1
    double a12 = 0; ///< A, row 1 column 2 (and 2, 1)
    double a22 = 0; ///< A, row 2 column 2
    double b0 = 0;  ///< b, x
    double b1 = 0;  ///< b, y
    double b2 = 0;  ///< b, z
    double c = 0;   ///< c
    double w = 0;   ///< the sum of the weights
  };

private:
  // The vertex-to-corner table of the triangles left (rebuilt after each pass).
  void build_corner_table();
  // A neighbour v of a vertex u: the triangles on edge uv (count), their third corners and the
  // wedges of u and v in them, the cost of collapsing u into v and where v then stands.
  struct Scratch_neighbour {
    int v;
    int count;
    int opposite[2];
    int pair_u[2];
    int pair_v[2];
    double cost;
    double point[3];
  };
  struct Scratch;
  // Lists u's neighbours with the costs of the collapses u may make by the kinds of vertex
  // and wedge; false when it may make none.
  bool gather(int u, Scratch& scratch) const;
  // Finds vertex u's cheapest allowed collapse into best_target[u] and best_cost[u] (-1 and
  // infinity when none).
  void evaluate(int u, Scratch& scratch);
  // Whether moving u onto the neighbour (from gather) keeps the mesh manifold, of the same
  // topology and unflipped.
  bool allowed(int u, const Scratch_neighbour& edge, Scratch& scratch) const;
  // One pass; returns the collapses taken.
  int pass(int target, double max_cost);
  // Whether vertex u's triangles form one closed fan (each edge at u in two of them): kept by
  // every collapse.
  bool closed_fan(int u) const;
  // Whether no triangle of u's fan is far from the fan's mean normal and the mean from u's
  // input normal.
  bool smooth_fan(int u) const;
  // Where the collapse of u into v puts v (point, x y z) and its cost without attributes.
  double placement(int u, int v, double* point) const;

  std::vector<double> points;
  const double* position;
  int vertex_count;
  int dimension;
  bool lock_boundary;
  std::vector<int> corners;
  std::vector<int> wedges;
  std::vector<int> sources;
  std::vector<double> attributes;
  std::vector<Quadric> quadrics;
  // Each vertex's normal in the input: the sum of its triangles' (p1 - p0) x (p2 - p0), in
  // single precision (its direction is all that is read).
  std::vector<float> input_normals;
  // Corners of each vertex: vertex_corners[corner_start[v] .. corner_start[v + 1]).
  std::vector<int> corner_start;
  std::vector<int> vertex_corners;
  std::vector<double> best_cost;
  std::vector<int> best_target;
  std::vector<uint8_t> stale;
  // In a mesh without attributes, per vertex: 2 for inside a closed fan, | 1 when smooth (then
  // it may move off its place), 0 otherwise.
  std::vector<uint8_t> movable;
  std::vector<uint8_t> touched;
  std::vector<int> vertex_map;
  std::vector<int> wedge_map;
  double largest_cost = 0;
};

} // namespace quillmoor
