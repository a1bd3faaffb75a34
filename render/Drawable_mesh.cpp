// Drawable_mesh: per-corner arrays and index lists built from a Mesh_object.
#include "render/Drawable_mesh.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"
#include "mesh/Attribute_slots.hpp"
#include "render/Corner_attributes.hpp"

#include <cstddef>
#include <iterator>

namespace quillmoor
{

namespace
{

// Position stride * k + i in an array of size entries, or -1 when it lies outside (computed
// wide, so a large k cannot wrap into the array).
long long element_position(int k, int i, int stride, std::size_t size)
{
  // For triangles (stride 3), k = 2 and i = 1 give position 7.
  const long long at = static_cast<long long>(stride) * k + i;
  // A negative k needs its own test because i can bring the sum back into range: k = -1 and i = 3
  // with stride 3 would give position 0.
  if (k < 0 || at < 0 || at >= static_cast<long long>(size))
    return -1;
  return at;
}

} // namespace

Drawable_mesh::Drawable_mesh() : texture_number(-1) {}

Drawable_mesh::~Drawable_mesh()
{
  destroy();
}

int Drawable_mesh::destroy()
{
  point_set.clear();
  normal.clear();
  color.clear();
  texture.clear();
  connectivity_triangles.clear();
  connectivity_quads.clear();
  connectivity_polygons_size.clear();
  connectivity_polygons.clear();
  texture_number = -1;
  return 0;
}

// Works in two passes over the polygons: the first counts corners so that storage can be reserved,
// the second appends the values and indices.
int Drawable_mesh::build_drawable(const Mesh_object& mesh)
{
  // The second pass only appends, so entries of an earlier build would otherwise stay in front of
  // the new ones.
  destroy();
  // A mesh whose attributes do not fit its polygons leaves no arrays rather than a part.
  Rollback_on_failure empty_arrays([this] { destroy(); });
  const int n_polygon = mesh.polygon_number();
  // Has to follow destroy(), which resets the number to -1.
  texture_number = mesh.get_texture_number();
  const int normal_kind = mesh.normal_type();
  const int color_kind = mesh.color_type();
  const bool textured = mesh.texture_type() == texture_pairs_per_corner;
  Corner_attributes corner(mesh);

  // Every array grows to its final size once.
  std::size_t corners = 0, triangle_corners = 0, quad_corners = 0, large_corners = 0;
  std::size_t large_polygons = 0;
  for (int k = 0; k < n_polygon; ++k) {
    // A mesh of one triangle, one quad and one pentagon ends with corners 12, triangle_corners 3,
    // quad_corners 4, large_corners 5 and large_polygons 1. A polygon of two corners would add to
    // corners alone.
    const std::size_t n = static_cast<std::size_t>(mesh.polygon_size(k));
    corners += n;
    if (n == 3)
      triangle_corners += n;
    else if (n == 4)
      quad_corners += n;
    else if (n > 4) {
      large_corners += n;
      ++large_polygons;
    }
  }
  point_set.reserve(3 * corners);
  // The range covers the three kinds that look_up_normal handles and relies on their constants
  // being consecutive, per polygon first and per corner last. The colour test below does the same
  // with per vertex first.
  if (normal_kind >= normals_per_polygon && normal_kind <= normals_per_corner)
    normal.reserve(3 * corners);
  if (textured)
    texture.reserve(2 * corners);
  if (color_kind >= colors_per_vertex && color_kind <= colors_per_corner)
    color.reserve(4 * corners);
  connectivity_triangles.reserve(triangle_corners);
  connectivity_quads.reserve(quad_corners);
  connectivity_polygons_size.reserve(large_polygons);
  connectivity_polygons.reserve(large_corners);

  // Number of the current polygon's first corner in the flattened arrays. The index lists refer to
  // these corner numbers and not to the mesh's vertex indices.
  int first_corner = 0;
  for (int k = 0; k < n_polygon; ++k) {
    const int n = mesh.polygon_size(k);
    // A vertex shared by three polygons is written three times, which lets each polygon give it a
    // different normal, colour or texture coordinate.
    for (int j = 0; j < n; ++j) {
      for (int d = 0; d < 3; ++d)
        point_set.push_back(mesh.get_vertex(k, j, d));

      // A getter that answers -1 gives this corner zeros.
      corner.clear();
      // The answer depends on the mesh's normal type alone, so it is the same for every corner:
      // the array ends with three values per corner or stays empty. Texture and colour work
      // likewise, with two and four values.
      if (corner.look_up_normal(k, j))
        normal.insert(normal.end(), {corner.normal.x, corner.normal.y, corner.normal.z});
      if (corner.look_up_texture(k, j))
        texture.insert(texture.end(), {corner.texture_s(), corner.texture_t()});
      if (corner.look_up_color(k, j))
        color.insert(color.end(), std::begin(corner.rgba), std::end(corner.rgba));
    }

    // Stays null for fewer than 3 corners, so such a polygon is left out of the index lists.
    std::vector<int>* index = nullptr;
    if (n == 3)
      index = &connectivity_triangles;
    else if (n == 4)
      index = &connectivity_quads;
    else if (n > 4) {
      connectivity_polygons_size.push_back(n);
      index = &connectivity_polygons;
    }
    if (index != nullptr)
      for (int j = 0; j < n; ++j)
        index->push_back(first_corner + j);
    // Advances for unindexed polygons too, because their corners occupy places in point_set. For a
    // triangle followed by a quad the lists become 0, 1, 2 and 3, 4, 5, 6, and the next polygon
    // starts at 7.
    first_corner += n;
  }
  return 0;
}

int Drawable_mesh::triangle_number() const
{
  // The division is exact after build_drawable, which appends three indices per triangle.
  return static_cast<int>(connectivity_triangles.size() / 3);
}

int Drawable_mesh::quad_number() const
{
  return static_cast<int>(connectivity_quads.size() / 4);
}

int Drawable_mesh::polygon_number() const
{
  return static_cast<int>(connectivity_polygons_size.size());
}

int Drawable_mesh::polygon_size(int k_polygon) const
{
  if (k_polygon < 0 || k_polygon >= polygon_number())
    quill_fail("ERROR in Drawable_mesh in polygon_size(k_polygon=%d), polygon number is %d\n",
               k_polygon, polygon_number());
  return connectivity_polygons_size[static_cast<std::size_t>(k_polygon)];
}

// The arrays are public, so the answer comes from their sizes and not from a stored flag. The
// empty test makes a mesh without corners answer 0, where the sizes alone would agree.
int Drawable_mesh::is_normal() const
{
  return !normal.empty() && normal.size() == point_set.size() ? 1 : 0;
}

int Drawable_mesh::is_texture() const
{
  // Both sides count corners: for 7 corners, 14 / 2 and 21 / 3 are both 7.
  return !texture.empty() && texture.size() / 2 == point_set.size() / 3 ? 1 : 0;
}

int Drawable_mesh::is_color() const
{
  return !color.empty() && color.size() / 4 == point_set.size() / 3 ? 1 : 0;
}

int Drawable_mesh::set_texture_number(int number)
{
  texture_number = number;
  return 0;
}

int Drawable_mesh::get_texture_number() const
{
  return texture_number;
}

double Drawable_mesh::get_point_set(int k, int i) const
{
  const long long at = element_position(k, i, 3, point_set.size());
  if (at < 0)
    quill_fail("Error in get_point_set(%d,%d) in Drawable_mesh, point_set.size()=%d\n", k, i,
               static_cast<int>(point_set.size()));
  return point_set[static_cast<std::size_t>(at)];
}

// The index is returned as a double, which holds a 32-bit int exactly.
double Drawable_mesh::get_connectivity_triangles(int k, int i) const
{
  const long long at = element_position(k, i, 3, connectivity_triangles.size());
  if (at < 0)
    quill_fail("Error in get_connectivity_triangle(%d,%d) in Drawable_mesh, "
               "connectivity_triangles.size()=%d\n",
               k, i, static_cast<int>(connectivity_triangles.size()));
  return connectivity_triangles[static_cast<std::size_t>(at)];
}

double Drawable_mesh::get_connectivity_quads(int k, int i) const
{
  const long long at = element_position(k, i, 4, connectivity_quads.size());
  if (at < 0)
    quill_fail("Error in get_connectivity_quads(%d,%d) in Drawable_mesh, "
               "connectivity_quads.size()=%d\n",
               k, i, static_cast<int>(connectivity_quads.size()));
  return connectivity_quads[static_cast<std::size_t>(at)];
}

// This pointer and those below stay valid only until their array is reallocated, which a later
// build_drawable may do, so fetch them again after each build.
double* Drawable_mesh::point_set_pointer()
{
  return point_set.data();
}
double* Drawable_mesh::normal_pointer()
{
  return normal.data();
}
double* Drawable_mesh::color_pointer()
{
  return color.data();
}
double* Drawable_mesh::texture_pointer()
{
  return texture.data();
}
int* Drawable_mesh::connectivity_triangles_pointer()
{
  return connectivity_triangles.data();
}
int* Drawable_mesh::connectivity_quads_pointer()
{
  return connectivity_quads.data();
}
int* Drawable_mesh::connectivity_polygons_size_pointer()
{
  return connectivity_polygons_size.data();
}
int* Drawable_mesh::connectivity_polygons_pointer()
{
  return connectivity_polygons.data();
}

} // namespace quillmoor
