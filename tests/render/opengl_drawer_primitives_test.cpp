#include "render/OpenGL_drawer.hpp"

#include "gl_capture.hpp"

#include <cmath>
#include <functional>
#include <vector>

namespace
{

using Primitives = Gl_scene;

// Draws with lighting from the given unit normal and the opposite normal current beforehand:
// a vertex lit to 1 received that normal, one lit to 0 the old one.
std::vector<Fed_vertex> lit_along(const V_3D& n, const std::function<void()>& draw)
{
  light_from(n.x, n.y, n.z);
  glEnable(GL_LIGHTING);
  glColor4d(1, 1, 1, 1);
  glNormal3d(-n.x, -n.y, -n.z);
  return vertices_of(feedback(draw));
}

void expect_current_normal(const V_3D& n)
{
  GLdouble current[3];
  glGetDoublev(GL_CURRENT_NORMAL, current);
  EXPECT_NEAR(current[0], n.x, 1e-6);
  EXPECT_NEAR(current[1], n.y, 1e-6);
  EXPECT_NEAR(current[2], n.z, 1e-6);
}

void expect_at(const Fed_vertex& v, const V_3D& p)
{
  EXPECT_NEAR(v.x, p.x, 1e-3);
  EXPECT_NEAR(v.y, p.y, 1e-3);
  EXPECT_NEAR(v.z, p.z, 1e-3);
}

} // namespace

TEST_F(Primitives, TriangleAndPolygonSendTheirNormalBeforeTheirVertices)
{
  // Tilted, so the normals are not along an axis.
  const V_3D a(0.2, 0.2, 0.1), b(0.8, 0.3, -0.2), c(0.4, 0.9, 0.3);
  const Triangle triangle(a, b, c);
  const Polygon polygon(a, b, c);
  const OpenGL_drawer drawer;

  struct Case {
    const char* name;
    V_3D normal;
    std::function<int()> draw;
  };
  const Case cases[] = {
      {"triangle", triangle.normal(), [&] { return drawer.draw_triangle(triangle); }},
      {"polygon", polygon.normal(), [&] { return drawer.draw_polygon(polygon); }},
  };
  // The two conventions point opposite ways.
  EXPECT_LT(cases[0].normal.x * cases[1].normal.x + cases[0].normal.y * cases[1].normal.y +
                cases[0].normal.z * cases[1].normal.z,
            -0.99);
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    int result = -5;
    const std::vector<Fed_vertex> fed = lit_along(one.normal, [&] { result = one.draw(); });
    EXPECT_EQ(result, 0);
    // The same three vertices in the same cyclic order (the rasteriser may start the polygon at
    // another corner), every one lit by the primitive's own normal.
    ASSERT_EQ(fed.size(), 3u);
    std::size_t first = 0;
    while (first < 3 && std::fabs(fed[first].x - a.x) > 1e-3)
      ++first;
    ASSERT_LT(first, 3u);
    expect_at(fed[first], a);
    expect_at(fed[(first + 1) % 3], b);
    expect_at(fed[(first + 2) % 3], c);
    for (const Fed_vertex& v : fed)
      EXPECT_NEAR(v.r, 1, 2e-3);
    expect_current_normal(one.normal);
  }
}

TEST_F(Primitives, PolygonSendsEveryVertexInOrder)
{
  std::vector<V_3D> points;
  for (int i = 0; i < 6; ++i)
    points.push_back(
        V_3D(0.5 + 0.3 * std::cos(i * 1.0471976), 0.5 + 0.3 * std::sin(i * 1.0471976), 0.1 * i));
  const Polygon hexagon(points);
  const OpenGL_drawer drawer;
  glColor4d(0.2, 0.4, 0.6, 0.8);
  const std::vector<Fed_primitive> fed = feedback([&] { drawer.draw_polygon(hexagon); });
  // Whole, however the rasteriser cuts it.
  EXPECT_NEAR(fed_area(fed), 6 * 0.3 * 0.3 * std::sqrt(3.0) / 4, 1e-4);
  std::vector<bool> seen(6, false);
  for (const Fed_primitive& p : fed) {
    ASSERT_EQ(p.token, static_cast<GLenum>(GL_POLYGON_TOKEN));
    ASSERT_GE(p.vertex.size(), 3u);
    for (const Fed_vertex& v : p.vertex) {
      const int i = static_cast<int>(std::lround(v.z / 0.1));
      ASSERT_GE(i, 0);
      ASSERT_LT(i, 6);
      expect_at(v, points[static_cast<std::size_t>(i)]);
      seen[static_cast<std::size_t>(i)] = true;
      // The caller's colour, untouched.
      EXPECT_NEAR(v.g, 0.4, 1e-6);
      EXPECT_NEAR(v.a, 0.8, 1e-6);
    }
    // Counter-clockwise, as the outline was given.
    const Fed_vertex &a = p.vertex[0], &b = p.vertex[1], &c = p.vertex[2];
    EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0);
  }
  EXPECT_EQ(seen, std::vector<bool>(6, true));
}

TEST_F(Primitives, SegmentSendsItsStartThenItsLast)
{
  const V_3D start(0.1, 0.7, 0.2), last(0.9, 0.3, -0.4);
  const OpenGL_drawer drawer;
  glColor4d(0.3, 0.6, 0.9, 1);
  glLineWidth(3);
  int result = -5;
  const std::vector<Fed_primitive> fed =
      feedback([&] { result = drawer.draw_segment(Segment(start, last)); });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(fed.size(), 1u);
  EXPECT_TRUE(fed[0].token == GL_LINE_TOKEN || fed[0].token == GL_LINE_RESET_TOKEN);
  ASSERT_EQ(fed[0].vertex.size(), 2u);
  expect_at(fed[0].vertex[0], start);
  expect_at(fed[0].vertex[1], last);
  EXPECT_NEAR(fed[0].vertex[0].b, 0.9, 1e-6);
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 3.0f);
}
