// Mesh_object members for the polylines of attribute slot 3.
#include "mesh/Mesh_object.hpp"

#include "common/fail.hpp"
#include "mesh/Attribute_slots.hpp"

#include <algorithm>
#include <climits>

namespace quillmoor
{

// Keeps all polylines in one flat list, integer parameter 1 of the slot, where a -1 closes each
// polyline. set_polylines writes the slot whole, get_polylines gives an empty list while the slot
// or that parameter is absent, and polyline_number counts the -1 entries of that list: {0, 1, 2,
// -1, 3, 4, -1} gives 2.
std::vector<int> Mesh_object::get_polylines() const
{
  if (v_parameter.size() <= static_cast<std::size_t>(polyline_slot))
    return {};
  const Vector_parameter& slot = v_parameter[polyline_slot];
  if (slot.size_int() < 2)
    return {};
  return slot.get_int(1).get_vector();
}

int Mesh_object::polyline_number() const
{
  const std::vector<int> vertices = get_polylines();
  return static_cast<int>(std::count(vertices.begin(), vertices.end(), -1));
}

int Mesh_object::set_polylines(const std::vector<int>& vertices)
{
  if (vertices.size() > static_cast<std::size_t>(INT_MAX))
    quill_fail("ERROR in set_polylines, %zu vertex numbers are more than a list holds\n",
               vertices.size());
  if (vertices.empty()) {
    // The slot is blanked, not erased, so that later slots keep their positions.
    if (v_parameter.size() > static_cast<std::size_t>(polyline_slot))
      v_parameter[polyline_slot] = Vector_parameter();
    return 0;
  }
  Vector_parameter& slot = attribute_slot(polyline_slot);
  slot = Vector_parameter();
  slot.resize_int(2);
  slot.get_int(0).resize(1);
  slot.get_int(0, 0) = 0;
  slot.get_int(1).get_vector() = vertices;
  return 0;
}

} // namespace quillmoor
