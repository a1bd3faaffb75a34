#include "render/Texture.hpp"

#include "common/fail.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quillmoor
{

namespace
{

// Longest header line (its line end included) and longest pixel value token the reader
// takes; anything longer is rejected with the message of the step that meets it.
constexpr size_t max_text = 2047;

// Bytes reserved for the pixels before any is read: 4 Mi pixels.
constexpr size_t initial_reserve = size_t(1) << 24;

enum class Line_status { ok, end_of_file, too_long };

// Reads one line with its line end, as fgets does with a buffer of max_text + 1 bytes; a
// line that does not fit is too long rather than split.
Line_status read_line(FILE* file, std::string& line)
{
  line.clear();
  int c;
  while ((c = getc_unlocked(file)) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n')
      return Line_status::ok;
    if (line.size() == max_text) {
      int next = getc_unlocked(file);
      if (next == EOF)
        return Line_status::ok;
      return Line_status::too_long;
    }
  }
  return line.empty() ? Line_status::end_of_file : Line_status::ok;
}

// Reads the next token of non-blank characters; false at the end of the file or when the
// token is longer than max_text.
bool read_token(FILE* file, std::string& token)
{
  token.clear();
  int c = getc_unlocked(file);
  while (c != EOF && isspace(c))
    c = getc_unlocked(file);
  while (c != EOF && !isspace(c)) {
    if (token.size() == max_text)
      return false;
    token.push_back(static_cast<char>(c));
    c = getc_unlocked(file);
  }
  return !token.empty();
}

// Parses one decimal int as "%d" does (leading blanks, optional sign, digits) from text;
// false when there is none or it does not fit an int.
bool parse_int(const char*& text, long& value)
{
  char* end = nullptr;
  errno = 0;
  value = strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return false;
  text = end;
  return true;
}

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
  if (dot != std::string::npos && name.compare(dot + 1, std::string::npos, "ppm") == 0)
    return 3;
  return 0;
}

int Texture::get_file_type(const char* name)
{
  return get_file_type(std::string(name));
}

int Texture::load_picture(const std::string& name)
{
  destroy();
  if (get_file_type(name) == 3) {
    load_ppm_picture(name);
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
  const char* path = name.c_str();
  FILE* file = fopen(path, "r");
  if (file == nullptr)
    quill_fail("ERROR read file %s\n", path);

  // Magic line, after any comment lines. At the end of the file the last line read is shown.
  std::string line;
  std::string shown;
  for (;;) {
    Line_status status = read_line(file, line);
    if (status != Line_status::end_of_file)
      shown = line;
    if (status != Line_status::ok || line != "P3\n") {
      if (status == Line_status::ok && line[0] == '#')
        continue;
      quill_fail("Error reading file %s, can only read P3 type, here it is a %s type\n", path,
                 shown.c_str());
    }
    break;
  }

  // Size line, after any comment lines. The pixel count must leave every byte offset
  // 4 * (y * Nx + x) inside an int.
  long nx = 0;
  long ny = 0;
  for (;;) {
    Line_status status = read_line(file, line);
    if (status == Line_status::ok && line[0] == '#')
      continue;
    const char* text = line.c_str();
    if (status != Line_status::ok || !parse_int(text, nx) || !parse_int(text, ny) || nx <= 0 ||
        ny <= 0 || nx > INT_MAX / 4 / ny)
      quill_fail("Error in file %s, cannot read size\n", path);
    break;
  }

  // The maximum-value line is not used: 255 is assumed.
  if (read_line(file, line) == Line_status::too_long)
    quill_fail("Error reading value in file %s\n", path);

  // The pixels grow with the data actually read, so a size that the file does not back up
  // ends with the value message without a large allocation first.
  size_t byte_count = static_cast<size_t>(nx) * static_cast<size_t>(ny) * 4;
  data.clear();
  data.reserve(std::min(byte_count, initial_reserve));
  std::string token;
  for (size_t k = 0; k < byte_count; k += 4) {
    for (int c = 0; c < 3; ++c) {
      if (!read_token(file, token))
        quill_fail("Error reading value in file %s\n", path);
      // Leading digits only, stored modulo 256.
      data.push_back(static_cast<unsigned char>(strtol(token.c_str(), nullptr, 10)));
    }
    data.push_back(255);
  }
  Nx = static_cast<int>(nx);
  Ny = static_cast<int>(ny);

  if (fclose(file) != 0)
    quill_fail("Error closing file %s\n", path);
  depth = 4;
  return 0;
}

int Texture::load_ppm_picture(const char* name)
{
  return load_ppm_picture(std::string(name));
}

int Texture::export_ppm(const std::string& name)
{
  if (data.empty())
    quill_fail("%s", "");
  std::string file_name = name + ".ppm";
  FILE* file = fopen(file_name.c_str(), "w");
  if (file == nullptr) {
    quill_warn("ERROR CANNOT CREATE %s\n", file_name.c_str());
    return -1;
  }
  fprintf(file, "P3\n# %s.ppm\n%d %d\n255\n", name.c_str(), Nx, Ny);
  size_t byte_count = static_cast<size_t>(Nx) * static_cast<size_t>(Ny) * 4;
  for (size_t k = 0; k < byte_count; k += 4)
    fprintf(file, "%d \n%d \n%d \n", data[k], data[k + 1], data[k + 2]);
  return fclose(file);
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
