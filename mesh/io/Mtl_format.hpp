// MTL material libraries, as OBJ files name them with mtllib: each material's name, diffuse
// colour and diffuse picture, read and written.
#pragma once

#include "../Mesh_material.hpp"

#include <string>
#include <vector>

namespace quillmoor
{

/// Reader and writer of the part of MTL files a mesh keeps: `newmtl` names, `Kd` (one value
/// for grey or three), `d` (alpha, or `Tr` as 1 - alpha) and `map_Kd` (options such as `-s u v w`
/// passed over; the rest of the line is the picture's name, joined to the MTL file's folder
/// unless absolute). Every other statement is passed over; a statement before the first
/// `newmtl` too.
class Mtl_format
{
public:
  /// Appends the file's materials to materials; false (nothing appended) when the file cannot
  /// be opened. A Kd, d or Tr statement whose values are not numbers ends the process with one
  /// line naming the file and the line number (status 255).
  static bool read(const std::string& path, std::vector<Mesh_material>& materials);

  /// Writes the materials whole through a temporary file renamed over path: newmtl (the name,
  /// or material_K for material K without one), Kd, d, and map_Kd with the picture's path
  /// relative to the folder of path where the picture lies inside it. False when the file
  /// cannot be written.
  static bool write(const std::string& path, const std::vector<Mesh_material>& materials);

  /// The name a material is written and read under: its own, or material_K for number K.
  static std::string name_of(const std::vector<Mesh_material>& materials, std::size_t k);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mtl_format;
#endif
