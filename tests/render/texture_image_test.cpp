#include "render/Texture.hpp"

#include "command_output.hpp"
#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace
{

using Texture_image_test = Temporary_folder_test;

// Pixel (x, y) of a w x h test picture with the given channels: distinct values in each
// channel, alpha (the fourth) falling along the rows.
std::vector<unsigned char> test_pixels(int w, int h, int channels)
{
  std::vector<unsigned char> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c)
        p.push_back(static_cast<unsigned char>(c == 3 ? 255 - 40 * y : 30 * x + 50 * y + 7 * c));
  return p;
}

// The pixels as a PPM load gives them: R, G, B, A, greys spread, alpha 255 where absent.
std::vector<unsigned char> as_rgba(const std::vector<unsigned char>& p, int channels)
{
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < p.size(); i += static_cast<std::size_t>(channels)) {
    for (int c = 0; c < 3; ++c)
      out.push_back(p[i + static_cast<std::size_t>(channels >= 3 ? c : 0)]);
    out.push_back(channels == 4 || channels == 2 ? p[i + static_cast<std::size_t>(channels) - 1]
                                                 : 255);
  }
  return out;
}

} // namespace

// PNG pictures of every channel count come back exactly, rows from the top, as a PPM load.
TEST_F(Texture_image_test, PngPicturesReadExactly)
{
  for (int channels : {1, 2, 3, 4}) {
    SCOPED_TRACE(channels);
    const int w = 5, h = 3;
    const std::vector<unsigned char> pixels = test_pixels(w, h, channels);
    const std::string file = path("picture" + std::to_string(channels) + ".png");
    ASSERT_NE(stbi_write_png(file.c_str(), w, h, channels, pixels.data(), w * channels), 0);
    Texture t;
    ASSERT_EQ(t.load_picture(file), 0);
    EXPECT_EQ(t.get_Nx(), w);
    EXPECT_EQ(t.get_Ny(), h);
    EXPECT_EQ(t.get_depth(), 4);
    EXPECT_EQ(std::vector<unsigned char>(t.get_data(), t.get_data() + 4 * w * h),
              as_rgba(pixels, channels));
  }
}

// A baseline JPEG of flat blocks (made by ImageMagick from a PPM: stb's JPEG writer shifts
// negative values, which the sanitizer build refuses) comes back within the format's
// rounding; the upper-case extension is taken too.
TEST_F(Texture_image_test, JpegPicturesReadWithinRounding)
{
  const int w = 16, h = 16;
  std::vector<unsigned char> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool left = x < 8, top = y < 8;
      pixels.insert(pixels.end(), {static_cast<unsigned char>(left ? 200 : 20),
                                   static_cast<unsigned char>(top ? 180 : 60),
                                   static_cast<unsigned char>(left == top ? 40 : 220)});
    }
  const std::string file = path("blocks.JPG");
  std::string ppm = "P6\n16 16\n255\n";
  ppm.append(pixels.begin(), pixels.end());
  write("blocks.ppm", ppm);
  ASSERT_EQ(run_command("convert '" + path("blocks.ppm") +
                        "' -quality 100 -sampling-factor 1x1 'jpg:" + file + "'")
                .status,
            0);
  Texture t;
  ASSERT_EQ(t.load_picture(file), 0);
  ASSERT_EQ(t.get_Nx(), w);
  ASSERT_EQ(t.get_Ny(), h);
  const std::vector<unsigned char> rgba = as_rgba(pixels, 3);
  int worst = 0;
  for (int i = 0; i < 4 * w * h; ++i)
    worst =
        std::max(worst, std::abs(int(t.get_data()[i]) - int(rgba[static_cast<std::size_t>(i)])));
  EXPECT_LE(worst, 12);
  // Block centres are flat: no ringing there.
  EXPECT_NEAR(t.get_data()[4 * (3 * w + 3)], 200, 3);
  EXPECT_NEAR(t.get_data()[4 * (12 * w + 12) + 2], 40, 3);
}

TEST_F(Texture_image_test, BadPicturesEndWithOneLine)
{
  const std::string png = write("broken.png", "\x89PNG\r\n\x1a\n and then nothing");
  const std::string jpeg = write("text.jpg", "not a picture");
  const std::string missing = path("missing.png");
  // A folder fails on its first read, and a pipe no one writes to would never end.
  const std::string folder = path("folder.png"), pipe = path("pipe.jpg");
  std::filesystem::create_directory(folder);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Width 20000 in an otherwise well-formed header.
  std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\0\x01\x08\x02\0\0\0", 29);
  const std::string wide = write("wide.png", header + std::string(4, '\0'));
  expect_failures({
      {"PNG cut short", [&] { Texture().load_picture(png); },
       "ERROR in picture file " + png + ": first not IHDR\n"},
      {"no picture", [&] { Texture().load_picture(jpeg); },
       "ERROR in picture file " + jpeg + ": unknown image type\n"},
      {"missing", [&] { Texture().load_picture(missing); },
       "ERROR in picture file " + missing + ": it cannot be opened\n"},
      {"folder", [&] { Texture().load_picture(folder); },
       "ERROR in picture file " + folder + ": it cannot be opened\n"},
      {"pipe", [&] { Texture().load_picture(pipe); },
       "ERROR in picture file " + pipe + ": it cannot be opened\n"},
      {"too wide", [&] { Texture().load_picture(wide); },
       "ERROR in picture file " + wide + ": too large\n"},
  });
}
