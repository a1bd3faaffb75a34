// glTF files written from mesh arrays.
#pragma once

#include "Mesh_arrays.hpp"

#include <string>

namespace quillmoor
{

// What is written and how is said at Gltf_format::write.
class Gltf_writer
{
public:
  static bool write(const std::string& path, const Mesh_arrays& mesh, bool binary);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Gltf_writer;
#endif
