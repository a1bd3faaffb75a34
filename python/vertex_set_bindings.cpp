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

// Number of live views of each storage (by its key). Touched only with the interpreter lock
// held: views are made and freed under it.
std::unordered_map<const void*, int> live_views;

// The base object of a view: the owner's reference and the storage's entry in live_views.
struct View_base {
  // A plain pointer whose reference is counted by hand: storage_view takes it and release_view
  // gives it back.
  PyObject* owner;
  // Compared as an address and never read through. It need not be the address of the data:
  // vertex_view uses the Point_set itself.
  const void* key;
};

// The capsule's destructor. numpy arrays hold on to their base, so it runs when the last array
// resting on the view goes, slices included, not when the first variable is deleted.
void release_view(void* pointer)
{
  auto* base = static_cast<View_base*>(pointer);
  // The entry is there, because storage_view counted it before the capsule existed.
  auto entry = live_views.find(base->key);
  // An entry is dropped at zero because viewed asks just whether one exists. With two views of one
  // storage the count goes from 2 to 1 and the storage stays locked; the second release erases it.
  if (--entry->second == 0)
    live_views.erase(entry);
  // Comes after the count is settled: this may be the last reference, and freeing the owner frees
  // the storage whose address is the key. The deletion of base is last, since the lines above read
  // from it.
  Py_DECREF(base->owner);
  delete base;
}

} // namespace

// Wraps existing memory as an array without copying. The owner must be the Python object that
// keeps the data alive, and the key must be the address that the matching check later passes to
// viewed. Strides are in bytes.
py::array storage_view(const py::object& owner, const void* key, const py::dtype& type,
                       std::vector<py::ssize_t> shape, std::vector<py::ssize_t> strides, void* data)
{
  // Takes one extra reference to the owner, so the storage outlives the caller's own variable: an
  // array from mesh.vertices stays usable after the mesh variable is deleted.
  auto* base = new View_base{owner.inc_ref().ptr(), key};
  // The map starts a new key at 0, so the first view makes it 1.
  ++live_views[key];
  // From here on the capsule owns base. Should making the array fail, the capsule is destroyed and
  // release_view undoes both the reference and the count.
  py::capsule keeper(base, release_view);
  // Passing a base is what makes pybind11 use the data in place; without one it would copy the
  // values, and writes from Python would not reach the mesh.
  return py::array(type, std::move(shape), std::move(strides), data, keeper);
}

// Tells whether an array still shows the storage. Entries never stay at zero, so being present is
// the whole answer, and count, unlike the subscript, adds no entry.
bool viewed(const void* key)
{
  return live_views.count(key) != 0;
}

// The set must live inside the owner, or be it: the owner's reference is all that keeps the set's
// array in place. Serves a Point_set on its own and any object that holds one.
py::array vertex_view(const py::object& owner, Point_set& set)
{
  const py::ssize_t count = set.size();
  // An empty set has nothing to share. The result is an unconnected (0, 3) array that is not
  // counted, so holding it does not stop vertices from being added.
  if (count == 0)
    return py::array_t<double>({count, py::ssize_t(3)});
  // The set's own array: writable through the object, which is not const.
  auto* data = const_cast<double*>(set.get_vertex());
  // The key is the set's address, the one check_resizable looks up. Rows lie 24 bytes apart and
  // coordinates 8, so entry (2, 1) is at byte 2 * 24 + 8 = 56, the eighth double of the flat
  // array.
  return storage_view(owner, &set, py::dtype::of<double>(), {count, py::ssize_t(3)},
                      {py::ssize_t(3 * sizeof(double)), py::ssize_t(sizeof(double))}, data);
}

// Call this before anything that may move or free the triangle data. It goes by the address of the
// Connectivity, so it must get the very object whose view was made, not a copy.
void check_index_resizable(const Connectivity& connectivity)
{
  if (viewed(&connectivity))
    throw py::buffer_error("the polygons are viewed by a numpy array (from .triangles): changing "
                           "the polygon index needs every such array deleted first");
}

// The counterpart for vertices, to be called before their number changes: growing or shrinking the
// flat array may move it, and a live numpy array would go on pointing at the old place. Moving
// vertices in place needs no check.
void check_resizable(const Point_set& set)
{
  if (viewed(&set))
    throw py::buffer_error("the vertices are viewed by a numpy array (from .vertices): adding "
                           "or removing vertices needs every such array deleted first");
}

namespace
{

// Binds one load member for either class. Read is a pointer to a member function taking the file
// name as a string; the binding accepts any path-like object and turns it into that string.
template <class Set, class Read>
void bind_file_reader(py::class_<Set>& c, const char* name, Read read, const char* doc)
{
  c.def(
      name,
      [read](Set& set, const std::filesystem::path& path) {
        // Has to come before the lock is released, because it reads live_views, which may be
        // touched only with the lock held.
        if constexpr (std::is_same_v<Set, Point_set>)
          check_resizable(set);
        // The path is a C++ value by now, so reading the file needs nothing from Python and other
        // threads can run meanwhile. The lock returns when the function is left, also by an
        // exception, which is then translated with the lock held.
        py::gil_scoped_release unlocked;
        return (set.*read)(path.string());
      },
      py::arg("path"), doc);
}

// Members that keep the number of vertices, such as translate or set_vertex, are bound directly,
// and live arrays simply show the new coordinates. Those that add or remove vertices call
// check_resizable first; a new binding of that sort must do the same.
void bind_point_set(py::module_& module)
{
  using Read = int (Point_set::*)(const std::string&);
  py::class_<Point_set> c(module, "Point_set",
                          "An ordered list of 3D points in one flat array of doubles.");
  // Where a name is bound twice, pybind11 tries the versions in the order given here: scale(2.0)
  // takes the single factor, while scale((1, 2, 3)) does not convert to a number and goes on to
  // the version with three.
  c.def(py::init<>())
      .def("__len__", &Point_set::size)
      .def("size", &Point_set::size, "size() -> int: V, the number of vertices.")
      .def("get_vertex_number", &Point_set::get_vertex_number,
           "get_vertex_number() -> int: V, the number of vertices.")
      .def_property_readonly(
          "vertices", [](py::object self) { return vertex_view(self, self.cast<Point_set&>()); },
          "The vertices as a (V, 3) float64 array over the set's own storage (see Mesh.vertices).")
      .def("get_vertex", py::overload_cast<int>(&Point_set::get_vertex, py::const_),
           py::arg("k_vertex"),
           "get_vertex(k_vertex) -> (3,) float64: vertex k_vertex. Raises quillmoor.Error when "
           "k_vertex is out of range.")
      .def("set_vertex", py::overload_cast<int, V_3D>(&Point_set::set_vertex), py::arg("k_vertex"),
           py::arg("point"),
           "set_vertex(k_vertex, point) -> int: moves vertex k_vertex to the point (point: three "
           "numbers (x, y, z)). Returns 0. Raises quillmoor.Error when k_vertex is out of range.")
      .def(
          "add_vertex",
          [](Point_set& set, const Points& points) {
            // The points are read into a list of their own first, so malformed input is reported
            // before the check for views. Appending a non-empty set's own vertices array raises
            // BufferError, as that array is itself a live view; pass a copy of it.
            const std::vector<V_3D> list = read_points(points);
            check_resizable(set);
            return set.add_vertex(list);
          },
          py::arg("points"), "Appends a (3,) point or the rows of a (K, 3) array.")
      .def(
          "eliminate",
          [](Point_set& set, int k_index) {
            // Later vertices move down to fill the gap, so a view would show other vertices than
            // before and one row too many. With a view alive, the BufferError comes before the
            // range check on k_index.
            check_resizable(set);
            return set.eliminate(k_index);
          },
          py::arg("k_index"),
          "eliminate(k_index) -> int: removes vertex k_index, later ones moving down. Returns 0. "
          "Raises quillmoor.Error when k_index is out of range, BufferError while a vertices array "
          "lives.")
      .def(
          "destroy",
          [](Point_set& set) {
            // Emptying the set gives up the storage that a view would still point at.
            check_resizable(set);
            return set.destroy();
          },
          "destroy() -> int: removes every vertex. Returns 0. Raises BufferError while a vertices "
          "array lives.")
      .def("translate", py::overload_cast<const V_3D&>(&Point_set::translate), py::arg("offset"),
           "translate(offset) -> int: moves every vertex by offset (three numbers). Returns 0.")
      .def("scale", py::overload_cast<double>(&Point_set::scale), py::arg("factor"),
           "scale(factor: float) -> int: scales about the origin. Returns 0; a factor below 1e-6 "
           "in size warns and still flattens.")
      .def("scale", py::overload_cast<const V_3D&>(&Point_set::scale), py::arg("factors"),
           "scale(factors) -> int: scales about the origin by (sx, sy, sz). Returns 0.")
      .def("rotate", py::overload_cast<const V_3D&, double>(&Point_set::rotate), py::arg("axis"),
           py::arg("angle"),
           "rotate(axis, angle) -> int: rotates about the axis (three numbers, any length) through "
           "the "
           "origin by angle radians. Returns 0.")
      .def("center_point_set", &Point_set::center_point_set,
           "center_point_set() -> int: moves the middle of the bounding box to the origin. Returns "
           "0.")
      .def("unitize_size", &Point_set::unitize_size,
           "unitize_size() -> int: scales about the origin so that the largest extent is 1. "
           "Returns 0.")
      .def("get_min_point", &Point_set::get_min_point,
           "get_min_point() -> (3,) float64: the minimum corner of the bounding box ((9999, 9999, "
           "9999) when empty).")
      .def("get_max_point", &Point_set::get_max_point,
           "get_max_point() -> (3,) float64: the maximum corner of the bounding box ((-9999, "
           "-9999, -9999) when empty).")
      .def("get_size_set", &Point_set::get_size_set,
           "get_size_set() -> (3,) float64: the extent of the bounding box along x, y and z.")
      .def("get_middle_point", &Point_set::get_middle_point,
           "get_middle_point() -> (3,) float64: the middle of the bounding box.")
      .def("exist", py::overload_cast<const V_3D&, double>(&Point_set::exist, py::const_),
           py::arg("point"), py::arg("tolerance") = 0.00001,
           "exist(point, tolerance=0.00001) -> int: the lowest vertex within tolerance (a "
           "distance, inclusive) of the point (point: three numbers (x, y, z)), or -1.")
      .def("inside_circle",
           py::overload_cast<const V_3D&, double>(&Point_set::inside_circle, py::const_),
           py::arg("center"), py::arg("radius"),
           "inside_circle(center, radius) -> list of ints: the vertices at most radius from "
           "center, in increasing order.")
      .def("outside_circle",
           py::overload_cast<const V_3D&, double>(&Point_set::outside_circle, py::const_),
           py::arg("center"), py::arg("radius"),
           "outside_circle(center, radius) -> list of ints: the vertices farther than radius from "
           "center, in increasing order.")
      .def("inside_box", &Point_set::inside_box, py::arg("corner_a"), py::arg("corner_b"),
           "inside_box(corner_a, corner_b) -> list of ints: the vertices in the axis-aligned box "
           "of two opposite corners (any order), boundary included.")
      .def("outside_box", &Point_set::outside_box, py::arg("corner_a"), py::arg("corner_b"),
           "outside_box(corner_a, corner_b) -> list of ints: the vertices outside that box.")
      .def("in_half_space", &Point_set::in_half_space, py::arg("normal"), py::arg("plane_point"),
           "in_half_space(normal, plane_point) -> list of ints: the vertices strictly on the side "
           "normal points to, of the plane through plane_point.")
      .def("__eq__", [](const Point_set& a, const Point_set& b) { return a == b; });
  // Takes the same class object, so what it adds becomes part of Point_set beside the members
  // above.
  bind_vertex_queries(c);
  // The cast to Read picks the overload that takes a file name; a bare member name could not be
  // deduced if there are several.
  bind_file_reader(
      c, "load_off_file", static_cast<Read>(&Point_set::load_off_file),
      "load_off_file(path: str or os.PathLike) -> int: replaces the vertices by those of the OFF "
      "file. "
      "Returns 0. Raises quillmoor.Error (the reader's line) when the file cannot be read.");
  // Goes through the same wrapper as the OFF reader, so the check for views and the release of the
  // lock apply here too.
  bind_file_reader(
      c, "load_obj_file", static_cast<Read>(&Point_set::load_obj_file),
      "load_obj_file(path: str or os.PathLike) -> int: replaces the vertices by those of the OBJ "
      "file. "
      "Returns 0. Raises quillmoor.Error (the reader's line) when the file cannot be read.");
  bind_file_reader(
      c, "load_g_file", static_cast<Read>(&Point_set::load_g_file),
      "load_g_file(path: str or os.PathLike) -> int: replaces the vertices by those of the G file. "
      "Returns 0. Raises quillmoor.Error (the reader's line) when the file cannot be read.");
}

// Example for the numbers used below: a triangle 0 1 2 and a quad 2 3 4 5 are stored as 0 1 2 -1 2
// 3 4 5 -1. Then size_index is 9, polygon 1 starts at position 4, vertex_number is 6 and the fan
// triangles number 1 + 2 = 3.
void bind_connectivity(py::module_& module)
{
  using Read = int (Connectivity::*)(const std::string&);
  py::class_<Connectivity> c(
      module, "Connectivity",
      "The polygons as one flat vertex-index list, each polygon followed by -1, and the tables\n"
      "derived from it (current after build_all_index()).");
  // The number of arguments selects the get_index overload: with the polygons above, get_index(6)
  // reads the flat list and get_index(1, 2) counts corners within polygon 1, and both give vertex
  // 4. Members wrapped in checked are paired with check_index_resizable, which refuses the change
  // while a triangles array lives.
  c.def(py::init<>())
      .def("size_index", &Connectivity::size_index,
           "size_index() -> int: the length of the flat index (every corner, and -1 after each "
           "polygon).")
      .def("polygon_number", &Connectivity::polygon_number,
           "polygon_number() -> int: P, from the polygon tables (current after build_all_index()).")
      .def("vertex_number", &Connectivity::vertex_number,
           "vertex_number() -> int: the highest vertex number the polygons use, plus 1.")
      .def("get_triangle_number", &Connectivity::get_triangle_number,
           "get_triangle_number() -> int: T, the number of fan triangles.")
      .def("get_index", py::overload_cast<int>(&Connectivity::get_index, py::const_),
           py::arg("k_index"),
           "get_index(k_index) -> int: entry k_index of the flat index (a vertex number or -1). "
           "Raises quillmoor.Error when k_index is out of range.")
      .def("get_index", py::overload_cast<int, int>(&Connectivity::get_index, py::const_),
           py::arg("k_polygon"), py::arg("k_index"),
           "get_index(k_polygon, k_index) -> int: the vertex at corner k_index of polygon "
           "k_polygon. Raises quillmoor.Error when either is out of range.")
      .def("polygon_size", &Connectivity::polygon_size, py::arg("k_polygon"),
           "polygon_size(k_polygon) -> int: the corner count of polygon k_polygon. Raises "
           "quillmoor.Error when k_polygon is out of range.")
      .def("get_polygon_access", &Connectivity::get_polygon_access, py::arg("k_polygon"),
           "get_polygon_access(k_polygon) -> int: the position in the flat index of polygon "
           "k_polygon's first corner. Raises quillmoor.Error when k_polygon is out of range.")
      .def("get_index_of_polygon", &Connectivity::get_index_of_polygon, py::arg("k_polygon"),
           "get_index_of_polygon(k_polygon) -> list of ints: the vertex numbers of polygon "
           "k_polygon. Raises quillmoor.Error when k_polygon is out of range.")
      .def("get_index_triangulated",
           py::overload_cast<int, int>(&Connectivity::get_index_triangulated, py::const_),
           py::arg("k_triangle"), py::arg("k_corner"),
           "get_index_triangulated(k_triangle, k_corner) -> int: the vertex at corner k_corner (0 "
           "to 2) of fan triangle k_triangle. Raises quillmoor.Error when either is out of range.")
      .def("add_polygon",
           checked(py::overload_cast<const std::vector<int>&>(&Connectivity::add_polygon),
                   check_index_resizable),
           py::arg("corners"),
           "add_polygon(corners) -> int: appends a polygon of at least three vertex numbers; the "
           "tables are not rebuilt. Returns 0. Raises quillmoor.Error for fewer than three "
           "corners, BufferError while a triangles array lives.")
      .def("build_all_index", &Connectivity::build_all_index,
           "build_all_index() -> int: builds the derived tables (sizes, starts, triangulation, "
           "highest vertex; the rings on first use). Returns 0.")
      .def("triangulate", checked(&Connectivity::triangulate, check_index_resizable),
           "triangulate() -> int: replaces every polygon by its fan triangles and rebuilds. "
           "Returns 0. Raises BufferError while a triangles array lives.")
      .def("destroy", checked(&Connectivity::destroy, check_index_resizable),
           "destroy() -> int: empties the index and every table. Returns 0. Raises BufferError "
           "while a triangles array lives.")
      .def("set_index", &Connectivity::set_index, py::arg("k_polygon"), py::arg("k_index"),
           py::arg("value"),
           "set_index(k_polygon, k_index, value) -> int: sets the vertex at corner k_index of "
           "polygon k_polygon; the tables stay stale. Returns 0. Raises quillmoor.Error when a "
           "position is out of range.")
      .def("set_polygon", checked(&Connectivity::set_polygon, check_index_resizable),
           py::arg("k_polygon"), py::arg("corners"),
           "set_polygon(k_polygon, corners) -> int: replaces polygon k_polygon's corners and "
           "rebuilds. Returns 0. Raises quillmoor.Error when k_polygon is out of range, "
           "BufferError while a triangles array lives.")
      .def("delete_polygon", checked(&Connectivity::delete_polygon, check_index_resizable),
           py::arg("k_polygon"),
           "delete_polygon(k_polygon) -> int: removes polygon k_polygon and rebuilds. Returns 0. "
           "Raises quillmoor.Error when k_polygon is out of range, BufferError while a triangles "
           "array lives.")
      .def("find_polygon", &Connectivity::find_polygon, py::arg("corners"),
           "find_polygon(corners) -> int: the first polygon with these vertices, whatever its "
           "first corner and orientation, or -1.")
      .def("flip_polygon", py::overload_cast<int>(&Connectivity::flip_polygon),
           py::arg("k_polygon"),
           "flip_polygon(k_polygon) -> int: reverses polygon k_polygon's orientation, keeping its "
           "first corner. Returns 0. Raises quillmoor.Error when k_polygon is out of range.")
      .def("flip_polygon", py::overload_cast<>(&Connectivity::flip_polygon),
           "flip_polygon() -> int: reverses every polygon's orientation. Returns 0.")
      .def("__eq__", [](const Connectivity& a, const Connectivity& b) { return a == b; });
  // Adds its members to the same Connectivity class, so it needs the class object made above.
  bind_rings(c);
  // As for Point_set, the cast chooses the overload by file name; this Read is the local one, for
  // members of Connectivity.
  bind_file_reader(
      c, "load_off_file", static_cast<Read>(&Connectivity::load_off_file),
      "load_off_file(path: str or os.PathLike) -> int: replaces the polygons by those of the OFF "
      "file and builds the tables. "
      "Returns 0. Raises quillmoor.Error (the reader's line) when the file cannot be read.");
  bind_file_reader(
      c, "load_obj_file", static_cast<Read>(&Connectivity::load_obj_file),
      "load_obj_file(path: str or os.PathLike) -> int: replaces the polygons by those of the OBJ "
      "file and builds the tables. "
      "Returns 0. Raises quillmoor.Error (the reader's line) when the file cannot be read.");
  bind_file_reader(
      c, "load_g_file", static_cast<Read>(&Connectivity::load_g_file),
      "load_g_file(path: str or os.PathLike) -> int: replaces the polygons by those of the G file "
      "and builds the tables. "
      "Returns 0. Raises quillmoor.Error (the reader's line) when the file cannot be read.");
}

} // namespace

// The module's init function calls this before bind_mesh, so both classes are known to pybind11 by
// the time the members of Mesh are bound.
void bind_vertex_sets(py::module_& module)
{
  bind_point_set(module);
  bind_connectivity(module);
}

} // namespace python
} // namespace quillmoor
