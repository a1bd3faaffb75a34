// The rules of the PPM picture format, for Texture: plain-text (P3) and binary (P6) pictures
// read into RGBA bytes, and plain-text ones written.
#pragma once

#include <string>
#include <vector>

namespace quillmoor
{

class Ppm_format
{
public:
  // Texture::load_ppm_picture: the picture in name, as width x height pixels of R, G, B and
  // A = 255 in file order (rgba holds 4 bytes per pixel). The header is the magic P3 or P6,
  // the width, the height and the maximum sample value (1 to 65535), in any white-space layout,
  // with # comments to their line end anywhere in it. P3 samples are decimal numbers, P6
  // samples bytes (two, most significant first, for a maximum above 255) after one white-space
  // byte; each is scaled from 0..maximum to 0..255, rounded. A bad file prints Texture's line
  // for it and ends the process (or throws); rgba may then hold part of the pixels.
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
