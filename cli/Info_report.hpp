// The two forms of `quillmoor info` output for one file: aligned text and one JSON line.
#pragma once

#include "mesh/processing/Mesh_statistics.hpp"

#include <string>
#include <vector>

namespace quillmoor
{
namespace cli
{

struct Info_report {
  std::string file;
  std::string format; // e.g. "OFF", "COFF", "OBJ", "G"
  double load_seconds = 0;
  Mesh_statistics statistics;
  // The PLY properties the mesh keeps beside its attributes (Mesh_object::properties).
  struct Property {
    std::string element, name;
    std::string type; // "float", "list uchar int"
  };
  std::vector<Property> properties;

  // A line with the file name, then one indented "label  value" line per figure.
  std::string text() const;
  // One JSON object on one line, with the keys in a fixed order (numbers in %.9g).
  std::string json() const;
};

} // namespace cli
} // namespace quillmoor
