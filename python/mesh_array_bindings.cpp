// Mesh (Mesh_object) in Python: its vertices, polygons and attributes as numpy arrays.
#include "common/rounded_pi.hpp"
#include "mesh/Attribute_slots.hpp"
#include "mesh/Mesh_object.hpp"
#include "python/mesh_bindings.hpp"

#include <pybind11/stl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace quillmoor
{
namespace python
{

namespace
{

using Index_array = py::array_t<int, py::array::c_style | py::array::forcecast>;

// The polygons of a (M, k) integer array or of a sequence of sequences, each corner a vertex
// number below vertex_count.
void add_polygons(Mesh_object& mesh, const py::object& polygons, int vertex_count)
{
  // One buffer serves every polygon: add reads it by reference, so each branch below fills corners
  // and then calls add.
  std::vector<int> corners;
  // The whole polygon is checked before it reaches the mesh, so a bad one is never stored in part.
  // With 4 vertices the numbers 0 to 3 pass and 4 raises. Polygons added earlier stay in the mesh,
  // which does no harm in from_arrays, where the exception destroys the unfinished mesh.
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
    // The kind is tested on the caller's own array, before the conversion below. That conversion
    // is a forced cast, which would quietly turn a vertex number of 1.7 into 1.
    if (array.dtype().kind() != 'i' && array.dtype().kind() != 'u')
      throw py::type_error("a polygon array must hold integers");
    // Brings other integer widths and memory layouts, such as int64 or a transposed array, to
    // packed rows of int, which the pointer walk below needs.
    const auto table = Index_array::ensure(array);
    const py::ssize_t rows = table.shape(0);
    const py::ssize_t columns = table.shape(1);
    const int* entry = table.data();
    // Every row of an array has the same length, so the buffer is sized once and copy then
    // overwrites it row by row.
    corners.resize(static_cast<size_t>(columns));
    for (py::ssize_t r = 0; r < rows; ++r, entry += columns) {
      std::copy(entry, entry + columns, corners.begin());
      add();
    }
  } else {
    for (const py::handle polygon : polygons) {
      // Each inner sequence sets its own length, so triangles and quadrilaterals can be mixed
      // here, which the array form cannot express. The cast throws if an item is not an integer;
      // floats are refused rather than truncated.
      corners = py::cast<std::vector<int>>(polygon);
      add();
    }
  }
}

// The vertices go in first, since add_polygons checks corners against their count, and the polygon
// tables are built once at the end. The unique_ptr frees the mesh if a step throws and otherwise
// hands it over to Python.
std::unique_ptr<Mesh_object> from_arrays(const Points& vertices, const py::object& polygons)
{
  if (vertices.ndim() != 2 || vertices.shape(1) != 3)
    throw py::value_error("vertices must be an array of shape (N, 3)");
  // Checked on the full-width shape before it is narrowed to int below; after the cast an
  // oversized count could already have wrapped to a small one.
  if (vertices.shape(0) > Connectivity::max_ring_vertices)
    throw py::value_error("too many vertices");
  const int count = static_cast<int>(vertices.shape(0));
  auto mesh = std::make_unique<Mesh_object>();
  // The storage must have its final size before the copy, which writes straight into it. The copy
  // length is worked out in size_t, because three times an int count need not fit in an int.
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
  // The index is one flat list in which -1 closes a polygon. For 0 1 2 -1 2 3 4 5 -1 the loop
  // gives sizes 3, 4 and corners 0 1 2 2 3 4 5. The sizes are what lets a caller cut the corners
  // apart again.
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
  // Counts a last polygon that no -1 closes; without this its corners would be in the second array
  // with no size to claim them.
  if (run > 0)
    sizes.push_back(run);
  // Built from a bare pointer with no base object, array_t copies the data, so the local vectors
  // may go away on return.
  return py::make_tuple(py::array_t<int>(static_cast<py::ssize_t>(sizes.size()), sizes.data()),
                        py::array_t<int>(static_cast<py::ssize_t>(corners.size()), corners.data()));
}

// The fan triangles: a read-only view of the index when its tables are left to their first use
// (untouched since the load) and every polygon is a triangle, which is then its own fan; else a
// copy of the triangle table.
py::array triangle_array(const py::object& self)
{
  Mesh_object& mesh = self.cast<Mesh_object&>();
  const Connectivity& connectivity = mesh.connectivity;
  if (connectivity.tables_due_over_triangles()) {
    // In this state each triangle takes four entries, its corners and a -1, so an index of 8
    // entries holds 2 triangles. The view steps over the -1 by its strides: four ints from row to
    // row, one int from column to column, with a width of 3.
    const py::ssize_t count = connectivity.size_index() / 4;
    // The key is the address of the mesh's connectivity, the identity under which the view is
    // counted as live. self is passed as owner so that the array keeps the Python mesh, and with
    // it this memory, alive.
    py::array view = storage_view(self, &mesh.connectivity, py::dtype::of<int>(), {count, 3},
                                  {py::ssize_t(4 * sizeof(int)), py::ssize_t(sizeof(int))},
                                  const_cast<int*>(connectivity.get_index()));
    // Makes numpy refuse writes through the view. The const_cast above is there to fit
    // storage_view's void pointer and does not mean that Python may edit the index; a slice of
    // this array is read-only as well.
    py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return view;
  }
  const py::ssize_t count = mesh.get_triangle_number();
  // The triangulated table has no separators, so it is copied as one run of 3 * count ints.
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
    // The inner braces matter: the lock is taken back when they close, also when build throws,
    // before make_table allocates a Python object. While unlocked, build must not touch Python;
    // the warning handler in failures.cpp takes the lock for itself.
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
  // The type alone is not enough: the list must also hold three numbers for each element now in
  // the mesh. For 8 vertices that is 24, so a list of another length is not taken for a full set.
  // The product is formed in long long to keep it from overflowing.
  return mesh.normal_type() == type &&
         real_list_size(mesh.v_parameter[normal_slot]) == 3 * static_cast<long long>(count);
}

// Whether the normals the mesh holds are what build_held computes now: normals a getter or a
// build left, not ones from a file or the user. The mesh's normals are left as they were.
template <class Build> bool holds_computed_normals(Mesh_object& mesh, Build build_held)
{
  // Saved first because build_held writes its result into this same slot. Both ways out of the
  // function put the saved normals back.
  const Vector_parameter held = mesh.v_parameter[normal_slot];
  try {
    py::gil_scoped_release unlocked;
    build_held();
  } catch (...) {
    // The release object belongs to the try block, so the interpreter lock is held again by the
    // time this handler runs. The mesh gets its normals back before the exception goes on.
    mesh.v_parameter[normal_slot] = held;
    throw;
  }
  // Must come before the slot is restored; afterwards the held normals would be compared with
  // themselves and always match.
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
  // The kind asked for is already there, so the builder is empty and the normals are just copied
  // out. This is what returns normals from a file or the user as they are.
  if (holds_normals(mesh, type, static_cast<int>(count)))
    return normal_table([] {}, count, read);
  // The tests run from cheap to costly: the last one rebuilds the other kind in full, so it is
  // reached only when a full set of that kind is held. When this passes, the new normals stay in
  // the mesh and the next request takes the shortcut above.
  if (mesh.normal_type() == -1 ||
      (holds_normals(mesh, other_type, other_count) && holds_computed_normals(mesh, build_other)))
    return normal_table(build, count, read);
  // Reached, for example, when vertex normals are asked of a mesh whose polygon normals came from
  // a file and differ from computed ones. The builder overwrites the slot, normal_table copies the
  // result out, and the file's normals then go back. Nothing is kept, so each such request
  // computes again.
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
  // The builder after the count makes the kind asked for. The second one makes the other kind, and
  // is used to tell whether polygon normals already in the mesh are merely computed.
  // polygon_normals passes the same pieces the other way round.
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
  // Goes straight to normal_table, without the checks of held_normals, so normals from a file or
  // the user are overwritten and the new ones stay.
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
    // Run for its effect on the slot, which then holds per-vertex normals for the whole mesh; the
    // loop below replaces the computed values one by one. The shape was checked before this, so a
    // refused array leaves the old normals in place.
    mesh.build_normal_per_vertex();
  }
  for (int k = 0; k < count; ++k, n += 3)
    mesh.set_vertex_normal(k, V_3D(n[0], n[1], n[2]));
}

py::array_t<double> corner_normals(Mesh_object& mesh, double crease_degrees)
{
  // In radians, as the library turns an angle in degrees into radians.
  const double crease = rounded_pi * crease_degrees / 180;
  // normal_table asks for normals by one running number, and this list turns that number into a
  // polygon and a corner. With a triangle followed by a quadrilateral, numbers 0 to 2 are the
  // triangle's corners and number 4 is corner 1 of polygon 1.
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
  // Tests for None and not for zero, so a crease of 0 degrees still gives per-corner normals. The
  // two branches return different row counts: one per corner with a crease, one per polygon
  // without.
  if (!crease.is_none())
    return corner_normals(mesh, crease.cast<double>());
  return normal_table([&] { mesh.build_normal_per_polygon(); }, mesh.polygon_number(),
                      [&](int k) { return mesh.get_polygon_normal(k); });
}

py::object vertex_colors(const Mesh_object& mesh)
{
  const int count = mesh.get_vertex_number();
  // The empty mesh is ruled out here because the probe below reads vertex 0.
  if (mesh.color_type() != colors_per_vertex || count == 0)
    return py::none();
  double r = 0, g = 0, b = 0, a = 0;
  // A trial read: if vertex 0 has no colour to give, the answer is None before any array is made.
  // The four values are discarded, and the loop reads vertex 0 again.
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
  // Four columns are required, so alpha must be given. The check comes before the first change to
  // the mesh, and an array of the wrong shape leaves its colours as they were.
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
  // The coordinates are stored flat as u, v, u, v, so 6 numbers are 3 pairs. Corners may share a
  // pair, so this count need not match the vertices or the corners.
  const py::ssize_t pair_count = pairs.size() / 2;
  auto uv = make_table<double>(pair_count, 2, [&](double* out) {
    for (int i = 0; i < 2 * pair_count; ++i)
      out[i] = pairs[i];
  });
  std::vector<int> corners;
  // Drops the -1 separators, as polygon_arrays does for vertex numbers: 0 1 2 -1 2 1 3 -1 becomes
  // 0 1 2 2 1 3.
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
    // Both rows start from vertex 0, which is why an empty mesh has to return earlier and the loop
    // can begin at 1. Starting from zeros would pull the origin into every box. For (1, 2, 3) and
    // (4, 0, 5) the result is (1, 0, 3) and (4, 2, 5).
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

const char* vertices_doc =
    "The vertices as a (V, 3) float64 array over the mesh's own storage: no copy, the array\n"
    "keeps the mesh alive and writing into it moves the vertices. While such an array (or one\n"
    "made from it) lives, members that add or remove vertices raise BufferError, since they\n"
    "would move the storage.";

} // namespace

void bind_mesh_arrays(py::class_<Mesh_object>& c)
{
  // The vertices and triangles getters take self as a Python object rather than a Mesh_object
  // reference, because their arrays may lie over the mesh's memory and need that object as owner.
  // The other getters return copies and take the mesh itself.
  c.def_static("from_arrays", &from_arrays, py::arg("vertices"), py::arg("polygons"),
               "A mesh of the (N, 3) vertices and the polygons: a (M, k) integer array or a\n"
               "sequence of vertex-number sequences (at least three corners each).")
      .def_property_readonly(
          "vertices",
          [](py::object self) { return vertex_view(self, self.cast<Mesh_object&>().point_set); },
          vertices_doc)
      .def_property_readonly("polygons", &polygon_arrays,
                             "(sizes, indices): the corner count of each polygon and all corners "
                             "in order, as int32 arrays (copies).")
      .def_property_readonly(
          "triangles", &triangle_array,
          "The (T, 3) int32 vertex numbers of the fan triangulation. For a triangle mesh loaded\n"
          "by quillmoor.load or load_mesh_file, until something reads its polygon tables\n"
          "(polygon_number(), normals, rings, info, any edit of the polygons), it is a read-only\n"
          "view of the mesh's own polygon index, no copy: the array keeps the mesh alive, edits\n"
          "in place (flip_polygon, set_index) show through it, and while it (or an array made\n"
          "from it) lives, members that change the polygon index or empty the mesh raise\n"
          "BufferError, since they would move it. Otherwise a copy.")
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
                             "there is none.");
}

} // namespace python
} // namespace quillmoor
