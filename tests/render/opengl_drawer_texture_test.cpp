/*
 * Small PPM files go through OpenGL_drawer::load_texture and the outcome is read back from OpenGL
 * state rather than from the drawer. The fixture gives a test its own temporary folder and a way
 * to fill it. The parameter helpers query whatever texture is bound to GL_TEXTURE_2D, so they
 * depend on load_texture leaving the new texture bound, which the first and third tests check.
 * Tests that create textures also delete them.
 */
#include "render/OpenGL_drawer.hpp"

#include "failure.hpp"
#include "gl_capture.hpp"

#include <GL/gl.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

class Upload : public Gl_scene
{
protected:
  void SetUp() override
  {
    Gl_scene::SetUp();
    // A writable array, because mkdtemp replaces the six X characters in place with the unique
    // part of the name.
    char pattern[] = "/tmp/quillmoor_upload_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override
  {
    Gl_scene::TearDown();
    ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  }

  std::string write(const std::string& name, const std::string& content)
  {
    const std::string path = dir + "/" + name;
    // The temporary stream is closed at the end of this statement, so the whole content is on disk
    // before the path is handed to a loader.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string dir;
};

GLint level_parameter(int level, GLenum name)
{
  // OpenGL leaves the output alone when a query fails, so -1 shows up as an error instead of
  // passing for a real value.
  GLint value = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
  return value;
}

GLint texture_parameter(GLenum name)
{
  GLint value = -1;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

} // namespace

TEST_F(Upload, PictureBecomesAMipmappedFourComponentTexture)
{
  // 2 x 2: red, green / blue, white, first pixel of the file first.
  const std::string path =
      write("square.ppm", "P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  255 255 255\n");
  // Starts from 4 so that the 1 expected afterwards can only come from load_texture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  OpenGL_drawer drawer;
  const int id = drawer.load_texture(path);
  ASSERT_GT(id, 0);
  EXPECT_TRUE(glIsTexture(static_cast<GLuint>(id)));
  GLint bound = 0, alignment = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(bound, id);
  EXPECT_EQ(alignment, 1);

  EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 2);
  EXPECT_EQ(level_parameter(0, GL_TEXTURE_HEIGHT), 2);
  EXPECT_EQ(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT), 4);
  EXPECT_GT(level_parameter(0, GL_TEXTURE_ALPHA_SIZE), 0);
  // Halving 2 x 2 gives a 1 x 1 second level, which proves that the mipmap chain was built even
  // though the minifying filter does not sample it.
  EXPECT_EQ(level_parameter(1, GL_TEXTURE_WIDTH), 1);
  EXPECT_EQ(level_parameter(1, GL_TEXTURE_HEIGHT), 1);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);

  // 2 x 2 pixels of four bytes; the file has no alpha, so every fourth byte must read back as 255.
  std::vector<unsigned char> texels(16);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels, std::vector<unsigned char>(
                        {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));

  // Each upload gets a texture of its own.
  const int other = drawer.load_texture(path.c_str());
  EXPECT_NE(other, id);
  const GLuint names[] = {static_cast<GLuint>(id), static_cast<GLuint>(other)};
  glDeleteTextures(2, names);
}

TEST_F(Upload, SidesThatAreNotPowersOfTwoAreScaled)
{
  const std::string path = write("strip.ppm", "P3\n3 1\n255\n10 20 30 40 50 60 70 80 90\n");
  OpenGL_drawer drawer;
  const GLuint id = static_cast<GLuint>(drawer.load_texture(path));
  const GLint width = level_parameter(0, GL_TEXTURE_WIDTH);
  // A width of 3 lies between two powers of two, and either neighbour is accepted; the height of 1
  // is already a power of two and must stay.
  EXPECT_TRUE(width == 2 || width == 4) << width;
  EXPECT_EQ(level_parameter(0, GL_TEXTURE_HEIGHT), 1);
  EXPECT_GT(level_parameter(0, GL_TEXTURE_ALPHA_SIZE), 0);
  glDeleteTextures(1, &id);
}

TEST_F(Upload, UnknownExtensionGivesATextureWithoutImage)
{
  const std::string path = write("picture.bmp", "P3\n1 1\n255\n1 2 3\n");
  OpenGL_drawer drawer;
  int id = 0;
  EXPECT_EQ(output_of([&] { id = drawer.load_texture(path); }),
            "WARNING NO known format for " + path + "\n");
  EXPECT_GT(id, 0);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, id);
  // A level that was never given an image reports width 0, yet the texture name itself is valid
  // and still has to be deleted.
  EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 0);
  const GLuint name = static_cast<GLuint>(id);
  glDeleteTextures(1, &name);
}

TEST_F(Upload, MissingPictureEndsTheProgram)
{
  OpenGL_drawer drawer;
  const std::string path = dir + "/absent.ppm";
  EXPECT_FAILS_WITH(drawer.load_texture(path), "ERROR read file " + path + "\n");
}
