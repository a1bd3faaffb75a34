#include "render/OpenGL_drawer.hpp"

#include <GL/gl.h>

namespace quillmoor
{

int OpenGL_drawer::draw_mesh_slow(const Mesh_object& mesh) const
{
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const double default_color[4] = {0.5, 0, 0.2, 1.0};
  glColor4dv(default_color);

  const int normal_kind = mesh.normal_type();
  const int color_kind = mesh.color_type();
  const bool textured = mesh.texture_type() == 0;
  // A getter that answers -1 leaves these as they were.
  double r = 0, g = 0, b = 0, a = 0;
  double u = 0, v = 0;
  V_3D n(0, 0, 0);

  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(mesh.get_texture_number()));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }

  const int n_polygon = mesh.polygon_number();
  for (int k = 0; k < n_polygon; ++k) {
    glBegin(GL_POLYGON);
    const int size = mesh.polygon_size(k);
    for (int j = 0; j < size; ++j) {
      const V_3D p = mesh.get_vertex_v3d(k, j);

      if (normal_kind == 1)
        n = mesh.get_polygon_normal(k);
      else if (normal_kind == 2)
        n = mesh.get_vertex_normal(k, j);
      else if (normal_kind == 3)
        n = mesh.get_polygon_and_vertex_normal(k, j);

      if (color_kind == -1) {
        glColor4dv(default_color);
      } else if (color_kind >= 1 && color_kind <= 3) {
        if (color_kind == 1)
          mesh.get_per_vertex_color(k, j, &r, &g, &b, &a);
        else if (color_kind == 2)
          mesh.get_per_polygon_color(k, &r, &g, &b, &a);
        else
          mesh.get_per_polygon_and_vertex_color(k, j, &r, &g, &b, &a);
        glColor4d(r, g, b, a);
      }

      if (textured) {
        mesh.get_intermediate_texture(k, j, &u, &v);
        glTexCoord2f(static_cast<float>(u), static_cast<float>(1 - v));
      }

      glNormal3d(n.x, n.y, n.z);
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
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const int n_polygon = mesh.polygon_number();
  for (int k = 0; k < n_polygon; ++k) {
    const int size = mesh.polygon_size(k);
    glBegin(GL_LINE_STRIP);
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
