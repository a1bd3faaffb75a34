// Segment, Triangle and Polygon in Python, their point queries taking one point or a (K, 3) array.
#include "geometry/Polygon.hpp"
#include "geometry/Segment.hpp"
#include "geometry/Triangle.hpp"
#include "python/bindings.hpp"

#include <pybind11/stl.h>

#include <string>
#include <tuple>

namespace py = pybind11;

namespace quillmoor
{
namespace python
{

// Relies on Points being a C-ordered array of doubles: numpy has already converted the caller's
// input, so the rows lie one after the other and a single pointer can walk them. map_points
// depends on the result: a one-dimensional array that gets through has exactly one point, which is
// why it may read list[0] unchecked. A (0, 3) array passes and gives an empty list, hence an empty
// answer array.
std::vector<V_3D> read_points(const Points& points)
{
  // The dimension count is tested before the shape. shape(1) on a one-dimensional array raises
  // pybind11's own IndexError, so the other order would replace the ValueError below for such
  // input.
  const bool one = points.ndim() == 1 && points.shape(0) == 3;
  const bool rows = points.ndim() == 2 && points.shape(1) == 3;
  if (!one && !rows)
    throw py::value_error("points must be an array of shape (3,) or (K, 3)");
  // For a (3,) array shape(0) is 3, the number of coordinates rather than of points, so that case
  // sets the count to 1 itself.
  const py::ssize_t count = one ? 1 : points.shape(0);
  const double* p = points.data();
  std::vector<V_3D> list;
  list.reserve(static_cast<size_t>(count));
  // Each step moves p by one row of three numbers: in a (2, 3) array point 0 comes from entries 0
  // to 2 and point 1 from entries 3 to 5.
  for (py::ssize_t k = 0; k < count; ++k, p += 3)
    list.emplace_back(p[0], p[1], p[2]);
  return list;
}

// The result owns its numbers, so the vector may be a temporary, as it is where to_python or
// half_space_intersection passes one. An empty vector still gives two dimensions, shape (0, 3), so
// callers in Python can index columns without a special case.
py::array_t<double> point_rows(const std::vector<V_3D>& points)
{
  return make_table<double>(static_cast<py::ssize_t>(points.size()), 3, [&](double* out) {
    for (const V_3D& p : points) {
      *out++ = p.x;
      *out++ = p.y;
      *out++ = p.z;
    }
  });
}

namespace
{

// Kind(corner, ...), each corner shape(k) as a Python tuple.
template <class Shape> std::string describe(const char* kind, const Shape& shape, int corners)
{
  // The caller vouches for corners: shape(k) is called for each k below it, with no check here.
  // The bindings pass 2 for a Segment, 3 for a Triangle and size() for a Polygon.
  std::string text = std::string(kind) + "(";
  for (int k = 0; k < corners; ++k) {
    const V_3D p = shape(k);
    // Going through Python's repr of a tuple of floats prints the coordinates as Python would,
    // with enough digits to read the same double back. A segment from the origin to (1, 0, 0)
    // gives Segment((0.0, 0.0, 0.0), (1.0, 0.0, 0.0)).
    text += (k ? ", " : "") + py::repr(py::make_tuple(p.x, p.y, p.z)).cast<std::string>();
  }
  return text + ")";
}

void bind_segment(py::module_& module)
{
  // Members that take or return single values are bound directly, with V_3D converted by the
  // caster in bindings.hpp. Queries over many points go through map_points, and members with a
  // trailing int pointer through with_int_answer, which turns that pointer into the second item of
  // a tuple.
  py::class_<Segment>(module, "Segment", "A straight segment from start to last.")
      .def(py::init<>())
      .def(py::init<const V_3D&, const V_3D&>(), py::arg("start"), py::arg("last"))
      .def_property_readonly("start", &Segment::get_start, "The first end, a (3,) float64 array.")
      .def_property_readonly("last", &Segment::get_last, "The second end, a (3,) float64 array.")
      .def("set", &Segment::set, py::arg("start"), py::arg("last"),
           "set(start, last) -> int: replaces both ends (three numbers each). Returns 0.")
      .def("flip", &Segment::flip, "flip() -> int: exchanges the ends. Returns 0.")
      .def("length", &Segment::length, "Length, in single precision.")
      .def("unit_vector", &Segment::unit_vector,
           "unit_vector() -> (3,) float64: the direction from start to last, of length 1 ((0, 0, "
           "1) for a zero-length segment).")
      .def(
          "closest_point",
          [](const Segment& s, const Points& p) {
            // The inner lambda may capture s by reference because map_points runs every query
            // before it returns. Its return type also picks the output: a V_3D answer gives (K, 3)
            // rows, a number gives K values.
            return map_points(p, [&](const V_3D& q) { return s.closest_point(q); });
          },
          py::arg("points"), "The nearest point of the segment to each point.")
      .def(
          "distance_to_point",
          [](const Segment& s, const Points& p) {
            return map_points(p, [&](const V_3D& q) { return s.distance_to_point(q); });
          },
          py::arg("points"),
          "distance_to_point(points) -> float for a (3,) point, a (K,) float64 array for a (K, 3) "
          "array: the distance from each point to the segment. Raises ValueError for another "
          "shape.")
      .def("closest_to_segment", &Segment::closest_to_segment, py::arg("other"),
           "The segment from the chosen point on this one to the chosen point on other.")
      .def("distance_to_segment", &Segment::distance_to_segment, py::arg("other"),
           "distance_to_segment(other: Segment) -> float: the distance between the two segments. "
           "Raises quillmoor.Error for nearly parallel segments.")
      .def("plane_intersection", with_int_answer(&Segment::plane_intersection, 0),
           py::arg("normal"), py::arg("plane_point"),
           "(point, code): code 0 no crossing, 1 between the ends, 2 at an end, 3 in the plane.")
      .def("__repr__", [](const Segment& s) { return describe("Segment", s, 2); });
}

void bind_triangle(py::module_& module)
{
  // The documented normals of Triangle and Polygon point opposite ways for the same corners. With
  // (0, 0, 0), (1, 0, 0), (0, 1, 0) the formula given here yields (0, 0, -1) and Polygon's yields
  // (0, 0, 1), so code that mixes the two must flip one.
  py::class_<Triangle>(module, "Triangle",
                       "A triangle; its normal is (v2 - v0) x (v1 - v0), opposite to Polygon's.")
      .def(py::init<>())
      .def(py::init<const V_3D&, const V_3D&, const V_3D&>(), py::arg("v0"), py::arg("v1"),
           py::arg("v2"))
      .def(
          "__getitem__",
          [](const Triangle& t, int k) {
            // With no __iter__ bound, Python iterates by asking for 0, 1, 2 and so on until
            // IndexError, so this exception also ends a for loop over the corners. Negative
            // numbers raise too: t[-1] is not the last corner.
            if (k < 0 || k > 2)
              throw py::index_error("a triangle has vertices 0, 1 and 2");
            return t(k);
          },
          py::arg("k"))
      .def("get_segment", &Triangle::get_segment, py::arg("k_edge"),
           "get_segment(k_edge) -> Segment: edge k_edge (0 to 2), from vertex k_edge to the next. "
           "Raises quillmoor.Error when k_edge is out of range.")
      .def("area", &Triangle::area,
           "area() -> float: the triangle's area (single precision lengths).")
      .def("normal", &Triangle::normal,
           "normal() -> (3,) float64: the unit normal (v2 - v0) x (v1 - v0); (0, 0, 1) when "
           "degenerate.")
      .def(
          "barycentric_coordinates",
          [](const Triangle& t, const V_3D& p) -> py::object {
            double a = 0, b = 0, c = 0;
            // A nonzero return code becomes None, and the three values are then dropped. The
            // lambda spells out py::object as its return type because its two returns, none and a
            // tuple, have different types.
            if (t.barycentric_coordinates(p, &a, &b, &c) != 0)
              return py::none();
            return py::make_tuple(a, b, c);
          },
          py::arg("point"), "(a, b, c), or None when the point lies off the plane.")
      .def(
          "is_vertex_inside",
          [](const Triangle& t, const Points& p) {
            // The comparison makes the answer a bool, and map_points takes its array type from
            // that, so K points give a numpy bool array that can serve directly as a mask.
            return map_points(p, [&](const V_3D& q) { return t.is_vertex_inside(q) == 1; });
          },
          py::arg("points"),
          "is_vertex_inside(points) -> bool for a (3,) point, a (K,) bool array for a (K, 3) "
          "array: whether each point lies in the triangle, edges included (within 0.0001). Raises "
          "ValueError for another shape.")
      .def(
          "closest_point",
          [](const Triangle& t, const Points& p) {
            // Scratch for the member's second result, shared by all the rows and dropped at the
            // end. closest_point_and_region is the binding that returns it, for one point at a
            // time.
            int region = 0;
            return map_points(p, [&](const V_3D& q) { return t.closest_point(q, &region); });
          },
          py::arg("points"),
          "closest_point(points) -> (3,) or (K, 3) float64: the nearest point of the triangle to "
          "each point. Raises ValueError for another shape.")
      .def("closest_point_and_region", with_int_answer(&Triangle::closest_point, 0),
           py::arg("point"), "(point, region): region 0 inside, 1 on an edge, 2 a vertex.")
      .def("plane_intersection", with_int_answer(&Triangle::plane_intersection, 0),
           py::arg("normal"), py::arg("plane_point"),
           "(points, type): type 0 no contact, 1 cut, 2 a vertex touched, 3 an edge in the plane.")
      .def("__repr__", [](const Triangle& t) { return describe("Triangle", t, 3); });
}

void bind_polygon(py::module_& module)
{
  py::class_<Polygon>(module, "Polygon",
                      "A closed planar polygon; its normal follows the right-hand rule.")
      .def(py::init<>())
      .def(py::init([](const Points& vertices) { return Polygon(read_points(vertices)); }),
           py::arg("vertices"), "From a (N, 3) array of at least three vertices.")
      .def("__len__", &Polygon::size)
      .def("size", &Polygon::size, "size() -> int: the number of vertices.")
      .def(
          "__getitem__",
          [](const Polygon& p, int k) {
            // The bound is read at each call, so vertices appended with add_vertex can be reached
            // at once. As with Triangle, the IndexError ends iteration and negative numbers are
            // refused.
            if (k < 0 || k >= p.size())
              throw py::index_error("vertex number out of range");
            return p(k);
          },
          py::arg("k"))
      .def_property_readonly(
          "vertices",
          [](const Polygon& p) {
            // The points are copied twice, into this list and then into the array, so writing into
            // the array leaves the polygon unchanged, and an array taken earlier does not grow
            // with add_vertex.
            std::vector<V_3D> points;
            for (int k = 0; k < p.size(); ++k)
              points.push_back(p(k));
            return point_rows(points);
          },
          "A (N, 3) copy of the vertices.")
      .def("add_vertex", py::overload_cast<const V_3D&>(&Polygon::add_vertex), py::arg("point"),
           "add_vertex(point) -> int: appends a vertex (three numbers). Returns 0.")
      .def("get_segment", &Polygon::get_segment, py::arg("k_index"),
           "get_segment(k_index) -> Segment: edge k_index, from vertex k_index to the next. Raises "
           "quillmoor.Error when k_index is out of range.")
      .def("to_triangle", &Polygon::to_triangle,
           "to_triangle() -> Triangle: the polygon as a Triangle. Raises quillmoor.Error unless it "
           "has exactly three vertices.")
      .def("normal", &Polygon::normal,
           "normal() -> (3,) float64: the unit normal (v1 - v0) x (v2 - v0) of the first three "
           "vertices. Raises quillmoor.Error for fewer than three.")
      .def("triangulate", &Polygon::triangulate,
           "triangulate() -> list of Polygon: the N - 2 fan triangles (v0, v(i+1), v(i+2)), "
           "correct for convex polygons.")
      .def("get_triangulation", &Polygon::get_triangulation,
           "get_triangulation() -> list of Triangle: the fan triangles as Triangles.")
      .def("subdivide_mid_edge", &Polygon::subdivide_mid_edge,
           "subdivide_mid_edge() -> list of Polygon: the N corner triangles cut at the edge "
           "midpoints, then the polygon of the midpoints.")
      .def("subdivide_barycenter_mid_edge", &Polygon::subdivide_barycenter_mid_edge,
           "subdivide_barycenter_mid_edge() -> list of Polygon: N quadrilaterals (vertex, next "
           "midpoint, barycentre, previous midpoint).")
      .def(
          "closest_point",
          [](const Polygon& polygon, const Points& p) {
            return map_points(p, [&](const V_3D& q) { return polygon.closest_point(q); });
          },
          py::arg("points"),
          "closest_point(points) -> (3,) or (K, 3) float64: the nearest point of the polygon to "
          "each point. Raises ValueError for another shape.")
      .def("closest_point_and_region", with_int_answer(&Polygon::closest_point, 0),
           py::arg("point"), "(point, region): region 0 inside, 1 on an edge, 2 a vertex.")
      .def(
          "shortest_distance_to_point",
          [](const Polygon& polygon, const Points& p) {
            return map_points(p,
                              [&](const V_3D& q) { return polygon.shortest_distance_to_point(q); });
          },
          py::arg("points"),
          "shortest_distance_to_point(points) -> float or (K,) float64: the distance from each "
          "point to the polygon. Raises ValueError for another shape.")
      .def("plane_intersection", with_int_answer(&Polygon::plane_intersection, 0),
           py::arg("normal"), py::arg("plane_point"),
           "(points, type): type 0 none, 1 cut, 2 vertices touched, 3 an edge in the plane.")
      .def(
          "half_space_intersection",
          [](Polygon& polygon, const V_3D& normal, const V_3D& plane_point) {
            int type = 0;
            // The call stands in its own statement so that type is written before it is read.
            // Inside make_tuple the order in which arguments are evaluated is unspecified, and the
            // old 0 could be returned.
            const std::vector<V_3D> points =
                polygon.half_space_intersection(normal, plane_point, &type);
            return std::make_tuple(point_rows(points), type);
          },
          py::arg("normal"), py::arg("plane_point"),
          "(points, type) of the part on the normal's side: type 1 clipped, 0 whole, "
          "2 discarded.")
      .def("__repr__", [](const Polygon& p) { return describe("Polygon", p, p.size()); });
}

} // namespace

void bind_geometry(py::module_& module)
{
  // Segment comes first because Triangle and Polygon have members that return it, and Triangle
  // comes before Polygon for to_triangle. pybind11 writes a signature when a member is bound, and
  // a class not yet registered would appear there under its C++ name.
  bind_segment(module);
  bind_triangle(module);
  bind_polygon(module);
}

} // namespace python
} // namespace quillmoor
