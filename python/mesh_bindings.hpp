// What the sources of the Mesh class share: the functions that add their members to it.
#pragma once

#include "mesh/Mesh_object.hpp"
#include "python/bindings.hpp"

#include <pybind11/pybind11.h>

namespace quillmoor
{
namespace python
{

// from_arrays and the numpy arrays of the vertices, polygons, triangles, normals, colours,
// texture coordinates and bounding box.
void bind_mesh_arrays(pybind11::class_<Mesh_object>& c);
// Mesh_properties and the vertex_properties and face_properties of the mesh.
void bind_mesh_properties(pybind11::module_& module, pybind11::class_<Mesh_object>& c);
// BufferError while a view of the mesh's PLY properties lives (see storage_view): the members
// that empty the mesh or load a file into it check first.
void check_properties_unviewed(const Mesh_object& mesh);
// BufferError while a view of the mesh's vertices, triangles or PLY properties lives.
inline void check_emptiable(const Mesh_object& mesh)
{
  check_resizable(mesh.point_set);
  check_index_resizable(mesh.connectivity);
  check_properties_unviewed(mesh);
}

} // namespace python
} // namespace quillmoor
