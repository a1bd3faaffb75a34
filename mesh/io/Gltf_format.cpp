// glTF 2.0 files: tinygltf's parser (its images left unread) kept to the file's folder, and the
// GLB chunks; the reading and writing themselves are Gltf_reader's and Gltf_writer's.
#include "mesh/io/Gltf_format.hpp"

#include "common/fail.hpp"
#include "mesh/io/Gltf_reader.hpp"
#include "mesh/io/Gltf_uri.hpp"
#include "mesh/io/Gltf_writer.hpp"
#include "mesh/io/Text_scanner.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

// The parser only: images stay undecoded (the mesh keeps their paths), and no external image
// file is opened.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace quillmoor
{

namespace
{

// What the file callbacks know while tinygltf loads the buffers: the folder they must stay in,
// and the first name that tried to leave it.
struct Buffer_files {
  std::string folder;
  std::string outside;
};

bool file_exists(const std::string& name, void* user)
{
  Buffer_files& files = *static_cast<Buffer_files*>(user);
  std::string relative = name;
  if (!files.folder.empty()) {
    const std::string prefix = files.folder + (files.folder.back() == '/' ? "" : "/");
    // tinygltf also tries the working directory; only the file's folder counts.
    if (name.compare(0, prefix.size(), prefix) != 0)
      return false;
    relative = name.substr(prefix.size());
  }
  if (!Gltf_uri::stays_inside(relative)) {
    if (files.outside.empty())
      files.outside = relative;
    return false;
  }
  struct stat status;
  return stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// No shell expansion of names the file gives.
std::string expanded_path(const std::string& name, void*)
{
  return name;
}

bool read_whole(const std::string& name, std::vector<unsigned char>& bytes)
{
  std::ifstream in(name, std::ios::binary);
  if (!in)
    return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0)
    return false;
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<std::size_t>(size));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

bool read_whole_file(std::vector<unsigned char>* bytes, std::string* error, const std::string& name,
                     void*)
{
  if (read_whole(name, *bytes))
    return true;
  *error = "cannot be read";
  return false;
}

bool write_no_file(std::string*, const std::string&, const std::vector<unsigned char>&, void*)
{
  return false;
}

// Images are kept as their URIs; their bytes are not decoded.
bool keep_image_undecoded(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                          const unsigned char*, int, void*)
{
  return true;
}

// The deepest nesting of arrays and objects in a JSON text (strings passed over): the parser
// builds its values recursively, so a deeply nested text would exhaust the stack.
int json_depth(std::string_view text)
{
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// The JSON of a glTF file: the whole text, or a GLB file's first chunk (empty when the chunk
// header is cut short; the parser then reports the file).
std::string_view json_of(std::string_view bytes, bool binary)
{
  if (!binary)
    return bytes;
  if (bytes.size() < 20)
    return std::string_view();
  std::uint32_t length;
  std::memcpy(&length, bytes.data() + 12, 4);
  return bytes.substr(20, length);
}

constexpr int deepest_json = 64;

// The BIN chunk of a GLB file that passes every check the parser makes of its header and
// chunks (nullptr when one fails, or when there is no BIN chunk: the parser then reads the
// file itself and reports it).
const unsigned char* checked_bin_chunk(std::string_view bytes, std::uint32_t& bin_size)
{
  if (bytes.size() < 20 || bytes.size() > UINT_MAX || bytes.compare(0, 4, "glTF") != 0)
    return nullptr;
  std::uint32_t length, json_length, json_format, chunk_length, chunk_format;
  std::memcpy(&length, bytes.data() + 8, 4);
  std::memcpy(&json_length, bytes.data() + 12, 4);
  std::memcpy(&json_format, bytes.data() + 16, 4);
  const std::uint64_t head = 20ull + json_length;
  if (head > bytes.size() || json_length < 1 || length > bytes.size() || head + 12 > length ||
      json_format != 0x4E4F534A || head % 4 != 0)
    return nullptr;
  std::memcpy(&chunk_length, bytes.data() + head, 4);
  std::memcpy(&chunk_format, bytes.data() + head + 4, 4);
  if (chunk_length < 4 || chunk_length % 4 != 0 || chunk_length + head > length ||
      chunk_format != 0x004E4942)
    return nullptr;
  bin_size = chunk_length;
  return reinterpret_cast<const unsigned char*>(bytes.data()) + head + 8;
}

// A GLB file to give the parser in place of bytes, so that it does not copy the BIN chunk:
// its JSON with each buffer that stands for the BIN chunk (no URI, a byteLength from 1 to the
// chunk's size) made 1 byte long, and a BIN chunk of 4 bytes. Those buffers' numbers and
// lengths go to bin_buffers. Empty when no buffer is changed, when an image is held in a view,
// or when the JSON is not an object (the parser then reads the file as it is, and reports its
// faults).
std::string glb_without_bin(std::string_view bytes, std::uint32_t bin_size,
                            std::vector<std::pair<std::size_t, std::size_t>>& bin_buffers)
{
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(json_of(bytes, true));
    const auto buffers = document.find("buffers");
    if (!document.is_object() || buffers == document.end() || !buffers->is_array())
      return std::string();
    // The parser hands an image held in a view its buffer's bytes.
    const auto images = document.find("images");
    if (images != document.end() && images->is_array())
      for (const nlohmann::json& image : *images)
        if (image.is_object() && image.contains("bufferView"))
          return std::string();
    for (std::size_t b = 0; b < buffers->size(); ++b) {
      nlohmann::json& buffer = (*buffers)[b];
      if (!buffer.is_object())
        break;
      const auto uri = buffer.find("uri"), length = buffer.find("byteLength");
      if ((uri != buffer.end() && uri->is_string() && !uri->get_ref<std::string&>().empty()) ||
          length == buffer.end() || !length->is_number_unsigned() ||
          length->get<std::uint64_t>() < 1 || length->get<std::uint64_t>() > bin_size)
        continue;
      bin_buffers.emplace_back(b, length->get<std::size_t>());
      *length = 1;
    }
    if (bin_buffers.empty())
      return std::string();
    std::string json = document.dump();
    json.append((4 - json.size() % 4) % 4, ' ');
    std::string glb(bytes.substr(0, 8));
    auto word = [&](std::uint32_t value) { glb.append(reinterpret_cast<const char*>(&value), 4); };
    word(static_cast<std::uint32_t>(20 + json.size() + 12));
    word(static_cast<std::uint32_t>(json.size()));
    glb.append("JSON", 4);
    glb += json;
    word(4);
    glb.append("BIN\0\0\0\0\0", 8);
    return glb;
  } catch (const std::exception&) {
    bin_buffers.clear();
    return std::string();
  }
}

// The first line of a tinygltf message, printable and short.
std::string first_line(const std::string& message)
{
  std::string line = message.substr(0, message.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
    line.pop_back();
  if (line.size() > 200)
    line.resize(200);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
      c = '?';
  return line.empty() ? std::string("the file is not glTF") : line;
}

} // namespace

void Gltf_format::read(const std::string& path, Mesh_arrays& mesh)
{
  Text_scanner in;
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
  read(in.bytes(), path, mesh);
}

Mesh_content Gltf_format::content(std::string_view head, std::uint64_t)
{
  if (head.compare(0, 4, "glTF") == 0)
    return Mesh_content::certain;
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || head[first] != '{')
    return Mesh_content::none;
  return head.find("\"asset\"") != std::string_view::npos ? Mesh_content::certain
                                                          : Mesh_content::possible;
}

const char* Gltf_format::read(std::string_view bytes, const std::string& path, Mesh_arrays& mesh)
{
  mesh = Mesh_arrays();

  Buffer_files files;
  files.folder = Gltf_uri::folder_of(path);
  tinygltf::TinyGLTF parser;
  parser.SetFsCallbacks(
      {file_exists, expanded_path, read_whole_file, write_no_file, static_cast<void*>(&files)});
  parser.SetImageLoader(keep_image_undecoded, nullptr);
  tinygltf::Model model;
  std::string error, warning;
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  if (json_depth(json_of(bytes, binary)) > deepest_json)
    quill_fail("ERROR in glTF file %s: its JSON is nested deeper than %d levels\n", path.c_str(),
               deepest_json);
  // The parser takes 32-bit sizes (as GLB's own length field is).
  if (bytes.size() > UINT_MAX)
    quill_fail("ERROR in glTF file %s: it is larger than 4 GiB\n", path.c_str());
  // A GLB file's BIN chunk is read where it lies: the parser gets the file without it.
  std::uint32_t bin_size = 0;
  const unsigned char* bin = binary ? checked_bin_chunk(bytes, bin_size) : nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> bin_buffers;
  const std::string small = bin != nullptr ? glb_without_bin(bytes, bin_size, bin_buffers) : "";
  const std::string_view parsed = small.empty() ? bytes : std::string_view(small);
  const bool loaded =
      binary ? parser.LoadBinaryFromMemory(&model, &error, &warning,
                                           reinterpret_cast<const unsigned char*>(parsed.data()),
                                           static_cast<unsigned int>(parsed.size()), files.folder)
             : parser.LoadASCIIFromString(&model, &error, &warning, bytes.data(),
                                          static_cast<unsigned int>(bytes.size()), files.folder);
  if (!files.outside.empty())
    quill_fail("ERROR in glTF file %s: the URI %.200s is outside the file's folder\n", path.c_str(),
               first_line(files.outside).c_str());
  if (!loaded)
    quill_fail("ERROR in glTF file %s: %s\n", path.c_str(), first_line(error).c_str());
  std::vector<Gltf_reader::Buffer_bytes> buffers;
  for (const tinygltf::Buffer& b : model.buffers)
    buffers.push_back({b.data.data(), b.data.size()});
  for (const auto& [number, length] : bin_buffers)
    buffers[number] = {bin, length};
  Gltf_reader::read(model, buffers, path, mesh);
  return binary ? "binary" : "";
}

bool Gltf_format::write(const std::string& path, const Mesh_arrays& mesh, bool binary)
{
  return Gltf_writer::write(path, mesh, binary);
}

} // namespace quillmoor
