// Mesh_object texture pairs (attribute slot 2): the mapping, its pairs and access.
#include "mesh/Mesh_object.hpp"

#include "common/fail.hpp"
#include "mesh/Attribute_slots.hpp"

namespace quillmoor
{

namespace
{

// Position of u (j = 0) or v (j = 1) of pair t in the pool.
int pair_position(int t, int j)
{
  // Pairs lie one after another, so pair 5 has its u at 10 and its v at 11.
  return list_position(t, 2, j);
}

} // namespace

int Mesh_object::set_intermediate_texture()
{
  Vector_parameter& slot = attribute_slot(texture_slot);
  if (slot.size_double() < 1)
    slot.resize_double(1);
  // Starting the mapping discards the pairs of an earlier one; the corner list is emptied below as
  // well, since its numbers refer to this pool.
  slot.resize_double(0, 0);
  if (slot.size_int() < 1)
    slot.resize_int(3);
  if (slot.size_int(0) < 1)
    slot.resize_int(0, 1);
  // Integer list 1 holds the texture number alone, and list 2 the pair number of each corner, with
  // -1 after each polygon.
  slot.resize_int(1, 1);
  slot.resize_int(2, 0);
  slot.get_int(0, 0) = texture_pairs_per_corner;
  slot.get_int(1, 0) = -1;
  return 0;
}

int Mesh_object::set_texture_number(int texture_number)
{
  // The mapping is started only when it is not already in place, because starting it again would
  // drop the pairs and corners added so far.
  if (texture_type() != texture_pairs_per_corner)
    set_intermediate_texture();
  v_parameter[texture_slot].get_int(1, 0) = texture_number;
  return 0;
}

int Mesh_object::get_texture_number() const
{
  // The result -1 means either another mapping or a number not set yet.
  if (texture_type() != texture_pairs_per_corner)
    return -1;
  return v_parameter[texture_slot].get_int(1, 0);
}

int Mesh_object::add_polygon_texture(const std::vector<int>& pair_numbers)
{
  if (texture_type() != texture_pairs_per_corner)
    set_intermediate_texture();
  // Lookups find a corner by the polygon's place in the mesh's own index list, so polygons must be
  // added here in mesh order and with the same corner counts. After a first triangle, polygon 1
  // starts at 4 in both lists.
  int_vector& corners = v_parameter[texture_slot].get_int(2);
  corners.add(pair_numbers);
  corners.add(-1);
  return 0;
}

int Mesh_object::add_intermediate_texture(double u, double v)
{
  if (texture_type() != texture_pairs_per_corner)
    set_intermediate_texture();
  double_vector& pool = v_parameter[texture_slot].get_double(0);
  // The new pair's number is half the pool size before the call: 0 for the first pair, 1 for the
  // next.
  pool.add(u);
  pool.add(v);
  return 0;
}

int Mesh_object::set_intermediate_texture(int k_polygon, int k_index, double u, double v)
{
  const int n_vertex = vertex_number();
  const int n_polygon = polygon_number();
  if (k_index >= n_vertex || k_polygon >= n_polygon)
    quill_fail("Error in set_texture, k_vertex(%d),k_polygon(%d) is too large(%d)(%d)\n", k_index,
               k_polygon, n_vertex, n_polygon);
  if (texture_type() != texture_pairs_per_corner)
    set_intermediate_texture();
  Vector_parameter& slot = v_parameter[texture_slot];
  const int_vector& corners = slot.get_int(2);
  // Summed as long long so that a large k_index cannot overflow int. Right after a mapping is
  // started the corner list is empty, so every place fails the test below until
  // add_polygon_texture has filled it.
  const long long at = static_cast<long long>(get_polygon_access(k_polygon)) + k_index;
  if (at < 0 || at >= corners.size())
    quill_fail("Error in set_intermediate_texture, k_index(%d) is wrong size(%d)\n",
               static_cast<int>(at), corners.size());
  const int t = corners[static_cast<int>(at)];
  double_vector& pool = slot.get_double(0);
  // The pair itself is overwritten, so every corner that names pair t gets the new values.
  pool[pair_position(t, 0)] = u;
  pool[pair_position(t, 1)] = v;
  return 0;
}

int Mesh_object::get_intermediate_texture(int k_polygon, int k_index, double* u, double* v) const
{
  // These cases return -1 and leave u and v unwritten, while a bad place or pair number further
  // down fails with a message.
  if (texture_type() != texture_pairs_per_corner || k_index >= vertex_number() ||
      k_polygon >= polygon_number())
    return -1;
  const Vector_parameter& slot = v_parameter[texture_slot];
  const int_vector& corners = slot.get_int(2);
  const int access = get_polygon_access(k_polygon);
  const long long at = static_cast<long long>(access) + k_index;
  if (at < 0 || at >= corners.size())
    quill_fail("Error in get_intermediate_texture, k_index(%d) is wrong size(%d)\n",
               static_cast<int>(at), corners.size());
  const int t = corners[static_cast<int>(at)];
  const double_vector& pool = slot.get_double(0);
  // A negative t includes the closing -1, met when k_index equals the polygon's corner count. With
  // 6 values in the pool, t = 2 reads 4 and 5, and t = 3 fails.
  if (t < 0 || 2LL * t >= pool.size())
    quill_fail("Error in get_intermediate_texture in Mesh_object, texture_polygon %d in vertex %d "
               "has k_polyon_access %d, index %d, and array of texture has a size of %d\n",
               k_polygon, k_index, access, static_cast<int>(at), pool.size() / 2);
  *u = pool[2 * t];
  *v = pool[2 * t + 1];
  return 0;
}

int Mesh_object::get_texture_polygon_number() const
{
  if (texture_type() != texture_pairs_per_corner)
    return -1;
  int count = 0;
  // Each closing -1 counts as one polygon, so a polygon added with no pairs counts too.
  for (int t : v_parameter[texture_slot].get_int(2).get_vector())
    count += t == -1;
  return count;
}

} // namespace quillmoor
