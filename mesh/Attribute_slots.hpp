// Names for the attribute slots of Mesh_object::v_parameter and their type codes, and the index
// helpers their readers and writers share. Internal to the library: the public API still takes
// and answers the plain ints (the layout is described in Mesh_object.hpp).
#pragma once

#include "../containers/Vector_parameter.hpp"

#include <climits>

namespace quillmoor
{

// The slot of each attribute kind in v_parameter.
enum Attribute_slot : int { normal_slot = 0, color_slot = 1, texture_slot = 2, polyline_slot = 3 };

// Type codes of the normal slot (integer list 0).
enum Normal_type : int { normals_per_polygon = 1, normals_per_vertex = 2, normals_per_corner = 3 };

// Type codes of the colour slot: per vertex and per polygon are the other way round from the
// normal codes.
enum Color_type : int { colors_per_vertex = 1, colors_per_polygon = 2, colors_per_corner = 3 };

// The one type code of the texture slot: a pair number per corner.
constexpr int texture_pairs_per_corner = 0;

// Position stride * k + j in a real list. A position beyond the int range saturates, so that
// the list's bounds test still rejects it instead of a wrapped position landing inside.
inline int list_position(long long k, int stride, int j)
{
  const long long p = stride * k + j;
  return p > INT_MAX ? INT_MAX : p < INT_MIN ? INT_MIN : static_cast<int>(p);
}

// Size of real list 0 of a slot, -1 when the slot has no real list.
inline int real_list_size(const Vector_parameter& slot)
{
  return slot.size_double() < 1 ? -1 : slot.size_double(0);
}

} // namespace quillmoor
