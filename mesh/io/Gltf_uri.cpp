// The paths and URIs of glTF files.
#include "mesh/io/Gltf_uri.hpp"

#include <cctype>
#include <cstring>

namespace quillmoor
{

std::string Gltf_uri::folder_of(const std::string& path)
{
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Gltf_uri::joined(const std::string& folder, const std::string& name)
{
  return folder.empty() ? name : folder + "/" + name;
}

bool Gltf_uri::stays_inside(const std::string& relative)
{
  if (relative.empty() || relative[0] == '/' || relative.find('\0') != std::string::npos)
    return false;
  // Each pass takes the component between two slashes, and only one of exactly two dots is
  // refused: "a/../b" fails while "a/..b" passes.
  for (std::size_t start = 0; start <= relative.size();) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos)
      end = relative.size();
    if (relative.compare(start, end - start, "..") == 0 && end - start == 2)
      return false;
    start = end + 1;
  }
  return true;
}

std::string Gltf_uri::percent_decoded(const std::string& uri)
{
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // The bound leaves room for both digits, so a "%4" at the end is copied as it stands. "%2F"
    // becomes 2 * 16 + 15 = 47, a slash. Decoded bytes are not scanned again: "%2541" gives "%41",
    // not "A".
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

std::string Gltf_uri::percent_encoded(const std::string& name)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 127 positive, as isalnum and the two table lookups need.
  // Byte 195 is 12 * 16 + 3 and comes out as "%C3".
  for (unsigned char c : name) {
    if (std::isalnum(c) || std::strchr("-._~/", c) != nullptr) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

} // namespace quillmoor
