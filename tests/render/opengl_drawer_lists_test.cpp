/*
 * Exercises the registry of display lists that OpenGL_drawer keeps in two parallel vectors,
 * draw_list for the GL ids and draw_list_name for the names. Entries are appended, replaced by
 * name, set at an index and called, and the tests then check the ids, the names, the messages and
 * the GL state left behind. Squares at different places serve as markers: the lowest corner or the
 * area fed back tells which lists really ran. Where blending, texturing or normals matter, pixels
 * are read instead.
 */
#include "render/OpenGL_drawer.hpp"

#include "failure.hpp"
#include "gl_capture.hpp"
#include "shared_fixtures.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// The square [x, x + side] x [y, y + side] in the plane z = 0, named name.
Mesh_object square(double x, double y, double side, const std::string& name)
{
  Mesh_object mesh = square_quad(x, y, side);
  mesh.set_name(name);
  return mesh;
}

// Lowest corner of everything the call draws, or (-1, -1) when it draws nothing.
std::pair<double, double> lowest_corner(const std::function<void()>& draw)
{
  const std::vector<Fed_vertex> fed = vertices_of(feedback(draw));
  if (fed.empty())
    return {-1, -1};
  // The squares drawn here reach at most 1 in x and y, so 2 is larger than their coordinates. The
  // two minima are taken separately, which for an axis-aligned square gives a real corner.
  double x = 2, y = 2;
  for (const Fed_vertex& v : fed) {
    x = std::min(x, v.x);
    y = std::min(y, v.y);
  }
  return {x, y};
}

// A call that drew nothing yields (-1, -1), which fails against any corner inside the scene, so an
// empty list cannot pass as a drawn one.
void expect_corner(const std::pair<double, double>& got, double x, double y)
{
  EXPECT_NEAR(got.first, x, 1e-3);
  EXPECT_NEAR(got.second, y, 1e-3);
}

// Lighting that passes the current colour through unchanged: scene ambient white, no light.
void lighting_passes_colour()
{
  const GLfloat white[] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
  glDisable(GL_LIGHT0);
  // The lit colour becomes ambient white times the current colour, and its alpha comes from the
  // diffuse part, so an alpha of 0.5 survives too. The tracked parameters are chosen before the
  // enable, because enabling copies the current colour into whatever is selected at that moment.
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
}

using Registry = Gl_scene;

} // namespace

TEST_F(Registry, TwoAddsGiveEntriesZeroAndOne)
{
  OpenGL_drawer drawer;
  // add_draw_list returns the GL id of the list, while draw_in_list takes a position in draw_list;
  // the two numbers are not interchangeable.
  const int first = drawer.add_draw_list(square(0.1, 0.1, 0.2, "first"));
  const int second = drawer.add_draw_list(square(0.6, 0.5, 0.3, "second"));
  EXPECT_NE(first, second);
  EXPECT_EQ(drawer.draw_list, std::vector<int>({first, second}));
  EXPECT_EQ(drawer.draw_list_name, std::vector<std::string>({"first", "second"}));
  EXPECT_TRUE(glIsList(static_cast<GLuint>(first)));
  EXPECT_TRUE(glIsList(static_cast<GLuint>(second)));

  // Starts at a value that is neither 0 nor -1, so the 0 expected below must come from the call.
  int result = -5;
  expect_corner(lowest_corner([&] { result = drawer.draw_in_list(1); }), 0.6, 0.5);
  EXPECT_EQ(result, 0);
  expect_corner(lowest_corner([&] { drawer.draw_in_list(0); }), 0.1, 0.1);
  // All lists in registry order.
  const std::vector<Fed_primitive> all = feedback([&] { EXPECT_EQ(drawer.draw_stored_list(), 0); });
  // 0.04 + 0.09 = 0.13, so both squares were drawn exactly once.
  EXPECT_NEAR(fed_area(all), 0.2 * 0.2 + 0.3 * 0.3, 1e-5);
  ASSERT_FALSE(all.empty());
  // The first square spans x from 0.1 to 0.3 and the second from 0.6 to 0.9. The tolerances cover
  // whichever corner a primitive starts with, yet keep the two squares apart.
  EXPECT_NEAR(all.front().vertex[0].x, 0.1, 0.2);
  EXPECT_NEAR(all.back().vertex[0].x, 0.75, 0.15);
}

TEST_F(Registry, ListsKeepTheirVerticesAndLeaveClientStateOff)
{
  OpenGL_drawer drawer;
  Mesh_object mesh = square(0.2, 0.3, 0.4, "kept");
  mesh.build_normal_per_vertex();
  mesh.fill_color(0, 1, 0, 1);
  {
    // The drawable is gone before the list is first called, so the drawing below can succeed only
    // if the list took its own copy of the vertices while it was compiled.
    Drawable_mesh drawable;
    drawable.build_drawable(mesh);
    drawer.add_draw_list(drawable, "from arrays");
    drawable.destroy();
  }
  EXPECT_EQ(drawer.draw_list_name, std::vector<std::string>({"from arrays"}));
  // Enabling a client array takes effect at once, even during compilation, and is not stored in
  // the list. The drawer therefore has to switch the arrays off itself, or they would still be on
  // here.
  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
    EXPECT_FALSE(glIsEnabled(array));
  // Compiling records the state changes without making them.
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  const std::vector<Fed_primitive> fed = feedback([&] { drawer.draw_in_list(0); });
  EXPECT_NEAR(fed_area(fed), 0.16, 1e-5);
  expect_corner(lowest_corner([&] { drawer.draw_in_list(0); }), 0.2, 0.3);
}

TEST_F(Registry, UpdateReplacesTheFirstEntryOfTheName)
{
  struct Case {
    const char* name;
    std::vector<std::string> registry;
    std::string updated;
    int replaced; // -1: appended
  };
  // Each row gives the names already held, the name updated and the index expected to change. With
  // x, a, a, updating a replaces index 1 and leaves the second a at index 2 alone.
  const Case cases[] = {
      {"empty registry", {}, "a", -1},
      {"name held", {"a", "b", "c"}, "b", 1},
      {"name not held", {"a", "b"}, "z", -1},
      {"duplicate names", {"x", "a", "a"}, "a", 1},
      {"same length, other bytes", {"ab"}, "aB", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenGL_drawer drawer;
    for (const std::string& name : c.registry)
      drawer.add_draw_list(square(0.1, 0.1, 0.1, name));
    // A copy, because a replacement overwrites the old id in the registry and that id is still
    // needed below.
    const std::vector<int> before = drawer.draw_list;

    const int id = drawer.update_draw_list(square(0.5, 0.6, 0.2, c.updated));
    // An appended entry lands just past the old end: a, b updated with z gives index 2 and size 3.
    // Updating b in a, b, c gives index 1 and the size stays 3.
    const std::size_t at = c.replaced == -1 ? before.size() : static_cast<std::size_t>(c.replaced);
    ASSERT_EQ(drawer.draw_list.size(), before.size() + (c.replaced == -1 ? 1 : 0));
    EXPECT_EQ(drawer.draw_list[at], id);
    EXPECT_EQ(drawer.draw_list_name[at], c.updated);
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (i != at) {
        EXPECT_EQ(drawer.draw_list[i], before[i]);
        EXPECT_EQ(drawer.draw_list_name[i], c.registry[i]);
      }
    }
    // The replaced list must be deleted, or it would leak. This also requires the new list to have
    // a different id from the old one.
    if (c.replaced != -1) {
      EXPECT_FALSE(glIsList(static_cast<GLuint>(before[at])));
    }
    expect_corner(lowest_corner([&] { drawer.draw_in_list(static_cast<int>(at)); }), 0.5, 0.6);
  }
}

TEST_F(Registry, IndexPastTheEndLeavesGaps)
{
  OpenGL_drawer drawer;
  // Setting index 5 in an empty registry pads positions 0 to 4. Their id is 0, which glGenLists
  // does not hand out for a list, so a gap cannot be mistaken for a real entry.
  const int id = drawer.set_draw_list(5, square(0.4, 0.4, 0.2, "five"));
  EXPECT_EQ(drawer.draw_list, std::vector<int>({0, 0, 0, 0, 0, id}));
  EXPECT_EQ(drawer.draw_list_name, std::vector<std::string>({"", "", "", "", "", "five"}));

  // Starts at 0, the success value, so the -1 below must come from the call.
  int result = 0;
  std::vector<Fed_primitive> fed;
  EXPECT_EQ(output_of([&] { fed = feedback([&] { result = drawer.draw_in_list(2); }); }),
            "Invalid draw list in draw_in_list(2)\n");
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(fed.empty());
  expect_corner(lowest_corner([&] { result = drawer.draw_in_list(5); }), 0.4, 0.4);
  EXPECT_EQ(result, 0);

  // A gap filled in place; the gaps are skipped when all lists are drawn.
  const int two = drawer.set_draw_list(2, square(0.1, 0.1, 0.1, "two"));
  EXPECT_EQ(drawer.draw_list, std::vector<int>({0, 0, two, 0, 0, id}));
  // The output stays empty: drawing everything passes over the gaps without the message that
  // draw_in_list prints for one.
  EXPECT_EQ(output_of([&] { fed = feedback([&] { drawer.draw_stored_list(); }); }), "");
  EXPECT_NEAR(fed_area(fed), 0.01 + 0.04, 1e-5);

  // A list deleted behind the drawer's back counts as invalid too.
  glDeleteLists(static_cast<GLuint>(two), 1);
  // The registry still holds the nonzero id here, so comparing with 0 is not enough to recognise a
  // dead entry.
  EXPECT_EQ(output_of([&] { result = drawer.draw_in_list(2); }),
            "Invalid draw list in draw_in_list(2)\n");
  EXPECT_EQ(result, -1);
}

TEST_F(Registry, IndexErrors)
{
  OpenGL_drawer drawer;
  // An index outside 0 to size - 1 is a failure, unlike a gap inside that range, which prints a
  // message and returns -1. With two entries, 2 is the first index too large.
  EXPECT_FAILS_WITH(drawer.draw_in_list(0),
                    "Error in OpenGL_drawer in draw_in_list(0), size of draw_list = 0\n");
  drawer.add_draw_list(square(0.1, 0.1, 0.1, "a"));
  drawer.add_draw_list(square(0.1, 0.1, 0.1, "b"));
  EXPECT_FAILS_WITH(drawer.draw_in_list(-1),
                    "Error in OpenGL_drawer in draw_in_list(-1), size of draw_list = 2\n");
  EXPECT_FAILS_WITH(drawer.draw_in_list(2),
                    "Error in OpenGL_drawer in draw_in_list(2), size of draw_list = 2\n");
  // Past the end the registry grows, as with index 5 above, but a negative index has no place to
  // grow to and fails.
  EXPECT_FAILS_WITH(drawer.set_draw_list(-2, square(0, 0, 1, "c")),
                    "Error in set_draw_list(-2,mesh)\n");
}

TEST_F(Registry, DestructionDeletesTheLists)
{
  std::vector<int> ids;
  {
    OpenGL_drawer drawer;
    drawer.add_draw_list(square(0.1, 0.1, 0.1, "a"));
    drawer.set_draw_list(3, square(0.1, 0.1, 0.1, "b"));
    // Copied out so the ids can be queried once the drawer is gone. Positions 1 and 2 are gaps, so
    // destruction also has to cope with ids of 0.
    ids = drawer.draw_list;
    EXPECT_TRUE(glIsList(static_cast<GLuint>(ids[0])));
    EXPECT_TRUE(glIsList(static_cast<GLuint>(ids[3])));
  }
  EXPECT_FALSE(glIsList(static_cast<GLuint>(ids[0])));
  EXPECT_FALSE(glIsList(static_cast<GLuint>(ids[3])));
}

TEST_F(Registry, CallingAListLeavesItsStateChangesOff)
{
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const unsigned char green[] = {0, 255, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
  // The default minifying filter needs mipmaps; with level 0 alone the texture would be incomplete
  // and would not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);

  Mesh_object plain = square(0.25, 0.25, 0.5, "plain");
  Mesh_object coloured = plain;
  coloured.fill_color(1, 0, 0, 0.5);
  Mesh_object textured = plain;
  // The integer division comes first, so the points are (0, 0), (1, 0), (0, 0.25) and (1, 0.25).
  // The polygon lists them as 0, 1, 3, 2 to go round the square instead of crossing it.
  for (int i = 0; i < 4; ++i)
    textured.add_intermediate_texture(i % 2, i / 2 * 0.25);
  textured.add_polygon_texture({0, 1, 3, 2});
  textured.set_texture_number(static_cast<int>(texture));

  struct Case {
    const char* name;
    const Mesh_object& mesh;
    std::vector<int> pixel;
    GLenum blend_source; // the factor after the call
    GLuint bound_texture;
  };
  // The background is white, so red at alpha 0.5 gives 0.5 * 255 = 127.5 in green and blue, hence
  // 128 with a tolerance of 1. GL_ONE as the source factor means the call left the blend function
  // alone.
  const Case cases[] = {
      // No colour array: the current colour (1, 0, 0, 0.5) with blending left off.
      {"no colours", plain, {255, 0, 0, 255}, GL_ONE, 0},
      {"colours", coloured, {255, 128, 128, 255}, GL_SRC_ALPHA, 0},
      // Texture modulates the current colour, white here.
      {"texture", textured, {0, 255, 0, 255}, GL_ONE, texture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenGL_drawer drawer;
    drawer.add_draw_list(c.mesh);
    glClear(GL_COLOR_BUFFER_BIT);
    // These settings differ from what a list may set and undo the previous case, so any change
    // seen afterwards was made by this call.
    glBlendFunc(GL_ONE, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPolygonOffset(0, 0);
    lighting_passes_colour();
    // Modulating the green texture by red would give black, so the textured case needs white as
    // its current colour.
    const double others = c.bound_texture != 0 ? 1 : 0;
    glColor4d(1, others, others, 0.5);
    drawer.draw_in_list(0);

    const std::vector<int> got = pixel_at(0.5, 0.5);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], c.pixel[k], 1) << "channel " << k;
    EXPECT_EQ(pixel_at(0.1, 0.1), std::vector<int>({255, 255, 255, 255}));
    for (GLenum cap : {GL_LIGHTING, GL_BLEND, GL_TEXTURE_2D, GL_POLYGON_OFFSET_FILL})
      EXPECT_FALSE(glIsEnabled(cap)) << "capability " << cap;
    // Only the capabilities go back off. The offset values, the blend factors and the texture
    // binding remain as the list set them, which matters to code drawing afterwards.
    GLfloat factor = 0, units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(factor, 1.0f);
    EXPECT_EQ(units, 1.0f);
    GLint source = 0, destination = 0, bound = 0, mode = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(source, static_cast<GLint>(c.blend_source));
    if (c.blend_source == GL_SRC_ALPHA) {
      EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    }
    EXPECT_EQ(bound, static_cast<GLint>(c.bound_texture));
    if (c.bound_texture != 0) {
      glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
      EXPECT_EQ(mode, GL_MODULATE);
      // Texture coordinates come from the array, v flipped.
      const std::vector<Fed_vertex> fed = vertices_of(feedback([&] { drawer.draw_in_list(0); }));
      ASSERT_FALSE(fed.empty());
      for (const Fed_vertex& v : fed) {
        EXPECT_NEAR(v.s, v.x < 0.5 ? 0 : 1, 1e-6);
        EXPECT_NEAR(v.t, v.y < 0.5 ? 1 : 0.75, 1e-6);
      }
    }
  }
  glDeleteTextures(1, &texture);
}

// Read back as pixels: feedback mode of this Mesa loses or crashes on lists that mix primitive
// types.
TEST_F(Registry, ListsDrawEveryPolygonWithItsNormals)
{
  // Regular polygons of 3 to 6 corners in the four quarters of the scene, each in a plane of its
  // own slope, so that each has its own normal.
  struct Shape {
    int corners;
    double x, y, slope;
  };
  const Shape shapes[] = {
      {3, 0.25, 0.25, 0}, {4, 0.75, 0.25, 0.2}, {5, 0.25, 0.75, -0.3}, {6, 0.75, 0.75, 0.4}};
  Mesh_object mesh;
  for (const Shape& s : shapes) {
    std::vector<int> polygon;
    for (int i = 0; i < s.corners; ++i) {
      const double angle = 6.2831853 * i / s.corners;
      const double x = s.x + 0.15 * std::cos(angle);
      // The vertex count before the insertion is the index the new vertex will get.
      polygon.push_back(mesh.get_vertex_number());
      mesh.add_vertex(x, s.y + 0.15 * std::sin(angle), s.slope * (x - s.x));
    }
    mesh.add_polygon(polygon);
  }
  mesh.build_connectivity_index();
  mesh.build_normal_per_polygon();

  OpenGL_drawer drawer;
  drawer.add_draw_list(mesh);
  light_from(0.6, 0, 0.8);
  glColor4d(1, 1, 1, 1);
  EXPECT_EQ(drawer.draw_in_list(0), 0);

  // Each polygon is lit by its own normal, to n . l.
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(shapes[k].corners);
    const V_3D n = mesh.get_polygon_normal(k);
    // z depends on x alone, so the normals have no y component, and neither has the light. Slope 0
    // gives 0.8 * 255 = 204 and slope 0.2 about 170, so a polygon lit with another one's normal
    // falls outside the tolerance of 2.
    const double lit = 255 * (0.6 * n.x + 0.8 * n.z);
    const std::vector<int> got = pixel_at(shapes[k].x, shapes[k].y);
    EXPECT_NEAR(got[0], lit, 2);
    EXPECT_NEAR(got[2], lit, 2);
  }
  // The polygons reach only 0.15 from their centres, so the middle of the scene must stay
  // background.
  EXPECT_EQ(pixel_at(0.5, 0.5), std::vector<int>({255, 255, 255, 255}));
}
