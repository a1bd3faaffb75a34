// The quillmoor Python module's levels of detail: Mesh.simplify and quillmoor.lod_chain over the
// library's simplifier, run without the interpreter lock.
#include "mesh/processing/Simplification.hpp"

#include "bindings.hpp"

#include <pybind11/stl.h>

#include <optional>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace quillmoor
{
namespace python
{

namespace
{

// A Mesh as simplify made it, with the error it reached.
struct Simplified_mesh : Mesh_object {
  // The share of the input's bounding-box diagonal; simplified fills it in from the result.
  double error = 0;
};

// Takes the result apart by moving, so the mesh's data is not copied; the caller must not use the
// result's mesh afterwards.
Simplified_mesh simplified(Simplify_result&& result)
{
  Simplified_mesh mesh;
  // The cast selects Mesh_object's own assignment, which fills the base part; the error is set
  // separately.
  static_cast<Mesh_object&>(mesh) = std::move(result.mesh);
  mesh.error = result.error;
  return mesh;
}

// A limit left as None in Python arrives as an empty optional and is handed on empty, so the
// simplifier can tell it from a limit of 0.
Simplified_mesh simplify_mesh(const Mesh_object& mesh, std::optional<double> ratio,
                              std::optional<int> triangles, std::optional<double> error,
                              bool lock_boundary)
{
  Simplify_options options;
  options.ratio = ratio;
  options.target_triangles = triangles;
  options.max_error = error;
  options.lock_boundary = lock_boundary;
  // Declared outside the block so that it outlives the unlocked stretch and is turned into a Mesh
  // with the lock held again.
  Simplify_result result;
  {
    // Nothing in this block may touch a Python object. If simplify throws, leaving the block takes
    // the lock back before pybind11 turns the exception into a Python one.
    py::gil_scoped_release unlocked;
    result = simplify(mesh, options);
  }
  return simplified(std::move(result));
}

// The budgets were already copied out of the Python sequence when the arguments were converted, so
// the unlocked call works on plain C++ data.
std::vector<Simplified_mesh> mesh_lod_chain(const Mesh_object& mesh,
                                            const std::vector<int>& budgets)
{
  std::vector<Simplify_result> levels;
  {
    py::gil_scoped_release unlocked;
    levels = lod_chain(mesh, budgets);
  }
  std::vector<Simplified_mesh> meshes;
  // Keeps the order, so the mesh at position i belongs to budgets[i].
  for (Simplify_result& level : levels)
    meshes.push_back(simplified(std::move(level)));
  return meshes;
}

} // namespace

// Needs Mesh to be registered already, both as the base class named here and as the type that
// receives simplify.
void bind_simplification(py::module_& module)
{
  py::class_<Simplified_mesh, Mesh_object>(
      module, "SimplifiedMesh",
      "A Mesh made by Mesh.simplify or lod_chain, with the error it reached.")
      .def_readonly("error", &Simplified_mesh::error,
                    "The largest error of the collapses made, as a share of the input's "
                    "bounding-box diagonal.");
  py::object mesh_type = module.attr("Mesh");
  // Set as an attribute on the finished Mesh type. is_method makes it bind self like a method
  // defined with the class, and SimplifiedMesh is registered first so that the signature can name
  // it.
  mesh_type.attr("simplify") = py::cpp_function(
      &simplify_mesh, py::name("simplify"), py::is_method(mesh_type), py::arg("ratio") = py::none(),
      py::arg("triangles") = py::none(), py::arg("error") = py::none(),
      py::arg("lock_boundary") = false,
      "A new mesh reduced by edge collapses (polygons cut into triangles first) to at most the\n"
      "share ratio of the triangles, at most triangles of them, or no collapse with an error\n"
      "above error (a share of the bounding-box diagonal): the first one reached. Normals,\n"
      "colours and texture coordinates are kept, seams and creases too; lock_boundary keeps\n"
      "every boundary vertex. The result's .error is the largest error reached.");
  module.def("lod_chain", &mesh_lod_chain, py::arg("mesh"), py::arg("budgets"),
             "Levels of detail of the mesh: level i has at most budgets[i] triangles (budgets\n"
             "must not grow) and is made from level i - 1; each has its .error against the mesh.");
}

} // namespace python
} // namespace quillmoor
