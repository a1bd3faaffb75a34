// quillmoor render and view --screenshot without a display: pictures drawn off-screen (EGL),
// checked by their colour shares and the box of the drawn pixels against the expected framing.
#include "e2e/scene_statistics.hpp"
#include "meshes.hpp"
#include "pictures.hpp"
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// DISPLAY unset in this process, and so in the command it starts, for the test's time.
class Without_display : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const char* display = getenv("DISPLAY");
    had_display = display != nullptr;
    if (had_display)
      saved = display;
    unsetenv("DISPLAY");
  }
  void TearDown() override
  {
    if (had_display)
      setenv("DISPLAY", saved.c_str(), 1);
  }
  bool had_display = false;
  std::string saved;
  Quillmoor_folder folder;
};

bool is_drawn(const unsigned char* p)
{
  return !is_white(p);
}
// The mesh's own colour, lit: bluish grey, bluer than it is red.
bool is_mesh(const unsigned char* p)
{
  return p[2] > p[0] + 20 && p[2] > p[1] && p[0] < 230;
}
bool is_red(const unsigned char* p)
{
  return p[0] > 120 && p[1] < 60 && p[2] < 60;
}
bool is_blue(const unsigned char* p)
{
  return p[2] > 120 && p[0] < 60 && p[1] < 60;
}

// The cube seen square on (azimuth 0, elevation 0) shows its front face alone: in perspective,
// at the fitted distance, that square is 0.64 of the picture's height (or, for a picture higher
// than wide, of its width, 0.6 here), centred.
TEST_F(Without_display, RenderFitsAndCentresTheMesh)
{
  folder.write("cube.off", closed_cube);
  struct Case {
    const char* size;
    int width, height;
    double side; // of the face's square, in pixels
  } cases[] = {{"640x480", 640, 480, 0.6414 * 480},
               {"480x640", 480, 640, 0.6009 * 480},
               {"300\xc3\x97"
                "300",
                300, 300, 0.6414 * 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const Run_result r = folder.run(
        {"render", "cube.off", "cube.png", "--size", c.size, "--azimuth", "0", "--elevation", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const Screenshot shot = read_png(folder.path("cube.png"));
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);
    const Pixel_box box = pixel_box(shot, is_drawn);
    ASSERT_FALSE(box.empty());
    EXPECT_NEAR(box.centre_x(), (c.width - 1) / 2.0, 1.5);
    EXPECT_NEAR(box.centre_y(), (c.height - 1) / 2.0, 1.5);
    EXPECT_NEAR(box.width(), c.side, 3);
    EXPECT_NEAR(box.height(), c.side, 3);
    // The face is lit evenly in the mesh's colour.
    const double face = double(box.width()) * box.height() / (double(c.width) * c.height);
    EXPECT_NEAR(share(shot, is_mesh), face, 0.01);
  }

  // The default view from above and the left shows three faces, and the wireframe only lines.
  ASSERT_EQ(folder.run({"render", "cube.off", "turned.ppm"}).status, 0);
  const Screenshot turned = read_ppm(folder.read("turned.ppm"));
  ASSERT_EQ(turned.width, 800);
  const Pixel_box box = pixel_box(turned, is_drawn);
  // The bounding sphere is centred; seen from above, the near lower corner reaches lower.
  EXPECT_NEAR(box.centre_x(), 399.5, 40);
  EXPECT_NEAR(box.centre_y(), 399.5, 80);
  EXPECT_GT(box.width(), 0.64 * 800);
  EXPECT_LT(box.width(), 0.95 * 800);
  const double filled = share(turned, is_mesh);
  ASSERT_EQ(folder.run({"render", "cube.off", "lines.png", "--wireframe"}).status, 0);
  const Screenshot lines = read_png(folder.path("lines.png"));
  EXPECT_LT(share(lines, is_drawn), filled / 4);
  EXPECT_GT(share(lines, is_drawn), 0.002);
  EXPECT_NEAR(pixel_box(lines, is_drawn).width(), box.width(), 4);

  // Square on, the outlines of the front and back faces: no diagonal of the triangles the
  // quads are drawn with crosses the middle.
  ASSERT_EQ(folder
                .run({"render", "cube.off", "front.png", "--wireframe", "--size", "300x300",
                      "--azimuth", "0", "--elevation", "0"})
                .status,
            0);
  const Screenshot front = read_png(folder.path("front.png"));
  EXPECT_NEAR(pixel_box(front, is_drawn).width(), 0.6414 * 300, 4);
  int middle = 0;
  for (int y = 130; y < 170; ++y)
    for (int x = 130; x < 170; ++x)
      middle += is_drawn(front.pixel(x, y));
  EXPECT_EQ(middle, 0);
}

// A quad with texture coordinates across a picture red on the left and blue on the right.
TEST_F(Without_display, RenderDrawsTheTexture)
{
  folder.write("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
  folder.write("halves.ppm", "P3\n2 1\n255\n255 0 0  0 0 255\n");
  const Run_result r =
      folder.run({"render", "quad.obj", "quad.png", "--size", "400x400", "--azimuth", "0",
                  "--elevation", "0", "--texture", "halves.ppm"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Screenshot shot = read_png(folder.path("quad.png"));
  ASSERT_EQ(shot.width, 400);
  // The unit square fitted: 0.62 of the picture, centred.
  const Pixel_box box = pixel_box(shot, is_drawn);
  EXPECT_NEAR(box.width(), 0.6207 * 400, 3);
  EXPECT_NEAR(box.height(), 0.6207 * 400, 3);
  EXPECT_NEAR(box.centre_x(), 199.5, 1.5);
  const Pixel_box red = pixel_box(shot, is_red), blue = pixel_box(shot, is_blue);
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(blue.empty());
  // Between the texels' centres the colours blend: pure only in the outer quarters.
  EXPECT_NEAR(red.left, box.left, 2);
  EXPECT_NEAR(blue.right, box.right, 2);
  EXPECT_LT(red.right, box.centre_x());
  EXPECT_GT(blue.left, box.centre_x());
  EXPECT_GT(share(shot, is_red), 0.2 * box.width() * box.height() / (400.0 * 400));
  EXPECT_GT(share(shot, is_blue), 0.2 * box.width() * box.height() / (400.0 * 400));

  // A mesh without texture coordinates is drawn without the picture, and says so.
  folder.write("cube.off", closed_cube);
  const Run_result plain =
      folder.run({"render", "cube.off", "cube.png", "--texture", "halves.ppm"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err,
            "quillmoor: cube.off has no texture coordinates; the picture is not shown\n");

  folder.write("bad.ppm", "P3\n2 1\n255\n255 0\n");
  const Run_result bad = folder.run({"render", "quad.obj", "quad.png", "--texture", "bad.ppm"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.compare(0, 20, "quillmoor: bad.ppm: "), 0) << bad.err;
}

// Colours from the file: per vertex (drawn from shared vertices) and per polygon (one vertex
// per corner).
TEST_F(Without_display, RenderDrawsTheFileColours)
{
  std::string coff = "COFF\n8 6 0\n";
  for (const char* c : {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"})
    coff += std::string(c) + " 255 0 0 255\n";
  coff += "4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n4 3 0 4 7\n";
  folder.write("red.off", coff);
  folder.write("halves.ply", "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\n"
                             "property float y\nproperty float z\nelement face 2\n"
                             "property list uchar int vertex_indices\nproperty uchar red\n"
                             "property uchar green\nproperty uchar blue\nend_header\n"
                             "0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2 255 0 0\n3 0 2 3 0 0 255\n");
  ASSERT_EQ(folder.run({"render", "red.off", "red.png", "--size", "300x300"}).status, 0);
  const Screenshot red = read_png(folder.path("red.png"));
  EXPECT_GT(share(red, is_red), 0.9 * share(red, is_drawn));
  EXPECT_GT(share(red, is_drawn), 0.2);

  ASSERT_EQ(folder
                .run({"render", "halves.ply", "halves.png", "--size", "300x300", "--azimuth", "0",
                      "--elevation", "0"})
                .status,
            0);
  const Screenshot halves = read_png(folder.path("halves.png"));
  const Pixel_box box = pixel_box(halves, is_drawn);
  ASSERT_FALSE(box.empty());
  // The first triangle, red, below the diagonal (on the right); the second, blue, above it.
  EXPECT_TRUE(is_red(halves.pixel(box.right - 10, box.bottom - 10)));
  EXPECT_TRUE(is_blue(halves.pixel(box.left + 10, box.top + 10)));
  EXPECT_NEAR(share(halves, is_red), share(halves, is_blue), 0.01);
}

// Vertices without polygons are drawn as points, in the file's colours if it has them; OBJ l
// records as lines. Both take the framing of the unit square whose corners they hold.
TEST_F(Without_display, RenderDrawsPointsAndPolylines)
{
  // The corners, and points along the square's diagonal.
  std::string plain = "OFF\n13 0 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
  std::string ply = "ply\nformat ascii 1.0\nelement vertex 13\nproperty float x\n"
                    "property float y\nproperty float z\nproperty uchar red\n"
                    "property uchar green\nproperty uchar blue\nend_header\n"
                    "0 0 0 255 0 0\n1 0 0 255 0 0\n1 1 0 255 0 0\n0 1 0 255 0 0\n";
  for (int k = 1; k <= 9; ++k) {
    const std::string p = std::to_string(k / 10.0);
    plain += p + " " + p + " 0\n";
    ply += p + " " + p + " 0 255 0 0\n";
  }
  folder.write("points.off", plain);
  folder.write("points.ply", ply);
  folder.write("square.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nl 1 2 3 4 1\n");
  struct Case {
    const char* file;
    bool (*in_class)(const unsigned char*);
    double least_share, most_share; // of the drawn pixels, in the class
  } cases[] = {{"points.off", is_mesh, 0.0002, 0.02},
               {"points.ply", is_red, 0.0002, 0.02},
               {"square.obj", is_drawn, 0.005, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Run_result r = folder.run(
        {"render", c.file, "out.png", "--size", "400x400", "--azimuth", "0", "--elevation", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Screenshot shot = read_png(folder.path("out.png"));
    ASSERT_EQ(shot.width, 400);
    const Pixel_box box = pixel_box(shot, c.in_class);
    ASSERT_FALSE(box.empty());
    // The square's 248 pixels, and a point's or line's width around its corners.
    EXPECT_NEAR(box.width(), 0.6207 * 400, 6);
    EXPECT_NEAR(box.height(), 0.6207 * 400, 6);
    EXPECT_NEAR(box.centre_x(), 199.5, 2);
    EXPECT_NEAR(box.centre_y(), 199.5, 2);
    EXPECT_GT(share(shot, c.in_class), c.least_share);
    EXPECT_LT(share(shot, is_drawn), c.most_share);
    // Points mark the diagonal too; the outline leaves the middle empty.
    const bool middle = !is_white(shot.pixel(200, 200)) || !is_white(shot.pixel(199, 199));
    EXPECT_EQ(middle, std::string(c.file) != "square.obj");
  }
}

// Several files on one sheet: a cell each, left to right, the names and counts under them; a
// file that cannot be read keeps its cell, empty, and makes the status 1.
TEST_F(Without_display, SheetLabelsEveryFile)
{
  folder.write("cube.off", closed_cube);
  folder.write("grid.off", open_grid);
  folder.write("broken.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n");
  const Run_result r = folder.run({"render", "cube.off", "grid.off", "broken.off", "--sheet",
                                   "sheet.png", "--size", "200x160"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.compare(0, 23, "quillmoor: broken.off: "), 0) << r.err;
  const Screenshot sheet = read_png(folder.path("sheet.png"));
  const int cell_height = 160 + 44;
  ASSERT_EQ(sheet.width, 2 * 200);
  ASSERT_EQ(sheet.height, 2 * cell_height);
  // Three cells of a 2 x 2 grid: the two meshes in the top row, nothing drawn in the last.
  auto cell = [&](int k) {
    Screenshot part;
    part.width = 200;
    part.height = cell_height;
    for (int y = 0; y < cell_height; ++y) {
      const unsigned char* row = sheet.pixel(200 * (k % 2), cell_height * (k / 2) + y);
      part.rgb.insert(part.rgb.end(), row, row + 3 * 200);
    }
    return part;
  };
  for (int k : {0, 1}) {
    SCOPED_TRACE(k);
    const Screenshot part = cell(k);
    const Pixel_box mesh = pixel_box(part, is_mesh, 0, 160);
    EXPECT_NEAR(mesh.centre_x(), 99.5, 12);
    EXPECT_NEAR(mesh.centre_y(), 79.5, 12);
    EXPECT_GT(share(part, is_mesh, 0, 160), 0.1);
    // Two lines of text under the picture, and none inside it.
    EXPECT_EQ(share(part, is_text, 0, 160), 0);
    EXPECT_GT(share(part, is_text, 160, 160 + 26), 0.01);
    EXPECT_GT(share(part, is_text, 160 + 26, cell_height), 0.005);
  }
  EXPECT_EQ(share(cell(2), is_mesh), 0);
  EXPECT_GT(share(cell(2), is_text, 160, cell_height), 0.005);
  EXPECT_EQ(share(cell(3), is_drawn), 0);
  // The counts lines of the cube and the grid differ.
  const Screenshot cube = cell(0), grid = cell(1);
  int different = 0;
  for (int y = 160 + 26; y < cell_height; ++y)
    for (int x = 0; x < 200; ++x)
      different += is_text(cube.pixel(x, y)) != is_text(grid.pixel(x, y));
  EXPECT_GT(different, 5); // two digits
}

// view --screenshot draws off-screen when there is no display; view without it cannot open a
// window and says so.
TEST_F(Without_display, ViewScreenshotFallsBackToOffscreen)
{
  folder.write("cube.off", closed_cube);
  const Run_result r = folder.run({"view", "cube.off", "--screenshot", "shot.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  ASSERT_EQ(folder.run({"render", "cube.off", "render.png"}).status, 0);
  const Screenshot shot = read_png(folder.path("shot.png"));
  ASSERT_EQ(shot.width, 800);
  EXPECT_GT(share(shot, is_mesh), 0.1);
  EXPECT_TRUE(shot.rgb == read_png(folder.path("render.png")).rgb);

  const Run_result window = folder.run({"view", "cube.off"});
  EXPECT_EQ(window.status, 1);
  EXPECT_EQ(window.err, "quillmoor: view: no display (DISPLAY is not set); quillmoor render FILE "
                        "OUT.png draws a picture without one\n");
}

} // namespace
