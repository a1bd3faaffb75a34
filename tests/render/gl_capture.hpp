// Test helpers that watch what reaches OpenGL: feedback-mode capture of the vertices sent,
// pixel read-back, and a scene fixture with a known state. They need the context of
// gl_context.cpp.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// One vertex as fed back: position in scene units (the fixture maps [0, 1]^2 onto the window
// and depth -1..1 onto 1..0), colour after lighting, texture coordinates s, t.
struct Fed_vertex {
  double x, y, z;
  double r, g, b, a;
  double s, t;
};

// One primitive as rasterised: a polygon (triangles after decomposition), a line or a point.
struct Fed_primitive {
  GLenum token;
  std::vector<Fed_vertex> vertex;
};

constexpr int scene_pixels = 800;

// Runs draw in feedback mode and returns the primitives it produced, in order.
inline std::vector<Fed_primitive> feedback(const std::function<void()>& draw)
{
  std::vector<GLfloat> buffer(1 << 20);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint n = glRenderMode(GL_RENDER);
  EXPECT_GE(n, 0) << "feedback buffer overflow";
  std::vector<Fed_primitive> result;
  auto read_vertex = [&](GLint& at) {
    const GLfloat* f = &buffer[static_cast<std::size_t>(at)];
    at += 12;
    return Fed_vertex{
        f[0] / scene_pixels, f[1] / scene_pixels, 1 - 2.0 * f[2], f[4], f[5], f[6], f[7],
        f[8] / f[11],        f[9] / f[11]};
  };
  for (GLint at = 0; at < n;) {
    const GLenum token = static_cast<GLenum>(buffer[static_cast<std::size_t>(at++)]);
    Fed_primitive p{token, {}};
    int count = 1;
    if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
      count = 2;
    else if (token == GL_POLYGON_TOKEN)
      count = static_cast<int>(buffer[static_cast<std::size_t>(at++)]);
    else if (token == GL_PASS_THROUGH_TOKEN) {
      ++at;
      count = 0;
    }
    for (int i = 0; i < count; ++i)
      p.vertex.push_back(read_vertex(at));
    result.push_back(p);
  }
  return result;
}

// All vertices of the primitives, in order.
inline std::vector<Fed_vertex> vertices_of(const std::vector<Fed_primitive>& primitives)
{
  std::vector<Fed_vertex> all;
  for (const Fed_primitive& p : primitives)
    all.insert(all.end(), p.vertex.begin(), p.vertex.end());
  return all;
}

// Total area, in the scene plane, of the polygons fed back.
inline double fed_area(const std::vector<Fed_primitive>& primitives)
{
  double area = 0;
  for (const Fed_primitive& p : primitives) {
    if (p.token != GL_POLYGON_TOKEN)
      continue;
    double twice = 0;
    const std::size_t n = p.vertex.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Fed_vertex& a = p.vertex[i];
      const Fed_vertex& b = p.vertex[(i + 1) % n];
      twice += a.x * b.y - b.x * a.y;
    }
    area += std::fabs(twice) / 2;
  }
  return area;
}

// R, G, B, A (0 to 255) of the back-buffer pixel at scene point (x, y) in [0, 1]^2.
inline std::vector<int> pixel_at(double x, double y)
{
  glFinish();
  unsigned char rgba[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(static_cast<GLint>(x * scene_pixels), static_cast<GLint>(y * scene_pixels), 1, 1,
               GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// What the call writes on standard output.
inline std::string output_of(const std::function<void()>& call)
{
  fflush(stdout);
  FILE* sink = tmpfile();
  const int saved = dup(fileno(stdout));
  dup2(fileno(sink), fileno(stdout));
  call();
  fflush(stdout);
  dup2(saved, fileno(stdout));
  close(saved);
  std::string text;
  rewind(sink);
  for (int c; (c = fgetc(sink)) != EOF;)
    text += static_cast<char>(c);
  fclose(sink);
  return text;
}

// A white window showing the scene square [0, 1]^2 (depth -1 to 1) under an orthographic
// projection, with lighting, blending, texturing and depth test off. The state before is
// restored afterwards, and no OpenGL error may be left.
class Gl_scene : public ::testing::Test
{
protected:
  void SetUp() override
  {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glViewport(0, 0, scene_pixels, scene_pixels);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_SMOOTH);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  void TearDown() override
  {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
};

// One white directional light from direction (lx, ly, lz), towards the light, diffuse only and
// one-sided, with the colour material tracking the current colour: a vertex of colour c and
// normal n is lit to c * max(0, n . l).
inline void light_from(double lx, double ly, double lz)
{
  const GLfloat none[] = {0, 0, 0, 1};
  const GLfloat white[] = {1, 1, 1, 1};
  const GLfloat direction[] = {static_cast<GLfloat>(lx), static_cast<GLfloat>(ly),
                               static_cast<GLfloat>(lz), 0};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  glLightfv(GL_LIGHT0, GL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, none);
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glEnable(GL_LIGHT0);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
}
