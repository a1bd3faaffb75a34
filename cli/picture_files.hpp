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

// The PNG file's bytes: 8-bit RGB, each row filtered with the "up" filter, deflated by zlib;
// empty when compression fails.
std::vector<unsigned char> png_bytes(int width, int height, const std::vector<unsigned char>& rgb);

} // namespace cli
} // namespace quillmoor
