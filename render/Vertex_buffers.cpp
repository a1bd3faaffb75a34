// Vertex_buffers: the arrays made from a mesh (shared vertices or one per corner), their upload
// and the draw.
#include "render/Vertex_buffers.hpp"

#include "common/fail.hpp"
#include "mesh/Attribute_slots.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"
#include "render/Drawable_mesh.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace quillmoor
{

namespace
{

// The arrays of one upload, in single precision: the vertex buffer holds them one after another.
struct Arrays {
  std::vector<float> position, normal, color, texture;
  std::vector<std::uint32_t> index;
};

// The triangles of a polygon of n corners at xyz (x y z per vertex): the fan from its first
// corner, or for a concave polygon Polygon_triangulation's cut (a fan would fill it as convex).
void append_triangles(std::vector<std::uint32_t>& index, const double* xyz, const int* corners,
                      int n, std::uint32_t base)
{
  if (n > 3 && !Polygon_triangulation::fan_covers(xyz, corners, n)) {
    std::vector<int> triangles;
    Polygon_triangulation::triangulate(xyz, corners, n, triangles);
    for (int t : triangles)
      index.push_back(base + static_cast<std::uint32_t>(corners[t]));
    return;
  }
  for (int k = 1; k + 1 < n; ++k) {
    index.push_back(base + static_cast<std::uint32_t>(corners[0]));
    index.push_back(base + static_cast<std::uint32_t>(corners[k]));
    index.push_back(base + static_cast<std::uint32_t>(corners[k + 1]));
  }
}

// Colours of bytes (any value above 1) are scaled to 0 to 1, as the viewer shows them.
void scale_colors(std::vector<float>& color)
{
  if (std::any_of(color.begin(), color.end(), [](float c) { return c > 1; }))
    for (float& c : color)
      c /= 255;
}

// Shared vertices: positions, per-vertex normals and colours, and the polygons' corners fanned.
void shared_arrays(const Mesh_object& mesh, bool colors, Arrays& a)
{
  const int vertices = mesh.get_vertex_number();
  const double* xyz = mesh.point_set.get_vertex();
  a.position.assign(xyz, xyz + 3 * static_cast<std::size_t>(vertices));
  if (mesh.normal_type() == normals_per_vertex) {
    a.normal.resize(3 * static_cast<std::size_t>(vertices));
    for (int v = 0; v < vertices; ++v) {
      const V_3D n = mesh.get_vertex_normal(v);
      float* out = &a.normal[3 * static_cast<std::size_t>(v)];
      out[0] = static_cast<float>(n.x);
      out[1] = static_cast<float>(n.y);
      out[2] = static_cast<float>(n.z);
    }
  }
  if (colors && mesh.color_type() == colors_per_vertex) {
    a.color.resize(4 * static_cast<std::size_t>(vertices));
    for (int v = 0; v < vertices; ++v) {
      double c[4];
      mesh.get_per_vertex_color(v, c, c + 1, c + 2, c + 3);
      std::copy(c, c + 4, &a.color[4 * static_cast<std::size_t>(v)]);
    }
  }
  const int* index = mesh.get_index();
  const int entries = mesh.size_index();
  a.index.reserve(3 * static_cast<std::size_t>(std::max(mesh.get_triangle_number(), 0)));
  for (int start = 0, i = 0; i < entries; ++i)
    if (index[i] == -1) {
      append_triangles(a.index, xyz, index + start, i - start, 0);
      start = i + 1;
    }
}

// One vertex per corner, from the Drawable_mesh arrays.
void corner_arrays(const Mesh_object& mesh, bool colors, Arrays& a)
{
  Drawable_mesh drawable;
  drawable.build_drawable(mesh);
  a.position.assign(drawable.point_set.begin(), drawable.point_set.end());
  if (drawable.is_normal() == 1)
    a.normal.assign(drawable.normal.begin(), drawable.normal.end());
  if (colors && drawable.is_color() == 1)
    a.color.assign(drawable.color.begin(), drawable.color.end());
  if (drawable.is_texture() == 1)
    a.texture.assign(drawable.texture.begin(), drawable.texture.end());
  a.index.assign(drawable.connectivity_triangles.begin(), drawable.connectivity_triangles.end());
  const std::vector<int>& quads = drawable.connectivity_quads;
  const double* xyz = drawable.point_set.data();
  for (std::size_t q = 0; q + 3 < quads.size(); q += 4)
    append_triangles(a.index, xyz, &quads[q], 4, 0);
  const int* polygons = drawable.connectivity_polygons.data();
  for (int p = 0; p < drawable.polygon_number(); ++p) {
    append_triangles(a.index, xyz, polygons, drawable.polygon_size(p), 0);
    polygons += drawable.polygon_size(p);
  }
}

template <typename T> std::size_t bytes_of(const std::vector<T>& v)
{
  return v.size() * sizeof(T);
}

} // namespace

Vertex_buffers::~Vertex_buffers()
{
  release();
}

void Vertex_buffers::release()
{
  if (vertex_buffer != 0)
    glDeleteBuffers(1, &vertex_buffer);
  if (index_buffer != 0)
    glDeleteBuffers(1, &index_buffer);
  vertex_buffer = index_buffer = 0;
  index_count = buffer_bytes = 0;
  has_normals = has_colors = has_texture = false;
  texture_name = -1;
}

void Vertex_buffers::upload(const Mesh_object& mesh, bool colors)
{
  release();
  // Per-vertex attributes (or none) share the vertices; any other kind needs corners.
  const bool shared =
      (mesh.normal_type() == -1 || mesh.normal_type() == normals_per_vertex) &&
      (!colors || mesh.color_type() == -1 || mesh.color_type() == colors_per_vertex) &&
      mesh.texture_type() == -1;
  Arrays a;
  if (shared)
    shared_arrays(mesh, colors, a);
  else
    corner_arrays(mesh, colors, a);
  scale_colors(a.color);
  const std::size_t total =
      bytes_of(a.position) + bytes_of(a.normal) + bytes_of(a.color) + bytes_of(a.texture);
  if (total > static_cast<std::size_t>(PTRDIFF_MAX) ||
      bytes_of(a.index) > static_cast<std::size_t>(PTRDIFF_MAX) ||
      a.index.size() > static_cast<std::size_t>(INT_MAX))
    quill_fail("ERROR in Vertex_buffers::upload, the mesh is too large to draw\n");
  has_normals = !a.normal.empty();
  has_colors = !a.color.empty();
  has_texture = !a.texture.empty() && mesh.get_texture_number() >= 0;
  texture_name = mesh.get_texture_number();

  glGenBuffers(1, &vertex_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, GL_STATIC_DRAW);
  std::size_t at = 0;
  auto put = [&](const std::vector<float>& values) {
    const std::size_t offset = at;
    if (!values.empty())
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at),
                      static_cast<GLsizeiptr>(bytes_of(values)), values.data());
    at += bytes_of(values);
    return offset;
  };
  put(a.position);
  normal_offset = put(a.normal);
  color_offset = put(a.color);
  texture_offset = put(a.texture);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  glGenBuffers(1, &index_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes_of(a.index)), a.index.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  index_count = a.index.size();
  buffer_bytes = total + bytes_of(a.index);
}

void Vertex_buffers::draw() const
{
  if (vertex_buffer == 0 || index_count == 0)
    return;
  auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
  glEnable(GL_LIGHTING);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0, 1.0);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, offset(0));
  if (has_normals) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, offset(normal_offset));
  }
  if (has_texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_name));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, offset(texture_offset));
  }
  if (has_colors) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, offset(color_offset));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(index_count), GL_UNSIGNED_INT, offset(0));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

} // namespace quillmoor
