// OpenGL_drawer members for texture upload: load_texture.
#include "render/OpenGL_drawer.hpp"

#include "render/Texture.hpp"

#include <GL/gl.h>
#include <GL/glu.h>

namespace quillmoor
{

int OpenGL_drawer::load_texture(const std::string& name)
{
  return load_texture(name.c_str());
}

int OpenGL_drawer::load_texture(const char* name)
{
  Texture picture;
  picture.load_picture(name);

  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Clamped to the edge texels: plain GL_CLAMP blends the outer half texel with the black
  // border colour, which draws dark lines where skybox walls and ground tiles meet.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The mipmap levels are built but, with linear minification, not sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

  if (picture.get_depth() == 4)
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, picture.get_Nx(), picture.get_Ny(), GL_RGBA,
                      GL_UNSIGNED_BYTE, picture.get_data());
  else if (picture.get_depth() == 3)
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, picture.get_Nx(), picture.get_Ny(), GL_RGB,
                      GL_UNSIGNED_BYTE, picture.get_data());
  return static_cast<int>(id);
}

} // namespace quillmoor
