#include "herd_process.hpp"
#include "scene_statistics.hpp"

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

struct Text_rows {
  int pixels = 0;
  int first = -1, last = -1;
};

// Pixels of the black overlay text within the rows [top, bottom) and the columns [0, right).
Text_rows text_in(const Screenshot& shot, int top, int bottom, int right)
{
  Text_rows rows;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < right; ++x)
      if (is_text(shot.pixel(x, y))) {
        rows.pixels++;
        if (rows.first < 0)
          rows.first = y;
        rows.last = y;
      }
  return rows;
}

// The text pixels of the rows [top, bottom) as a mask: the scene behind the text moves.
std::vector<bool> text_mask(const Screenshot& shot, int top, int bottom)
{
  std::vector<bool> mask;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < shot.width; ++x)
      mask.push_back(is_text(shot.pixel(x, y)));
  return mask;
}

} // namespace

TEST(Herd_startup, PrintsTheKeyHelpAndOpensWin1WithBothOverlaysOverTheScene)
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
                           return share(shot, is_sky) > 0.02;
                         }))
      << "no frame drawn; see " << png;
  ASSERT_EQ(shot.width, 800);
  ASSERT_EQ(shot.height, 800);

  // Two lines of text, frame rate above polygon count, and nothing as dark anywhere else.
  const Text_rows fps_line = text_in(shot, 0, 47, 250);
  const Text_rows polygon_line = text_in(shot, 47, 100, 250);
  EXPECT_GT(fps_line.pixels, 100) << png;
  EXPECT_GT(polygon_line.pixels, 100) << png;
  EXPECT_LT(fps_line.last, polygon_line.first);
  EXPECT_EQ(text_in(shot, 0, 800, 800).pixels, fps_line.pixels + polygon_line.pixels)
      << "text pixels outside the top left corner; see " << png;

  // The timer keeps frames coming: after a second the frame rate is measured and its text
  // changes, while the polygon count below stays until the 200th frame.
  Screenshot later;
  ASSERT_TRUE(poll_until(10, [&] {
    later = herd.screenshot(window);
    return later.width == 800 && later.height == 800 &&
           text_mask(later, 0, 47) != text_mask(shot, 0, 47);
  })) << "the frame rate text never changed";
  EXPECT_EQ(text_mask(later, 47, 100), text_mask(shot, 47, 100));

  EXPECT_TRUE(herd.running());
}
