// Mesh (Mesh_object) in Python: files, numpy arrays of its vertices, polygons and attributes,
// primitives, queries and merging, and the C++ members under their own names.
#include "common/rounded_pi.hpp"
#include "mesh/Attribute_slots.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/Mesh_object_loader.hpp"
#include "mesh/io/Mesh_formats.hpp"
#include "mesh/processing/Mesh_statistics.hpp"
#include "python/bindings.hpp"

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

using Index_array = py::array_t<int, py::array::c_style | py::array::forcecast>;

Read_precision precision_of(bool exact)
{
  return exact ? Read_precision::exact : Read_precision::single;
}

// Reads the file into mesh by its extension, without the interpreter lock; exact reads the
// decimals of text files as doubles.
void load_file(Mesh_object& mesh, const std::filesystem::path& path, bool exact)
{
  check_resizable(mesh.point_set);
  py::gil_scoped_release unlocked;
  mesh.load_mesh_file(path.string(), precision_of(exact));
}

void save_file(const Mesh_object& mesh, const std::filesystem::path& path, bool ascii, bool exact)
{
  py::gil_scoped_release unlocked;
  mesh.save_mesh_file(path.string(), ascii, precision_of(exact));
}

std::unique_ptr<Mesh_object> load(const std::filesystem::path& path, bool exact)
{
  auto mesh = std::make_unique<Mesh_object>();
  load_file(*mesh, path, exact);
  return mesh;
}

// The polygons of a (M, k) integer array or of a sequence of sequences, each corner a vertex
// number below vertex_count.
void add_polygons(Mesh_object& mesh, const py::object& polygons, int vertex_count)
{
  std::vector<int> corners;
  auto add = [&]() {
    for (int v : corners)
      if (v < 0 || v >= vertex_count)
        throw py::index_error("polygon " + std::to_string(mesh.connectivity.polygon_number()) +
                              " uses vertex " + std::to_string(v) + " of " +
                              std::to_string(vertex_count));
    mesh.add_polygon(corners);
  };
  if (py::isinstance<py::array>(polygons)) {
    const auto array = polygons.cast<py::array>();
    if (array.ndim() != 2)
      throw py::value_error("a polygon array must have shape (M, k)");
    if (array.dtype().kind() != 'i' && array.dtype().kind() != 'u')
      throw py::type_error("a polygon array must hold integers");
    const auto table = Index_array::ensure(array);
    const py::ssize_t rows = table.shape(0);
    const py::ssize_t columns = table.shape(1);
    const int* entry = table.data();
    corners.resize(static_cast<size_t>(columns));
    for (py::ssize_t r = 0; r < rows; ++r, entry += columns) {
      std::copy(entry, entry + columns, corners.begin());
      add();
    }
  } else {
    for (const py::handle polygon : polygons) {
      corners = py::cast<std::vector<int>>(polygon);
      add();
    }
  }
}

std::unique_ptr<Mesh_object> from_arrays(const Points& vertices, const py::object& polygons)
{
  if (vertices.ndim() != 2 || vertices.shape(1) != 3)
    throw py::value_error("vertices must be an array of shape (N, 3)");
  if (vertices.shape(0) > Connectivity::max_ring_vertices)
    throw py::value_error("too many vertices");
  const int count = static_cast<int>(vertices.shape(0));
  auto mesh = std::make_unique<Mesh_object>();
  mesh->point_set.resize(count);
  std::copy(vertices.data(), vertices.data() + 3 * static_cast<size_t>(count),
            const_cast<double*>(mesh->point_set.get_vertex()));
  add_polygons(*mesh, polygons, count);
  mesh->build_connectivity_index();
  return mesh;
}

// (sizes, indices): the corner count of each polygon and their corners one after the other.
py::tuple polygon_arrays(const Mesh_object& mesh)
{
  const int* index = mesh.connectivity.get_index();
  const int length = mesh.connectivity.size_index();
  std::vector<int> sizes;
  std::vector<int> corners;
  corners.reserve(static_cast<size_t>(length));
  int run = 0;
  for (int i = 0; i < length; ++i) {
    if (index[i] == -1) {
      sizes.push_back(run);
      run = 0;
    } else {
      corners.push_back(index[i]);
      ++run;
    }
  }
  if (run > 0)
    sizes.push_back(run);
  return py::make_tuple(py::array_t<int>(static_cast<py::ssize_t>(sizes.size()), sizes.data()),
                        py::array_t<int>(static_cast<py::ssize_t>(corners.size()), corners.data()));
}

py::array_t<int> triangle_array(const Mesh_object& mesh)
{
  const py::ssize_t count = mesh.get_triangle_number();
  return make_table<int>(count, 3, [&](int* out) {
    std::copy(mesh.get_index_triangulated(), mesh.get_index_triangulated() + 3 * count, out);
  });
}

// Runs build (a normal builder) without the interpreter lock, then copies count normals read by
// normal(k).
template <class Build, class Read>
py::array_t<double> normal_table(Build build, py::ssize_t count, Read normal)
{
  {
    py::gil_scoped_release unlocked;
    build();
  }
  return make_table<double>(count, 3, [&](double* out) {
    for (py::ssize_t k = 0; k < count; ++k) {
      const V_3D n = normal(static_cast<int>(k));
      *out++ = n.x;
      *out++ = n.y;
      *out++ = n.z;
    }
  });
}

// Whether the mesh holds count normals of the type.
bool holds_normals(const Mesh_object& mesh, int type, int count)
{
  return mesh.normal_type() == type &&
         real_list_size(mesh.v_parameter[normal_slot]) == 3 * static_cast<long long>(count);
}

// Whether the normals the mesh holds are what build_held computes now: normals a getter or a
// build left, not ones from a file or the user. The mesh's normals are left as they were.
template <class Build> bool holds_computed_normals(Mesh_object& mesh, Build build_held)
{
  const Vector_parameter held = mesh.v_parameter[normal_slot];
  try {
    py::gil_scoped_release unlocked;
    build_held();
  } catch (...) {
    mesh.v_parameter[normal_slot] = held;
    throw;
  }
  const bool same = mesh.v_parameter[normal_slot].get_double(0) == held.get_double(0);
  mesh.v_parameter[normal_slot] = held;
  return same;
}

// The normals of one kind (type, count of them, built by build and read by read): the ones the
// mesh holds when it holds that kind; otherwise computed, and kept in the mesh when it held no
// normals or only computed ones of the other kind (built by build_other). Normals read from a
// file or set by the user are never replaced: then the result is computed beside them.
template <class Build, class Build_other, class Read>
py::array_t<double> held_normals(Mesh_object& mesh, int type, int other_type, int other_count,
                                 py::ssize_t count, Build build, Build_other build_other, Read read)
{
  if (holds_normals(mesh, type, static_cast<int>(count)))
    return normal_table([] {}, count, read);
  if (mesh.normal_type() == -1 ||
      (holds_normals(mesh, other_type, other_count) && holds_computed_normals(mesh, build_other)))
    return normal_table(build, count, read);
  const Vector_parameter held = mesh.v_parameter[normal_slot];
  py::array_t<double> result;
  try {
    result = normal_table(build, count, read);
  } catch (...) {
    mesh.v_parameter[normal_slot] = held;
    throw;
  }
  mesh.v_parameter[normal_slot] = held;
  return result;
}

py::array_t<double> vertex_normals(Mesh_object& mesh)
{
  return held_normals(
      mesh, normals_per_vertex, normals_per_polygon, mesh.polygon_number(),
      mesh.get_vertex_number(), [&] { mesh.build_normal_per_vertex(); },
      [&] { mesh.build_normal_per_polygon(); }, [&](int k) { return mesh.get_vertex_normal(k); });
}

py::array_t<double> polygon_normals(Mesh_object& mesh)
{
  return held_normals(
      mesh, normals_per_polygon, normals_per_vertex, mesh.get_vertex_number(),
      mesh.polygon_number(), [&] { mesh.build_normal_per_polygon(); },
      [&] { mesh.build_normal_per_vertex(); }, [&](int k) { return mesh.get_polygon_normal(k); });
}

py::array_t<double> compute_vertex_normals(Mesh_object& mesh)
{
  return normal_table([&] { mesh.build_normal_per_vertex(); }, mesh.get_vertex_number(),
                      [&](int k) { return mesh.get_vertex_normal(k); });
}

// Stores the (V, 3) normals as the mesh's per-vertex normals, as given (not normalised).
void set_vertex_normals(Mesh_object& mesh, const Points& normals)
{
  const int count = mesh.get_vertex_number();
  if (normals.ndim() != 2 || normals.shape(0) != count || normals.shape(1) != 3)
    throw py::value_error("vertex normals must be an array of shape (V, 3)");
  const double* n = normals.data();
  {
    py::gil_scoped_release unlocked;
    mesh.build_normal_per_vertex();
  }
  for (int k = 0; k < count; ++k, n += 3)
    mesh.set_vertex_normal(k, V_3D(n[0], n[1], n[2]));
}

py::array_t<double> corner_normals(Mesh_object& mesh, double crease_degrees)
{
  // In radians, as the library turns an angle in degrees into radians.
  const double crease = rounded_pi * crease_degrees / 180;
  std::vector<std::pair<int, int>> corners;
  for (int p = 0; p < mesh.polygon_number(); ++p)
    for (int j = 0; j < mesh.polygon_size(p); ++j)
      corners.emplace_back(p, j);
  return normal_table(
      [&] { mesh.build_normal_intermediate(crease); }, static_cast<py::ssize_t>(corners.size()),
      [&](int k) {
        return mesh.get_polygon_and_vertex_normal(corners[k].first, corners[k].second);
      });
}

py::array_t<double> compute_polygon_normals(Mesh_object& mesh, const py::object& crease)
{
  if (!crease.is_none())
    return corner_normals(mesh, crease.cast<double>());
  return normal_table([&] { mesh.build_normal_per_polygon(); }, mesh.polygon_number(),
                      [&](int k) { return mesh.get_polygon_normal(k); });
}

py::object vertex_colors(const Mesh_object& mesh)
{
  const int count = mesh.get_vertex_number();
  if (mesh.color_type() != colors_per_vertex || count == 0)
    return py::none();
  double r = 0, g = 0, b = 0, a = 0;
  if (mesh.get_per_vertex_color(0, &r, &g, &b, &a) != 0)
    return py::none();
  return make_table<double>(count, 4, [&](double* out) {
    for (int k = 0; k < count; ++k, out += 4)
      mesh.get_per_vertex_color(k, out, out + 1, out + 2, out + 3);
  });
}

void set_vertex_colors(Mesh_object& mesh, const Points& colors)
{
  const int count = mesh.get_vertex_number();
  if (colors.ndim() != 2 || colors.shape(0) != count || colors.shape(1) != 4)
    throw py::value_error("vertex colours must be an array of shape (V, 4)");
  const double* c = colors.data();
  mesh.set_per_vertex_color();
  for (int k = 0; k < count; ++k, c += 4)
    mesh.set_per_vertex_color(k, c[0], c[1], c[2], c[3]);
}

// (uv, corners): the (u, v) pairs and the pair number of every corner in corner order; None
// without texture coordinates.
py::object texture_coordinates(const Mesh_object& mesh)
{
  if (mesh.texture_type() == -1)
    return py::none();
  const Vector_parameter& slot = mesh.v_parameter[texture_slot];
  const double_vector& pairs = slot.get_double(0);
  const int_vector& numbers = slot.get_int(2);
  const py::ssize_t pair_count = pairs.size() / 2;
  auto uv = make_table<double>(pair_count, 2, [&](double* out) {
    for (int i = 0; i < 2 * pair_count; ++i)
      out[i] = pairs[i];
  });
  std::vector<int> corners;
  for (int i = 0; i < numbers.size(); ++i)
    if (numbers[i] != -1)
      corners.push_back(numbers[i]);
  return py::make_tuple(uv,
                        py::array_t<int>(static_cast<py::ssize_t>(corners.size()), corners.data()));
}

py::object bounding_box(const Mesh_object& mesh)
{
  const int count = mesh.get_vertex_number();
  if (count == 0)
    return py::none();
  const double* p = mesh.point_set.get_vertex();
  return make_table<double>(2, 3, [&](double* box) {
    std::copy(p, p + 3, box);
    std::copy(p, p + 3, box + 3);
    for (int k = 1; k < count; ++k)
      for (int d = 0; d < 3; ++d) {
        const double x = p[3 * k + d];
        box[d] = std::min(box[d], x);
        box[3 + d] = std::max(box[3 + d], x);
      }
  });
}

// The figures of `quillmoor info`, under the keys of its JSON form.
py::dict info(const Mesh_object& mesh)
{
  Mesh_statistics s;
  {
    py::gil_scoped_release unlocked;
    s = compute_statistics(mesh);
  }
  auto triple = [](const double* v) { return py::make_tuple(v[0], v[1], v[2]); };
  py::dict sizes;
  for (const auto& entry : s.polygon_sizes)
    sizes[py::int_(entry.first)] = entry.second;
  py::dict figures;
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
  figures["bounding_box"] = s.has_bounding_box
                                ? py::object(py::dict(py::arg("min") = triple(s.box_min),
                                                      py::arg("max") = triple(s.box_max)))
                                : py::object(py::none());
  figures["diagonal"] = s.diagonal;
  figures["normals"] = s.normals;
  figures["colors"] = s.colors;
  figures["texture_pairs"] = s.texture_pairs;
  figures["area"] = s.area;
  figures["volume"] = s.has_volume ? py::object(py::float_(s.volume)) : py::object(py::none());
  figures["normals_outward"] =
      s.has_volume ? py::object(py::bool_(s.outward)) : py::object(py::none());
  return figures;
}

py::array_t<int> index_array(const std::vector<int>& list)
{
  return py::array_t<int>(static_cast<py::ssize_t>(list.size()), list.data());
}

Mesh_object merged(const Mesh_object& a, const Mesh_object& b)
{
  Mesh_object sum = a + b;
  sum.build_connectivity_index();
  return sum;
}

std::string describe(const Mesh_object& mesh)
{
  return "<quillmoor.Mesh '" + mesh.name + "': " + std::to_string(mesh.get_vertex_number()) +
         " vertices, " + std::to_string(mesh.connectivity.polygon_number()) + " polygons>";
}

const char* mesh_doc =
    "A polygon mesh: vertices, polygons (each a list of vertex numbers from 0), attributes and\n"
    "a name. Also available as quillmoor.Mesh_object, with the C++ members under their own\n"
    "names. Members that read the polygon tables (triangles, normals, rings) need them\n"
    "current: load, from_arrays, the primitives and a + b leave them so; after add_polygon\n"
    "call build_connectivity_index().";

const char* vertices_doc =
    "The vertices as a (V, 3) float64 array over the mesh's own storage: no copy, the array\n"
    "keeps the mesh alive and writing into it moves the vertices. While such an array (or one\n"
    "made from it) lives, members that add or remove vertices raise BufferError, since they\n"
    "would move the storage.";

// The format table's extensions as a sentence lists them (".off, .obj, .ply or .stl"): those
// save writes when writable.
std::string extension_sentence(bool writable)
{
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
  c.def(py::init<>())
      .def_static("from_arrays", &from_arrays, py::arg("vertices"), py::arg("polygons"),
                  "A mesh of the (N, 3) vertices and the polygons: a (M, k) integer array or a\n"
                  "sequence of vertex-number sequences (at least three corners each).")
      .def("save", &save_file, py::arg("path"), py::arg("ascii") = false, py::arg("exact") = false,
           save_doc.c_str())
      .def_property_readonly(
          "vertices",
          [](py::object self) { return vertex_view(self, self.cast<Mesh_object&>().point_set); },
          vertices_doc)
      .def_property_readonly("polygons", &polygon_arrays,
                             "(sizes, indices): the corner count of each polygon and all corners "
                             "in order, as int32 arrays (copies).")
      .def_property_readonly("triangles", &triangle_array,
                             "The (T, 3) int32 vertex numbers of the fan triangulation.")
      .def_property("vertex_normals", &vertex_normals, &set_vertex_normals,
                    "The per-vertex normals as a (V, 3) float64 copy: the ones the mesh holds\n"
                    "(read from its file or assigned), else computed. Computed normals are kept\n"
                    "in the mesh unless it holds normals of another kind from a file or the\n"
                    "user, which are never replaced (compute_vertex_normals() does that).\n"
                    "Assigning a (V, 3) array stores it as given (ValueError for another shape).\n"
                    "Computing needs current polygon tables.")
      .def_property_readonly(
          "polygon_normals", &polygon_normals,
          "The per-polygon normals as a (P, 3) float64 copy: the ones the mesh\n"
          "holds (read from its file), else computed (unit vectors, right-hand\n"
          "rule over the first three corners). Computed normals are kept as for\n"
          "vertex_normals; compute_polygon_normals() replaces what it holds.")
      .def("compute_vertex_normals", &compute_vertex_normals,
           "Computes per-vertex normals (unit vectors: the equally weighted sum of the normals\n"
           "of the polygons around each vertex), replaces the mesh's normals by them and returns\n"
           "a (V, 3) float64 copy.")
      .def("compute_polygon_normals", &compute_polygon_normals, py::arg("crease") = py::none(),
           "Computes per-polygon normals, replaces the mesh's normals by them and returns a\n"
           "(P, 3) float64 copy. With crease (degrees), per-corner normals instead, as\n"
           "corner_normals(crease): a (C, 3) copy, corners in polygon order.")
      .def("corner_normals", &corner_normals, py::arg("crease_degrees"),
           "Computes per-corner normals with the crease angle in degrees (stored in the mesh)\n"
           "and returns a (C, 3) copy, corners in polygon order.")
      .def_property("vertex_colors", &vertex_colors, &set_vertex_colors,
                    "Per-vertex colours as a (V, 4) r, g, b, a copy, or None. Assigning a (V, 4)\n"
                    "array stores them.")
      .def_property_readonly("texture_coordinates", &texture_coordinates,
                             "(uv, corners): the (u, v) pairs and each corner's pair number in\n"
                             "corner order, or None.")
      .def_property_readonly("bounding_box", &bounding_box,
                             "[[min x, y, z], [max x, y, z]] over every vertex, or None when "
                             "there is none.")
      .def("info", &info,
           "The figures `quillmoor info` prints (counts, topology, bounding box, attributes,\n"
           "area, volume) as a dict with the keys of its JSON form; volume and\n"
           "normals_outward are None unless the mesh is closed and consistently oriented.")
      .def(
          "closest_vertex",
          [](const Mesh_object& mesh, const Points& points) {
            return map_points(points, [&](const V_3D& p) {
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
              int k = -1;
              return mesh.get_closest_distance(p, &k);
            });
          },
          py::arg("points"), "The distance from each point to the nearest vertex.")
      .def(
          "n_closest",
          [](const Mesh_object& mesh, const V_3D& point, int n) {
            return index_array(mesh.N_closest(point, n));
          },
          py::arg("point"), py::arg("n"),
          "The n nearest vertices at strictly increasing distances (as N_closest).")
      .def(
          "in_ball",
          [](const Mesh_object& mesh, const V_3D& center, double radius) {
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
  return [member](Mesh_object& mesh, Args... args) {
    check_resizable(mesh.point_set);
    return (mesh.*member)(args...);
  };
}

void bind_cpp_members(py::class_<Mesh_object>& c)
{
  using Read = int (Mesh_object::*)(const std::string&);
  auto reader = [&](const char* name, Read read, const char* doc) {
    c.def(
        name,
        [read](Mesh_object& mesh, const std::filesystem::path& path) {
          check_resizable(mesh.point_set);
          py::gil_scoped_release unlocked;
          return (mesh.*read)(path.string());
        },
        py::arg("path"), doc);
  };
  reader("load_off_file", static_cast<Read>(&Mesh_object::load_off_file),
         "load_off_file(path: str or os.PathLike) -> int: replaces the mesh by the OFF file's "
         "vertices "
         "and polygons (no attributes). Returns 0. Raises quillmoor.Error when the file cannot be "
         "read, BufferError while a vertices array lives.");
  reader("load_obj_file", static_cast<Read>(&Mesh_object::load_obj_file),
         "load_obj_file(path: str or os.PathLike) -> int: replaces the mesh by the OBJ file's "
         "vertices "
         "and polygons (no attributes). Returns 0. Raises quillmoor.Error when the file cannot be "
         "read, BufferError while a vertices array lives.");
  reader("load_g_file", static_cast<Read>(&Mesh_object::load_g_file),
         "load_g_file(path: str or os.PathLike) -> int: replaces the mesh by the G file's vertices "
         "and polygons (no attributes). Returns 0. Raises quillmoor.Error when the file cannot be "
         "read, BufferError while a vertices array lives.");
  c.def("load_mesh_file", &load_file, py::arg("path"), py::arg("exact") = false,
        "load_mesh_file(path: str or os.PathLike, exact=False) -> None: replaces the mesh by the "
        "file's, in the format of its extension (as quillmoor.load, exact too). Raises "
        "quillmoor.Error when the file cannot be read (the mesh is left empty), BufferError "
        "while a vertices array lives.")
      .def("save_mesh_file", &save_file, py::arg("path"), py::arg("ascii") = false,
           py::arg("exact") = false,
           "save_mesh_file(path, ascii=False, exact=False) -> None: as save().");
  c.def(
       "save_off_file",
       [](const Mesh_object& mesh, const std::filesystem::path& path) {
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
      .def("destroy", resizing(&Mesh_object::destroy),
           "destroy() -> int: empties polygons and vertices, drops every attribute and names the "
           "mesh \"NO_NAME\". Returns 0. Raises BufferError while a vertices array lives.")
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
           "bounding box by angle radians. Returns 0.")
      .def("add_vertex",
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
      .def("triangulate", &Mesh_object::triangulate,
           "triangulate() -> int: replaces every polygon by its fan triangles and rebuilds the "
           "tables. Returns 0. Needs current polygon tables (build_connectivity_index()).")
      .def("add_polygon", py::overload_cast<const std::vector<int>&>(&Mesh_object::add_polygon),
           py::arg("corners"),
           "add_polygon(corners: sequence of ints) -> int: appends a polygon of at least three "
           "vertex numbers (a repeated one warns); the tables are not rebuilt. Returns 0. Raises "
           "quillmoor.Error for fewer than three corners.")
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
      .def("set_polygon", &Mesh_object::set_polygon, py::arg("k_polygon"), py::arg("corners"),
           "set_polygon(k_polygon, corners) -> int: replaces the corners of polygon k_polygon and "
           "rebuilds the tables. Returns 0. Raises quillmoor.Error when k_polygon is out of range.")
      .def("find_polygon", &Mesh_object::find_polygon, py::arg("corners"),
           "find_polygon(corners) -> int: the first polygon with these vertices, whatever its "
           "first corner and orientation, or -1.")
      .def("get_polygon", &Mesh_object::get_polygon, py::arg("k_polygon"),
           "get_polygon(k_polygon) -> Polygon: the points of polygon k_polygon's corners. Raises "
           "quillmoor.Error when k_polygon is out of range.")
      .def("add_polygon_direct", resizing<const Polygon&>(&Mesh_object::add_polygon_direct),
           py::arg("polygon"),
           "add_polygon_direct(polygon: Polygon) -> int: appends the polygon's points as new "
           "vertices and a polygon over them; the tables are not rebuilt. Returns 0. Raises "
           "BufferError while a vertices array lives.")
      .def("build_normal_per_polygon", &Mesh_object::build_normal_per_polygon,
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
            double r = 0, g = 0, b = 0, a = 0;
            if (mesh.get_per_vertex_color(k, &r, &g, &b, &a) != 0)
              return py::none();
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
      .def("set_cube", resizing(&Mesh_object::set_cube),
           "set_cube() -> int: replaces this mesh by the unit cube [0, 1]^3 of six quads (normals "
           "into the cube). Returns 0. Raises BufferError while a vertices array lives.")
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

// The PLY properties of one element of a mesh (Mesh_object::properties), by name.
struct Property_table {
  py::object owner; // the Mesh
  std::string element;
  Mesh_object& mesh() const { return owner.cast<Mesh_object&>(); }
  Mesh_property* find(const std::string& name) const
  {
    for (Mesh_property& property : mesh().properties)
      if (property.element == element && property.name == name)
        return &property;
    return nullptr;
  }
};

py::dtype dtype_of(Ply_type type)
{
  switch (type) {
  case Ply_type::int8:
    return py::dtype::of<std::int8_t>();
  case Ply_type::uint8:
    return py::dtype::of<std::uint8_t>();
  case Ply_type::int16:
    return py::dtype::of<std::int16_t>();
  case Ply_type::uint16:
    return py::dtype::of<std::uint16_t>();
  case Ply_type::int32:
    return py::dtype::of<std::int32_t>();
  case Ply_type::uint32:
    return py::dtype::of<std::uint32_t>();
  case Ply_type::float32:
    return py::dtype::of<float>();
  default:
    return py::dtype::of<double>();
  }
}

// The PLY type of an array's values: its own where it is one, else the nearest wider one.
Ply_type ply_type_of(const py::dtype& dtype)
{
  for (int t = 0; t <= static_cast<int>(Ply_type::float64); ++t)
    if (dtype.equal(dtype_of(static_cast<Ply_type>(t))))
      return static_cast<Ply_type>(t);
  const char kind = dtype.kind();
  if (kind == 'f')
    return Ply_type::float64;
  if (kind == 'i')
    return Ply_type::int32;
  if (kind == 'u' || kind == 'b')
    return kind == 'b' ? Ply_type::uint8 : Ply_type::uint32;
  throw py::type_error("a PLY property holds numbers, not " +
                       std::string(py::str(py::handle(dtype))));
}

py::object property_values(const Property_table& table, const std::string& name)
{
  const Mesh_property* property = table.find(name);
  if (property == nullptr)
    throw py::key_error(name);
  const py::ssize_t size = static_cast<py::ssize_t>(Mesh_property::size_of(property->type));
  py::array values(dtype_of(property->type),
                   {static_cast<py::ssize_t>(property->values.size()) / size}, {size});
  std::copy(property->values.begin(), property->values.end(),
            static_cast<unsigned char*>(values.mutable_data()));
  if (!property->list)
    return std::move(values);
  return py::make_tuple(
      py::array_t<std::uint32_t>(static_cast<py::ssize_t>(property->counts.size()),
                                 property->counts.data()),
      values);
}

void set_property(const Property_table& table, const std::string& name, const py::array& given)
{
  Mesh_object& mesh = table.mesh();
  Mesh_property* property = table.find(name);
  const Ply_type type = property != nullptr ? property->type : ply_type_of(given.dtype());
  const py::array values =
      py::module_::import("numpy").attr("ascontiguousarray")(given, dtype_of(type));
  if (values.ndim() != 1)
    throw py::value_error("a PLY property takes a one-dimensional array");
  const std::size_t n = static_cast<std::size_t>(values.shape(0));
  const long long wanted = table.element == "vertex" ? mesh.get_vertex_number()
                           : table.element == "face" ? mesh.polygon_number()
                                                     : -1;
  if (wanted >= 0 && n != static_cast<std::size_t>(wanted))
    throw py::value_error("the " + table.element + " property " + name + " takes " +
                          std::to_string(wanted) + " values, not " + std::to_string(n));
  if (property == nullptr) {
    mesh.properties.push_back(Mesh_property());
    property = &mesh.properties.back();
    property->element = table.element;
    property->name = name;
    property->type = type;
  }
  property->list = false;
  property->counts.clear();
  const auto* bytes = static_cast<const unsigned char*>(values.data());
  property->values.assign(bytes, bytes + n * Mesh_property::size_of(type));
}

void bind_properties(py::module_& module, py::class_<Mesh_object>& c)
{
  py::class_<Property_table>(
      module, "Mesh_properties",
      "The PLY properties of one element of a mesh by name, those no attribute takes: a\n"
      "scalar property as a numpy array of its file type (a copy), a list property as a\n"
      "(lengths, values) pair. Assigning a one-dimensional array of one value per record sets\n"
      "or adds a property (in the existing property's type, else the array's).")
      .def("__getitem__", &property_values, py::arg("name"),
           "The property's values; KeyError when the element has none of that name.")
      .def("__setitem__", &set_property, py::arg("name"), py::arg("values"),
           "Sets the property; ValueError unless one value per record.")
      .def(
          "__delitem__",
          [](const Property_table& table, const std::string& name) {
            std::vector<Mesh_property>& all = table.mesh().properties;
            const Mesh_property* property = table.find(name);
            if (property == nullptr)
              throw py::key_error(name);
            all.erase(all.begin() + (property - all.data()));
          },
          py::arg("name"), "Removes the property.")
      .def(
          "__contains__",
          [](const Property_table& table, const std::string& name) {
            return table.find(name) != nullptr;
          },
          py::arg("name"), "Whether the element has a property of that name.")
      .def(
          "keys",
          [](const Property_table& table) {
            std::vector<std::string> names;
            for (const Mesh_property& property : table.mesh().properties)
              if (property.element == table.element)
                names.push_back(property.name);
            return names;
          },
          "The property names, in file order.")
      .def(
          "__iter__",
          [](const Property_table& table) { return py::iter(py::cast(table).attr("keys")()); },
          "The property names, in file order.")
      .def(
          "__len__",
          [](const Property_table& table) {
            return std::count_if(
                table.mesh().properties.begin(), table.mesh().properties.end(),
                [&](const Mesh_property& p) { return p.element == table.element; });
          },
          "The number of properties.");
  c.def_property_readonly(
       "vertex_properties",
       [](py::object self) {
         return Property_table{self, "vertex"};
       },
       "The PLY vertex properties no attribute takes (quality, custom floats), by name.")
      .def_property_readonly(
          "face_properties",
          [](py::object self) {
            return Property_table{self, "face"};
          },
          "The PLY face properties no attribute takes (label ...), by name.");
}

} // namespace

void bind_mesh(py::module_& module)
{
  py::class_<Mesh_object> c(module, "Mesh", mesh_doc);
  bind_python_members(c);
  bind_cpp_members(c);
  bind_vertex_queries(c);
  bind_rings(c);
  bind_properties(module, c);
  module.attr("Mesh_object") = c;

  py::class_<Mesh_object_loader>(module, "Mesh_object_loader",
                                 "Adds OBJ texture coordinates or COFF vertex colours to a mesh.")
      .def(py::init<>())
      .def(
          "load_obj_texture",
          [](const Mesh_object_loader& loader, const std::filesystem::path& path,
             Mesh_object& mesh) {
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
            py::gil_scoped_release unlocked;
            return loader.load_color_per_vertex_coff(path.string(), &mesh);
          },
          py::arg("path"), py::arg("mesh"),
          "load_color_per_vertex_coff(path, mesh) -> int: adds the per-vertex colours of the COFF "
          "file to mesh. Returns 0. Raises quillmoor.Error when the file cannot be read.");

  static const std::string load_doc =
      "Reads the mesh file at path, in the format of its extension (" + extension_sentence(false) +
      "), with the attributes the file holds.\nThe decimals of OFF, OBJ, G, ASCII PLY and STL "
      "files are read as floats (about seven digits),\nor with exact as the nearest double: "
      "coordinates such as 4512345.678901 keep every digit.";
  module.def("load", &load, py::arg("path"), py::arg("exact") = false, load_doc.c_str());
  module.def("cube", &Mesh_object::build_cube, "The unit cube [0, 1]^3 of six quads.");
  module.def("torus", &Mesh_object::build_torus, py::arg("R"), py::arg("r"), py::arg("n"),
             py::arg("m"),
             "A torus around the z axis: centre-circle radius R, tube radius r, n steps around\n"
             "the tube and m around the axis (n, m >= 2).");
  module.def("sphere", &Mesh_object::build_parametric_sphere, py::arg("n"), py::arg("m"),
             "The unit sphere of n latitude rings of m vertices (n >= 1, m >= 2) and two poles.");
  module.def("icosahedron", &Mesh_object::build_icosahedron,
             "The regular icosahedron on the unit sphere.");
}

} // namespace python
} // namespace quillmoor
