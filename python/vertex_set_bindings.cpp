// Point_set and Connectivity in Python under their C++ names, and the vertex views over a
// Point_set's storage.
#include "mesh/Connectivity.hpp"
#include "mesh/Point_set.hpp"
#include "python/bindings.hpp"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <tuple>
#include <unordered_map>

namespace py = pybind11;

namespace quillmoor
{
namespace python
{

namespace
{

// Number of live vertex views of each Point_set. Touched only with the interpreter lock held:
// views are made and freed under it.
std::unordered_map<const Point_set*, int> live_views;

// The base object of a vertex view: the owner's reference and the set's entry in live_views.
struct View_base {
  // A strong reference, taken in vertex_view and given back in release_view. It keeps the Python
  // object that holds the Point_set alive for as long as numpy may read or write its storage.
  PyObject* owner;
  // Serves only as the key into live_views and is not dereferenced on release.
  const Point_set* set;
};

// Capsule destructor, run when the last reference to the view's base goes away. A numpy slice of a
// view keeps that view alive, so the entry can outlast the array that .vertices first returned.
void release_view(void* pointer)
{
  auto* base = static_cast<View_base*>(pointer);
  // The entry exists, because vertex_view counts the view before it creates the capsule that leads
  // here.
  auto entry = live_views.find(base->set);
  // With two views of one set the first release takes the count from 2 to 1 and keeps the entry,
  // and the second erases it. Erasing matters because check_resizable tests for presence, so an
  // entry left at 0 would still block every resize.
  if (--entry->second == 0)
    live_views.erase(entry);
  // Comes after the bookkeeping, since dropping this reference may destroy the owner and with it
  // the Point_set. A set allocated later at the same address must not find an old entry.
  Py_DECREF(base->owner);
  delete base;
}

} // namespace

// Wraps the storage of the set without copying it. The caller passes as owner the Python object
// whose lifetime covers the set, and the view holds on to that object through its base.
py::array vertex_view(const py::object& owner, Point_set& set)
{
  // An empty set gets a fresh array of shape (0, 3) with no keeper. It is not counted in
  // live_views, so holding it does not stop vertices from being added.
  const py::ssize_t count = set.size();
  if (count == 0)
    return py::array_t<double>({count, py::ssize_t(3)});
  // The set's own array: writable through the object, which is not const.
  auto* data = const_cast<double*>(set.get_vertex());
  auto* base = new View_base{owner.inc_ref().ptr(), &set};
  // Creates the entry at 0 on the first view and then counts it. This precedes the capsule so that
  // release_view finds something to decrement.
  ++live_views[&set];
  py::capsule keeper(base, release_view);
  // Passing a base object makes pybind11 refer to data in place; without one it would copy. The
  // strides are in bytes: with 8-byte doubles, element [2, 1] lies at 2 * 24 + 8 = 56, which is
  // double number 7 of the flat array.
  return py::array_t<double>({count, py::ssize_t(3)},
                             {py::ssize_t(3 * sizeof(double)), py::ssize_t(sizeof(double))}, data,
                             keeper);
}

// Call this before any operation that may change the number of vertices, since moving the storage
// would leave numpy with a dangling pointer. It raises BufferError in Python and needs the
// interpreter lock, as it reads live_views.
void check_resizable(const Point_set& set)
{
  if (live_views.count(&set) != 0)
    throw py::buffer_error("the vertices are viewed by a numpy array (from .vertices): adding "
                           "or removing vertices needs every such array deleted first");
}

namespace
{

// Binds one file-reading member function, of either class, under the given name. The filesystem
// caster lets Python pass a str or a path object.
template <class Set, class Read>
void bind_file_reader(py::class_<Set>& c, const char* name, Read read)
{
  c.def(
      name,
      [read](Set& set, const std::filesystem::path& path) {
        // The test is made at compile time because check_resizable takes a Point_set and would not
        // compile for Connectivity. It stands before the lock is released, as live_views may be
        // read only under the lock.
        if constexpr (std::is_same_v<Set, Point_set>)
          check_resizable(set);
        // Lets other Python threads run during the file read. The lock is taken back when this
        // object goes out of scope, also on an exception, so pybind11 converts the result or the
        // error with the lock held.
        py::gil_scoped_release unlocked;
        return (set.*read)(path.string());
      },
      py::arg("path"));
}

void bind_point_set(py::module_& module)
{
  using Read = int (Point_set::*)(const std::string&);
  py::class_<Point_set> c(module, "Point_set",
                          "An ordered list of 3D points in one flat array of doubles.");
  // Members with several C++ overloads need overload_cast to name the one meant. Overloads sharing
  // a Python name, such as scale, are tried in the order they are registered here.
  c.def(py::init<>())
      .def("__len__", &Point_set::size)
      .def("size", &Point_set::size)
      .def("get_vertex_number", &Point_set::get_vertex_number)
      .def_property_readonly(
          "vertices", [](py::object self) { return vertex_view(self, self.cast<Point_set&>()); },
          "The vertices as a (V, 3) float64 array over the set's own storage (see Mesh.vertices).")
      .def("get_vertex", py::overload_cast<int>(&Point_set::get_vertex, py::const_),
           py::arg("k_vertex"))
      .def("set_vertex", py::overload_cast<int, V_3D>(&Point_set::set_vertex), py::arg("k_vertex"),
           py::arg("point"))
      .def(
          "add_vertex",
          [](Point_set& set, const Points& points) {
            // The input is converted before the check, so nothing but the append itself follows
            // check_resizable.
            const std::vector<V_3D> list = read_points(points);
            check_resizable(set);
            return set.add_vertex(list);
          },
          py::arg("points"), "Appends a (3,) point or the rows of a (K, 3) array.")
      .def(
          "eliminate",
          [](Point_set& set, int k_index) {
            // A refused call throws here, before the set has been changed.
            check_resizable(set);
            return set.eliminate(k_index);
          },
          py::arg("k_index"))
      .def("destroy",
           [](Point_set& set) {
             check_resizable(set);
             return set.destroy();
           })
      .def("translate", py::overload_cast<const V_3D&>(&Point_set::translate), py::arg("offset"))
      .def("scale", py::overload_cast<double>(&Point_set::scale), py::arg("factor"))
      .def("scale", py::overload_cast<const V_3D&>(&Point_set::scale), py::arg("factors"))
      .def("rotate", py::overload_cast<const V_3D&, double>(&Point_set::rotate), py::arg("axis"),
           py::arg("angle"), "Radians, about the axis through the origin.")
      .def("center_point_set", &Point_set::center_point_set)
      .def("unitize_size", &Point_set::unitize_size)
      .def("get_min_point", &Point_set::get_min_point)
      .def("get_max_point", &Point_set::get_max_point)
      .def("get_size_set", &Point_set::get_size_set)
      .def("get_middle_point", &Point_set::get_middle_point)
      .def("exist", py::overload_cast<const V_3D&, double>(&Point_set::exist, py::const_),
           py::arg("point"), py::arg("tolerance") = 0.00001)
      .def("inside_circle",
           py::overload_cast<const V_3D&, double>(&Point_set::inside_circle, py::const_),
           py::arg("center"), py::arg("radius"))
      .def("outside_circle",
           py::overload_cast<const V_3D&, double>(&Point_set::outside_circle, py::const_),
           py::arg("center"), py::arg("radius"))
      .def("inside_box", &Point_set::inside_box, py::arg("corner_a"), py::arg("corner_b"))
      .def("outside_box", &Point_set::outside_box, py::arg("corner_a"), py::arg("corner_b"))
      .def("in_half_space", &Point_set::in_half_space, py::arg("normal"), py::arg("plane_point"))
      .def("__eq__", [](const Point_set& a, const Point_set& b) { return a == b; });
  bind_vertex_queries(c);
  bind_file_reader(c, "load_off_file", static_cast<Read>(&Point_set::load_off_file));
  bind_file_reader(c, "load_obj_file", static_cast<Read>(&Point_set::load_obj_file));
  bind_file_reader(c, "load_g_file", static_cast<Read>(&Point_set::load_g_file));
}

void bind_connectivity(py::module_& module)
{
  using Read = int (Connectivity::*)(const std::string&);
  py::class_<Connectivity> c(
      module, "Connectivity",
      "The polygons as one flat vertex-index list, each polygon followed by -1, and the tables\n"
      "derived from it (current after build_all_index()).");
  // The members that change the lists are bound directly, with no check_resizable step, because
  // live_views tracks Point_set storage only. Corner lists arrive as a new std::vector converted
  // from the Python sequence, so later changes to the caller's list have no effect.
  c.def(py::init<>())
      .def("size_index", &Connectivity::size_index)
      .def("polygon_number", &Connectivity::polygon_number)
      .def("vertex_number", &Connectivity::vertex_number)
      .def("get_triangle_number", &Connectivity::get_triangle_number)
      .def("get_index", py::overload_cast<int>(&Connectivity::get_index, py::const_),
           py::arg("k_index"))
      .def("get_index", py::overload_cast<int, int>(&Connectivity::get_index, py::const_),
           py::arg("k_polygon"), py::arg("k_index"))
      .def("polygon_size", &Connectivity::polygon_size, py::arg("k_polygon"))
      .def("get_polygon_access", &Connectivity::get_polygon_access, py::arg("k_polygon"))
      .def("get_index_of_polygon", &Connectivity::get_index_of_polygon, py::arg("k_polygon"))
      .def("get_index_triangulated",
           py::overload_cast<int, int>(&Connectivity::get_index_triangulated, py::const_),
           py::arg("k_triangle"), py::arg("k_corner"))
      .def("add_polygon", py::overload_cast<const std::vector<int>&>(&Connectivity::add_polygon),
           py::arg("corners"))
      .def("build_all_index", &Connectivity::build_all_index)
      .def("triangulate", &Connectivity::triangulate)
      .def("destroy", &Connectivity::destroy)
      .def("set_index", &Connectivity::set_index, py::arg("k_polygon"), py::arg("k_index"),
           py::arg("value"))
      .def("set_polygon", &Connectivity::set_polygon, py::arg("k_polygon"), py::arg("corners"))
      .def("delete_polygon", &Connectivity::delete_polygon, py::arg("k_polygon"))
      .def("find_polygon", &Connectivity::find_polygon, py::arg("corners"))
      .def("flip_polygon", py::overload_cast<int>(&Connectivity::flip_polygon),
           py::arg("k_polygon"))
      .def("flip_polygon", py::overload_cast<>(&Connectivity::flip_polygon))
      .def("__eq__", [](const Connectivity& a, const Connectivity& b) { return a == b; });
  bind_rings(c);
  bind_file_reader(c, "load_off_file", static_cast<Read>(&Connectivity::load_off_file));
  bind_file_reader(c, "load_obj_file", static_cast<Read>(&Connectivity::load_obj_file));
  bind_file_reader(c, "load_g_file", static_cast<Read>(&Connectivity::load_g_file));
}

} // namespace

void bind_vertex_sets(py::module_& module)
{
  bind_point_set(module);
  bind_connectivity(module);
}

} // namespace python
} // namespace quillmoor
