/// \file
/// Loaders that add what a file holds beside the geometry to an existing mesh: texture
/// coordinates from OBJ files and per-vertex colours from COFF files. Holds no data.
#pragma once

#include "Mesh_object.hpp"

#include <string>

namespace quillmoor
{

/// Adds texture coordinates (OBJ) or per-vertex colours (COFF) read from a file to a mesh already
/// loaded; it holds no data, so one loader serves any number of meshes.
class Mesh_object_loader
{
public:
  Mesh_object_loader();
  ~Mesh_object_loader();

  /// Appends the file's vt pairs to the mesh's pair pool (the file's first pair taking the
  /// next free number), then one list of pair numbers per face with v/t or v/t/n corners, in
  /// file order; faces with v or v//n corners add nothing. The mesh's polygons are not read:
  /// the lists line up with them only when the mesh was loaded from the same file and every
  /// face carries pair numbers. Returns 0.
  ///@{
  int load_obj_texture(const std::string& path, Mesh_object* mesh) const;
  int load_obj_texture(const char* path, Mesh_object* mesh) const;
  ///@}
  /// Sets up per-vertex colours for the mesh's vertex count, then gives vertex i the r g b a
  /// of the file's i-th vertex line x y z r g b a (unscaled; a line of six numbers has alpha
  /// 1). Faces are not read. Returns 0.
  /// When either load throws Failure (the throwing failure mode), it leaves the mesh empty, as
  /// after destroy().
  ///@{
  int load_color_per_vertex_coff(const std::string& path, Mesh_object* mesh);
  int load_color_per_vertex_coff(const char* path, Mesh_object* mesh);
  ///@}
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mesh_object_loader;
#endif
