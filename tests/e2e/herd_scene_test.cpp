#include "herd_process.hpp"
#include "scene_statistics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The real herd from the build folder, its window moved to the screen's corner, with a first
// picture of the scene taken. The herd moves all the time, so every check compares statistics
// of pictures and waits for them rather than for a fixed time.
class Herd_scene : public ::testing::Test
{
protected:
  void SetUp() override
  {
    window = herd.find_window("win_1");
    ASSERT_FALSE(window.empty()) << "no visible window titled win_1:\n" << herd.output();
    herd.on_display("xdotool windowmove " + window + " 0 0");
    // Before its first frame the window is black.
    ASSERT_TRUE(poll_until(30,
                           [&] {
                             first = herd.screenshot(window);
                             return first.width == 800 && first.height == 800 &&
                                    share(first, is_sky) > 0.02;
                           }))
        << "no scene drawn; see " << keep(first, "first");
  }

  // Writes the picture as a PNG beside the test programs, for a look when a check fails.
  std::string keep(const Screenshot& shot, const std::string& name) const
  {
    const std::string path = std::string(QUILLMOOR_BUILD_DIR) + "/e2e_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             name + ".ppm";
    FILE* file = fopen(path.c_str(), "wb");
    if (file != nullptr) {
      fprintf(file, "P6\n%d %d\n255\n", shot.width, shot.height);
      fwrite(shot.rgb.data(), 1, shot.rgb.size(), file);
      fclose(file);
    }
    return path;
  }

  void keys(const std::string& key_list) const
  {
    herd.on_display("xdotool windowfocus " + window + " key --delay 1 " + key_list);
  }
  // A left-button drag along the row y through the given columns, in window pixels.
  void drag(int y, const std::vector<int>& columns) const
  {
    std::string command = "xdotool mousemove " + std::to_string(columns[0]) + " " +
                          std::to_string(y) + " mousedown 1";
    for (size_t i = 1; i < columns.size(); ++i)
      command += " mousemove " + std::to_string(columns[i]) + " " + std::to_string(y);
    herd.on_display(command + " mouseup 1");
  }

  // Takes pictures until one satisfies ready, for at most 20 seconds; the last one taken.
  template <typename Ready> Screenshot picture_where(Ready ready)
  {
    Screenshot s;
    poll_until(20, [&] {
      s = herd.screenshot(window);
      return s.width == 800 && s.height == 800 && ready(s);
    });
    return s;
  }

  Herd_process herd{QUILLMOOR_BUILD_DIR};
  std::string window;
  Screenshot first;
};

const std::string repeated(const std::string& key, int times)
{
  std::string list;
  for (int i = 0; i < times; ++i)
    list += key + " ";
  return list;
}

} // namespace

TEST_F(Herd_scene, GreenCreaturesOnTexturedGroundUnderTheSky)
{
  // Ten units back from the start, the herd stands in front of the viewer.
  keys(repeated("s", 100));
  auto clear_view = [](const Screenshot& s) {
    return share(s, is_creature) > 0.01 && share(s, is_ground, 400, 800) > 0.25 &&
           share(s, is_sky, 0, 400) > 0.25;
  };
  const Screenshot view = picture_where(clear_view);
  const std::string png = keep(view, "view");
  EXPECT_GT(share(view, is_creature), 0.01) << png;
  EXPECT_GT(share(view, is_ground, 400, 800), 0.25) << png;
  EXPECT_GT(share(view, is_sky, 0, 400), 0.25) << png;

  const Class_layout ground = layout(view, is_ground), sky = layout(view, is_sky);
  EXPECT_LT(sky.mean_row, 400) << png;
  EXPECT_GT(ground.mean_row, 400) << png;
  // Pictures, not flat colours: grass and earth, clouds and hills.
  EXPECT_GT(ground.brightness_spread, 2) << png;
  EXPECT_GT(sky.brightness_spread, 2) << png;
  EXPECT_TRUE(herd.running());
}

TEST_F(Herd_scene, WireframeThenFilledAgain)
{
  keys("W");
  // The outlines leave the white background visible almost everywhere.
  const Screenshot lines = picture_where(
      [](const Screenshot& s) { return share(s, is_white) > 0.3 && share(s, is_sky) < 0.02; });
  EXPECT_GT(share(lines, is_white), 0.3) << keep(lines, "wireframe");
  EXPECT_LT(share(lines, is_sky), 0.02) << keep(lines, "wireframe");
  EXPECT_GT(share(lines, is_creature), 0.002) << keep(lines, "wireframe");

  keys("F");
  const Screenshot filled = picture_where(
      [](const Screenshot& s) { return share(s, is_white) < 0.1 && share(s, is_sky) > 0.02; });
  EXPECT_LT(share(filled, is_white), 0.1) << keep(filled, "filled");
  EXPECT_GT(share(filled, is_sky), 0.02) << keep(filled, "filled");
}

TEST_F(Herd_scene, GridOverlayInBlueOnAndOff)
{
  EXPECT_LT(share(first, is_grid_blue), 0.0005);
  keys("D");
  const Screenshot grid =
      picture_where([](const Screenshot& s) { return share(s, is_grid_blue) > 0.005; });
  EXPECT_GT(share(grid, is_grid_blue), 0.005) << keep(grid, "grid");
  // Filled creatures stay beneath the grid.
  EXPECT_GT(share(grid, is_creature), 0.05) << keep(grid, "grid");

  keys("D");
  const Screenshot plain =
      picture_where([](const Screenshot& s) { return share(s, is_grid_blue) < 0.0005; });
  EXPECT_LT(share(plain, is_grid_blue), 0.0005) << keep(plain, "plain");
}

TEST_F(Herd_scene, FlatShadedFacetsAfterNSmoothAgainAfterTheSecond)
{
  // Keys are handled in order: once the grid that D switches on shows, the N sent before it
  // has been handled too. The pictures compared are taken with the grid off again, close in
  // time, since the shading statistic also follows the herd's movement.
  auto after = [&](const std::string& key_list) {
    keys(key_list + " D");
    picture_where([](const Screenshot& s) { return share(s, is_grid_blue) > 0.005; });
    keys("D");
    return picture_where([](const Screenshot& s) { return share(s, is_grid_blue) < 0.0005; });
  };
  const Screenshot smooth = after("");
  const Screenshot flat = after("N");
  const Screenshot smooth_again = after("N");
  const double before = creature_creases(smooth), faceted = creature_creases(flat),
               again = creature_creases(smooth_again);
  EXPECT_GT(faceted, 2 * before) << keep(smooth, "smooth") << " " << keep(flat, "flat");
  EXPECT_GT(faceted, 2 * again) << keep(smooth_again, "smooth_again") << " " << keep(flat, "flat");
}

TEST_F(Herd_scene, WalkingForwardMovesTheGroundAndWalkingBackRestoresIt)
{
  // A few steps back first, for a view of the ground past the nearest creatures. The ground is
  // fixed in the world while the sky travels with the viewer.
  // The reference picture is one in which the ground has stopped moving.
  keys(repeated("s", 30));
  Screenshot start = herd.screenshot(window);
  picture_where([&](const Screenshot& s) {
    const bool settled =
        share(s, is_ground, 400, 800) > 0.2 && class_change(start, s, is_ground) == 0;
    start = s;
    return settled;
  });
  ASSERT_GT(share(start, is_ground, 400, 800), 0.2) << keep(start, "start");

  keys(repeated("z", 40));
  const Screenshot ahead =
      picture_where([&](const Screenshot& s) { return class_change(start, s, is_ground) > 0.15; });
  EXPECT_GT(class_change(start, ahead, is_ground), 0.15) << keep(ahead, "ahead");
  EXPECT_LT(class_change(start, ahead, is_sky), 0.02) << keep(ahead, "ahead");

  keys(repeated("s", 40));
  const Screenshot back =
      picture_where([&](const Screenshot& s) { return class_change(start, s, is_ground) < 0.05; });
  EXPECT_LT(class_change(start, back, is_ground), 0.05) << keep(back, "back");
}

TEST_F(Herd_scene, LeftDragTurnsTheViewAndDraggingBackTurnsItBack)
{
  // A quarter turn: 360 pixels to the right at a quarter of a degree each.
  drag(400, {200, 380, 560});
  const Screenshot turned =
      picture_where([&](const Screenshot& s) { return class_change(first, s, is_sky) > 0.3; });
  EXPECT_GT(class_change(first, turned, is_sky), 0.3) << keep(turned, "turned");

  drag(400, {560, 380, 200});
  const Screenshot back =
      picture_where([&](const Screenshot& s) { return class_change(first, s, is_sky) < 0.02; });
  EXPECT_LT(class_change(first, back, is_sky), 0.02) << keep(back, "back");
}
