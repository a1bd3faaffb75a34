// The peers of bench_simplify that CGAL compiles slowly, kept in a file of their own
// (simplify_cgal_peer.cpp): CGAL's Lindstrom-Turk simplification, and the distance between two
// triangle meshes every result is measured by.
#pragma once

#include <vector>

namespace simplify_peers
{

// A triangle mesh: x, y, z per vertex, three vertex numbers per triangle.
struct Triangles {
  std::vector<double> points;
  std::vector<int> corners;
};

// Whether the CGAL peer was built.
bool have_cgal();
// CGAL's Surface_mesh_simplification edge_collapse with the Lindstrom-Turk cost and placement,
// stopped at the edge count of a closed mesh of target triangles.
Triangles cgal_lindstrom_turk(const Triangles& mesh, int target_triangles);
// CGAL's approximate symmetric Hausdorff distance (samples on the faces of each mesh, the
// distance to the other by an AABB tree), in model units; -1 without CGAL.
double hausdorff_distance(const Triangles& a, const Triangles& b);

} // namespace simplify_peers
