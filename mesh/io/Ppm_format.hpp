// The rules of the PPM picture format, for Texture: plain-text (P3) pictures read into RGBA
// bytes and written back.
#pragma once

#include <string>
#include <vector>

namespace quillmoor
{

class Ppm_format
{
public:
  // Texture::load_ppm_picture: the picture in name, as width x height pixels of R, G, B and
  // A = 255 in file order (rgba holds 4 bytes per pixel). A bad file prints Texture's line for
  // it and ends the process (or throws, with the file closed); rgba may then hold part of the
  // pixels.
  static void read(const std::string& name, int& width, int& height,
                   std::vector<unsigned char>& rgba);
  // Texture::export_ppm: the picture (alpha dropped) written to name + ".ppm", with name in
  // the comment line. Returns the result of closing the file, or -1 when it cannot be
  // created.
  static int write(const std::string& name, int width, int height,
                   const std::vector<unsigned char>& rgba);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Ppm_format;
#endif
