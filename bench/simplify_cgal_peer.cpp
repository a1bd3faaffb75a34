#include "bench/simplify_peers.hpp"

#ifdef QUILLMOOR_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/distance.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_cost.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_placement.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#endif

namespace simplify_peers
{

#ifdef QUILLMOOR_HAVE_CGAL

namespace
{

using Kernel = CGAL::Simple_cartesian<double>;
using Surface = CGAL::Surface_mesh<Kernel::Point_3>;

Surface to_surface(const Triangles& mesh)
{
  Surface s;
  std::vector<Surface::Vertex_index> v;
  for (size_t i = 0; i < mesh.points.size(); i += 3)
    v.push_back(
        s.add_vertex(Kernel::Point_3(mesh.points[i], mesh.points[i + 1], mesh.points[i + 2])));
  for (size_t t = 0; t < mesh.corners.size(); t += 3)
    s.add_face(v[mesh.corners[t]], v[mesh.corners[t + 1]], v[mesh.corners[t + 2]]);
  return s;
}

Triangles from_surface(Surface& s)
{
  // The collapse just marks elements as removed. Compacting them first makes the vertex indices
  // run from 0 without gaps, so that each index written to corners below is also the vertex's
  // position in points.
  s.collect_garbage();
  Triangles mesh;
  for (Surface::Vertex_index v : s.vertices()) {
    const Kernel::Point_3& p = s.point(v);
    mesh.points.insert(mesh.points.end(), {p.x(), p.y(), p.z()});
  }
  for (Surface::Face_index f : s.faces())
    for (Surface::Vertex_index v : CGAL::vertices_around_face(s.halfedge(f), s))
      mesh.corners.push_back(static_cast<int>(v));
  return mesh;
}

} // namespace

bool have_cgal()
{
  return true;
}

Triangles cgal_lindstrom_turk(const Triangles& mesh, int target_triangles)
{
  namespace SMS = CGAL::Surface_mesh_simplification;
  Surface s = to_surface(mesh);
  // In a closed triangle mesh each triangle has three edges, each shared by two: 1000 triangles
  // give 1500 edges. Widening before the multiplication keeps large targets from overflowing int.
  SMS::Count_stop_predicate<Surface> stop(static_cast<std::size_t>(target_triangles) * 3 / 2);
  SMS::edge_collapse(s, stop,
                     CGAL::parameters::get_cost(SMS::LindstromTurk_cost<Surface>())
                         .get_placement(SMS::LindstromTurk_placement<Surface>()));
  return from_surface(s);
}

double hausdorff_distance(const Triangles& a, const Triangles& b)
{
  const Surface sa = to_surface(a), sb = to_surface(b);
  namespace PMP = CGAL::Polygon_mesh_processing;
  // The fixed seeds make repeated runs sample the same points, so distances are comparable between
  // runs.
  return PMP::approximate_symmetric_Hausdorff_distance<CGAL::Sequential_tag>(
      sa, sb, CGAL::parameters::number_of_points_on_faces(400000).random_seed(1),
      CGAL::parameters::number_of_points_on_faces(400000).random_seed(1));
}

#else

bool have_cgal()
{
  return false;
}
Triangles cgal_lindstrom_turk(const Triangles& mesh, int)
{
  // The input comes back unsimplified, whatever the target.
  return mesh;
}
double hausdorff_distance(const Triangles&, const Triangles&)
{
  return -1;
}

#endif

} // namespace simplify_peers
