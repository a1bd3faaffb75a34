// OpenGL_drawer members for immediate-mode mesh drawing: draw_mesh_slow, draw_mesh_grid.
#include "render/OpenGL_drawer.hpp"

#include "mesh/Attribute_slots.hpp"
#include "render/Corner_attributes.hpp"

#include <GL/gl.h>

namespace quillmoor
{

int OpenGL_drawer::draw_mesh_slow(const Mesh_object& mesh) const
{
  // An alpha below 1 mixes the polygon with what the frame buffer already holds, so the result
  // depends on the order of the polygons; at alpha 1 the colour simply replaces it.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const double default_color[4] = {0.5, 0, 0.2, 1.0};
  glColor4dv(default_color);

  const bool uncoloured = mesh.color_type() == -1;
  const bool textured = mesh.texture_type() == texture_pairs_per_corner;
  // Kept from corner to corner: a getter that answers -1 leaves the last values.
  Corner_attributes corner(mesh);

  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(mesh.get_texture_number()));
    // The texel is multiplied by the fragment colour: with lighting off, the default colour's
    // green of 0 removes all green from the texture of an uncoloured mesh.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }

  const int n_polygon = mesh.polygon_number();
  for (int k = 0; k < n_polygon; ++k) {
    glBegin(GL_POLYGON);
    const int size = mesh.polygon_size(k);
    for (int j = 0; j < size; ++j) {
      const V_3D p = mesh.get_vertex_v3d(k, j);

      corner.look_up_normal(k, j);
      if (uncoloured)
        glColor4dv(default_color);
      else if (corner.look_up_color(k, j))
        glColor4dv(corner.rgba);
      if (corner.look_up_texture(k, j))
        glTexCoord2f(static_cast<float>(corner.texture_s()),
                     static_cast<float>(corner.texture_t()));

      const V_3D& n = corner.normal;
      glNormal3d(n.x, n.y, n.z);
      // Must come last for the corner, because glVertex3d captures the current normal, colour and
      // texture coordinate.
      glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
  }

  glDisable(GL_BLEND);
  if (textured)
    glDisable(GL_TEXTURE_2D);
  return 0;
}

int OpenGL_drawer::draw_mesh_grid(const Mesh_object& mesh) const
{
  // No normals are sent here, so lighting is switched off to let the lines show the current colour
  // unshaded.
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const int n_polygon = mesh.polygon_number();
  for (int k = 0; k < n_polygon; ++k) {
    const int size = mesh.polygon_size(k);
    glBegin(GL_LINE_STRIP);
    // One step past the last corner wraps to corner 0 and closes the strip: size 3 sends corners
    // 0, 1, 2, 0.
    for (int i = 0; i <= size; ++i) {
      const V_3D p = mesh.get_vertex_v3d(k, i % size);
      glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
  }
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  return 0;
}

} // namespace quillmoor
