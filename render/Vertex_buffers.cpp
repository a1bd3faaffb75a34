// Vertex_buffers: the arrays made from a mesh (shared vertices or one per corner), their upload
// and the draw.
#include "render/Vertex_buffers.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "mesh/Attribute_slots.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"
#include "render/Drawable_mesh.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
// After the prototypes are asked for: it includes GL/gl.h too.
#include "render/Client_array_state.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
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

// Writes at out the corners of the triangles of a polygon of n corners at xyz (x y z per
// vertex), n - 2 of them: the fan from its first corner, or for a concave polygon
// Polygon_triangulation's cut (a fan would fill it as if it were convex). Returns the end.
template <typename Out>
Out write_triangles(Out out, const double* xyz, const int* corners, int n, std::uint32_t base)
{
  if (n > 3 && !Polygon_triangulation::fan_covers(xyz, corners, n)) {
    std::vector<int> triangles;
    Polygon_triangulation::triangulate(xyz, corners, n, triangles);
    for (int t : triangles)
      *out++ = base + static_cast<std::uint32_t>(corners[t]);
    return out;
  }
  for (int k = 1; k + 1 < n; ++k) {
    *out++ = base + static_cast<std::uint32_t>(corners[0]);
    *out++ = base + static_cast<std::uint32_t>(corners[k]);
    *out++ = base + static_cast<std::uint32_t>(corners[k + 1]);
  }
  return out;
}

// Colours of bytes (any value above 1) are scaled to 0 to 1, as the viewer shows them.
void scale_colors(std::vector<float>& color)
{
  if (std::any_of(color.begin(), color.end(), [](float c) { return c > 1; }))
    for (float& c : color)
      c /= 255;
}

// Whether the n corners all name vertices of the mesh: a polygon that names others (a file's
// fault the mesh keeps) is not drawn.
bool drawable_polygon(const int* corners, int n, int vertices)
{
  return n > 2 &&
         std::all_of(corners, corners + n, [vertices](int v) { return v >= 0 && v < vertices; });
}

// Corners of the fan triangles of the mesh's polygons (from its index list, -1 after each).
std::size_t fan_corners(const Mesh_object& mesh)
{
  const int* index = mesh.get_index();
  const int vertices = mesh.get_vertex_number();
  std::size_t corners = 0;
  for (int start = 0, i = 0; i < mesh.size_index(); ++i)
    if (index[i] == -1) {
      if (drawable_polygon(index + start, i - start, vertices))
        corners += 3 * static_cast<std::size_t>(i - start - 2);
      start = i + 1;
    }
  return corners;
}

// Shared vertices written straight into the mapped buffers: positions, per-vertex normals and
// colours (with colors), and the polygons' corners fanned.
void write_shared(const Mesh_object& mesh, bool normals, bool colors, float* vertex_data,
                  std::uint32_t* index_data)
{
  const std::size_t vertices = static_cast<std::size_t>(mesh.get_vertex_number());
  const double* xyz = mesh.point_set.get_vertex();
  std::copy(xyz, xyz + 3 * vertices, vertex_data);
  float* out = vertex_data + 3 * vertices;
  if (normals)
    for (std::size_t v = 0; v < vertices; ++v, out += 3) {
      const V_3D n = mesh.get_vertex_normal(static_cast<int>(v));
      out[0] = static_cast<float>(n.x);
      out[1] = static_cast<float>(n.y);
      out[2] = static_cast<float>(n.z);
    }
  if (colors) {
    float* first = out;
    for (std::size_t v = 0; v < vertices; ++v, out += 4) {
      double c[4];
      mesh.get_per_vertex_color(static_cast<int>(v), c, c + 1, c + 2, c + 3);
      std::copy(c, c + 4, out);
    }
    // Colours of bytes (any value above 1) are scaled to 0 to 1, as the viewer shows them.
    if (std::any_of(first, out, [](float c) { return c > 1; }))
      for (float* c = first; c < out; ++c)
        *c /= 255;
  }
  const int* index = mesh.get_index();
  for (int start = 0, i = 0; i < mesh.size_index(); ++i)
    if (index[i] == -1) {
      if (!drawable_polygon(index + start, i - start, static_cast<int>(vertices))) {
        start = i + 1;
        continue;
      }
      index_data = write_triangles(index_data, xyz, index + start, i - start, 0);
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
  auto out = std::back_inserter(a.index);
  for (std::size_t q = 0; q + 3 < quads.size(); q += 4)
    out = write_triangles(out, xyz, &quads[q], 4, 0);
  const int* polygons = drawable.connectivity_polygons.data();
  for (int p = 0; p < drawable.polygon_number(); ++p) {
    out = write_triangles(out, xyz, polygons, drawable.polygon_size(p), 0);
    polygons += drawable.polygon_size(p);
  }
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
  if (outline_buffer != 0)
    glDeleteBuffers(1, &outline_buffer);
  vertex_buffer = index_buffer = outline_buffer = 0;
  index_count = outline_count = buffer_bytes = 0;
  has_normals = has_colors = has_texture = false;
  texture_name = -1;
}

void Vertex_buffers::upload(const Mesh_object& mesh, bool colors)
{
  release();
  // Per-vertex attributes (or none) share the vertices; any other kind needs corners.
  shared = (mesh.normal_type() == -1 || mesh.normal_type() == normals_per_vertex) &&
           (!colors || mesh.color_type() == -1 || mesh.color_type() == colors_per_vertex) &&
           mesh.texture_type() == -1;
  Arrays a;
  std::size_t positions, normals, colours, pairs, indices;
  if (shared) {
    positions = 3 * static_cast<std::size_t>(mesh.get_vertex_number());
    normals = mesh.normal_type() == normals_per_vertex ? positions : 0;
    colours = colors && mesh.color_type() == colors_per_vertex ? positions / 3 * 4 : 0;
    pairs = 0;
    indices = fan_corners(mesh);
  } else {
    corner_arrays(mesh, colors, a);
    scale_colors(a.color);
    positions = a.position.size();
    normals = a.normal.size();
    colours = a.color.size();
    pairs = a.texture.size();
    indices = a.index.size();
  }
  const std::size_t floats = positions + normals + colours + pairs;
  if (floats > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(float) ||
      indices > static_cast<std::size_t>(INT_MAX))
    quill_fail("ERROR in Vertex_buffers::upload, the mesh is too large to draw\n");
  has_normals = normals > 0;
  has_colors = colours > 0;
  has_texture = pairs > 0 && mesh.get_texture_number() >= 0;
  texture_name = mesh.get_texture_number();
  normal_offset = positions * sizeof(float);
  color_offset = normal_offset + normals * sizeof(float);
  texture_offset = color_offset + colours * sizeof(float);

  // The arrays are written into the buffers' own storage: no copy of the mesh's size is made
  // on the way.
  glGenBuffers(1, &vertex_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floats * sizeof(float)), nullptr,
               GL_STATIC_DRAW);
  glGenBuffers(1, &index_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices * sizeof(std::uint32_t)),
               nullptr, GL_STATIC_DRAW);
  if (floats > 0 && indices > 0) {
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    auto* vertex_data = static_cast<float*>(glMapBufferRange(
        GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floats * sizeof(float)), access));
    auto* index_data = static_cast<std::uint32_t*>(
        glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0,
                         static_cast<GLsizeiptr>(indices * sizeof(std::uint32_t)), access));
    if (vertex_data == nullptr || index_data == nullptr)
      quill_fail("ERROR in Vertex_buffers::upload, the buffers cannot be mapped\n");
    if (shared) {
      write_shared(mesh, has_normals, has_colors, vertex_data, index_data);
    } else {
      float* out = vertex_data;
      for (const std::vector<float>* values : {&a.position, &a.normal, &a.color, &a.texture})
        out = std::copy(values->begin(), values->end(), out);
      std::copy(a.index.begin(), a.index.end(), index_data);
    }
    glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  index_count = indices;
  buffer_bytes = floats * sizeof(float) + indices * sizeof(std::uint32_t);
}

void Vertex_buffers::begin() const
{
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
}

void Vertex_buffers::end() const
{
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  reset_mesh_draw_state();
}

void Vertex_buffers::keep_sampled_triangles(int width, int height)
{
  if (vertex_buffer == 0 || index_count < 3 || normal_offset == 0)
    return;
  double model_view[16], projection[16], m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, model_view);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += projection[4 * k + row] * model_view[4 * column + k];
      m[4 * column + row] = sum;
    }
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  const auto* xyz = static_cast<const float*>(glMapBufferRange(
      GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(normal_offset), GL_MAP_READ_BIT));
  auto* index = static_cast<std::uint32_t*>(glMapBufferRange(
      GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(index_count * sizeof(std::uint32_t)),
      GL_MAP_READ_BIT | GL_MAP_WRITE_BIT));
  if (xyz == nullptr || index == nullptr) {
    // Nothing left out: the picture is drawn whole.
    if (xyz != nullptr)
      glUnmapBuffer(GL_ARRAY_BUFFER);
    if (index != nullptr)
      glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return;
  }
  // Rasterizers snap corners to 1/256 pixel or finer; the matrices here are applied in double
  // precision, the drawing's in float: a twentieth of a pixel covers both.
  constexpr double margin = 0.05;
  // Whether the triangle's box in the window may hold a pixel centre (x + 0.5, y + 0.5);
  // a corner on or behind the eye's plane keeps the triangle (clipping decides).
  auto may_cover = [&](const std::uint32_t* corners) {
    double low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    for (int c = 0; c < 3; ++c) {
      const float* p = xyz + 3 * static_cast<std::size_t>(corners[c]);
      double clip[4];
      for (int row = 0; row < 4; ++row)
        clip[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
      if (!(clip[3] > 1e-12))
        return true;
      const double window[2] = {(clip[0] / clip[3] + 1) * 0.5 * width,
                                (clip[1] / clip[3] + 1) * 0.5 * height};
      for (int k = 0; k < 2; ++k) {
        if (!std::isfinite(window[k]))
          return true;
        low[k] = std::min(low[k], window[k]);
        high[k] = std::max(high[k], window[k]);
      }
    }
    const int side[2] = {width, height};
    for (int k = 0; k < 2; ++k) {
      const double first = std::max(0.0, std::ceil(low[k] - margin - 0.5));
      const double last = std::min(side[k] - 1.0, std::floor(high[k] + margin - 0.5));
      if (first > last)
        return false;
    }
    return true;
  };
  const std::size_t triangle_count = index_count / 3;
  const int parts = Thread_pool::parts(triangle_count, 1 << 16);
  std::vector<std::vector<std::uint32_t>> kept(static_cast<std::size_t>(parts));
  Thread_pool::run(parts, [&](int p) {
    std::vector<std::uint32_t>& mine = kept[static_cast<std::size_t>(p)];
    for (std::size_t t = Thread_pool::part_start(triangle_count, parts, p);
         t < Thread_pool::part_start(triangle_count, parts, p + 1); ++t)
      if (may_cover(index + 3 * t))
        mine.insert(mine.end(), index + 3 * t, index + 3 * t + 3);
  });
  std::vector<std::size_t> start(static_cast<std::size_t>(parts) + 1, 0);
  for (std::size_t p = 0; p < kept.size(); ++p)
    start[p + 1] = start[p] + kept[p].size();
  // The kept triangles, in their order, from the buffer's start.
  Thread_pool::run(parts, [&](int p) {
    const std::vector<std::uint32_t>& mine = kept[static_cast<std::size_t>(p)];
    std::copy(mine.begin(), mine.end(), index + start[static_cast<std::size_t>(p)]);
  });
  glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  index_count = start.back();
}

void Vertex_buffers::draw() const
{
  if (vertex_buffer == 0 || index_count == 0)
    return;
  begin();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(index_count), GL_UNSIGNED_INT, nullptr);
  end();
}

void Vertex_buffers::draw_outlines(const Mesh_object& mesh)
{
  if (vertex_buffer == 0 || index_count == 0)
    return;
  if (outline_buffer == 0) {
    // Each polygon's corners: the mesh's vertex numbers when shared, else the running corner
    // numbers (corners are numbered through the mesh in polygon order).
    std::vector<std::uint32_t> edges;
    const int* index = mesh.get_index();
    const int vertices = mesh.get_vertex_number();
    std::uint32_t corner = 0;
    for (int start = 0, i = 0; i < mesh.size_index(); ++i) {
      if (index[i] != -1)
        continue;
      const int n = i - start;
      if (n > 2 && (!shared || drawable_polygon(index + start, n, vertices)))
        for (int k = 0; k < n; ++k) {
          const int next = (k + 1) % n;
          edges.push_back(shared ? static_cast<std::uint32_t>(index[start + k])
                                 : corner + static_cast<std::uint32_t>(k));
          edges.push_back(shared ? static_cast<std::uint32_t>(index[start + next])
                                 : corner + static_cast<std::uint32_t>(next));
        }
      corner += static_cast<std::uint32_t>(n);
      start = i + 1;
    }
    if (edges.size() > static_cast<std::size_t>(INT_MAX))
      quill_fail("ERROR in Vertex_buffers::draw_outlines, the mesh is too large to draw\n");
    glGenBuffers(1, &outline_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, outline_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(edges.size() * sizeof(std::uint32_t)), edges.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    outline_count = edges.size();
    buffer_bytes += edges.size() * sizeof(std::uint32_t);
  }
  begin();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, outline_buffer);
  glDrawElements(GL_LINES, static_cast<GLsizei>(outline_count), GL_UNSIGNED_INT, nullptr);
  end();
}

} // namespace quillmoor
