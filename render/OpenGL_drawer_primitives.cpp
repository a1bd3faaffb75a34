// OpenGL_drawer members drawing polygons, triangles and segments.
#include "render/OpenGL_drawer.hpp"

#include <GL/gl.h>

namespace quillmoor
{

namespace
{

void vertex(const V_3D& p)
{
  glVertex3d(p.x, p.y, p.z);
}

void normal(const V_3D& n)
{
  glNormal3d(n.x, n.y, n.z);
}

} // namespace

int OpenGL_drawer::draw_polygon(const Polygon& polygon) const
{
  // The normal is current state, so it carries into the glBegin block, applies to each corner and
  // stays set after the return.
  normal(polygon.normal());
  glBegin(GL_POLYGON);
  for (int i = 0; i < polygon.size(); ++i)
    vertex(polygon[i]);
  glEnd();
  return 0;
}

int OpenGL_drawer::draw_triangle(const Triangle& triangle) const
{
  glBegin(GL_TRIANGLES);
  normal(triangle.normal());
  for (int i = 0; i < 3; ++i)
    vertex(triangle[i]);
  glEnd();
  return 0;
}

int OpenGL_drawer::draw_segment(const Segment& segment) const
{
  glBegin(GL_LINES);
  // No normal is sent for a line: with lighting enabled it is shaded by whichever normal was set
  // last.
  vertex(segment.get_start());
  vertex(segment.get_last());
  glEnd();
  return 0;
}

} // namespace quillmoor
