// The quillmoor Python module: the library's meshes and geometry over numpy arrays.
#include "python/bindings.hpp"
#include <quillmoor/version.hpp>

// The compiled part of the package quillmoor (python/quillmoor/__init__.py takes its names).
PYBIND11_MODULE(_quillmoor, module)
{
  module.doc() =
      "Polygon meshes over numpy arrays.\n\n"
      "quillmoor.load(path) reads a mesh file, Mesh.from_arrays(vertices, polygons) builds one.\n"
      "Faults of the library raise quillmoor.Error (a RuntimeError) with the library's one-line\n"
      "message; its warnings go to the warnings module with category quillmoor.Warning.\n"
      "The C++ names (Mesh_object, Point_set, Connectivity, Segment, Triangle, Polygon) are\n"
      "available too.";
  // The names print as quillmoor.NAME in signatures and reprs, where users find them.
  module.attr("__name__") = "quillmoor";
  module.attr("__version__") = QUILLMOOR_VERSION_STRING;
  quillmoor::python::bind_failures(module);
  quillmoor::python::bind_geometry(module);
  quillmoor::python::bind_vertex_sets(module);
  quillmoor::python::bind_mesh(module);
  quillmoor::python::bind_render(module);
  quillmoor::python::bind_simplification(module);
  quillmoor::python::bind_progress(module);
}
