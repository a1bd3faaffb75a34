// A PLY property that no attribute slot takes, kept on the mesh with its file type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmoor
{

/// The scalar types of PLY properties, by their size and kind.
enum class Ply_type : unsigned char { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

/// One property of a PLY element that the mesh has no slot for (a vertex `quality`, a face
/// `label`, the custom floats of a point-based scene, or any property of an element other than
/// vertex and face), kept as it was read so that a PLY save writes it back in its type.
///
/// A scalar property holds one value per record of its element; a list property holds
/// `counts[r]` values for record r, one after the other. PLY saves write the properties of
/// vertex and face after the slots' own, in the order of Mesh_object::properties, and every
/// other element after face, when the number of records still matches the element's (the
/// vertex or polygon count, for vertex and face).
struct Mesh_property {
  /// The element the property belongs to: "vertex", "face" or another element's name.
  std::string element;
  /// The property's name as the header gives it.
  std::string name;
  /// The type of each value (of each list item, for a list).
  Ply_type type = Ply_type::float32;
  /// Whether each record holds a list of values.
  bool list = false;
  /// The type of the list lengths, for a list.
  Ply_type count_type = Ply_type::uint8;
  /// The values in host byte order, `size_of(type)` bytes each, records one after the other.
  std::vector<unsigned char> values;
  /// The length of each record's list, for a list; empty otherwise.
  std::vector<std::uint32_t> counts;

  /// Bytes of one value of type t.
  static std::size_t size_of(Ply_type t)
  {
    static constexpr std::size_t sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return sizes[static_cast<int>(t)];
  }
  /// The PLY word of type t: "char", "uchar", "short", "ushort", "int", "uint", "float",
  /// "double".
  static const char* type_name(Ply_type t)
  {
    static const char* const names[] = {"char", "uchar", "short", "ushort",
                                        "int",  "uint",  "float", "double"};
    return names[static_cast<int>(t)];
  }
  /// The number of records the property holds values for.
  std::size_t records() const { return list ? counts.size() : values.size() / size_of(type); }
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mesh_property;
using quillmoor::Ply_type;
#endif
