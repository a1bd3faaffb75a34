// Texture: picture life cycle, PPM load and export over mesh/io, PNG and JPEG loads over
// stb_image, and sampling.
#include "render/Texture.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"
#include "mesh/io/Ppm_format.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

// PNG and JPEG only, decoded from memory; no picture larger than a texture can be.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

namespace quillmoor
{

namespace
{

// Column (or row) of the nearest pixel, floor(|n * t + 0.5|) mod n, computed so that any
// float, huge or not finite, stays inside 0..n-1.
int nearest_index(int n, float t)
{
  double s = std::fabs(n * t + 0.5);
  if (!std::isfinite(s))
    return 0;
  return static_cast<int>(std::fmod(std::floor(s), n));
}

// t reduced to [0, 1] with period 1, negative t included; 0 for a coordinate that is not
// finite.
double wrap_unit(float t)
{
  double f = t - std::floor(static_cast<double>(t));
  return std::isfinite(f) ? f : 0.0;
}

} // namespace

Texture::Texture() : Nx(-1), Ny(-1), depth(0) {}

Texture::~Texture()
{
  destroy();
}

int Texture::destroy()
{
  std::vector<unsigned char>().swap(data);
  Nx = -1;
  Ny = -1;
  depth = 0;
  return 0;
}

int Texture::get_file_type(const std::string& name)
{
  size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return 0;
  if (name.compare(dot + 1, std::string::npos, "ppm") == 0)
    return 3;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png")
    return 1;
  if (extension == "jpg" || extension == "jpeg")
    return 2;
  return 0;
}

int Texture::get_file_type(const char* name)
{
  return get_file_type(std::string(name));
}

int Texture::load_picture(const std::string& name)
{
  destroy();
  const int type = get_file_type(name);
  if (type == 3) {
    load_ppm_picture(name);
    return 0;
  }
  if (type == 1 || type == 2) {
    load_image_picture(name);
    return 0;
  }
  quill_warn("WARNING NO known format for %s\n", name.c_str());
  return -1;
}

int Texture::load_picture(const char* name)
{
  return load_picture(std::string(name));
}

int Texture::load_ppm_picture(const std::string& name)
{
  Rollback_on_failure no_picture([this] { destroy(); });
  Ppm_format::read(name, Nx, Ny, data);
  depth = 4;
  return 0;
}

int Texture::load_ppm_picture(const char* name)
{
  return load_ppm_picture(std::string(name));
}

int Texture::load_image_picture(const std::string& name)
{
  destroy();
  // Only a regular file: a folder fails on its first read, and a pipe or a device may never
  // end.
  struct stat info;
  if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    quill_fail("ERROR in picture file %s: it cannot be opened\n", name.c_str());
  std::ifstream in(name, std::ios::binary);
  if (!in)
    quill_fail("ERROR in picture file %s: it cannot be opened\n", name.c_str());
  std::vector<unsigned char> bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // A read that fails after the opening throws from the stream buffer.
    quill_fail("ERROR in picture file %s: it cannot be read\n", name.c_str());
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX))
    quill_fail("ERROR in picture file %s: it is too large\n", name.c_str());
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                &width, &height, &channels, 4);
  if (pixels == nullptr)
    quill_fail("ERROR in picture file %s: %s\n", name.c_str(), stbi_failure_reason());
  data.assign(pixels,
              pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  stbi_image_free(pixels);
  Nx = width;
  Ny = height;
  depth = 4;
  return 0;
}

int Texture::set_picture(int new_Nx, int new_Ny, const std::vector<unsigned char>& rgba)
{
  // Below 2^31 each, so the byte count cannot overflow.
  if (new_Nx < 1 || new_Ny < 1 ||
      static_cast<size_t>(new_Nx) * static_cast<size_t>(new_Ny) * 4 != rgba.size())
    quill_fail("Error in set_picture(%d,%d) with %zu bytes\n", new_Nx, new_Ny, rgba.size());
  data = rgba;
  Nx = new_Nx;
  Ny = new_Ny;
  depth = 4;
  return 0;
}

int Texture::export_ppm(const std::string& name)
{
  if (data.empty())
    quill_fail("%s", "");
  return Ppm_format::write(name, Nx, Ny, data);
}

int Texture::export_ppm(const char* name)
{
  return export_ppm(std::string(name));
}

int Texture::get_nearest_texel(float u, float v, float* rgb)
{
  if (data.empty())
    quill_fail("%s", "");
  int x = nearest_index(Nx, u);
  int y = nearest_index(Ny, v);
  const unsigned char* pixel = data.data() + 4 * (static_cast<size_t>(y) * Nx + x);
  for (int k = 0; k < 3; ++k)
    rgb[k] = pixel[k] / 256.0f;
  return 0;
}

int Texture::get_linear_texel(float u, float v, float* rgb)
{
  if (data.empty())
    quill_fail("ERROR NO PICTURE in texture interpolation\n");
  // A wrapped coordinate of exactly 1 lands on the last column (or row) with full weight.
  double fx = Nx * wrap_unit(u);
  double fy = Ny * wrap_unit(v);
  int x0 = std::min(static_cast<int>(fx), Nx - 1);
  int y0 = std::min(static_cast<int>(fy), Ny - 1);
  int x1 = x0 + 1 < Nx ? x0 + 1 : x0;
  int y1 = y0 + 1 < Ny ? y0 + 1 : y0;
  double a = fx - x0;
  double b = fy - y0;
  auto pixel = [this](int x, int y) { return data.data() + 4 * (static_cast<size_t>(y) * Nx + x); };
  const unsigned char* p00 = pixel(x0, y0);
  const unsigned char* p10 = pixel(x1, y0);
  const unsigned char* p01 = pixel(x0, y1);
  const unsigned char* p11 = pixel(x1, y1);
  for (int k = 0; k < 3; ++k)
    rgb[k] = static_cast<float>(a * b * p11[k] + b * (1 - a) * p01[k] + a * (1 - b) * p10[k] +
                                (1 - a) * (1 - b) * p00[k]);
  return 0;
}

} // namespace quillmoor
