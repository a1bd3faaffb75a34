// The paths and URIs of glTF files: a file's folder, the names its URIs give, and their
// percent encoding.
#pragma once

#include <string>

namespace quillmoor
{

class Gltf_uri
{
public:
  // The folder part of path, without its last slash; empty for a file in the working directory.
  static std::string folder_of(const std::string& path);
  // name in folder (name alone when folder is empty).
  static std::string joined(const std::string& folder, const std::string& name);
  // A relative path that stays inside its folder: not absolute, no .. component, no NUL.
  static bool stays_inside(const std::string& relative);
  // The URI with its %XX escapes made bytes (a % without two hex digits kept as it is).
  static std::string percent_decoded(const std::string& uri);
  // The name with every byte but letters, digits and -._~/ written as %XX.
  static std::string percent_encoded(const std::string& name);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Gltf_uri;
#endif
