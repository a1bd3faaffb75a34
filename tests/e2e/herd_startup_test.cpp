#include "herd_process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const std::string expected_start = std::string("** Quillmoor **\n"
                                               "\n"
                                               "run ") +
                                   HERD_BINARY +
                                   " with 0 parameters ... \n"
                                   "\n"
                                   "**RUN**\n"
                                   "\n"
                                   "Navigation with keys:\n"
                                   "\n"
                                   "==========================\n"
                                   "Space Displacement\n"
                                   "  z :Forward  \n"
                                   "  s :Backward \n"
                                   "\n"
                                   "and mouse with drag & drop\n"
                                   "\n"
                                   "W: wireframe mode\n"
                                   "F: filled mode\n"
                                   "N: Normal type per vertex/polygon\n"
                                   "D: Grid on/off\n"
                                   "==========================\n";

bool is_dark(const unsigned char* p)
{
  return p[0] + p[1] + p[2] < 3 * 100;
}
bool is_white(const unsigned char* p)
{
  return p[0] >= 250 && p[1] >= 250 && p[2] >= 250;
}

long white_pixels(const Screenshot& shot)
{
  long white = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      white += is_white(shot.pixel(x, y));
  return white;
}

struct Dark_rows {
  int pixels = 0;
  int first = -1, last = -1;
};

// Dark pixels within the rows [top, bottom) and the columns [0, right).
Dark_rows dark_in(const Screenshot& shot, int top, int bottom, int right)
{
  Dark_rows rows;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < right; ++x)
      if (is_dark(shot.pixel(x, y))) {
        rows.pixels++;
        if (rows.first < 0)
          rows.first = y;
        rows.last = y;
      }
  return rows;
}

} // namespace

TEST(Herd_startup, PrintsTheKeyHelpAndOpensWin1WithBothOverlaysOnWhite)
{
  Herd_process herd(QUILLMOOR_BUILD_DIR);

  ASSERT_TRUE(poll_until(30, [&] { return herd.output().size() >= expected_start.size(); }))
      << "output so far: \"" << herd.output() << "\"";
  EXPECT_EQ(herd.output().substr(0, expected_start.size()), expected_start);

  const std::string window = herd.find_window("win_1");
  ASSERT_FALSE(window.empty()) << "no visible window titled win_1";
  const std::string geometry = herd.on_display("xdotool getwindowgeometry --shell " + window);
  EXPECT_NE(geometry.find("WIDTH=800\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("HEIGHT=800\n"), std::string::npos) << geometry;

  herd.on_display("xdotool windowmove " + window + " 0 0");
  const std::string png = std::string(QUILLMOOR_BUILD_DIR) + "/e2e_startup.png";
  // The first frame may follow the window's appearance by a moment: until then it is black.
  Screenshot shot;
  ASSERT_TRUE(poll_until(30,
                         [&] {
                           shot = herd.screenshot(window, png);
                           return white_pixels(shot) > shot.width * shot.height / 2;
                         }))
      << "no frame drawn; see " << png;
  ASSERT_EQ(shot.width, 800);
  ASSERT_EQ(shot.height, 800);
  EXPECT_GT(white_pixels(shot), 0.97 * 800 * 800) << "background not white; see " << png;

  // Two lines of text, frame rate above polygon count, and nothing dark anywhere else.
  const Dark_rows fps_line = dark_in(shot, 0, 47, 250);
  const Dark_rows polygon_line = dark_in(shot, 47, 100, 250);
  EXPECT_GT(fps_line.pixels, 100) << png;
  EXPECT_GT(polygon_line.pixels, 100) << png;
  EXPECT_LT(fps_line.last, polygon_line.first);
  EXPECT_EQ(dark_in(shot, 0, 800, 800).pixels, fps_line.pixels + polygon_line.pixels)
      << "dark pixels outside the top left corner; see " << png;

  // The timer keeps frames coming: after a second the frame rate is measured and its text
  // changes, while the polygon count below stays.
  auto band = [](const Screenshot& s, int top, int bottom) {
    return std::vector<unsigned char>(s.rgb.begin() + 3 * 800 * top,
                                      s.rgb.begin() + 3 * 800 * bottom);
  };
  Screenshot later;
  ASSERT_TRUE(poll_until(10, [&] {
    later = herd.screenshot(window);
    return later.width == 800 && later.height == 800 && band(later, 0, 47) != band(shot, 0, 47);
  })) << "the frame rate text never changed";
  EXPECT_EQ(band(later, 47, 100), band(shot, 47, 100));

  EXPECT_TRUE(herd.running());
}
