/// \file
/// An RGBA picture in memory, read from PPM (P3 and P6), PNG and JPEG files and written to
/// plain-text PPM ones, with nearest and bilinear sampling.
#pragma once

#include <string>
#include <vector>

namespace quillmoor
{

/// An RGBA picture in memory, 4 bytes per pixel, rows in file order: read from PPM files (P3 and
/// P6), written to plain-text ones, and sampled nearest or bilinearly for texture coordinates.
class Texture
{
public:
  Texture();
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  /// Releases the pixels; afterwards no picture is held (sizes -1, depth 0).
  int destroy();

  /// The width and height in pixels; -1 when no picture is held.
  ///@{
  int get_Nx() { return Nx; }
  int get_Ny() { return Ny; }
  ///@}
  /// Nx * Ny pixels of 4 bytes R, G, B, A in file order; null when no picture is held.
  unsigned char* get_data() { return data.empty() ? nullptr : data.data(); }
  /// Bytes per pixel: 4 after a load, 0 when no picture is held.
  int get_depth() { return depth; }

  /// 3 when the text after the last dot of name is exactly "ppm", 1 when it is "png" and 2 when
  /// it is "jpg" or "jpeg" (these two in any case), otherwise 0.
  ///@{
  int get_file_type(const std::string& name);
  int get_file_type(const char* name);
  ///@}

  /// Drops the held picture, then loads name by its extension: 0 for a PPM, PNG or JPEG file,
  /// -1 (and a warning) for any other extension.
  ///@{
  int load_picture(const std::string& name);
  int load_picture(const char* name);
  ///@}

  /// Reads a P3 or P6 file (mesh/io/Ppm_format), samples scaled to 0..255; every pixel gets
  /// alpha 255. A bad file ends the program.
  ///@{
  int load_ppm_picture(const std::string& name);
  int load_ppm_picture(const char* name);
  ///@}

  /// Reads a PNG or JPEG file (stb_image, told apart by content) as 8-bit R, G, B, A, rows from
  /// the top as in a PPM load (depth 4): grey pictures spread to R, G and B, alpha 255 unless the
  /// file has an alpha channel, 16-bit samples scaled to 8 bits. A file that is missing,
  /// undecodable, or wider or higher than 16384 pixels (more than a texture can be) ends the
  /// program with one line naming the file and the reason. Returns 0.
  int load_image_picture(const std::string& name);

  /// Drops the held picture and holds the given one instead, as a PPM load would (depth 4):
  /// rgba is Nx * Ny pixels of 4 bytes R, G, B, A in file order. Returns 0; sizes below 1 or a
  /// pixel array of another length end the program.
  int set_picture(int new_Nx, int new_Ny, const std::vector<unsigned char>& rgba);

  /// Writes the picture to name + ".ppm"; returns the result of closing the file, or -1 when
  /// the file cannot be created.
  ///@{
  int export_ppm(const std::string& name);
  int export_ppm(const char* name);
  ///@}

  /// Writes the R, G, B of the pixel nearest to (u, v), divided by 256, into rgb[0..2]. The
  /// coordinates repeat with period 1; negative ones are mirrored about 0.
  int get_nearest_texel(float u, float v, float* rgb);
  /// Writes the bilinear interpolation of R, G, B, in 0..255, into rgb[0..2]. The coordinates
  /// repeat with period 1, negative ones included.
  int get_linear_texel(float u, float v, float* rgb);

private:
  int Nx;                          // width in pixels, -1 when no picture is held
  int Ny;                          // height in pixels, -1 when no picture is held
  std::vector<unsigned char> data; // 4 bytes per pixel, row after row; empty without a picture
  int depth; // bytes per pixel: 4 after a PPM, PNG or JPEG load, 0 when no picture is held
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Texture;
#endif
