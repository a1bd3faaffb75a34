// What the parts of the quillmoor Python module share: points as numpy arrays, and the functions
// that add each part's names to the module.
#pragma once

#include "algebra/V_3D.hpp"
#include "mesh/Connectivity.hpp"
#include "mesh/Point_set.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <tuple>
#include <type_traits>
#include <vector>

namespace pybind11
{
namespace detail
{

// A V_3D is a numpy array of three float64 in Python. Any sequence of three numbers converts to
// one; nothing else does.
template <> struct type_caster<quillmoor::V_3D> {
  PYBIND11_TYPE_CASTER(quillmoor::V_3D, const_name("numpy.ndarray[float64[3]]"));

  bool load(handle source, bool convert)
  {
    if (!convert && !array_t<double>::check_(source))
      return false;
    auto point = array_t<double, array::c_style | array::forcecast>::ensure(source);
    if (!point || point.ndim() != 1 || point.shape(0) != 3)
      return false;
    value = quillmoor::V_3D(point.at(0), point.at(1), point.at(2));
    return true;
  }

  static handle cast(const quillmoor::V_3D& point, return_value_policy, handle)
  {
    array_t<double> result(3);
    double* out = result.mutable_data();
    out[0] = point.x;
    out[1] = point.y;
    out[2] = point.z;
    return result.release();
  }
};

} // namespace detail
} // namespace pybind11

namespace quillmoor
{
namespace python
{

using Points = pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

// The points of a (3,) or (K, 3) array; ValueError for any other shape.
std::vector<V_3D> read_points(const Points& points);

// Applies query to one point (a (3,) array: the answer as it is) or to each row of a (K, 3)
// array (the answers stacked: K values, or a (K, 3) array when query answers points).
template <class Query> pybind11::object map_points(const Points& points, Query query)
{
  using Answer = decltype(query(V_3D()));
  const std::vector<V_3D> list = read_points(points);
  if (points.ndim() == 1)
    return pybind11::cast(query(list[0]));
  const auto count = static_cast<pybind11::ssize_t>(list.size());
  if constexpr (std::is_same_v<Answer, V_3D>) {
    pybind11::array_t<double> result({count, pybind11::ssize_t(3)});
    double* out = result.mutable_data();
    for (const V_3D& p : list) {
      const V_3D answer = query(p);
      *out++ = answer.x;
      *out++ = answer.y;
      *out++ = answer.z;
    }
    return std::move(result);
  } else {
    pybind11::array_t<Answer> result(count);
    Answer* out = result.mutable_data();
    for (const V_3D& p : list)
      *out++ = query(p);
    return std::move(result);
  }
}

// A (rows, columns) array filled by fill(out), out pointing at row 0.
template <class Value, class Fill>
pybind11::array_t<Value> make_table(pybind11::ssize_t rows, pybind11::ssize_t columns, Fill fill)
{
  pybind11::array_t<Value> result({rows, columns});
  fill(result.mutable_data());
  return result;
}

// A numpy array of the type and shape over data, storage of the Python object owner that it
// keeps alive, counted as a live view of key (the storage's identity) until it and every array
// made from it are freed. The bindings that would free or move the storage check viewed(key)
// first and raise BufferError.
pybind11::array storage_view(const pybind11::object& owner, const void* key,
                             const pybind11::dtype& type, std::vector<pybind11::ssize_t> shape,
                             std::vector<pybind11::ssize_t> strides, void* data);
// Whether a view of the storage key lives.
bool viewed(const void* key);

// The vertices of set as a (V, 3) float64 array over its own storage, keeping owner (the Python
// object that holds set) alive. While such an array, or one made from it, lives, set must keep
// its storage: every binding that adds or removes vertices calls check_resizable first.
pybind11::array vertex_view(const pybind11::object& owner, Point_set& set);
// BufferError while a vertex view of set lives.
void check_resizable(const Point_set& set);
// BufferError while a triangle view of the index lives (see Mesh.triangles): what would move or
// free the index checks first.
void check_index_resizable(const Connectivity& connectivity);

// The member as a function that runs check(object) first (which raises BufferError while a view
// of what the member would move or free lives).
template <class Class, class Result, class... Args, class Check>
auto checked(Result (Class::*member)(Args...), Check check)
{
  return [member, check](Class& object, Args... args) {
    check(object);
    return (object.*member)(args...);
  };
}

// An (N, 3) array of the points.
pybind11::array_t<double> point_rows(const std::vector<V_3D>& points);

inline const V_3D& to_python(const V_3D& point)
{
  return point;
}
inline double to_python(double value)
{
  return value;
}
inline pybind11::array_t<double> to_python(const std::vector<V_3D>& points)
{
  return point_rows(points);
}

// Members answering a value and an int through their last parameter (a region, a code, a
// vertex number), as functions answering the tuple (value, int); the int starts at initial,
// which is what it keeps when the member does not write it.
template <class Call> auto value_and_int(Call call, int initial)
{
  int answer = initial;
  const auto value = call(&answer);
  return std::make_tuple(to_python(value), answer);
}

template <class Class, class Value, class A>
auto with_int_answer(Value (Class::*member)(A, int*) const, int initial)
{
  return [member, initial](const Class& object, A a) {
    return value_and_int([&](int* answer) { return (object.*member)(a, answer); }, initial);
  };
}

template <class Class, class Value, class A, class B>
auto with_int_answer(Value (Class::*member)(A, B, int*) const, int initial)
{
  return [member, initial](const Class& object, A a, B b) {
    return value_and_int([&](int* answer) { return (object.*member)(a, b, answer); }, initial);
  };
}

// The nearest- and farthest-vertex queries of Point_set, which Mesh_object forwards to its own.
template <class Class> void bind_vertex_queries(pybind11::class_<Class>& c)
{
  namespace py = pybind11;
  c.def("get_closest_vertex",
        py::overload_cast<const V_3D&>(&Class::get_closest_vertex, py::const_), py::arg("point"),
        "get_closest_vertex(point) -> (3,) float64: the vertex nearest to the point (point: three "
        "numbers (x, y, z)); distances in single precision, lowest vertex number on ties.")
      .def("N_closest", py::overload_cast<const V_3D&, int>(&Class::N_closest, py::const_),
           py::arg("point"), py::arg("n"),
           "N_closest(point, n) -> list of n ints: vertex numbers at strictly increasing distances "
           "from the point (point: three numbers (x, y, z)), nearest first; of equal distances "
           "only the lowest number; entries left when the vertices run out are 0. n >= 1.")
      .def("get_closest_distance",
           with_int_answer(
               py::overload_cast<const V_3D&, int*>(&Class::get_closest_distance, py::const_), -1),
           py::arg("point"), "(distance, vertex); vertex -1 when there is none.")
      .def("get_further_distance",
           with_int_answer(
               py::overload_cast<const V_3D&, int*>(&Class::get_further_distance, py::const_), -1),
           py::arg("point"), "(distance, vertex); vertex -1 when there is none.")
      .def("distance_to_index",
           py::overload_cast<const V_3D&, int>(&Class::distance_to_index, py::const_),
           py::arg("point"), py::arg("k_vertex"),
           "distance_to_index(point, k_vertex) -> float: the distance (single precision) from the "
           "point (point: three numbers (x, y, z)) to vertex k_vertex. Raises quillmoor.Error when "
           "k_vertex is out of range.");
}

// The rings of Connectivity, which Mesh_object forwards to its own, as lists.
template <class Class> void bind_rings(pybind11::class_<Class>& c)
{
  c.def(
       "get_one_ring", [](const Class& owner, int v) { return owner.get_one_ring(v).get_vector(); },
       pybind11::arg("k_vertex"),
       "get_one_ring(k_vertex) -> list of ints: the vertices sharing an edge with vertex k_vertex, "
       "in order of discovery; empty for a vertex no polygon uses. Needs current polygon tables.")
      .def(
          "get_polygon_ring",
          [](const Class& owner, int v) { return owner.get_polygon_ring(v).get_vector(); },
          pybind11::arg("k_vertex"),
          "get_polygon_ring(k_vertex) -> list of ints: the polygons using vertex k_vertex, in "
          "increasing order; empty for a vertex no polygon uses. Needs current polygon tables.");
}

void bind_failures(pybind11::module_& module);
void bind_geometry(pybind11::module_& module);
void bind_vertex_sets(pybind11::module_& module);
void bind_mesh(pybind11::module_& module);
void bind_render(pybind11::module_& module);
void bind_simplification(pybind11::module_& module);
void bind_progress(pybind11::module_& module);

} // namespace python
} // namespace quillmoor
