// Polygon: vertices, normal, triangulation, subdivision, closest points and plane intersections.
#include "geometry/Polygon.hpp"

#include "common/fail.hpp"

#include <sstream>
#include <string>

namespace quillmoor
{

// Goes through set_polygon, so the constructor and later replacement share one size check; the
// three- and four-point forms need none because their count is fixed.
Polygon::Polygon(const std::vector<V_3D>& vertices)
{
  set_polygon(vertices);
}

Polygon::Polygon(const V_3D& v0, const V_3D& v1, const V_3D& v2)
{
  set_polygon(v0, v1, v2);
}

Polygon::Polygon(const V_3D& v0, const V_3D& v1, const V_3D& v2, const V_3D& v3)
{
  set_polygon(v0, v1, v2, v3);
}

int Polygon::set_polygon(const std::vector<V_3D>& vertices)
{
  // The size is tested before the assignment, so when the throwing handler is installed and a
  // failure surfaces as an exception, the earlier vertices are still in place.
  if (vertices.size() < 3)
    quill_fail("Error in set_polygon in Polygon, size of given polygon=%d < 3\n",
               static_cast<int>(vertices.size()));
  vertex = vertices;
  return 0;
}

int Polygon::set_polygon(const V_3D& v0, const V_3D& v1, const V_3D& v2)
{
  vertex = {v0, v1, v2};
  return 0;
}

int Polygon::set_polygon(const V_3D& v0, const V_3D& v1, const V_3D& v2, const V_3D& v3)
{
  vertex = {v0, v1, v2, v3};
  return 0;
}

int Polygon::add_vertex(const V_3D& v)
{
  vertex.push_back(v);
  return 0;
}

int Polygon::add_vertex(Coordinate x, Coordinate y, Coordinate z)
{
  return add_vertex(V_3D(x, y, z));
}

int Polygon::add_vertex(const std::vector<V_3D>& vertices)
{
  vertex.insert(vertex.end(), vertices.begin(), vertices.end());
  return 0;
}

int Polygon::destroy()
{
  vertex.clear();
  return 0;
}

namespace
{

// The casts fold two tests into one: a negative index wraps to a huge unsigned value and fails the
// same comparison as one that is too large. With n = 4, indices 0 to 3 pass while -1 and 4 do not;
// with n = 0 nothing passes.
bool is_valid_index(int k_index, int n)
{
  return static_cast<unsigned>(k_index) < static_cast<unsigned>(n);
}

} // namespace

V_3D& Polygon::operator[](int k_index)
{
  if (!is_valid_index(k_index, size()))
    quill_fail("Error in Polygon[%d] size of polygon=%d\n", k_index, size());
  return vertex[k_index];
}

V_3D Polygon::operator[](int k_index) const
{
  if (!is_valid_index(k_index, size()))
    quill_fail("Error in Polygon[%d] size of polygon=%d\n", k_index, size());
  return vertex[k_index];
}

V_3D& Polygon::operator()(int k_index)
{
  if (!is_valid_index(k_index, size()))
    quill_fail("Error in Polygon(%d) size of polygon=%d\n", k_index, size());
  return vertex[k_index];
}

V_3D Polygon::operator()(int k_index) const
{
  if (!is_valid_index(k_index, size()))
    quill_fail("Error in Polygon(%d) size of polygon=%d\n", k_index, size());
  return vertex[k_index];
}

Segment Polygon::get_segment(int k_index) const
{
  if (!is_valid_index(k_index, size()))
    quill_fail("Error in get_segment(%d) in Polygon, size=%d\n", k_index, size());
  // The modulo closes the outline: with 4 vertices, edge 3 runs from V3 back to V0.
  return Segment(vertex[k_index], vertex[(k_index + 1) % size()]);
}

Triangle Polygon::to_triangle() const
{
  if (size() != 3)
    quill_fail("Error in to_triangle, in Polygon, size is != 3 (%d)\n", size());
  return Triangle(vertex[0], vertex[1], vertex[2]);
}

V_3D Polygon::normal() const
{
  if (size() < 3)
    quill_fail("Error in normal() in Polygon, Polygon size is not ok [%d]\n", size());
  // The order of the two factors sets the direction. For the unit square (0,0,0), (1,0,0),
  // (1,1,0), (0,1,0) it is (1,0,0) × (1,1,0), giving (0,0,1). closest_point and
  // half_space_intersection both rely on the unit length or the sign of this vector.
  return (vertex[1] - vertex[0]).vector_prod(vertex[2] - vertex[0]).normalized();
}

std::vector<Polygon> Polygon::triangulate() const
{
  if (size() < 3)
    quill_fail("Error in triangulate in Polygon, size of current polygon (%d) is not enough\n",
               size());
  std::vector<Polygon> triangles;
  // Writing the bound as i + 2 < size() yields N - 2 triangles: 4 vertices give (V0,V1,V2) and
  // (V0,V2,V3). Each keeps the vertex order of the outline.
  for (int i = 0; i + 2 < size(); ++i)
    triangles.emplace_back(vertex[0], vertex[i + 1], vertex[i + 2]);
  return triangles;
}

std::vector<Triangle> Polygon::get_triangulation() const
{
  std::vector<Triangle> triangles;
  for (const Polygon& t : triangulate())
    triangles.push_back(t.to_triangle());
  return triangles;
}

namespace
{

// Midpoint of edge k for every k.
std::vector<V_3D> edge_midpoints(const std::vector<V_3D>& v)
{
  // Entry k belongs to edge k, the same numbering as get_segment, and the last entry wraps round
  // to vertex 0. Both subdivisions index the result on that basis.
  std::vector<V_3D> mid;
  for (std::size_t k = 0; k < v.size(); ++k)
    mid.push_back(0.5 * (v[k] + v[(k + 1) % v.size()]));
  return mid;
}

} // namespace

std::vector<Polygon> Polygon::subdivide_mid_edge() const
{
  std::vector<V_3D> mid = edge_midpoints(vertex);
  std::vector<Polygon> pieces;
  // The index (k + size() - 1) % size() is the edge that ends at vertex k; adding size() first
  // keeps the operand from going negative at k = 0, where 4 vertices give edge 3. Listing Vk, Mk,
  // M(k-1) in this order preserves the orientation.
  for (int k = 0; k < size(); ++k)
    pieces.emplace_back(vertex[k], mid[k], mid[(k + size() - 1) % size()]);
  // The centre is filled through add_vertex, which has no minimum size, so an empty polygon yields
  // one empty piece here instead of a failure.
  Polygon centre;
  centre.add_vertex(mid);
  pieces.push_back(centre);
  return pieces;
}

std::vector<Polygon> Polygon::subdivide_barycenter_mid_edge() const
{
  std::vector<V_3D> mid = edge_midpoints(vertex);
  // Starts at (0,0,0) and becomes the plain mean of the vertices, not the centroid of the area, so
  // closely spaced vertices pull it towards them.
  V_3D barycenter;
  for (const V_3D& v : vertex)
    barycenter += v;
  barycenter /= size();
  std::vector<Polygon> pieces;
  for (int k = 0; k < size(); ++k)
    pieces.emplace_back(vertex[k], mid[k], barycenter, mid[(k + size() - 1) % size()]);
  return pieces;
}

V_3D Polygon::closest_point(const V_3D& p, int* region) const
{
  if (size() < 3)
    quill_fail("Error in closest_polygon_point in Polygon, Polygon size is not ok [%d]\n", size());
  V_3D n = normal();
  // Drops p onto the polygon's plane by removing its component along n, which works only because n
  // has unit length. Since n appears twice, its sign has no effect.
  V_3D q = p - (p - vertex[0]).dot(n) * n;
  for (const Triangle& t : get_triangulation())
    if (t.is_vertex_inside(q) == 1) {
      *region = 0;
      return q;
    }

  // The search starts from this bound, and only a strictly smaller distance replaces it, so equal
  // distances keep the lowest edge. For the unit square and p = (2, 0.5, 1), q is (2, 0.5, 0) and
  // edge 1 wins at distance 1, giving (1, 0.5, 0) and region 1.
  Coordinate best = 9999.9;
  V_3D answer;
  for (int k = 0; k < size(); ++k) {
    Segment edge = get_segment(k);
    Coordinate d = edge.distance_to_point(q);
    if (d < best) {
      best = d;
      answer = edge.closest_point(q);
    }
  }
  *region = 1;
  for (const V_3D& v : vertex)
    if ((answer - v).norm() < 0.00001)
      *region = 2;
  return answer;
}

V_3D Polygon::closest_point(const V_3D& p) const
{
  int region = 0;
  return closest_point(p, &region);
}

Coordinate Polygon::shortest_distance_to_point(const V_3D& p) const
{
  return (closest_point(p) - p).norm();
}

std::vector<V_3D> Polygon::plane_intersection(const V_3D& n, const V_3D& p0, int* type,
                                              std::vector<int>* codes) const
{
  std::vector<int>& code = *codes;
  // Each slot is overwritten by the loop below, so a caller may pass in a vector still holding the
  // codes of an earlier call.
  code.resize(vertex.size(), 0);
  std::vector<V_3D> crossing(vertex.size());
  for (int k = 0; k < size(); ++k)
    crossing[k] = get_segment(k).plane_intersection(n, p0, &code[k]);

  bool any_contact = false;
  bool any_cut = false;
  for (int c : code) {
    any_contact = any_contact || c != 0;
    any_cut = any_cut || c == 1;
  }
  // An empty polygon also leaves here, since it has no edge codes to look at.
  if (!any_contact) {
    *type = 0;
    return {};
  }

  // An edge lying in the plane is looked for before the cut and touch cases, because its
  // neighbours usually report a touch at the shared vertices. The lowest such edge is the one
  // returned.
  for (int k = 0; k < size(); ++k)
    if (code[k] == 3) {
      *type = 3;
      return {vertex[k], vertex[(k + 1) % size()]};
    }

  if (any_cut) {
    // Points are gathered in edge order and the search stops at two, so on a non-convex outline
    // crossed more often the later crossings are not reported.
    std::vector<V_3D> points;
    // A vertex on the plane is the crossing of both its edges; it counts once.
    for (int k = 0; k < size() && points.size() < 2; ++k)
      if (code[k] != 0 && (points.empty() || (crossing[k] - points[0]).norm() >= 0.0001))
        points.push_back(crossing[k]);
    if (points.size() < 2) {
      std::ostringstream text;
      text << "Error in plane_intersection(" << n << "," << p0
           << ") in Polygon, types are not correct: (";
      for (int k = 0; k < size(); ++k)
        text << code[k] << (k + 1 < size() ? "," : ")\n");
      std::string line = text.str();
      // The finished text is passed as an argument to "%s", so nothing in it can be read as a
      // format directive.
      quill_fail("%s", line.c_str());
    }
    *type = 1;
    return points;
  }

  // Only codes 0 and 2: the last touching edge decides, and its end that the plane touches is
  // the contact vertex.
  int k = size() - 1;
  // Needs no lower bound: some code is nonzero, and 1 and 3 were handled above, so a 2 must be
  // found before k runs below 0.
  while (code[k] != 2)
    --k;
  Segment edge = get_segment(k);
  *type = 2;
  if ((crossing[k] - edge.get_start()).norm() < 0.0001)
    return {edge.get_start()};
  return {edge.get_last()};
}

std::vector<V_3D> Polygon::plane_intersection(const V_3D& n, const V_3D& p0, int* type) const
{
  std::vector<int> codes;
  return plane_intersection(n, p0, type, &codes);
}

std::vector<V_3D> Polygon::half_space_intersection(const V_3D& n, const V_3D& p0, int* type)
{
  int cut = 0;
  std::vector<V_3D> s = plane_intersection(n, p0, &cut);
  // Anything but a true cut is all or nothing: the outline is returned whole or replaced by the
  // marker point, so callers must read type before using the points.
  if (cut != 1) {
    // An empty polygon has no V0 to judge by: the index check reports it.
    if (((*this)[0] - p0).dot(n) < 0) {
      *type = 2;
      return {V_3D(-1, -1, -1)};
    }
    *type = 0;
    return vertex;
  }

  *type = 1;
  V_3D nrm = normal();
  // Start on a vertex strictly on the kept side, so that the vertex before the first dropped
  // one is kept and the exit crossing comes first. Running past the last vertex is stopped by
  // the index check.
  int first = 0;
  while (((*this)[first] - p0).dot(n) <= 0)
    ++first;

  std::vector<V_3D> clipped;
  // Makes the two crossing points go in once, at the first dropped vertex; the other dropped
  // vertices then add nothing.
  bool crossed = false;
  int i = first;
  do {
    if ((vertex[i] - p0).dot(n) > 0) {
      clipped.push_back(vertex[i]);
    } else if (!crossed) {
      crossed = true;
      // For the unit square with n = (1,1,0) and p0 = (0.75,0.75,0), s is (1,0.5,0), (0.5,1,0).
      // The walk starts at V2, keeps (1,1,0) and meets V3 as the first dropped vertex, so prev is
      // V2. The product below is (0,0,0.25), not negative against the normal (0,0,1), so s[1] goes
      // in before s[0] and the result is (1,1,0), (0.5,1,0), (1,0.5,0).
      const V_3D& prev = vertex[(i + size() - 1) % size()];
      // Enter the crossing points so that the outline keeps the polygon's orientation.
      if ((s[1] - s[0]).vector_prod(s[0] - prev).dot(nrm) < 0) {
        clipped.push_back(s[0]);
        clipped.push_back(s[1]);
      } else {
        clipped.push_back(s[1]);
        clipped.push_back(s[0]);
      }
    }
    i = (i + 1) % size();
  } while (i != first);
  return clipped;
}

std::ostream& operator<<(std::ostream& os, const Polygon& polygon)
{
  for (int k = 0; k < polygon.size(); ++k)
    os << polygon[k] << std::endl;
  return os;
}

} // namespace quillmoor
