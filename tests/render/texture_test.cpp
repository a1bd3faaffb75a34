/*
 * Texture is exercised from file to pixel: PPM parsing, choice of loader by extension, direct
 * setting of pixels, export and sampling. Pictures are written as text or bytes into the fixture's
 * folder, loaded, and compared as four-byte R, G, B, A pixels. The generated pictures store their
 * own coordinates in red and green, so a sampled colour tells which pixel it came from. Failures
 * come in two kinds: some calls return -1 after a printed line, while others are checked with
 * EXPECT_FAILS_WITH. Nearest and linear sampling follow different rules for scale and for negative
 * coordinates, so their expected values are not interchangeable.
 */
#include "render/Texture.hpp"

#include "failure.hpp"
#include "shared_fixtures.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Texture_file_test = Temporary_folder_test;

// Widens the bytes to int so that they compare with plain number lists and print as numbers. It
// needs a loaded picture: an empty Texture has a null pointer and sizes of -1, whose product would
// still ask for four bytes.
std::vector<int> pixels_of(Texture& t)
{
  const unsigned char* p = t.get_data();
  return std::vector<int>(p, p + 4 * t.get_Nx() * t.get_Ny());
}

// A picture of Nx x Ny pixels whose pixel (x, y) is (x, y, 100 + x + y); the test owns it.
std::string picture_text(int nx, int ny)
{
  // The maximum is 255, so 100 + x + y has to stay within it: nx + ny may be at most 157. The
  // largest picture made here, 5 x 3, reaches 106.
  std::string text = "P3\n" + std::to_string(nx) + " " + std::to_string(ny) + "\n255\n";
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x)
      text +=
          std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(100 + x + y) + "\n";
  return text;
}

} // namespace

// The sizes are -1 rather than 0 when nothing is held; a load with an unknown extension returns
// the object to this same state.
TEST(Texture, StartsEmpty)
{
  Texture t;
  EXPECT_EQ(t.get_Nx(), -1);
  EXPECT_EQ(t.get_Ny(), -1);
  EXPECT_EQ(t.get_data(), nullptr);
  EXPECT_EQ(t.get_depth(), 0);
}

// Types are 1 for PNG, 2 for JPEG, 3 for PPM and 0 for unknown. Upper case is accepted for PNG and
// JPEG but not for PPM. Only the last dot counts, even inside a folder name: "dir.ppm/file" yields
// the text "ppm/file", which is unknown.
TEST(Texture, FileTypeIsTheTextAfterTheLastDot)
{
  struct Case {
    const char* name;
    int type;
  } cases[] = {{"sky.ppm", 3},  {"a.b.ppm", 3}, {".ppm", 3},         {"sky.PPM", 0},
               {"sky.ppmx", 0}, {"ppm", 0},     {"dir.ppm/file", 0}, {"sky.", 0},
               {"sky.png", 1},  {"", 0},        {"sky.PNG", 1},      {"sky.jpg", 2},
               {"sky.JPEG", 2}, {"sky.bmp", 0}};
  Texture t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.get_file_type(c.name), c.type);
    EXPECT_EQ(t.get_file_type(std::string(c.name)), c.type);
  }
}

TEST_F(Texture_file_test, LoadsTheTwoPixelPicture)
{
  std::string path = write("two.ppm", "# two pixels\nP3\n2 1\n255\n255 0 0 0 0 255\n");
  Texture t;
  EXPECT_EQ(t.load_ppm_picture(path), 0);
  EXPECT_EQ(t.get_Nx(), 2);
  EXPECT_EQ(t.get_Ny(), 1);
  EXPECT_EQ(t.get_depth(), 4);
  EXPECT_EQ(pixels_of(t), (std::vector<int>{255, 0, 0, 255, 0, 0, 255, 255}));
}

// The bytes of a binary picture: its header, then the samples.
std::string binary(const std::string& header, std::initializer_list<int> samples)
{
  // Samples are appended one at a time because they may be zero, and a zero byte inside a C string
  // literal would cut the text short when it is converted to std::string.
  std::string text = header;
  for (int s : samples)
    text.push_back(static_cast<char>(s));
  return text;
}

// Samples are scaled to 0..255 and rounded to nearest, halves up: with maximum 15, 7 becomes 7 *
// 255 / 15 = 119; with maximum 2, 1 becomes 127.5 and so 128. Above 255 a P6 sample takes two
// bytes, high byte first: 128, 0 is 32768, which scales to 128. In P6 exactly one white-space byte
// ends the header, so the '#', line end and blank after the tab must arrive as samples, not be
// skipped as a comment or spacing.
TEST_F(Texture_file_test, HeaderLayoutsMaximumsAndBinaryPictures)
{
  struct Case {
    const char* what;
    std::string text;
    std::vector<int> pixels; // R, G, B, A of each pixel
  } cases[] = {
      {"comment before the size",
       "P3\n# size next\n# and again\n1 1\n255\n1 2 3\n",
       {1, 2, 3, 255}},
      {"comments anywhere in the header",
       "# a\nP3 # the magic\n# b\n1 # width\n1\n# c\n255 # maximum\n1 2 3\n",
       {1, 2, 3, 255}},
      {"comment between the size and the maximum", "P3\n1 1\n# max\n255\n7 8 9\n", {7, 8, 9, 255}},
      {"header on one line", "P3 2 1 255 4 5 6 7 8 9", {4, 5, 6, 255, 7, 8, 9, 255}},
      {"CRLF line ends", "P3\r\n1 1\r\n255\r\n1 2 3\r\n", {1, 2, 3, 255}},
      {"blank after P3", "P3 \n1 1\n255\n1 2 3\n", {1, 2, 3, 255}},
      {"values across lines and tabs", "P3\n1 1\n255\n\n 1\t\n2\n\n3", {1, 2, 3, 255}},
      {"maximum 15", "P3\n1 1\n15\n15 7 0\n", {255, 119, 0, 255}},
      {"maximum 1", "P3\n2 1\n1\n1 0 1 0 1 0\n", {255, 0, 255, 255, 0, 255, 0, 255}},
      {"maximum 2 rounds halves up", "P3\n1 1\n2\n1 2 0\n", {128, 255, 0, 255}},
      {"maximum 65535", "P3\n1 1\n65535\n65535 32768 257\n", {255, 128, 1, 255}},
      {"P6",
       binary("P6\n2 1\n255\n", {255, 0, 10, 0, 32, 255}),
       {255, 0, 10, 255, 0, 32, 255, 255}},
      {"P6 header on one line with a comment",
       binary("P6 # c\n1 1 100\n", {100, 50, 0}),
       {255, 128, 0, 255}},
      {"P6 of two bytes a sample",
       binary("P6\n1 1\n65535\n", {255, 255, 128, 0, 0, 255}),
       {255, 128, 1, 255}},
      {"P6 sample bytes that look like text",
       binary("P6\n1 1\n255\t", {'#', '\n', ' '}),
       {'#', '\n', ' ', 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Texture t;
    EXPECT_EQ(t.load_ppm_picture(write("case.ppm", c.text).c_str()), 0);
    // Checked ahead of the pixels because pixels_of takes its length from these sizes.
    EXPECT_EQ(t.get_Nx() * t.get_Ny() * 4, static_cast<int>(c.pixels.size()));
    EXPECT_EQ(pixels_of(t), c.pixels);
  }
}

// The message shows how far the reader got: type, then size, then maximum and samples. Tokens are
// taken in order whatever the line breaks, so in "one size" the 255 becomes the height and the
// missing maximum is reported as a value error; in "text after the size" the word "extra" is read
// as the maximum. 65536 x 65536 is 2^32 pixels, beyond a 32-bit int, and is refused as a size,
// whereas 10000 x 10000 passes that check and fails only for lack of data.
TEST_F(Texture_file_test, BadFilesEndWithTheReadersMessage)
{
  const std::string magic = "Error reading file %s, can only read P3 and P6 types\n";
  const std::string size = "Error in file %s, cannot read size\n";
  const std::string value = "Error reading value in file %s\n";
  std::string long_token = std::string(3000, '7');
  struct Case {
    const char* what;
    std::string text;
    std::string message; // %s stands for the path
  } cases[] = {
      {"P5", "P5\n1 1\n255\n\x01", magic},
      {"binary bytes and a line end first", binary("\x89PNG\r\n", {0x1a, '\n', 0, 0}), magic},
      {"P3 and more", "P3x\n1 1\n255\n1 2 3\n", magic},
      {"empty file", "", magic},
      {"only comments", "# a\n# b\n", magic},
      {"size not a number", "P3\nx 1\n255\n", size},
      {"size with a sign", "P3\n+1 1\n255\n1 2 3\n", size},
      {"end of file in size comments", "P3\n# a\n", size},
      {"zero width", "P3\n0 1\n255\n", size},
      {"negative height", "P3\n2 -1\n255\n", size},
      {"size beyond int", "P3\n99999999999 1\n255\n", size},
      {"pixel count too large", "P3\n65536 65536\n255\n1 2 3\n", size},
      {"one size", "P3\n2\n255\n", value},
      {"text after the size", "P3\n1 1 extra\n255\n4 5 6\n", value},
      {"maximum 0", "P3\n1 1\n0\n0 0 0\n", value},
      {"maximum 65536", "P3\n1 1\n65536\n0 0 0\n", value},
      {"sample above the maximum", "P3\n1 1\n15\n16 0 0\n", value},
      {"sample not a number", "P3\n1 1\n255\n12abc 0 0\n", value},
      {"negative sample", "P3\n1 1\n255\n-1 0 0\n", value},
      {"comment among samples", "P3\n1 1\n255\n# 5 6\n", value},
      {"data too short", "P3\n2 1\n255\n1 2 3 4 5\n", value},
      {"no data", "P3\n2 1\n255\n", value},
      {"large size backed by no data", "P3\n10000 10000\n255\n1 2 3\n", value},
      {"value token too long", "P3\n1 1\n255\n1 " + long_token + " 3\n", value},
      {"P6 samples short", binary("P6\n2 1\n255\n", {1, 2, 3, 4, 5}), value},
      {"P6 without white space after the maximum", "P6\n1 1\n255", value},
      {"P6 sample above the maximum", binary("P6\n1 1\n100\n", {101, 0, 0}), value},
      {"P6 of two bytes a sample, short", binary("P6\n1 1\n256\n", {0, 1, 0, 2, 0}), value},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = write("bad.ppm", c.text);
    std::string expected = c.message;
    // Each message holds a single "%s", whose two characters give way to the path. A message
    // without it would make replace throw, as find would return npos.
    expected.replace(expected.find("%s"), 2, path);
    Texture t;
    EXPECT_FAILS_WITH(t.load_ppm_picture(path), expected);
  }
  Texture t;
  // A file that cannot be opened has its own message, distinct from the three for bad content.
  std::string missing = folder + "/missing.ppm";
  EXPECT_FAILS_WITH(t.load_ppm_picture(missing.c_str()), "ERROR read file " + missing + "\n");
}

TEST_F(Texture_file_test, LongLinesAndNumbers)
{
  // Lines of any length; a number of 2047 digits is the longest read.
  std::string comment = "#" + std::string(3000, 'c') + "\n";
  // 2046 zeros and a 7 make 2047 digits with the value 7, right at the limit; the 3000-digit token
  // among the bad files lies beyond it. Comments and trailing blanks have no such limit, hence
  // 3000 characters of each.
  std::string value = std::string(2046, '0') + "7";
  Texture t;
  EXPECT_EQ(t.load_ppm_picture(write("edge.ppm", comment + "P3\n1 1\n255\n1 " + value + " 3" +
                                                     std::string(3000, ' '))),
            0);
  EXPECT_EQ(pixels_of(t), (std::vector<int>{1, 7, 3, 255}));
}

TEST_F(Texture_file_test, LoadPictureChoosesByExtension)
{
  std::string path = write("pic.ppm", picture_text(3, 2));
  Texture t;
  EXPECT_EQ(t.load_picture(path), 0);
  EXPECT_EQ(t.get_Nx(), 3);
  EXPECT_EQ(t.get_Ny(), 2);

  testing::internal::CaptureStdout();
  // The object still holds the 3 x 2 picture here. An unknown extension must drop it as well as
  // return -1, so that the old picture is not mistaken for the requested one.
  int result = t.load_picture("sky.bmp");
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING NO known format for sky.bmp\n");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(t.get_data(), nullptr);
  EXPECT_EQ(t.get_Nx(), -1);
  EXPECT_EQ(t.get_Ny(), -1);
  EXPECT_EQ(t.get_depth(), 0);

  // The same object must be able to load again after the failed attempt, which also gives destroy
  // a real picture to release.
  EXPECT_EQ(t.load_picture(path.c_str()), 0);
  EXPECT_EQ(t.destroy(), 0);
  EXPECT_EQ(t.get_data(), nullptr);
  EXPECT_EQ(t.get_depth(), 0);
}

TEST_F(Texture_file_test, ExportWritesP3AndReadsBackUnchanged)
{
  Texture t;
  t.load_ppm_picture(write("two.ppm", "P3\n2 1\n255\n255 0 0 0 0 255\n"));
  std::string name = folder + "/sky";
  EXPECT_EQ(t.export_ppm(name), 0);
  // export_ppm adds the extension itself, names the file in a comment line and writes each sample
  // on its own line followed by a blank. Alpha is left out.
  EXPECT_EQ(read(name + ".ppm"), "P3\n# " + name + ".ppm\n2 1\n255\n255 \n0 \n0 \n0 \n0 \n255 \n");

  Texture big;
  big.load_ppm_picture(write("big.ppm", picture_text(5, 3)));
  EXPECT_EQ(big.export_ppm((folder + "/again").c_str()), 0);
  Texture back;
  back.load_ppm_picture(folder + "/again.ppm");
  EXPECT_EQ(back.get_Nx(), 5);
  EXPECT_EQ(back.get_Ny(), 3);
  // Alpha is compared too: it is not in the file, but loading fills it with 255 again, so an
  // opaque picture survives the round trip.
  EXPECT_EQ(pixels_of(back), pixels_of(big));
}

TEST_F(Texture_file_test, SetPictureReplacesTheHeldOneAndExportsLikeALoadedOne)
{
  Texture loaded;
  loaded.load_ppm_picture(write("big.ppm", picture_text(5, 3)));
  const std::vector<int> expected = pixels_of(loaded);

  Texture t;
  // Gives t a smaller picture first, so that set_picture has to replace both the sizes and the
  // pixels.
  t.load_ppm_picture(write("two.ppm", "P3\n2 1\n255\n255 0 0 0 0 255\n"));
  EXPECT_EQ(t.set_picture(5, 3, std::vector<unsigned char>(expected.begin(), expected.end())), 0);
  EXPECT_EQ(t.get_Nx(), 5);
  EXPECT_EQ(t.get_Ny(), 3);
  EXPECT_EQ(t.get_depth(), 4);
  EXPECT_EQ(pixels_of(t), expected);
  EXPECT_EQ(t.export_ppm(folder + "/set"), 0);
  EXPECT_EQ(loaded.export_ppm(folder + "/loaded"), 0);
  // The same file but for the comment line, which names the file.
  auto after_comment = [&](const std::string& name) {
    const std::string text = read(folder + "/" + name + ".ppm");
    // Cuts off everything before the size line, since the comment above it differs between the two
    // files. If the size line were absent, find would return npos and substr would throw instead
    // of comparing wrong text.
    return text.substr(text.find("\n5 3\n"));
  };
  EXPECT_EQ(after_comment("set"), after_comment("loaded"));
}

// A 2 x 1 picture needs 2 * 1 * 4 = 8 bytes, so both 7 and 12 are refused. In the 0 x 1 case the
// byte count does match, leaving the size as the only reason to fail. For 65536 x 65536 the
// product is 2^34, which would wrap to 0 in 32 bits, so the sizes have to be checked without
// overflow.
TEST(Texture, SetPictureNeedsPositiveSizesAndFourBytesAPixel)
{
  const struct {
    int nx, ny;
    size_t bytes;
    const char* message;
  } cases[] = {
      {0, 1, 0, "Error in set_picture(0,1) with 0 bytes\n"},
      {2, -1, 8, "Error in set_picture(2,-1) with 8 bytes\n"},
      {2, 1, 7, "Error in set_picture(2,1) with 7 bytes\n"},
      {2, 1, 12, "Error in set_picture(2,1) with 12 bytes\n"},
      {65536, 65536, 16, "Error in set_picture(65536,65536) with 16 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Texture t;
    EXPECT_FAILS_WITH(t.set_picture(c.nx, c.ny, std::vector<unsigned char>(c.bytes)), c.message);
  }
}

// The 200-character name, with folder and suffix added, tests that paths are not held in a short
// fixed buffer, for loading as well as for exporting.
TEST_F(Texture_file_test, FileNamesOfAnyLength)
{
  std::string name = folder + "/" + std::string(200, 'n');
  write(std::string(200, 'n') + ".ppm", picture_text(2, 2));
  Texture t;
  EXPECT_EQ(t.load_picture(name + ".ppm"), 0);
  EXPECT_EQ(t.export_ppm(name + "_copy"), 0);
  Texture back;
  EXPECT_EQ(back.load_ppm_picture(name + "_copy.ppm"), 0);
  EXPECT_EQ(pixels_of(back), pixels_of(t));
}

TEST_F(Texture_file_test, ExportFailures)
{
  Texture t;
  t.load_ppm_picture(write("two.ppm", "P3\n2 1\n255\n255 0 0 0 0 255\n"));
  std::string name = folder + "/no/such/folder/sky";
  testing::internal::CaptureStdout();
  // A file that cannot be created is an ordinary error: one printed line and -1, with the program
  // carrying on. Exporting with no picture held, below, is expected to fail outright.
  int result = t.export_ppm(name);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR CANNOT CREATE " + name + ".ppm\n");
  EXPECT_EQ(result, -1);

  Texture empty;
  EXPECT_FAILS_WITH(empty.export_ppm(folder + "/empty"), "");
}

TEST(Texture, SamplingWithoutPicture)
{
  Texture t;
  float rgb[3];
  EXPECT_FAILS_WITH(t.get_nearest_texel(0, 0, rgb), "");
  EXPECT_FAILS_WITH(t.get_linear_texel(0, 0, rgb), "ERROR NO PICTURE in texture interpolation\n");
}

TEST_F(Texture_file_test, NearestTexel)
{
  Texture t;
  t.load_ppm_picture(write("pic.ppm", picture_text(4, 3)));
  struct Case {
    float u, v;
    int x, y;
  } cases[] = {
      {0, 0, 0, 0},      {0.99f, 0, 0, 0},     {0.3f, 0.5f, 1, 2}, {0.6f, 0.2f, 2, 1},
      {1.3f, 0, 1, 0},   {-0.3f, 0, 0, 0},     {-0.6f, 0, 1, 0},   {-1.3f, -0.5f, 0, 1},
      {0.875f, 0, 0, 0}, {0.874f, 0.9f, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
    float rgb[3] = {-1, -1, -1};
    EXPECT_EQ(t.get_nearest_texel(c.u, c.v, rgb), 0);
    EXPECT_FLOAT_EQ(rgb[0], c.x / 256.0f);
    EXPECT_FLOAT_EQ(rgb[1], c.y / 256.0f);
    EXPECT_FLOAT_EQ(rgb[2], (100 + c.x + c.y) / 256.0f);
  }

  Texture white;
  white.load_ppm_picture(write("white.ppm", "P3\n1 1\n255\n255 255 255\n"));
  float rgb[3];
  white.get_nearest_texel(0.5f, 0.5f, rgb);
  // Bytes are divided by 256, not 255, so full white is 255 / 256 and never reaches 1. That
  // fraction is exact in a float, which is why plain equality works.
  EXPECT_EQ(rgb[0], 0.99609375f);
}

// The fractional part of a coordinate times the size gives the position between pixels: 0.25 * 2 =
// 0.5 is halfway from column 0 to column 1. At 0.9 the position is 1.8, past the last column, and
// the edge pixel is used instead of blending with column 0. Results stay on the 0..255 scale,
// unlike those of get_nearest_texel. For -1e-20 the wrapped value rounds to 1 in a float, so it
// must be held to the last column.
TEST_F(Texture_file_test, LinearTexel)
{
  Texture t;
  // 2 x 2: (0,0) = 0 0 0, (1,0) = 100 0 0, (0,1) = 0 100 0, (1,1) = 40 80 200.
  t.load_ppm_picture(write("pic.ppm", "P3\n2 2\n255\n0 0 0 100 0 0\n0 100 0 40 80 200\n"));
  struct Case {
    float u, v;
    float r, g, b;
  } cases[] = {
      {0.5f, 0.5f, 40, 80, 200},  // fx = fy = 1: pixel (1, 1) exactly
      {0, 0, 0, 0, 0},            // pixel (0, 0)
      {0.25f, 0, 50, 0, 0},       // halfway between (0, 0) and (1, 0)
      {0, 0.25f, 0, 50, 0},       // halfway between (0, 0) and (0, 1)
      {0.25f, 0.25f, 35, 45, 50}, // the mean of all four
      {0.9f, 0.9f, 40, 80, 200},  // no wrap at the right and bottom edges
      {1.25f, 2.0f, 50, 0, 0},    // period 1
      {-0.75f, -1.0f, 50, 0, 0},  // period 1 for negative coordinates too
      {-0.5f, 0, 100, 0, 0},      // -0.5 wraps to 0.5
      {-1e-20f, 0, 100, 0, 0},    // just below 0 is the last column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
    float rgb[3] = {-1, -1, -1};
    EXPECT_EQ(t.get_linear_texel(c.u, c.v, rgb), 0);
    EXPECT_NEAR(rgb[0], c.r, 1e-3);
    EXPECT_NEAR(rgb[1], c.g, 1e-3);
    EXPECT_NEAR(rgb[2], c.b, 1e-3);
  }
}

// NaN, the infinities and values such as 3e9 do not fit an int, and converting them directly is
// undefined in C++, so both samplers must reduce the coordinate before using it as an index. Every
// value is paired with every other, since u and v could go wrong separately.
TEST_F(Texture_file_test, SamplingStaysInsideThePictureForAnyFloat)
{
  Texture t;
  t.load_ppm_picture(write("pic.ppm", picture_text(3, 2)));
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {nan, inf, -inf, 1e30f, -1e30f, 3e9f, -3e9f, 16777217.0f, -1e-30f};
  for (float u : values)
    for (float v : values) {
      SCOPED_TRACE(testing::Message() << u << ", " << v);
      float rgb[3];
      t.get_nearest_texel(u, v, rgb);
      // Multiplying by 256 undoes the division exactly, so the cast recovers the stored column
      // without rounding trouble.
      int x = static_cast<int>(rgb[0] * 256);
      int y = static_cast<int>(rgb[1] * 256);
      EXPECT_TRUE(x >= 0 && x < 3 && y >= 0 && y < 2);
      // Blue repeats the coordinates as 100 + x + y, so a match shows that all three channels came
      // from one and the same pixel.
      EXPECT_FLOAT_EQ(rgb[2] * 256, 100.0f + x + y);
      t.get_linear_texel(u, v, rgb);
      // No factor of 256 here, as linear results are unscaled. The bounds are the last column, 2,
      // and the last row, 1; a NaN result would fail these comparisons too.
      EXPECT_TRUE(rgb[0] >= 0 && rgb[0] <= 2 && rgb[1] >= 0 && rgb[1] <= 1);
      // Blue is a linear function of red and green in every pixel, and blending with weights that
      // sum to 1 keeps that relation, so it can be checked without knowing which position was
      // sampled.
      EXPECT_NEAR(rgb[2], 100 + rgb[0] + rgb[1], 1e-3);
    }
}
