// Mesh_object colours (attribute slot 1): set-up, per-element access and alpha.
#include "mesh/Mesh_object.hpp"

#include "common/fail.hpp"
#include "mesh/Attribute_slots.hpp"

#include <climits>

namespace quillmoor
{

namespace
{

// Position 4k + j of the r, g, b, a values of entry k.
int position(long long k, int j)
{
  return list_position(k, 4, j);
}

void write_color(double_vector& colors, long long k, double r, double g, double b, double a)
{
  colors[position(k, 0)] = r;
  colors[position(k, 1)] = g;
  colors[position(k, 2)] = b;
  colors[position(k, 3)] = a;
}

void read_color(const double_vector& colors, long long k, double* r, double* g, double* b,
                double* a)
{
  *r = colors[position(k, 0)];
  *g = colors[position(k, 1)];
  *b = colors[position(k, 2)];
  *a = colors[position(k, 3)];
}

// Whether the slot holds colours of the type asked for (is_type) in a real list of the four values
// of each of count entries.
bool laid_out(const Vector_parameter& slot, bool is_type, long long count)
{
  return is_type && real_list_size(slot) == 4 * count;
}

// The per-corner layout: also int list 1 holds the first corner of each of n_polygon polygons,
// and the real list 4 values for each polygon and vertex.
bool corners_laid_out(const Vector_parameter& slot, bool is_type, int n_polygon, int n_vertex)
{
  return is_type && slot.size_int() >= 2 && slot.size_int(1) == n_polygon &&
         laid_out(slot, true, static_cast<long long>(n_polygon) * n_vertex);
}

// Reads entry k of a slot laid out as above; -1, reading nothing, otherwise.
int read_listed_color(const Vector_parameter& slot, bool is_type, long long count, long long k,
                      double* r, double* g, double* b, double* a)
{
  if (!laid_out(slot, is_type, count))
    return -1;
  read_color(slot.get_double(0), k, r, g, b, a);
  return 0;
}

// Gives the colour slot its type and a real list 0 of n values, keeping stored values in place.
void set_up(Vector_parameter& slot, int type, long long n, const char* operation)
{
  // The 4 * P * V values of the per-corner layout outgrow an int array on large meshes.
  if (n > INT_MAX)
    quill_fail("Error in %s in Mesh_object, %lld colour values exceed the largest array\n",
               operation, n);
  if (slot.size_double() < 1)
    slot.resize_double(1);
  slot.resize_double(0, static_cast<int>(n));
  if (slot.size_int() < 1)
    slot.resize_int(1);
  if (slot.size_int(0) < 1)
    slot.resize_int(0, 1);
  slot.get_int(0, 0) = type;
}

} // namespace

int Mesh_object::set_per_vertex_color()
{
  set_up(attribute_slot(color_slot), colors_per_vertex, 4LL * vertex_number(),
         "set_per_vertex_color");
  return 0;
}

int Mesh_object::set_per_polygon_color()
{
  set_up(attribute_slot(color_slot), colors_per_polygon, 4LL * polygon_number(),
         "set_per_polygon_color");
  return 0;
}

int Mesh_object::set_per_polygon_and_vertex_color()
{
  Vector_parameter& slot = attribute_slot(color_slot);
  const int n_polygon = polygon_number();
  set_up(slot, colors_per_corner, 4LL * n_polygon * vertex_number(),
         "set_per_polygon_and_vertex_color");
  if (slot.size_int() < 2)
    slot.resize_int(2);
  // Exactly P entries: a longer list, left from a mesh with more polygons, would make every
  // later read of these colours fail its size test.
  slot.resize_int(1, n_polygon);
  int corner = 0;
  for (int p = 0; p < n_polygon; ++p) {
    slot.get_int(1, p) = corner;
    corner += connectivity.polygon_size(p);
  }
  return 0;
}

int Mesh_object::set_per_vertex_color(int k_vertex, double r, double g, double b, double a)
{
  if (!laid_out(v_parameter[color_slot], color_type() == colors_per_vertex, vertex_number()))
    set_per_vertex_color();
  write_color(v_parameter[color_slot].get_double(0), k_vertex, r, g, b, a);
  return 0;
}

int Mesh_object::set_per_vertex_color(int k_polygon, int k_index, double r, double g, double b,
                                      double a)
{
  return set_per_vertex_color(connectivity.get_index(k_polygon, k_index), r, g, b, a);
}

int Mesh_object::set_per_polygon_color(int k_polygon, double r, double g, double b, double a)
{
  if (!laid_out(v_parameter[color_slot], color_type() == colors_per_polygon, polygon_number()))
    set_per_polygon_color();
  write_color(v_parameter[color_slot].get_double(0), k_polygon, r, g, b, a);
  return 0;
}

int Mesh_object::set_per_polygon_and_vertex_color(int k_polygon, int k_index, double r, double g,
                                                  double b, double a)
{
  const int n_polygon = polygon_number();
  if (!corners_laid_out(v_parameter[color_slot], color_type() == colors_per_corner, n_polygon,
                        vertex_number()))
    set_per_polygon_and_vertex_color();
  Vector_parameter& slot = v_parameter[color_slot];
  const long long corner = static_cast<long long>(slot.get_int(1, k_polygon)) + k_index;
  const int size = slot.size_double(0);
  if (4 * corner + 3 >= size)
    quill_fail("Error in set_per_polygon_and_vertex_color(%d,%d,%f,%f,%f,%f), size are not ok "
               "%d-%d\n",
               k_polygon, k_index, r, g, b, a, position(corner, 3), size);
  write_color(slot.get_double(0), corner, r, g, b, a);
  return 0;
}

int Mesh_object::fill_color(double r, double g, double b, double a)
{
  const int n_vertex = vertex_number();
  if (!laid_out(v_parameter[color_slot], color_type() == colors_per_vertex, n_vertex))
    set_per_vertex_color();
  // The array now holds exactly 4 * V values, so every position below is in range.
  double* color = n_vertex > 0 ? &v_parameter[color_slot].get_double(0)[0] : nullptr;
  for (int i = 0; i < n_vertex; ++i, color += 4) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
  }
  return 0;
}

int Mesh_object::fill_color_rgb_coordinates()
{
  const V_3D extent = point_set.get_size_set();
  const V_3D low = point_set.get_min_point();
  set_per_vertex_color();
  const int n_vertex = vertex_number();
  for (int i = 0; i < n_vertex; ++i) {
    const V_3D point = point_set(i);
    set_per_vertex_color(i, (point.x - low.x) / extent.x, (point.y - low.y) / extent.y,
                         (point.z - low.z) / extent.z, 1);
  }
  return 0;
}

int Mesh_object::get_per_vertex_color(int k_vertex, double* r, double* g, double* b,
                                      double* a) const
{
  return read_listed_color(v_parameter[color_slot], color_type() == colors_per_vertex,
                           vertex_number(), k_vertex, r, g, b, a);
}

int Mesh_object::get_per_vertex_color(int k_polygon, int k_index, double* r, double* g, double* b,
                                      double* a) const
{
  return get_per_vertex_color(connectivity.get_index(k_polygon, k_index), r, g, b, a);
}

int Mesh_object::get_per_polygon_color(int k_polygon, double* r, double* g, double* b,
                                       double* a) const
{
  return read_listed_color(v_parameter[color_slot], color_type() == colors_per_polygon,
                           polygon_number(), k_polygon, r, g, b, a);
}

int Mesh_object::get_per_polygon_and_vertex_color(int k_polygon, int k_index, double* r, double* g,
                                                  double* b, double* a) const
{
  const int n_polygon = polygon_number();
  if (!corners_laid_out(v_parameter[color_slot], color_type() == colors_per_corner, n_polygon,
                        vertex_number()))
    quill_fail("Error in set_per_polygon_and_vertex_color(%d,%d,...), size is not correct\n",
               k_polygon, k_index);
  const Vector_parameter& slot = v_parameter[color_slot];
  const long long corner = static_cast<long long>(slot.get_int(1, k_polygon)) + k_index;
  const int size = slot.size_double(0);
  if (4 * corner + 3 >= size)
    quill_fail("Error in set_per_polygon_and_vertex_color(%d,%d,...), size is not ok %d-%d\n",
               k_polygon, k_index, position(corner, 3), size);
  read_color(slot.get_double(0), corner, r, g, b, a);
  return 0;
}

int Mesh_object::increase_alpha(double amount)
{
  if (color_type() == -1)
    return -1;
  double_vector& colors = v_parameter[color_slot].get_double(0);
  const int n = colors.size();
  double* values = n > 0 ? &colors[0] : nullptr;
  for (int k = 3; k < n; k += 4) {
    double& alpha = values[k];
    alpha += amount;
    if (alpha > 1)
      alpha = 1;
    else if (alpha < 0)
      alpha = 0;
  }
  return 0;
}

int Mesh_object::decrease_alpha(double amount)
{
  return increase_alpha(-amount);
}

} // namespace quillmoor
