// Triangle: normal, area, barycentric coordinates, containment, closest point, plane intersection.
#include "geometry/Triangle.hpp"

#include "common/fail.hpp"

#include <sstream>
#include <string>
#include <utility>

namespace quillmoor
{

namespace
{

bool is_vertex_index(int k)
{
  // The cast sends negative values above 2, so a single comparison covers both ends of the range.
  return static_cast<unsigned>(k) <= 2u;
}

} // namespace

Triangle::Triangle(const V_3D& v0, const V_3D& v1, const V_3D& v2) : vertex{v0, v1, v2} {}

int Triangle::destroy()
{
  for (V_3D& v : vertex)
    v = V_3D();
  return 0;
}

V_3D Triangle::operator[](int k_index)
{
  // Forwards to the const overload, which holds the index check; without the cast the call would
  // recurse.
  return std::as_const(*this)[k_index];
}

V_3D Triangle::operator[](int k_index) const
{
  if (!is_vertex_index(k_index))
    quill_fail("Error in operator[%d] in Triangle, index must be in [0,3]\n", k_index);
  return vertex[k_index];
}

V_3D& Triangle::operator()(int k_index)
{
  if (!is_vertex_index(k_index))
    quill_fail("Error in operator(%d) in Triangle, index must be in [0,3]\n", k_index);
  return vertex[k_index];
}

V_3D Triangle::operator()(int k_index) const
{
  if (!is_vertex_index(k_index))
    quill_fail("Error in operator(%d) in Triangle, index must be in [0,3]\n", k_index);
  return vertex[k_index];
}

Segment Triangle::get_segment(int k_edge) const
{
  if (!is_vertex_index(k_edge))
    quill_fail("Error in get_segment(%d) in Triangle, k_edge has to be between 0 and 2\n", k_edge);
  return Segment(vertex[k_edge], vertex[(k_edge + 1) % 3]);
}

Coordinate Triangle::area() const
{
  return (vertex[2] - vertex[0]).area(vertex[1] - vertex[0]);
}

V_3D Triangle::normal() const
{
  // The factors are in the reverse order of Polygon::normal, so the same corners give the opposite
  // direction: (0,0,0), (1,0,0), (0,1,0) yield (0,0,-1).
  return (vertex[2] - vertex[0]).vector_prod(vertex[1] - vertex[0]).normalized();
}

// Each output is the share of the area facing one vertex: a is the weight of V2, b of V0 and c of
// V1, so they do not follow the vertex order. On -1 the outputs are not written.
int Triangle::barycentric_coordinates(const V_3D& p, Coordinate* a, Coordinate* b,
                                      Coordinate* c) const
{
  if ((p - vertex[0]).dot(normal()) > 0.0001)
    return -1;
  Coordinate whole = area();
  *a = Triangle(vertex[0], vertex[1], p).area() / whole;
  *b = Triangle(vertex[1], vertex[2], p).area() / whole;
  *c = Triangle(vertex[2], vertex[0], p).area() / whole;
  return 0;
}

int Triangle::is_vertex_inside(V_3D p) const
{
  Coordinate a = 0;
  Coordinate b = 0;
  Coordinate c = 0;
  if (barycentric_coordinates(p, &a, &b, &c) == -1)
    return 0;
  // The sum is what rejects outside points whose single shares look acceptable. In the triangle
  // (0,0,0), (1,0,0), (0,1,0), the point (1,1,0) has shares 1, 1 and 1, which sum to 3, while
  // (0.25,0.25,0) has 0.25, 0.5 and 0.25, which sum to 1.
  return a <= 1 && b <= 1 && c <= 1 && a + b + c - 1 <= 0.0001 ? 1 : 0;
}

V_3D Triangle::closest_point(const V_3D& p, int* region) const
{
  V_3D n = normal();
  V_3D q = p - (p - vertex[0]).dot(n) * n;
  if (is_vertex_inside(q)) {
    *region = 0;
    return q;
  }

  V_3D d[3];
  Coordinate e[3];
  for (int k = 0; k < 3; ++k) {
    // Measured from p itself, not from q; the offset perpendicular to the plane is common to all
    // edges, so the nearest edge is the same.
    d[k] = get_segment(k).closest_point(p);
    e[k] = (p - d[k]).norm();
  }
  // Ties go to the lowest edge number. For the triangle above and p = (1,1,1), edge 1 is nearest
  // at about 1.225 against 1.414 for the others, so the result is (0.5,0.5,0) with region 1.
  int chosen = 2;
  if (e[1] >= e[0] && e[0] <= e[2])
    chosen = 0;
  else if (e[1] <= e[0] && e[1] <= e[2])
    chosen = 1;

  *region = 1;
  for (const V_3D& v : vertex)
    if ((d[chosen] - v).norm() < 0.00001)
      *region = 2;
  return d[chosen];
}

std::vector<V_3D> Triangle::plane_intersection(const V_3D& n, const V_3D& p0, int* type, int* t0,
                                               int* t1, int* t2) const
{
  int code[3];
  V_3D crossing[3];
  // All three codes are found and handed out before any case is chosen, so t0, t1 and t2 are set
  // whatever type results.
  for (int k = 0; k < 3; ++k)
    crossing[k] = get_segment(k).plane_intersection(n, p0, &code[k]);
  *t0 = code[0];
  *t1 = code[1];
  *t2 = code[2];

  // Must precede the touch case: the two neighbouring edges then touch the plane at the shared
  // vertices, and a single vertex would be returned instead of the edge.
  for (int k = 0; k < 3; ++k)
    if (code[k] == 3) {
      *type = 3;
      return {vertex[k], vertex[(k + 1) % 3]};
    }

  bool any_cut = code[0] == 1 || code[1] == 1 || code[2] == 1;
  if (any_cut) {
    // With the same triangle, n = (1,-1,0) and p0 = (0,0,0), the codes are 2, 1, 2. Edges 0 and 2
    // both cross at V0, so the points are (0,0,0) and (0.5,0.5,0).
    std::vector<V_3D> points;
    // A vertex on the plane is the crossing of both its edges; it counts once.
    for (int k = 0; k < 3 && points.size() < 2; ++k)
      if (code[k] != 0 && (points.empty() || (crossing[k] - points[0]).norm() >= 0.0001))
        points.push_back(crossing[k]);
    if (points.size() < 2) {
      std::ostringstream where;
      where << "Error in plane_intersection(" << n << "," << p0 << ") ";
      std::string text = where.str();
      quill_fail("%sUnknown configuration type=(%d,%d,%d)\n", text.c_str(), code[0], code[1],
                 code[2]);
    }
    *type = 1;
    return points;
  }

  // Only codes 0 and 2: the first touching edge decides, and its end that the plane touches
  // is the contact vertex.
  for (int k = 0; k < 3; ++k)
    if (code[k] == 2) {
      // For the plane x = 1 edge 0 has code 2 and crosses at (1,0,0), which is not its start, so
      // its last end V1 is returned.
      Segment edge = get_segment(k);
      *type = 2;
      if ((crossing[k] - edge.get_start()).norm() < 0.0001)
        return {edge.get_start()};
      return {edge.get_last()};
    }

  *type = 0;
  return {};
}

std::vector<V_3D> Triangle::plane_intersection(const V_3D& n, const V_3D& p0, int* type) const
{
  int t0 = 0;
  int t1 = 0;
  int t2 = 0;
  return plane_intersection(n, p0, type, &t0, &t1, &t2);
}

} // namespace quillmoor
