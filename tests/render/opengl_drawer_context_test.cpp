/*
 * Checks what OpenGL holds after initialisation and what draw_fps paints. The first test only
 * queries the current context. The second draws the overlay on a cleared frame, reads the back
 * buffer, checks where the dark pixels lie, then draws the expected text itself and compares the
 * two images byte for byte. All of it works on one shared context and back buffer, so each drawing
 * starts with start_frame and must be read before the next one clears it.
 */
#include "render/OpenGL_drawer.hpp"

#include <GL/glu.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The context of these tests was opened by init_opengl (gl_context.cpp).
TEST(OpenGL_drawer, InitOpenglSetsTheFixedState)
{
  EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 800);
  EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 800);
  EXPECT_EQ(glutGet(GLUT_WINDOW_DOUBLEBUFFER), 1);
  EXPECT_GT(glutGet(GLUT_WINDOW_DEPTH_SIZE), 0);

  struct Capability {
    const char* name;
    GLenum cap;
    GLboolean enabled;
  };
  const Capability capabilities[] = {
      {"colour material", GL_COLOR_MATERIAL, GL_TRUE},
      {"depth test", GL_DEPTH_TEST, GL_TRUE},
      {"lighting", GL_LIGHTING, GL_TRUE},
      {"light 0", GL_LIGHT0, GL_TRUE},
      {"line smooth", GL_LINE_SMOOTH, GL_TRUE},
      {"cull face", GL_CULL_FACE, GL_FALSE},
      {"blend", GL_BLEND, GL_FALSE},
      {"texture 2D", GL_TEXTURE_2D, GL_FALSE},
      {"fog", GL_FOG, GL_FALSE},
  };
  // The capabilities expected to be off matter as much as those on: one left enabled by another
  // test would show here.
  for (const Capability& c : capabilities) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(glIsEnabled(c.cap), c.enabled);
  }

  GLfloat clear[4], value, point, line;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), std::vector<GLfloat>({1, 1, 1, 1}));
  glGetFloatv(GL_POINT_SIZE, &point);
  glGetFloatv(GL_LINE_WIDTH, &line);
  EXPECT_EQ(point, 5.0f);
  EXPECT_EQ(line, 2.0f);
  GLint front_face, shade_model, depth_writes, line_hint;
  glGetIntegerv(GL_FRONT_FACE, &front_face);
  glGetIntegerv(GL_SHADE_MODEL, &shade_model);
  glGetIntegerv(GL_DEPTH_WRITEMASK, &depth_writes);
  glGetIntegerv(GL_LINE_SMOOTH_HINT, &line_hint);
  EXPECT_EQ(front_face, GL_CCW);
  EXPECT_EQ(shade_model, GL_SMOOTH);
  EXPECT_EQ(depth_writes, GL_TRUE);
  EXPECT_EQ(line_hint, GL_NICEST);
  glGetFloatv(GL_LIGHT_MODEL_TWO_SIDE, &value);
  EXPECT_EQ(value, 1.0f);

  // Lights and materials have separate query functions, so the second member decides which one is
  // called.
  struct Vector4 {
    const char* name;
    GLenum light_or_face;
    GLenum parameter;
    std::vector<GLfloat> expected;
  };
  // The light was placed under the identity modelview, so its eye position is as given.
  const Vector4 vectors[] = {
      {"light position", GL_LIGHT0, GL_POSITION, {2, 100, 100, 1}},
      {"light ambient", GL_LIGHT0, GL_AMBIENT, {0.4f, 0.4f, 0.4f, 1}},
      {"light diffuse", GL_LIGHT0, GL_DIFFUSE, {0.4f, 0.4f, 0.4f, 1}},
      {"light specular", GL_LIGHT0, GL_SPECULAR, {1, 1, 1, 1}},
      {"front ambient", GL_FRONT, GL_AMBIENT, {1, 1, 1, 1}},
      {"back diffuse", GL_BACK, GL_DIFFUSE, {1, 1, 1, 1}},
      {"back specular", GL_BACK, GL_SPECULAR, {1, 1, 1, 1}},
  };
  // While colour material is enabled, the material parameters it tracks follow the current colour,
  // so a colour left behind by other drawing can change the material rows.
  for (const Vector4& v : vectors) {
    SCOPED_TRACE(v.name);
    GLfloat got[4] = {};
    if (v.light_or_face == GL_LIGHT0)
      glGetLightfv(GL_LIGHT0, v.parameter, got);
    else
      glGetMaterialfv(v.light_or_face, v.parameter, got);
    EXPECT_EQ(std::vector<GLfloat>(got, got + 4), v.expected);
  }
  // Shininess is a single number per face, unlike the four-component parameters above.
  GLfloat shininess[2] = {};
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess[0]);
  glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess[1]);
  EXPECT_EQ(shininess[0], 60.0f);
  EXPECT_EQ(shininess[1], 60.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace
{

// The bounds start inverted so that the first dark pixel sets both ends. With none found they stay
// at 800 and -1, and the upper-limit checks would pass; the check on count is what rejects an
// empty frame.
struct Dark_pixels {
  int count = 0;
  int min_x = 800, max_x = -1, min_y = 800, max_y = -1; // y counted from the top
};

// Clears to white and sets the demo's frame projection, an identity modelview and black.
void start_frame()
{
  glViewport(0, 0, 800, 800);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, 1.0, 0.05, 520);
  // Being part of the projection, this shift applies to eye coordinates before the perspective: a
  // point at height 1.485 is seen at 0.485.
  glTranslatef(0, -1, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(0, 0, 0, 1);
}

// The whole window, RGB, bottom row first.
std::vector<unsigned char> window_pixels()
{
  // Drawing has to be complete before the read. The pack alignment of 1 keeps rows free of
  // padding, which the size of the vector and the indexing in dark_of rely on.
  glFinish();
  std::vector<unsigned char> rgb(800 * 800 * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 800, 800, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

Dark_pixels dark_of(const std::vector<unsigned char>& rgb)
{
  Dark_pixels dark;
  for (int row = 0; row < 800; ++row)
    for (int x = 0; x < 800; ++x) {
      const unsigned char* p = &rgb[(row * 800 + x) * 3];
      // Dark means an average channel value below 128. Row 0 is the bottom of the window, so 799 -
      // row counts from the top.
      if (p[0] + p[1] + p[2] < 3 * 128) {
        const int y = 799 - row;
        dark.count++;
        dark.min_x = std::min(dark.min_x, x);
        dark.max_x = std::max(dark.max_x, x);
        dark.min_y = std::min(dark.min_y, y);
        dark.max_y = std::max(dark.max_y, y);
      }
    }
  return dark;
}

// What the overlay must look like: text in the 24-point Times Roman bitmap font from the eye
// point (-0.52, 1.485, -1.3).
std::vector<unsigned char> reference_overlay(const std::string& text)
{
  start_frame();
  glDisable(GL_DEPTH_TEST);
  // At depth 1.3 half the view height is 1.3 * tan(22.5 degrees), about 0.538. The text therefore
  // starts about 14 pixels from the left, with its baseline about 40 pixels below the top. Each
  // character then advances the raster position for the next.
  glRasterPos3f(-0.52f, 1.485f, -1.3f);
  for (char c : text)
    glutBitmapCharacter(GLUT_BITMAP_TIMES_ROMAN_24, c);
  glEnable(GL_DEPTH_TEST);
  return window_pixels();
}

} // namespace

TEST(OpenGL_drawer, DrawFpsWritesTheRateAtTheTopLeftAndReturnsIt)
{
  struct Case {
    const char* name;
    unsigned int frames, elapsed_ms;
    double fps;
    std::string text;
  };
  // 61 frames in 1016 ms give 60.04, shown as 60.0. The last row uses the largest frame count
  // whose product with 1000 still fits in 32 bits, and its text keeps 14 characters plus the
  // terminator.
  const Case cases[] = {
      {"before the first refresh", 0, 0, 0, " 0.0 fps"},
      {"a usual rate", 61, 1016, 61000.0 / 1016, "60.0 fps"},
      // 4294967000.0 fps does not fit the 15-character buffer: the text is cut short.
      {"a rate too wide for the buffer", 4294967, 1, 4294967000.0, "4294967000.0 f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Navigator_tool tool;
    for (unsigned int i = 0; i < c.frames; ++i)
      tool.increase_frame();
    // With no elapsed time the refresh is skipped, leaving the tool's initial rate of 0.
    if (c.elapsed_ms > 0) {
      tool.set_current_time(c.elapsed_ms);
      tool.refresh_fps();
    }
    start_frame();
    // This drawer never ran init_opengl; draw_fps paints into whichever context is current.
    const OpenGL_drawer drawer;
    EXPECT_EQ(drawer.draw_fps(tool), c.fps);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // The pixels are copied now because reference_overlay clears and redraws the same buffer.
    const std::vector<unsigned char> drawn = window_pixels();
    // One line of 24-point text in the top left corner, about 20 pixels below the top.
    const Dark_pixels dark = dark_of(drawn);
    EXPECT_GT(dark.count, 100);
    EXPECT_GT(dark.min_x, 0);
    EXPECT_LT(dark.max_x, 200);
    EXPECT_GT(dark.min_y, 10);
    EXPECT_LT(dark.max_y, 60);
    // Exactly the formatted rate.
    EXPECT_TRUE(drawn == reference_overlay(c.text));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}
