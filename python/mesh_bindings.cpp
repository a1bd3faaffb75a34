// Mesh (Mesh_object) in Python: files, numpy arrays of its vertices, polygons and attributes,
// primitives, queries and merging, and the C++ members under their own names.
#include "python/mesh_bindings.hpp"

#include "mesh/Mesh_object.hpp"
#include "mesh/Mesh_object_loader.hpp"
#include "mesh/io/Mesh_formats.hpp"
#include "mesh/processing/Mesh_statistics.hpp"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

namespace py = pybind11;

namespace quillmoor
{
namespace python
{

namespace
{

// Single rounds a decimal to a float of about seven digits. Near 4512345.678901 neighbouring
// floats lie 0.5 apart, so that coordinate would come back as 4512345.5, while a double keeps
// every digit shown. Loading and saving both turn their exact flag into a precision here, so the
// flag means the same in each direction.
Read_precision precision_of(bool exact)
{
  return exact ? Read_precision::exact : Read_precision::single;
}

// Reads the file into mesh by its extension, without the interpreter lock; exact reads the
// decimals of text files as doubles.
void load_file(Mesh_object& mesh, const std::filesystem::path& path, bool exact)
{
  // The check runs while the interpreter lock is still held and before the mesh is touched.
  // Reading replaces the vertices and properties, so a numpy array that still views them would be
  // left on storage the mesh may have freed or moved. When the check raises, the mesh keeps its
  // old contents.
  check_emptiable(mesh);
  // From here to the end of the scope no Python object may be touched. If the reader throws,
  // unwinding destroys this guard first, so the lock is held again by the time pybind11 turns the
  // C++ exception into a Python one.
  py::gil_scoped_release unlocked;
  mesh.load_mesh_file_tables_on_first_use(path.string(), precision_of(exact));
}

void save_file(const Mesh_object& mesh, const std::filesystem::path& path, bool ascii, bool exact)
{
  // The path and both flags are already plain C++ values, so writing a large file needs nothing
  // from the interpreter and other Python threads can run meanwhile. The lock is taken back when
  // the function leaves, whether normally or by an exception.
  py::gil_scoped_release unlocked;
  mesh.save_mesh_file(path.string(), ascii, precision_of(exact));
}

// Behind quillmoor.load: it makes a fresh mesh and fills it through the same load_file as
// Mesh.load_mesh_file, so format choice and exact agree between the two. Returning the unique_ptr
// hands the mesh to the Python object without copying its tables. If reading fails, the pointer
// frees the partly filled mesh and Python sees only the exception.
std::unique_ptr<Mesh_object> load(const std::filesystem::path& path, bool exact)
{
  auto mesh = std::make_unique<Mesh_object>();
  load_file(*mesh, path, exact);
  return mesh;
}

// The figures of `quillmoor info`, under the keys of its JSON form.
py::dict info(const Mesh_object& mesh)
{
  // Declared outside the unlocked block so that the figures outlive it. The block computes plain
  // C++ data; the dicts and tuples below are Python objects and may be built only once the lock is
  // held again.
  Mesh_statistics s;
  {
    py::gil_scoped_release unlocked;
    s = compute_statistics(mesh);
  }
  // Turns three consecutive doubles into a Python tuple. The numbers are copied into Python
  // floats, so the result does not refer to s, which dies with this call.
  auto triple = [](const double* v) { return py::make_tuple(v[0], v[1], v[2]); };
  py::dict sizes;
  // Each entry maps a corner count to the number of polygons that have it, and the keys stay
  // Python ints. For the cube of six quads the dict is {4: 6}, while triangles counts the fan
  // triangles, two per quad, so 12.
  for (const auto& entry : s.polygon_sizes)
    sizes[py::int_(entry.first)] = entry.second;
  py::dict figures;
  // The string keys are the interface that Python callers look up, and they have to stay equal to
  // those of the command's JSON form. A figure added or renamed here needs the same change there.
  figures["vertices"] = s.vertices;
  figures["polygons"] = s.polygons;
  figures["polygon_sizes"] = sizes;
  figures["triangles"] = s.triangles;
  figures["invalid_polygons"] = s.invalid_polygons;
  figures["edges"] = s.edges;
  figures["boundary_edges"] = s.boundary_edges;
  figures["non_manifold_edges"] = s.non_manifold_edges;
  figures["components"] = s.components;
  figures["unreferenced_vertices"] = s.unreferenced_vertices;
  figures["degenerate_polygons"] = s.degenerate_polygons;
  figures["closed"] = s.closed;
  figures["consistently_oriented"] = s.consistently_oriented;
  // Without a bounding box the entry is None, so the caller never reads corner values that mean
  // nothing. Both branches are wrapped in py::object because the conditional operator needs one
  // common type, and a dict and None have different wrapper types.
  figures["bounding_box"] = s.has_bounding_box
                                ? py::object(py::dict(py::arg("min") = triple(s.box_min),
                                                      py::arg("max") = triple(s.box_max)))
                                : py::object(py::none());
  figures["diagonal"] = s.diagonal;
  figures["normals"] = s.normals;
  figures["colors"] = s.colors;
  figures["texture_pairs"] = s.texture_pairs;
  figures["area"] = s.area;
  // A volume makes sense only for a closed, consistently oriented surface. The key is present in
  // either case, with None instead of a number, so a caller must test the value and not whether
  // the key exists.
  figures["volume"] = s.has_volume ? py::object(py::float_(s.volume)) : py::object(py::none());
  // This depends on has_volume and not on outward alone: on an open or inconsistently oriented
  // mesh, a plain False would wrongly read as normals pointing inward.
  figures["normals_outward"] =
      s.has_volume ? py::object(py::bool_(s.outward)) : py::object(py::none());
  return figures;
}

// Given a count and a pointer but no owner object, pybind11 copies the numbers into an array that
// Python owns. The list may therefore be a temporary, as it is in the query members below, and
// later changes to the mesh do not reach the array. An empty list gives an array of length 0.
py::array_t<int> index_array(const std::vector<int>& list)
{
  return py::array_t<int>(static_cast<py::ssize_t>(list.size()), list.data());
}

// Adds two meshes and leaves the polygon tables current, which the class docstring promises for a
// + b. The polygons of b are renumbered behind the vertices of a: if a has 8 vertices, vertex 0 of
// b becomes vertex 8 of the sum. Neither operand is changed.
Mesh_object merged(const Mesh_object& a, const Mesh_object& b)
{
  Mesh_object sum = a + b;
  // Members that read sizes, starts or triangles need tables that cover the polygons of both
  // operands. Without this call the caller would have to build them after every addition.
  sum.build_connectivity_index();
  return sum;
}

// The text behind repr(), for example <quillmoor.Mesh 'part': 8 vertices, 6 polygons>. The polygon
// count is asked of the connectivity, while the vertex count comes from the mesh itself.
std::string describe(const Mesh_object& mesh)
{
  return "<quillmoor.Mesh '" + mesh.name + "': " + std::to_string(mesh.get_vertex_number()) +
         " vertices, " + std::to_string(mesh.connectivity.polygon_number()) + " polygons>";
}

// The last sentences state the rule that the polygon members rely on: appending polygons does not
// rebuild the tables, so a script adds a whole batch and then pays for one rebuild. Keep this list
// of calls in step with the code when a new way of building a mesh is bound.
const char* mesh_doc =
    "A polygon mesh: vertices, polygons (each a list of vertex numbers from 0), attributes and\n"
    "a name. Also available as quillmoor.Mesh_object, with the C++ members under their own\n"
    "names. Members that read the polygon tables (triangles, normals, rings) need them\n"
    "current: load, from_arrays, the primitives and a + b leave them so; after add_polygon\n"
    "call build_connectivity_index().";

// The format table's extensions as a sentence lists them (".off, .obj, .ply or .stl"): those
// save writes when writable.
std::string extension_sentence(bool writable)
{
  // Taking the list from the format table keeps the docstrings in step with the formats. The text
  // for save passes true and gets the writable extensions, the text for load passes false, so a
  // format that can be read but not written shows up only where it applies.
  return Mesh_formats::sentence(Mesh_formats::extensions(writable));
}

void bind_python_members(py::class_<Mesh_object>& c)
{
  // pybind11 keeps the docstrings' pointers: the texts live as long as the module.
  static const std::string save_doc =
      "Writes the mesh in the format of the file's extension (" + extension_sentence(true) +
      ")\nwith the attributes the format holds; PLY and STL are binary unless ascii. With exact,\n"
      "every decimal of OFF, OBJ, ASCII PLY and ASCII STL gets the digits that\n"
      "load(path, exact=True) reads back as the same double (binary STL holds floats only).";
  // pybind11 tries overloads of one name in the order of registration, so the two __add__ entries
  // are told apart by their argument: another Mesh merges, three numbers move a copy. copy,
  // __copy__ and __deepcopy__ all run the C++ copy constructor; the memo dict that Python's copy
  // module passes is accepted and ignored.
  c.def(py::init<>())
      .def("save", &save_file, py::arg("path"), py::arg("ascii") = false, py::arg("exact") = false,
           save_doc.c_str())
      .def("info", &info,
           "The figures `quillmoor info` prints (counts, topology, bounding box, attributes,\n"
           "area, volume) as a dict with the keys of its JSON form; volume and\n"
           "normals_outward are None unless the mesh is closed and consistently oriented.")
      .def(
          "closest_vertex",
          [](const Mesh_object& mesh, const Points& points) {
            // The lambda is called for one point at a time and declares its own k, so one point's
            // answer cannot leak into the next.
            return map_points(points, [&](const V_3D& p) {
              // The search reports the vertex through this variable. Starting at -1, which is no
              // vertex number, is what makes a mesh without vertices answer -1 instead of an
              // arbitrary value.
              int k = -1;
              mesh.get_closest_distance(p, &k);
              return k;
            });
          },
          py::arg("points"), "The nearest vertex to each point (-1 when there is none).")
      .def(
          "closest_distance",
          [](const Mesh_object& mesh, const Points& points) {
            return map_points(points, [&](const V_3D& p) {
              // The call reports the vertex number through a pointer, so a variable is supplied
              // even though only the distance is returned here.
              int k = -1;
              return mesh.get_closest_distance(p, &k);
            });
          },
          py::arg("points"), "The distance from each point to the nearest vertex.")
      .def(
          "n_closest",
          [](const Mesh_object& mesh, const V_3D& point, int n) {
            // Because the distances strictly increase, vertices equally far from the point do not
            // all appear, and the result can hold fewer than n numbers. With vertices at distances
            // 1, 1 and 2 and n = 2, the answer has one vertex at 1 and the one at 2.
            return index_array(mesh.N_closest(point, n));
          },
          py::arg("point"), py::arg("n"),
          "The n nearest vertices at strictly increasing distances (as N_closest).")
      .def(
          "in_ball",
          [](const Mesh_object& mesh, const V_3D& center, double radius) {
            // Despite the name inside_circle, the query takes a 3D centre and a radius, so it
            // selects by distance in space. It works on the point set alone, so polygon tables
            // need not be current.
            return index_array(mesh.point_set.inside_circle(center, radius));
          },
          py::arg("center"), py::arg("radius"), "Vertices within radius of center.")
      .def(
          "in_box",
          [](const Mesh_object& mesh, const V_3D& a, const V_3D& b) {
            return index_array(mesh.point_set.inside_box(a, b));
          },
          py::arg("corner_a"), py::arg("corner_b"),
          "Vertices in the axis-aligned box of two opposite corners, boundary included.")
      .def(
          "copy", [](const Mesh_object& mesh) { return Mesh_object(mesh); },
          "copy() -> Mesh: a deep copy (vertices, polygons, attributes, name).")
      .def("__copy__", [](const Mesh_object& mesh) { return Mesh_object(mesh); })
      .def(
          "__deepcopy__", [](const Mesh_object& mesh, py::dict) { return Mesh_object(mesh); },
          py::arg("memo"))
      .def("__add__", &merged, py::arg("other"),
           "The vertices and polygons of both meshes, other's renumbered after this one's.")
      .def(
          "__add__", [](const Mesh_object& mesh, const V_3D& offset) { return mesh + offset; },
          py::arg("offset"), "A copy moved by offset.")
      .def("__repr__", &describe);
}

// Members that add or remove vertices, after the check that no vertex view lives.
template <class... Args, class Member> auto resizing(Member member)
{
  // The argument types are spelled out by the caller and only the member pointer's type is
  // deduced, because pybind11 reads a callable's signature from its parameter list and needs
  // concrete types there. The pointer is captured by value since the returned callable outlives
  // this function. Overloaded members must be cast to one signature before they are passed in.
  return [member](Mesh_object& mesh, Args... args) {
    // This comes before the member call because adding or removing a vertex may move the storage
    // that a numpy view points into. A raised BufferError leaves the mesh exactly as it was, and
    // the call works once the array is gone.
    check_resizable(mesh.point_set);
    return (mesh.*member)(args...);
  };
}

// Members that change the polygon index, after the check that no triangle view lives.
template <class Member> auto reindexing(Member member)
{
  // Only the connectivity is checked, so a live array of vertices does not block these members:
  // they change polygons and leave the vertex storage alone. A member that also adds vertices
  // needs the vertex check as well, as add_polygon_direct does.
  return checked(member, [](const Mesh_object& mesh) { check_index_resizable(mesh.connectivity); });
}

// Members that empty the mesh, after the check that no view of its vertices or properties
// lives.
template <class Member> auto emptying(Member member)
{
  // Meant for members without arguments, here destroy and set_cube. It uses the wider check, which
  // covers property arrays as well as vertices, because these members drop the attributes along
  // with the geometry.
  return [member](Mesh_object& mesh) {
    check_emptiable(mesh);
    return (mesh.*member)();
  };
}

// The file members: the format readers and writers under their own names.
void bind_cpp_files(py::class_<Mesh_object>& c)
{
  using Read = int (Mesh_object::*)(const std::string&);
  // Registers one reader under its own name, so the three formats share the same checks and lock
  // handling. This outer lambda may capture c by reference as it is used only inside this
  // function; the inner one is kept by pybind11 for as long as the module lives and therefore
  // copies the member pointer.
  auto reader = [&](const char* name, Read read, const char* doc) {
    c.def(
        name,
        [read](Mesh_object& mesh, const std::filesystem::path& path) {
          // A reader replaces vertices and polygons together, so both kinds of view are ruled out
          // before anything is read. Checking both first means a live triangles array cannot stop
          // the call after the vertices have already changed.
          check_resizable(mesh.point_set);
          check_index_resizable(mesh.connectivity);
          // Released only after the checks, and after pybind11 has converted the path. The int
          // result is computed while unlocked, but it becomes a Python object only after this
          // guard has been destroyed and the lock is held again.
          py::gil_scoped_release unlocked;
          return (mesh.*read)(path.string());
        },
        py::arg("path"), doc);
  };
  reader("load_off_file", static_cast<Read>(&Mesh_object::load_off_file),
         "load_off_file(path: str or os.PathLike) -> int: replaces the mesh by the OFF file's "
         "vertices "
         "and polygons (no attributes). Returns 0. Raises quillmoor.Error when the file cannot be "
         "read, BufferError while a vertices or triangles array lives.");
  reader("load_obj_file", static_cast<Read>(&Mesh_object::load_obj_file),
         "load_obj_file(path: str or os.PathLike) -> int: replaces the mesh by the OBJ file's "
         "vertices "
         "and polygons (no attributes). Returns 0. Raises quillmoor.Error when the file cannot be "
         "read, BufferError while a vertices or triangles array lives.");
  reader("load_g_file", static_cast<Read>(&Mesh_object::load_g_file),
         "load_g_file(path: str or os.PathLike) -> int: replaces the mesh by the G file's vertices "
         "and polygons (no attributes). Returns 0. Raises quillmoor.Error when the file cannot be "
         "read, BufferError while a vertices or triangles array lives.");
  // Binds the same function as quillmoor.load uses, but on an existing mesh, so Python objects
  // that refer to the mesh see the new contents. Unlike the single-format readers above, it
  // returns None, and failure is told by the exception alone.
  c.def("load_mesh_file", &load_file, py::arg("path"), py::arg("exact") = false,
        "load_mesh_file(path: str or os.PathLike, exact=False) -> None: replaces the mesh by the "
        "file's, in the format of its extension (as quillmoor.load, exact too). Raises "
        "quillmoor.Error when the file cannot be read (the mesh is left empty), BufferError "
        "while a vertices or PLY property array lives.")
      .def("save_mesh_file", &save_file, py::arg("path"), py::arg("ascii") = false,
           py::arg("exact") = false,
           "save_mesh_file(path, ascii=False, exact=False) -> None: as save().");
  c.def(
       "save_off_file",
       [](const Mesh_object& mesh, const std::filesystem::path& path) {
         // No view check is needed for writing: the vertices and polygons are read, not resized,
         // so arrays that view them may stay alive during the call.
         py::gil_scoped_release unlocked;
         return mesh.save_off_file(path.string());
       },
       py::arg("path"),
       "save_off_file(path) -> int: writes an OFF file of the vertices and polygons only, with a "
       "commented header. Returns 0. Raises quillmoor.Error when the file cannot be written.")
      .def(
          "save_obj_file",
          [](Mesh_object& mesh, const std::filesystem::path& path) {
            py::gil_scoped_release unlocked;
            return mesh.save_obj_file(path.string());
          },
          py::arg("path"),
          "save_obj_file(path) -> int: writes an OBJ file of the vertices and polygons only, with "
          "a commented header. Returns 0. Raises quillmoor.Error when the file cannot be written.");
}

// Naming, counts, attribute kinds, bounding box and transforms.
void bind_cpp_members(py::class_<Mesh_object>& c)
{

  // Python gets the mesh's own Point_set, not a copy, so changes made through it change the mesh.
  // Read-only means that the attribute cannot be bound to another object; the set itself can still
  // be edited. reference_internal keeps the mesh alive while the returned object is in use, so
  // m.point_set stays valid after m itself goes out of scope. The connectivity follows the same
  // rule.
  c.def_property_readonly(
       "point_set", [](Mesh_object& mesh) -> Point_set& { return mesh.point_set; },
       py::return_value_policy::reference_internal,
       "The mesh's vertex set (Point_set), a view kept alive with the mesh.")
      .def_property_readonly(
          "connectivity", [](Mesh_object& mesh) -> Connectivity& { return mesh.connectivity; },
          py::return_value_policy::reference_internal,
          "The mesh's polygon index (Connectivity), a view kept alive with the mesh.")
      .def_readwrite("name", &Mesh_object::name,
                     "The mesh's name (str): \"NO_NAME\" unless set or read from a file.")
      .def("set_name", py::overload_cast<const std::string&>(&Mesh_object::set_name),
           py::arg("name"), "set_name(name: str) -> int: renames the mesh. Returns 0.")
      .def("get_name", py::overload_cast<>(&Mesh_object::get_name, py::const_),
           "get_name() -> str: the mesh's name (\"NO_NAME\" unless set or read).")
      .def("destroy", emptying(&Mesh_object::destroy),
           "destroy() -> int: empties polygons and vertices, drops every attribute and names the "
           "mesh \"NO_NAME\". Returns 0. Raises BufferError while a vertices or PLY property array "
           "lives.")
      .def("normal_type", &Mesh_object::normal_type,
           "normal_type() -> int: the kind of normals held: 1 per polygon, 2 per vertex, 3 per "
           "corner, -1 none.")
      .def("color_type", &Mesh_object::color_type,
           "color_type() -> int: the kind of colours held: 1 per vertex, 2 per polygon, 3 per "
           "corner, -1 none.")
      .def("texture_type", &Mesh_object::texture_type,
           "texture_type() -> int: 0 when the mesh has texture coordinates (a pair number per "
           "corner), -1 otherwise.")
      .def("get_vertex_number", &Mesh_object::get_vertex_number,
           "get_vertex_number() -> int: V, the number of vertices.")
      .def("vertex_number", &Mesh_object::vertex_number,
           "vertex_number() -> int: V, the number of vertices (as get_vertex_number()).")
      .def("polygon_number", &Mesh_object::polygon_number,
           "polygon_number() -> int: P, the number of polygons in the polygon tables (current "
           "after build_connectivity_index()).")
      .def("get_size_mesh", &Mesh_object::get_size_mesh,
           "get_size_mesh() -> (3,) float64: the extent of the bounding box along x, y and z.")
      .def("get_max_point", &Mesh_object::get_max_point,
           "get_max_point() -> (3,) float64: the maximum corner of the bounding box ((-9999, "
           "-9999, -9999) for no vertex).")
      .def("get_min_point", &Mesh_object::get_min_point,
           "get_min_point() -> (3,) float64: the minimum corner of the bounding box ((9999, 9999, "
           "9999) for no vertex).")
      .def("get_middle_point", &Mesh_object::get_middle_point,
           "get_middle_point() -> (3,) float64: the middle of the bounding box.")
      .def("unitize_size", &Mesh_object::unitize_size,
           "unitize_size() -> int: scales the mesh about the origin so that its largest extent is "
           "1. Returns 0.")
      .def("center_mesh", &Mesh_object::center_mesh,
           "center_mesh() -> int: moves the middle of the bounding box to the origin. Returns 0.")
      .def("scale", py::overload_cast<double>(&Mesh_object::scale), py::arg("factor"),
           "scale(factor: float) -> int: scales every vertex about the origin. Returns 0; a factor "
           "below 1e-6 in size warns (quillmoor.Warning) and still flattens.")
      .def("scale", py::overload_cast<const V_3D&>(&Mesh_object::scale), py::arg("factors"),
           "scale(factors) -> int: scales about the origin by (sx, sy, sz), three numbers. Returns "
           "0.")
      .def("scale_centered", py::overload_cast<double>(&Mesh_object::scale_centered),
           py::arg("factor"),
           "scale_centered(factor: float) -> int: scales about the middle of the bounding box. "
           "Returns 0.")
      .def("translate", py::overload_cast<const V_3D&>(&Mesh_object::translate), py::arg("offset"),
           "translate(offset) -> int: moves every vertex by offset (three numbers). Returns 0.")
      .def("rotate", py::overload_cast<const V_3D&, double>(&Mesh_object::rotate), py::arg("axis"),
           py::arg("angle"),
           "rotate(axis, angle) -> int: rotates about the axis (three numbers, any length) through "
           "the "
           "origin by angle radians. Returns 0.")
      .def("rotate", py::overload_cast<const V_3D&, double, const V_3D&>(&Mesh_object::rotate),
           py::arg("axis"), py::arg("angle"), py::arg("centre"),
           "rotate(axis, angle, centre) -> int: rotates about the axis through centre by angle "
           "radians. Returns 0.")
      .def("rotate_centered", py::overload_cast<const V_3D&, double>(&Mesh_object::rotate_centered),
           py::arg("axis"), py::arg("angle"),
           "rotate_centered(axis, angle) -> int: rotates about the axis through the middle of the "
           "bounding box by angle radians. Returns 0.");
}

// Adding and removing vertices and polygons, the tables, and the polygons' accessors.
void bind_cpp_polygons(py::class_<Mesh_object>& c)
{
  // Vertex numbers in polygons are plain positions. After eliminate(2) on five vertices, the old
  // vertices 3 and 4 are 2 and 3, yet a polygon that named 3 still says 3 and now means the old 4,
  // so the caller must renumber. For batches prefer add_polygon with one
  // build_connectivity_index() at the end: set_polygon rebuilds the tables on every call. A fan
  // splits n corners into n - 2 triangles, and flipping (0, 1, 2, 3) gives (0, 3, 2, 1).
  c.def("add_vertex",
        resizing<const V_3D&>(
            static_cast<int (Mesh_object::*)(const V_3D&)>(&Mesh_object::add_vertex)),
        py::arg("point"),
        "add_vertex(point) -> int: appends a vertex (point: three numbers (x, y, z)). Returns "
        "0. Raises BufferError while a vertices array lives.")
      .def("eliminate",
           resizing<int>(static_cast<int (Mesh_object::*)(int)>(&Mesh_object::eliminate)),
           py::arg("k_vertex"),
           "eliminate(k_vertex: int) -> int: removes vertex k_vertex (later vertices move down; "
           "polygons are not renumbered). Returns 0. Raises quillmoor.Error when k_vertex is out "
           "of range, BufferError while a vertices array lives.")
      .def("set_vertex", py::overload_cast<int, V_3D>(&Mesh_object::set_vertex),
           py::arg("k_vertex"), py::arg("point"),
           "set_vertex(k_vertex, point) -> int: moves vertex k_vertex to the point (point: three "
           "numbers (x, y, z)). Returns 0. Raises quillmoor.Error when k_vertex is out of range.")
      .def("get_vertex_v3d", py::overload_cast<int>(&Mesh_object::get_vertex_v3d, py::const_),
           py::arg("k_vertex"),
           "get_vertex_v3d(k_vertex) -> (3,) float64: vertex k_vertex. Raises quillmoor.Error when "
           "k_vertex is out of range.")
      .def("build_connectivity_index", &Mesh_object::build_connectivity_index,
           "build_connectivity_index() -> int: builds the polygon tables (sizes, starts, "
           "triangulation; the rings on first use) after polygons were added or edited. Returns 0.")
      .def("triangulate", reindexing(&Mesh_object::triangulate),
           "triangulate() -> int: replaces every polygon by its fan triangles and rebuilds the "
           "tables. Returns 0. Needs current polygon tables (build_connectivity_index()). Raises "
           "BufferError while a triangles array lives.")
      .def("add_polygon",
           reindexing(py::overload_cast<const std::vector<int>&>(&Mesh_object::add_polygon)),
           py::arg("corners"),
           "add_polygon(corners: sequence of ints) -> int: appends a polygon of at least three "
           "vertex numbers (a repeated one warns); the tables are not rebuilt. Returns 0. Raises "
           "quillmoor.Error for fewer than three corners, BufferError while a triangles array "
           "lives.")
      .def("polygon_size", &Mesh_object::polygon_size, py::arg("k_polygon"),
           "polygon_size(k_polygon) -> int: the number of corners of polygon k_polygon. Raises "
           "quillmoor.Error when k_polygon is out of range.")
      .def("get_index_of_polygon", &Mesh_object::get_index_of_polygon, py::arg("k_polygon"),
           "get_index_of_polygon(k_polygon) -> list of ints: the vertex numbers of polygon "
           "k_polygon's corners. Raises quillmoor.Error when k_polygon is out of range.")
      .def("get_triangle_number", &Mesh_object::get_triangle_number,
           "get_triangle_number() -> int: T, the number of fan triangles. Needs current polygon "
           "tables (build_connectivity_index()).")
      .def("flip_polygon", py::overload_cast<>(&Mesh_object::flip_polygon),
           "flip_polygon() -> int: reverses the orientation of every polygon (first corner kept "
           "first); the tables stay stale until build_connectivity_index(). Returns 0.")
      .def("flip_polygon", py::overload_cast<int>(&Mesh_object::flip_polygon), py::arg("k_polygon"),
           "flip_polygon(k_polygon) -> int: reverses the orientation of polygon k_polygon, keeping "
           "its first corner. Returns 0. Raises quillmoor.Error when k_polygon is out of range.")
      .def("set_polygon", reindexing(&Mesh_object::set_polygon), py::arg("k_polygon"),
           py::arg("corners"),
           "set_polygon(k_polygon, corners) -> int: replaces the corners of polygon k_polygon and "
           "rebuilds the tables. Returns 0. Raises quillmoor.Error when k_polygon is out of range, "
           "BufferError while a triangles array lives.")
      .def("find_polygon", &Mesh_object::find_polygon, py::arg("corners"),
           "find_polygon(corners) -> int: the first polygon with these vertices, whatever its "
           "first corner and orientation, or -1.")
      .def("get_polygon", &Mesh_object::get_polygon, py::arg("k_polygon"),
           "get_polygon(k_polygon) -> Polygon: the points of polygon k_polygon's corners. Raises "
           "quillmoor.Error when k_polygon is out of range.")
      .def("add_polygon_direct",
           checked(&Mesh_object::add_polygon_direct,
                   [](const Mesh_object& mesh) {
                     // This member appends to both stores, so neither reindexing nor resizing
                     // alone would cover it. Both checks pass before the first change, so a
                     // refusal cannot leave new vertices without their polygon. A polygon of four
                     // points adds four vertices even where equal points already exist, so
                     // neighbours added this way share no vertices.
                     check_resizable(mesh.point_set);
                     check_index_resizable(mesh.connectivity);
                   }),
           py::arg("polygon"),
           "add_polygon_direct(polygon: Polygon) -> int: appends the polygon's points as new "
           "vertices and a polygon over them; the tables are not rebuilt. Returns 0. Raises "
           "BufferError while a vertices or triangles array lives.");
}

// Normals, colours, texture coordinates and the primitive builders.
void bind_cpp_attributes(py::class_<Mesh_object>& c)
{
  // The call guard drops the interpreter lock for the C++ call alone, after the arguments are
  // converted and before the result is. The polygon normal uses the first three corners: (0,0,0),
  // (1,0,0), (0,1,0) give (1,0,0) x (0,1,0) = (0,0,1), so reversing a polygon's order turns its
  // normal round. In build_normal_intermediate, 30 is taken as degrees, but 2 as radians, about
  // 114.6 degrees.
  c.def("build_normal_per_polygon", &Mesh_object::build_normal_per_polygon,
        py::call_guard<py::gil_scoped_release>(),
        "build_normal_per_polygon() -> int: replaces the normals by per-polygon unit normals "
        "((second - first) x (third - first) corner). Returns 0. Needs current polygon tables "
        "(build_connectivity_index()).")
      .def("build_normal_per_vertex", &Mesh_object::build_normal_per_vertex,
           py::call_guard<py::gil_scoped_release>(),
           "build_normal_per_vertex() -> int: replaces the normals by per-vertex unit normals (the "
           "equally weighted sum of the polygon normals around each vertex). Returns 0. Needs "
           "current polygon tables (build_connectivity_index()).")
      .def("build_normal_intermediate", &Mesh_object::build_normal_intermediate,
           py::arg("crease_angle"), py::call_guard<py::gil_scoped_release>(),
           "An angle above 3.14159 is in degrees, otherwise in radians.")
      .def("get_polygon_normal", &Mesh_object::get_polygon_normal, py::arg("k_polygon"),
           "get_polygon_normal(k_polygon) -> (3,) float64: the per-polygon normal held for polygon "
           "k_polygon. Raises quillmoor.Error without per-polygon normals or for k_polygon out of "
           "range.")
      .def("get_vertex_normal", py::overload_cast<int>(&Mesh_object::get_vertex_normal, py::const_),
           py::arg("k_vertex"),
           "get_vertex_normal(k_vertex) -> (3,) float64: the per-vertex normal held for vertex "
           "k_vertex. Raises quillmoor.Error without per-vertex normals or for k_vertex out of "
           "range.")
      .def("fill_color", &Mesh_object::fill_color, py::arg("r"), py::arg("g"), py::arg("b"),
           py::arg("a"),
           "fill_color(r, g, b, a) -> int: gives every vertex the colour (floats, usually in [0, "
           "1]). Returns 0.")
      .def("fill_color_rgb_coordinates", &Mesh_object::fill_color_rgb_coordinates,
           "fill_color_rgb_coordinates() -> int: colours each vertex by its place in the bounding "
           "box (minimum corner black, maximum white). Returns 0.")
      .def("set_per_vertex_color",
           py::overload_cast<int, double, double, double, double>(
               &Mesh_object::set_per_vertex_color),
           py::arg("k_vertex"), py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"),
           "set_per_vertex_color(k_vertex, r, g, b, a) -> int: sets one vertex's colour, setting "
           "up per-vertex colours first when needed. Returns 0. Raises quillmoor.Error when "
           "k_vertex is out of range.")
      .def("set_per_polygon_color",
           py::overload_cast<int, double, double, double, double>(
               &Mesh_object::set_per_polygon_color),
           py::arg("k_polygon"), py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"),
           "set_per_polygon_color(k_polygon, r, g, b, a) -> int: sets one polygon's colour, "
           "setting up per-polygon colours first when needed. Returns 0. Raises quillmoor.Error "
           "when k_polygon is out of range.")
      .def(
          "get_per_vertex_color",
          [](const Mesh_object& mesh, int k) -> py::object {
            // The C++ member returns a status and writes the colour through four pointers. Python
            // gets a single value instead: the tuple on status 0, None otherwise, so these
            // starting zeros are never returned as if they were a stored colour.
            double r = 0, g = 0, b = 0, a = 0;
            if (mesh.get_per_vertex_color(k, &r, &g, &b, &a) != 0)
              return py::none();
            // Texture coordinates, bound next, are built in a fixed order:
            // set_intermediate_texture() to start, then the pairs, then one list of pair numbers
            // for each polygon. The first pair added gets number 0, so a single triangle takes
            // three pairs and then add_polygon_texture([0, 1, 2]). Since lists are matched to
            // polygons by position, leaving one out shifts the mapping of every later polygon.
            return py::make_tuple(r, g, b, a);
          },
          py::arg("k_vertex"), "(r, g, b, a), or None without per-vertex colours.")
      .def("set_intermediate_texture", py::overload_cast<>(&Mesh_object::set_intermediate_texture),
           "set_intermediate_texture() -> int: starts an empty texture mapping (no pairs, no "
           "corners). Returns 0.")
      .def("add_intermediate_texture", &Mesh_object::add_intermediate_texture, py::arg("u"),
           py::arg("v"),
           "add_intermediate_texture(u, v) -> int: appends a (u, v) pair to the pool; its number "
           "is the count of pairs before it. Returns 0.")
      .def("add_polygon_texture", &Mesh_object::add_polygon_texture, py::arg("pair_numbers"),
           "add_polygon_texture(pair_numbers) -> int: the pair numbers of the next polygon's "
           "corners, in corner order (polygons in polygon order). Returns 0.")
      .def("set_cube", emptying(&Mesh_object::set_cube),
           "set_cube() -> int: replaces this mesh by the unit cube [0, 1]^3 of six quads (normals "
           "into the cube). Returns 0. Raises BufferError while a vertices or PLY property array "
           "lives.")
      .def_static("build_cube", &Mesh_object::build_cube,
                  "build_cube() -> Mesh: the unit cube [0, 1]^3 of six quads, as quillmoor.cube().")
      .def_static("build_torus", &Mesh_object::build_torus, py::arg("R"), py::arg("r"),
                  py::arg("n"), py::arg("m"),
                  "build_torus(R, r, n, m) -> Mesh: the torus of quillmoor.torus(R, r, n, m).")
      .def_static("build_parametric_sphere", &Mesh_object::build_parametric_sphere, py::arg("n"),
                  py::arg("m"),
                  "build_parametric_sphere(n, m) -> Mesh: the sphere of quillmoor.sphere(n, m).")
      .def_static("build_icosahedron", &Mesh_object::build_icosahedron,
                  "build_icosahedron() -> Mesh: the regular icosahedron on the unit sphere.");
}

} // namespace

// Creates the Python class once and passes the same class object to each helper, which adds its
// share of the members. The class has to come first: the helpers need it, and pybind11 writes a
// function's signature when it is defined, so load, cube and the others below can name Mesh only
// because it is already registered. If two helpers define the same name, the later one becomes a
// further overload, tried after the earlier.
void bind_mesh(py::module_& module)
{
  py::class_<Mesh_object> c(module, "Mesh", mesh_doc);
  bind_python_members(c);
  bind_mesh_arrays(c);
  bind_cpp_files(c);
  bind_cpp_members(c);
  bind_cpp_polygons(c);
  bind_cpp_attributes(c);
  bind_vertex_queries(c);
  bind_rings(c);
  bind_mesh_properties(module, c);
  // The second name refers to the same class object, not to a subclass, so isinstance gives the
  // same answer under either name and a member added to one is there in both.
  module.attr("Mesh_object") = c;

  // The loader adds to a mesh that the caller already holds, so the mesh comes in as a reference
  // and its address is passed on. Passing None is refused by pybind11 before the lambda runs. For
  // textures the polygons must be those of the same OBJ file, because the corner data is matched
  // to them.
  py::class_<Mesh_object_loader>(module, "Mesh_object_loader",
                                 "Adds OBJ texture coordinates or COFF vertex colours to a mesh.")
      .def(py::init<>())
      .def(
          "load_obj_texture",
          [](const Mesh_object_loader& loader, const std::filesystem::path& path,
             Mesh_object& mesh) {
            // A file that cannot be read leaves the mesh empty.
            check_emptiable(mesh);
            // The check above has to be finished before this line: once the lock is released,
            // another Python thread can run, and the loader may empty the mesh that an array still
            // views.
            py::gil_scoped_release unlocked;
            return loader.load_obj_texture(path.string(), &mesh);
          },
          py::arg("path"), py::arg("mesh"),
          "load_obj_texture(path, mesh) -> int: adds the texture coordinates of the OBJ file (vt "
          "lines, f v/t corners) to mesh, whose polygons are the file's. Returns 0. Raises "
          "quillmoor.Error when the file cannot be read.")
      .def(
          "load_color_per_vertex_coff",
          [](Mesh_object_loader& loader, const std::filesystem::path& path, Mesh_object& mesh) {
            // The same order as for OBJ textures: the check for living arrays first, with the lock
            // held, then the file work without it.
            check_emptiable(mesh);
            py::gil_scoped_release unlocked;
            return loader.load_color_per_vertex_coff(path.string(), &mesh);
          },
          py::arg("path"), py::arg("mesh"),
          "load_color_per_vertex_coff(path, mesh) -> int: adds the per-vertex colours of the COFF "
          "file to mesh. Returns 0. Raises quillmoor.Error when the file cannot be read.");

  // Static for the same reason as save_doc: the text is put together at run time, and the c_str()
  // pointer given to module.def must stay valid after this function returns. A string literal
  // would need no such care, but it could not follow the format table.
  static const std::string load_doc =
      "Reads the mesh file at path, in the format of its extension (" + extension_sentence(false) +
      "), with the attributes the file holds.\nThe decimals of OFF, OBJ, G, ASCII PLY and STL "
      "files are read as floats (about seven digits),\nor with exact as the nearest double: "
      "coordinates such as 4512345.678901 keep every digit.";
  module.def("load", &load, py::arg("path"), py::arg("exact") = false, load_doc.c_str());
  // The module functions bind the same static builders as Mesh.build_cube and its siblings, so
  // both spellings give equal meshes, and each call returns a new one that Python owns.
  module.def("cube", &Mesh_object::build_cube, "The unit cube [0, 1]^3 of six quads.");
  module.def("torus", &Mesh_object::build_torus, py::arg("R"), py::arg("r"), py::arg("n"),
             py::arg("m"),
             "A torus around the z axis: centre-circle radius R, tube radius r, n steps around\n"
             "the tube and m around the axis (n, m >= 2).");
  // The vertex count follows from the arguments as n * m + 2, the 2 being the poles: sphere(3, 4)
  // has 14 vertices, and the smallest ring count, sphere(1, 4), gives 6, the corners of an
  // octahedron.
  module.def("sphere", &Mesh_object::build_parametric_sphere, py::arg("n"), py::arg("m"),
             "The unit sphere of n latitude rings of m vertices (n >= 1, m >= 2) and two poles.");
  module.def("icosahedron", &Mesh_object::build_icosahedron,
             "The regular icosahedron on the unit sphere.");
}

} // namespace python
} // namespace quillmoor
