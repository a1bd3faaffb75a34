// The meshes of a glTF model, as tinygltf's parser gives it, read into mesh arrays.
#pragma once

#include "Mesh_arrays.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace tinygltf
{
class Model;
}

namespace quillmoor
{

// What is read and how is said at Gltf_format.
class Gltf_reader
{
public:
  // A buffer's bytes: its own data, or the part of a GLB file's BIN chunk it stands for.
  struct Buffer_bytes {
    const unsigned char* data;
    std::size_t size;
  };

  // Reads the model's meshes into out (emptied first by the caller). buffers: the bytes of
  // each of the model's buffers. path names the file in the messages, and image paths are
  // joined to its folder.
  static void read(const tinygltf::Model& model, const std::vector<Buffer_bytes>& buffers,
                   const std::string& path, Mesh_arrays& out);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Gltf_reader;
#endif
