#include "render/OpenGL_drawer.hpp"

#include "gl_capture.hpp"
#include "shared_fixtures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// A quad and a triangle that share no vertex, so every fed-back vertex names one corner. The
// quad is tilted about the y axis and the triangle about the x axis, so their normals differ.
Mesh_object quad_and_triangle()
{
  return mesh_of({V_3D(0.1, 0.1, 0.0), V_3D(0.4, 0.1, 0.15), V_3D(0.4, 0.5, 0.15),
                  V_3D(0.1, 0.5, 0.0), V_3D(0.6, 0.2, 0.0), V_3D(0.9, 0.2, 0.0),
                  V_3D(0.7, 0.8, 0.3)},
                 {{0, 1, 2, 3}, {4, 5, 6}});
}

struct Corner {
  int polygon, index;
};

// The corner of the mesh at the fed-back vertex's position.
Corner corner_at(const Mesh_object& mesh, const Fed_vertex& v)
{
  for (int k = 0; k < mesh.polygon_number(); ++k)
    for (int j = 0; j < mesh.polygon_size(k); ++j) {
      const V_3D p = mesh.get_vertex_v3d(k, j);
      if (std::fabs(p.x - v.x) < 1e-3 && std::fabs(p.y - v.y) < 1e-3 && std::fabs(p.z - v.z) < 1e-3)
        return {k, j};
    }
  ADD_FAILURE() << "no corner at " << v.x << " " << v.y << " " << v.z;
  return {0, 0};
}

// Every corner of the mesh appears among the fed-back vertices, and nothing else.
void expect_all_corners(const Mesh_object& mesh, const std::vector<Fed_vertex>& fed)
{
  std::vector<std::vector<bool>> seen(2, std::vector<bool>(4, false));
  for (const Fed_vertex& v : fed) {
    const Corner c = corner_at(mesh, v);
    seen[static_cast<std::size_t>(c.polygon)][static_cast<std::size_t>(c.index)] = true;
  }
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < mesh.polygon_size(k); ++j)
      EXPECT_TRUE(seen[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)])
          << "corner " << j << " of polygon " << k;
}

using Immediate = Gl_scene;

} // namespace

TEST_F(Immediate, MeshColoursByKind)
{
  const Mesh_object base = quad_and_triangle();
  // The colour given to corner j of polygon k by each kind, distinct enough to tell them apart.
  auto colour = [](int kind, int k, int j, int v) {
    const double key = kind == 1 ? v : kind == 2 ? k : 4 * k + j;
    return std::vector<double>{0.1 * key, 0.9 - 0.1 * key, 0.5, 0.3 + 0.05 * key};
  };
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {{"none", -1}, {"per vertex", 1}, {"per polygon", 2}, {"per corner", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh = base;
    for (int k = 0; k < mesh.polygon_number(); ++k)
      for (int j = 0; j < mesh.polygon_size(k); ++j) {
        const int v = mesh.get_index(k, j);
        const std::vector<double> rgba = colour(c.kind, k, j, v);
        if (c.kind == 1)
          mesh.set_per_vertex_color(v, rgba[0], rgba[1], rgba[2], rgba[3]);
        else if (c.kind == 2)
          mesh.set_per_polygon_color(k, rgba[0], rgba[1], rgba[2], rgba[3]);
        else if (c.kind == 3)
          mesh.set_per_polygon_and_vertex_color(k, j, rgba[0], rgba[1], rgba[2], rgba[3]);
      }
    ASSERT_EQ(mesh.color_type(), c.kind);

    const OpenGL_drawer drawer;
    int result = -5;
    glColor4d(0, 1, 1, 1);
    const std::vector<Fed_vertex> fed =
        vertices_of(feedback([&] { result = drawer.draw_mesh_slow(mesh); }));
    EXPECT_EQ(result, 0);
    expect_all_corners(mesh, fed);
    for (const Fed_vertex& v : fed) {
      const Corner at = corner_at(mesh, v);
      const std::vector<double> expected =
          c.kind == -1 ? std::vector<double>{0.5, 0, 0.2, 1}
                       : colour(c.kind, at.polygon, at.index, mesh.get_index(at.polygon, at.index));
      EXPECT_NEAR(v.r, expected[0], 1e-6);
      EXPECT_NEAR(v.g, expected[1], 1e-6);
      EXPECT_NEAR(v.b, expected[2], 1e-6);
      EXPECT_NEAR(v.a, expected[3], 1e-6);
    }
    // The last colour sent stays current; blending is left off.
    GLdouble current[4];
    glGetDoublev(GL_CURRENT_COLOR, current);
    const std::vector<double> last = c.kind == -1 ? std::vector<double>{0.5, 0, 0.2, 1}
                                                  : colour(c.kind, 1, 2, mesh.get_index(1, 2));
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(current[i], last[static_cast<std::size_t>(i)], 1e-6);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
  }
}

TEST_F(Immediate, MeshNormalsByKind)
{
  const Mesh_object base = quad_and_triangle();
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {{"none", -1}, {"per polygon", 1}, {"per vertex", 2}, {"per corner", 3}};
  // The light comes from the side, so the normals of the two tilted polygons light differently.
  const double l[3] = {-0.6, 0.3, std::sqrt(1 - 0.36 - 0.09)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh_object mesh = base;
    build_normals_of_kind(mesh, c.kind, 0.5);
    ASSERT_EQ(mesh.normal_type(), c.kind);

    light_from(l[0], l[1], l[2]);
    glEnable(GL_LIGHTING);
    glNormal3d(1, 2, 3);
    const OpenGL_drawer drawer;
    const std::vector<Fed_vertex> fed = vertices_of(feedback([&] { drawer.draw_mesh_slow(mesh); }));
    expect_all_corners(mesh, fed);
    double brightest = 0;
    for (const Fed_vertex& v : fed) {
      const Corner at = corner_at(mesh, v);
      V_3D n(0, 0, 0);
      if (c.kind == 1)
        n = mesh.get_polygon_normal(at.polygon);
      else if (c.kind == 2)
        n = mesh.get_vertex_normal(at.polygon, at.index);
      else if (c.kind == 3)
        n = mesh.get_polygon_and_vertex_normal(at.polygon, at.index);
      // Default colour 0.5 red, lit by n . l.
      const double lit = 0.5 * std::max(0.0, n.x * l[0] + n.y * l[1] + n.z * l[2]);
      EXPECT_NEAR(v.r, lit, 2e-3);
      brightest = std::max(brightest, v.r);
    }
    if (c.kind != -1) {
      EXPECT_GT(brightest, 0.1);
    }
    // Without normals, (0, 0, 0) went with every vertex and is the current normal now.
    GLdouble current[3];
    glGetDoublev(GL_CURRENT_NORMAL, current);
    if (c.kind == -1) {
      EXPECT_EQ(std::vector<double>(current, current + 3), std::vector<double>({0, 0, 0}));
    }
    // Lighting is the caller's business.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  }
}

TEST_F(Immediate, TexturedMeshFlipsVAndBindsItsTexture)
{
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const unsigned char pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

  // The square [0.2, 0.8]^2 with u = 0 on the left, 1 on the right, v = 0 below and 1 above,
  // and a white colour for every vertex.
  Mesh_object quad = square_quad(0.2, 0.2, 0.6);
  quad.fill_color(1, 1, 1, 1);
  for (const double* uv : {(const double[]){0, 0}, (const double[]){1, 0}, (const double[]){1, 1},
                           (const double[]){0, 1}})
    quad.add_intermediate_texture(uv[0], uv[1]);
  quad.add_polygon_texture({0, 1, 2, 3});
  quad.set_texture_number(static_cast<int>(texture));

  const OpenGL_drawer drawer;
  const std::vector<Fed_vertex> fed = vertices_of(feedback([&] { drawer.draw_mesh_slow(quad); }));
  ASSERT_FALSE(fed.empty());
  for (const Fed_vertex& v : fed) {
    EXPECT_NEAR(v.s, v.x < 0.5 ? 0 : 1, 1e-6);
    EXPECT_NEAR(v.t, v.y < 0.5 ? 1 : 0, 1e-6);
  }
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLint bound = 0, mode = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(bound, static_cast<GLint>(texture));
  EXPECT_EQ(mode, GL_MODULATE);

  // Drawn for real: red on the left half, blue on the right, modulating white.
  drawer.draw_mesh_slow(quad);
  EXPECT_EQ(pixel_at(0.3, 0.5), std::vector<int>({255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(0.7, 0.5), std::vector<int>({0, 0, 255, 255}));
  EXPECT_EQ(pixel_at(0.1, 0.5), std::vector<int>({255, 255, 255, 255}));
  glDeleteTextures(1, &texture);
}

TEST_F(Immediate, MeshIsBlendedByItsAlpha)
{
  Mesh_object square = square_quad(0.2, 0.2, 0.6);
  square.fill_color(1, 0, 0, 0.5);
  glBlendFunc(GL_ONE, GL_ZERO);
  const OpenGL_drawer drawer;
  drawer.draw_mesh_slow(square);
  const std::vector<int> got = pixel_at(0.5, 0.5);
  EXPECT_EQ(got[0], 255);
  EXPECT_NEAR(got[1], 128, 1);
  EXPECT_NEAR(got[2], 128, 1);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(Immediate, GridClosesEveryOutlineInTheCurrentColour)
{
  const Mesh_object mesh = quad_and_triangle();
  // Lit, these lines would come out black: the grid must turn lighting off.
  light_from(0, 0, 1);
  glEnable(GL_LIGHTING);
  glNormal3d(0, 0, -1);
  glColor4d(0.1, 0.1, 0.8, 1.0);
  const OpenGL_drawer drawer;
  int result = -5;
  const std::vector<Fed_primitive> fed = feedback([&] { result = drawer.draw_mesh_grid(mesh); });
  EXPECT_EQ(result, 0);

  std::vector<std::pair<int, int>> expected; // (polygon, corner) at both ends of each line
  for (int k = 0; k < mesh.polygon_number(); ++k)
    for (int j = 0; j < mesh.polygon_size(k); ++j)
      expected.push_back({j, (j + 1) % mesh.polygon_size(k)});
  ASSERT_EQ(fed.size(), expected.size());
  std::size_t line = 0;
  for (int k = 0; k < mesh.polygon_number(); ++k)
    for (int j = 0; j < mesh.polygon_size(k); ++j, ++line) {
      SCOPED_TRACE(line);
      const Fed_primitive& p = fed[line];
      EXPECT_TRUE(p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN);
      ASSERT_EQ(p.vertex.size(), 2u);
      const Corner from = corner_at(mesh, p.vertex[0]), to = corner_at(mesh, p.vertex[1]);
      EXPECT_EQ(from.polygon, k);
      EXPECT_EQ(from.index, expected[line].first);
      EXPECT_EQ(to.polygon, k);
      EXPECT_EQ(to.index, expected[line].second);
      EXPECT_NEAR(p.vertex[0].r, 0.1, 1e-6);
      EXPECT_NEAR(p.vertex[0].b, 0.8, 1e-6);
    }

  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  glEnable(GL_BLEND);
  glDisable(GL_LIGHTING);
  drawer.draw_mesh_grid(mesh);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}
