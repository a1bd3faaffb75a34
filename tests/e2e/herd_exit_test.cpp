#include "herd_process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace
{

// The wait status once the program has ended by itself, within 60 seconds; -1 if it still runs
// (it is then stopped).
int end_status(Herd_process& herd)
{
  const bool ended = poll_until(60, [&] { return !herd.running(); });
  const int status = herd.stop();
  return ended ? status : -1;
}

bool ends_with(const std::string& text, const std::string& end)
{
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(Herd_exit, QPrintsExitOkAndEndsWithStatusZero)
{
  Herd_process herd(QUILLMOOR_BUILD_DIR);
  const std::string window = herd.find_window("win_1");
  ASSERT_FALSE(window.empty()) << herd.output();
  herd.on_display("xdotool key --window " + window + " Q");
  const int status = end_status(herd);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(ends_with(herd.output(), "D: Grid on/off\n==========================\n"
                                       "\n[EXIT OK]\n\n"))
      << herd.output();
}

// A copy of the data folder without one file: the program ends at start-up with the message
// of the reader that misses it, and status 255.
TEST(Herd_exit, MissingDataFileEndsWithTheReadersMessage)
{
  const std::string data = std::string(QUILLMOOR_BUILD_DIR) + "/data";
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"meshes/dragon_5.off",
       "ERROR loading data/meshes/dragon_5.off in load_off_file in Point_set\n"},
      {"meshes/textured_quad.obj",
       "ERROR loading data/meshes/textured_quad.obj in load_obj_file in Point_set\n"},
      {"textures/ZN.ppm", "ERROR read file data/textures/ZN.ppm\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    char pattern[] = "/tmp/herd_missing_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::filesystem::copy(data, folder + "/data", std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(folder + "/data/" + c.file));
    {
      Herd_process herd(folder);
      const int status = end_status(herd);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << "status " << status;
      EXPECT_TRUE(ends_with(herd.output(), std::string("parameters ... \n\n") + c.message))
          << herd.output();
    }
    std::filesystem::remove_all(folder);
  }
}
