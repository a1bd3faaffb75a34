// write_picture: RGB pictures as binary PPM, or as PNG (rows "up"-filtered, compressed with zlib).
#include "cli/picture_files.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <zlib.h>

namespace quillmoor
{
namespace cli
{

namespace
{

// Encodes RGB pixels as PNG in memory, or writes them straight after a PPM header, as the path's
// extension decides. For PNG the rows are filtered, compressed as one zlib stream and wrapped in
// chunks, whose numbers are stored with the highest byte first. The pixel buffer must hold 3 *
// width * height bytes, which the encoder does not check.
void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

// Length, type, data and the CRC of type and data.
void chunk(std::vector<unsigned char>& out, const char* type,
           const std::vector<unsigned char>& data)
{
  // The length counts the data alone, without the type or the CRC.
  put32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, so that the CRC starts at the type, as PNG requires.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

bool ends_with_extension(const std::string& path, const std::string& extension)
{
  // Without this test the subtraction below would wrap around for a path shorter than the
  // extension.
  if (path.size() < extension.size())
    return false;
  std::string end = path.substr(path.size() - extension.size());
  // Only the path's end is lowered, so callers must pass the extension in lower case. The cast to
  // unsigned char is needed because tolower is undefined for negative values.
  for (char& c : end)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == extension;
}

bool is_texture_path(const std::string& path)
{
  return ends_with_extension(path, ".ppm") || ends_with_extension(path, ".png") ||
         ends_with_extension(path, ".jpg") || ends_with_extension(path, ".jpeg");
}

bool is_written_picture_path(const std::string& path)
{
  return ends_with_extension(path, ".png") || ends_with_extension(path, ".ppm");
}

std::vector<unsigned char> png_bytes(int width, int height, const std::vector<unsigned char>& rgb)
{
  const size_t row = 3 * static_cast<size_t>(width);
  std::vector<unsigned char> filtered;
  // One more byte per row for the filter type: 800x800 pixels take 2401 * 800 = 1920800 bytes.
  filtered.reserve((row + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = rgb.data() + row * static_cast<size_t>(y);
    filtered.push_back(y == 0 ? 0 : 2); // none for the first row, then "up"
    // Differences wrap modulo 256: 200 below 250 is stored as 206, and a reader gets back 250 +
    // 206 - 256 = 200. The first row has nothing above it and is stored as it is.
    for (size_t i = 0; i < row; ++i)
      filtered.push_back(static_cast<unsigned char>(line[i] - (y == 0 ? 0 : line[i - row])));
  }
  // Room for the worst case. compress2 then replaces packed_size with the length really used, to
  // which the buffer is cut.
  uLongf packed_size = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, filtered.data(), static_cast<uLong>(filtered.size()),
                9) != Z_OK)
    return {};
  packed.resize(packed_size);

  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, filters, no interlace
  // PNG demands this order: the header first, the end chunk last.
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

bool write_picture(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& rgb)
{
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  bool written;
  if (ends_with_extension(path, ".png")) {
    const std::vector<unsigned char> bytes = png_bytes(width, height, rgb);
    written = !bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  } else {
    written = fprintf(file, "P6\n%d %d\n255\n", width, height) > 0 &&
              fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  }
  // fclose comes first in the condition so that the file is closed even after a failed write, and
  // so that an error in flushing the last bytes counts too.
  return fclose(file) == 0 && written;
}

} // namespace cli
} // namespace quillmoor
