// OpenGL_drawer members of the display-list registry.
#include "render/OpenGL_drawer.hpp"

#include "common/fail.hpp"
#include "render/Client_array_state.hpp"

#include <GL/gl.h>

#include <cstddef>

namespace quillmoor
{

namespace
{

// Records the drawing of the mesh into the display list being compiled. The client arrays are
// not recorded: the draw calls copy the array contents into the list.
void record_mesh(Drawable_mesh& mesh)
{
  // Enables and binds made from here on are compiled into the list, so each call of the list
  // replays them before the geometry.
  glEnable(GL_LIGHTING);
  // Pushes filled faces slightly away in depth, so lines drawn later on the same surface are not
  // hidden by it.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0, 1.0);

  glEnableClientState(GL_VERTEX_ARRAY);
  // Stride 0 means tightly packed doubles. The mesh's arrays must stay in place until the last
  // draw call below, and are not read after that.
  glVertexPointer(3, GL_DOUBLE, 0, mesh.point_set_pointer());
  if (mesh.is_normal() == 1) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_DOUBLE, 0, mesh.normal_pointer());
  }
  if (mesh.is_texture() == 1) {
    glEnable(GL_TEXTURE_2D);
    // The list keeps the texture's name, not its image, so the texture must still exist whenever
    // the list is called.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(mesh.get_texture_number()));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_DOUBLE, 0, mesh.texture_pointer());
  }
  if (mesh.is_color() == 1) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_DOUBLE, 0, mesh.color_pointer());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }

  // The count is in indices, not faces: 2 triangles give 6.
  glDrawElements(GL_TRIANGLES, 3 * mesh.triangle_number(), GL_UNSIGNED_INT,
                 mesh.connectivity_triangles_pointer());
  glDrawElements(GL_QUADS, 4 * mesh.quad_number(), GL_UNSIGNED_INT,
                 mesh.connectivity_quads_pointer());
  // Polygon corners lie end to end without separators. With sizes 5 and 6, the second polygon
  // starts at offset 5.
  const int* polygons = mesh.connectivity_polygons_pointer();
  for (int i = 0; i < mesh.polygon_number(); ++i) {
    const int size = mesh.polygon_size(i);
    glDrawElements(GL_POLYGON, size, GL_UNSIGNED_INT, polygons);
    polygons += size;
  }

  reset_mesh_draw_state();
}

// False for 0, which is how registry gaps get passed over.
bool is_list(int id)
{
  return glIsList(static_cast<GLuint>(id)) == GL_TRUE;
}

void delete_list(int id)
{
  glDeleteLists(static_cast<GLuint>(id), 1);
}

} // namespace

OpenGL_drawer::OpenGL_drawer() = default;

OpenGL_drawer::~OpenGL_drawer()
{
  for (int id : draw_list)
    if (is_list(id))
      delete_list(id);
}

int OpenGL_drawer::set_draw_list(int index, Drawable_mesh& mesh, const std::string& name)
{
  if (index < -1)
    quill_fail("Error in set_draw_list(%d,mesh)\n", index);
  // Taken while any list to be replaced still exists, so the new id differs from the old one and
  // an id kept by a caller goes stale.
  const int id = static_cast<int>(glGenLists(1));
  const int length = static_cast<int>(draw_list.size());
  if (index == -1 || index >= length) {
    // With 2 entries and index 5, entries 2 to 4 become gaps and the push lands at 5; an index
    // equal to the length appends without gaps.
    if (index > length) {
      draw_list.resize(static_cast<std::size_t>(index), 0);
      draw_list_name.resize(static_cast<std::size_t>(index));
    }
    draw_list.push_back(id);
    draw_list_name.push_back(name);
  } else {
    const std::size_t at = static_cast<std::size_t>(index);
    if (is_list(draw_list[at]))
      delete_list(draw_list[at]);
    draw_list[at] = id;
    draw_list_name[at] = name;
  }

  // GL_COMPILE only records; nothing is drawn until the list is called.
  glNewList(static_cast<GLuint>(id), GL_COMPILE);
  record_mesh(mesh);
  glEndList();
  return id;
}

int OpenGL_drawer::add_draw_list(Drawable_mesh& mesh, const std::string& name)
{
  return set_draw_list(-1, mesh, name);
}

int OpenGL_drawer::set_draw_list(int index, const Mesh_object& mesh)
{
  // A local is enough, since the compiled list holds its own copy of the vertex data.
  Drawable_mesh drawable;
  drawable.build_drawable(mesh);
  return set_draw_list(index, drawable, mesh.get_name());
}

int OpenGL_drawer::add_draw_list(const Mesh_object& mesh)
{
  return set_draw_list(-1, mesh);
}

int OpenGL_drawer::update_draw_list(const Mesh_object& mesh)
{
  const std::string name = mesh.get_name();
  // Gaps have empty names, so a mesh with an empty name takes the first gap or unnamed entry.
  for (std::size_t i = 0; i < draw_list_name.size(); ++i)
    if (draw_list_name[i] == name)
      return set_draw_list(static_cast<int>(i), mesh);
  return set_draw_list(-1, mesh);
}

int OpenGL_drawer::draw_in_list(int index) const
{
  const int length = static_cast<int>(draw_list.size());
  // Unlike in set_draw_list, -1 is out of range here.
  if (index < 0 || index >= length)
    quill_fail("Error in OpenGL_drawer in draw_in_list(%d), size of draw_list = %d\n", index,
               length);
  const int id = draw_list[static_cast<std::size_t>(index)];
  if (!is_list(id)) {
    quill_warn("Invalid draw list in draw_in_list(%d)\n", index);
    return -1;
  }
  glCallList(static_cast<GLuint>(id));
  return 0;
}

int OpenGL_drawer::draw_stored_list() const
{
  // Registry order matters for blended meshes, which mix with what is already drawn.
  for (int id : draw_list)
    if (is_list(id))
      glCallList(static_cast<GLuint>(id));
  return 0;
}

} // namespace quillmoor
