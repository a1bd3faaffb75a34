// Writing RGB pictures (screenshots) as binary PPM or PNG files.
#pragma once

#include <string>
#include <vector>

namespace quillmoor
{
namespace cli
{

// rgb holds width * height pixels of three bytes, rows from the top. The format follows the
// extension: .png (any case) gives PNG, anything else binary PPM (P6). False when the file
// cannot be written completely.
bool write_picture(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& rgb);

// True when path ends with extension (such as ".png"), in any case.
bool ends_with_extension(const std::string& path, const std::string& extension);
// The pictures a texture is read from (.ppm, .png, .jpg, .jpeg), and those written (.png, .ppm).
bool is_texture_path(const std::string& path);
bool is_written_picture_path(const std::string& path);

// The PNG file's bytes: 8-bit RGB, each row filtered with the "up" filter, deflated by zlib;
// empty when compression fails.
std::vector<unsigned char> png_bytes(int width, int height, const std::vector<unsigned char>& rgb);

} // namespace cli
} // namespace quillmoor
