// A surface material of a mesh, as OBJ/MTL and glTF files describe one: a name, a base colour
// and the picture of that colour.
#pragma once

#include <string>

namespace quillmoor
{

/// One entry of Mesh_object::materials; polygons name it by its position in that table
/// (Mesh_object::polygon_materials).
///
/// The same fields serve both formats: an MTL `newmtl` name with its `Kd` and `map_Kd`, and a
/// glTF material's name with its `baseColorFactor` and `baseColorTexture` image.
struct Mesh_material {
  /// The name the file gives the material (may be empty for glTF).
  std::string name;
  /// Base (diffuse) colour r, g, b, a in 0..1: MTL `Kd` (alpha 1), glTF `baseColorFactor`.
  double base_color[4] = {1, 1, 1, 1};
  /// Path of the base-colour picture as it opens from the working directory: the reader joins
  /// the name the file gives (relative to the MTL or glTF file) to that file's folder. Empty
  /// when the material has no picture, or its picture is embedded in a glTF buffer.
  std::string texture_path;
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mesh_material;
#endif
