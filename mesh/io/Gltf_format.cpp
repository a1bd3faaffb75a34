// glTF 2.0 reading (over tinygltf, its images left unread) and writing (JSON and GLB).
#include "mesh/io/Gltf_format.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "mesh/io/Output_array.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <type_traits>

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

// The folder part of path, without its last slash; empty for a file in the working directory.
std::string folder_of(const std::string& path)
{
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name)
{
  return folder.empty() ? name : folder + "/" + name;
}

// A relative path that stays inside its folder: not absolute, no .. component, no NUL.
bool stays_inside(const std::string& relative)
{
  if (relative.empty() || relative[0] == '/' || relative.find('\0') != std::string::npos)
    return false;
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

std::string percent_decoded(const std::string& uri)
{
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

std::string percent_encoded(const std::string& name)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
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
  if (!stays_inside(relative)) {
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

// A buffer's bytes: its own data, or the part of a GLB file's BIN chunk it stands for.
struct Buffer_bytes {
  const unsigned char* data;
  std::size_t size;
};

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
// lengths go to bin_buffers. Empty when no buffer is changed, or the JSON is not an object
// (the parser then reads the file as it is, and reports its faults).
std::string glb_without_bin(std::string_view bytes, std::uint32_t bin_size,
                            std::vector<std::pair<std::size_t, std::size_t>>& bin_buffers)
{
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(json_of(bytes, true));
    const auto buffers = document.find("buffers");
    if (!document.is_object() || buffers == document.end() || !buffers->is_array())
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

// Column-major 4 x 4 matrices, as glTF stores them.
using Matrix4 = std::array<double, 16>;
constexpr Matrix4 identity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix4 product(const Matrix4& a, const Matrix4& b)
{
  Matrix4 c{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a[4 * k + row] * b[4 * col + k];
      c[4 * col + row] = sum;
    }
  return c;
}

// The node's own transform: its matrix, or translation * rotation * scale.
Matrix4 local_transform(const tinygltf::Node& node)
{
  if (node.matrix.size() == 16) {
    Matrix4 m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return m;
  }
  Matrix4 m = identity4;
  if (node.rotation.size() == 4) {
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
                 w = node.rotation[3];
    m = {1 - 2 * (y * y + z * z),
         2 * (x * y + z * w),
         2 * (x * z - y * w),
         0,
         2 * (x * y - z * w),
         1 - 2 * (x * x + z * z),
         2 * (y * z + x * w),
         0,
         2 * (x * z + y * w),
         2 * (y * z - x * w),
         1 - 2 * (x * x + y * y),
         0,
         0,
         0,
         0,
         1};
  }
  if (node.scale.size() == 3)
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row)
        m[4 * col + row] *= node.scale[static_cast<std::size_t>(col)];
  if (node.translation.size() == 3)
    for (int row = 0; row < 3; ++row)
      m[12 + row] = node.translation[static_cast<std::size_t>(row)];
  return m;
}

class Gltf_reader
{
public:
  // bin_buffers: the buffers (number, length) that stand for the BIN chunk bin, their data
  // in the model left out.
  Gltf_reader(const tinygltf::Model& model, const std::string& path, Mesh_arrays& out,
              const unsigned char* bin,
              const std::vector<std::pair<std::size_t, std::size_t>>& bin_buffers)
      : model(model), path(path), out(out)
  {
    for (const tinygltf::Buffer& b : model.buffers)
      buffers.push_back({b.data.data(), b.data.size()});
    for (const auto& [number, length] : bin_buffers)
      buffers[number] = {bin, length};
  }

  void read()
  {
    read_materials();
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (model.scenes.empty()) {
      for (std::size_t m = 0; m < model.meshes.size(); ++m)
        add_mesh(static_cast<int>(m), identity4);
    } else {
      if (static_cast<std::size_t>(scene) >= model.scenes.size())
        fail("the default scene %d is not in the file", scene);
      std::vector<char> reached(model.nodes.size(), 0);
      for (int root : model.scenes[static_cast<std::size_t>(scene)].nodes)
        add_node(root, identity4, reached);
    }
    reserve_planned();
    for (const Planned& p : planned)
      add_primitive(p);
    if (!complete_normals) {
      out.normals.clear();
      out.normal_binding = Mesh_arrays::none;
    }
    // One texture pair per vertex: each corner's pair number is its vertex number.
    if (any_texture)
      out.texture_corners = out.index;
    if (!any_color) {
      out.colors.clear();
      out.color_binding = Mesh_arrays::none;
    }
    if (out.materials.empty())
      out.polygon_materials.clear();
  }

private:
  [[noreturn]] __attribute__((format(printf, 2, 3))) void fail(const char* format, ...) const
  {
    char reason[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    quill_fail("ERROR in glTF file %s: %s\n", path.c_str(), reason);
  }

  void read_materials()
  {
    for (const tinygltf::Material& from : model.materials) {
      Mesh_material material;
      material.name = from.name;
      const std::vector<double>& factor = from.pbrMetallicRoughness.baseColorFactor;
      for (std::size_t k = 0; k < 4 && k < factor.size(); ++k)
        material.base_color[k] = factor[k];
      const int texture = from.pbrMetallicRoughness.baseColorTexture.index;
      if (texture >= 0) {
        if (static_cast<std::size_t>(texture) >= model.textures.size())
          fail("material %d names texture %d, which the file does not have",
               static_cast<int>(out.materials.size()), texture);
        const int source = model.textures[static_cast<std::size_t>(texture)].source;
        if (source >= 0 && static_cast<std::size_t>(source) >= model.images.size())
          fail("texture %d names image %d, which the file does not have", texture, source);
        if (source >= 0)
          material.texture_path = image_path(model.images[static_cast<std::size_t>(source)].uri);
      }
      out.materials.push_back(std::move(material));
    }
  }

  std::string image_path(const std::string& uri) const
  {
    if (uri.empty() || uri.compare(0, 5, "data:") == 0)
      return std::string();
    const std::string name = percent_decoded(uri);
    if (!stays_inside(name))
      fail("the URI %.200s is outside the file's folder", name.c_str());
    return joined(folder_of(path), name);
  }

  // The node, then its children in order, each mesh under the product of the transforms.
  // Depth first, children in order, without recursion (a chain of nodes may be long).
  void add_node(int root, const Matrix4& parent, std::vector<char>& reached)
  {
    std::vector<std::pair<int, Matrix4>> pending = {{root, parent}};
    while (!pending.empty()) {
      const auto [node, above] = pending.back();
      pending.pop_back();
      if (node < 0 || static_cast<std::size_t>(node) >= model.nodes.size())
        fail("the scene names node %d, which the file does not have", node);
      if (reached[static_cast<std::size_t>(node)])
        fail("node %d is reached twice in the node hierarchy", node);
      reached[static_cast<std::size_t>(node)] = 1;
      const tinygltf::Node& n = model.nodes[static_cast<std::size_t>(node)];
      const Matrix4 transform = product(above, local_transform(n));
      if (n.mesh >= 0)
        add_mesh(n.mesh, transform);
      for (auto child = n.children.rbegin(); child != n.children.rend(); ++child)
        pending.emplace_back(*child, transform);
    }
  }

  // The bytes of count elements of element bytes each, stride apart, from offset in the view.
  const unsigned char* view_data(int view, std::size_t offset, std::size_t stride,
                                 std::size_t count, std::size_t element, int accessor) const
  {
    if (view < 0 || static_cast<std::size_t>(view) >= model.bufferViews.size())
      fail("accessor %d names buffer view %d, which the file does not have", accessor, view);
    const tinygltf::BufferView& v = model.bufferViews[static_cast<std::size_t>(view)];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= buffers.size())
      fail("buffer view %d names buffer %d, which the file does not have", view, v.buffer);
    const Buffer_bytes& data = buffers[static_cast<std::size_t>(v.buffer)];
    if (v.byteOffset > data.size || v.byteLength > data.size - v.byteOffset)
      fail("buffer view %d runs past its buffer", view);
    if (stride == 0)
      stride = element;
    if (count > 0 && (offset > v.byteLength || element > v.byteLength - offset ||
                      (count - 1) > (v.byteLength - offset - element) / stride))
      fail("accessor %d runs past its buffer view", accessor);
    return data.data + v.byteOffset + offset;
  }

  template <typename T> static double value_at(const unsigned char* p, bool normalized)
  {
    T v;
    std::memcpy(&v, p, sizeof v);
    if (!normalized || std::is_floating_point<T>::value)
      return static_cast<double>(v);
    const double scaled =
        static_cast<double>(v) / static_cast<double>(std::numeric_limits<T>::max());
    return std::max(scaled, -1.0);
  }

  // count elements of components values each, stride bytes apart, into to, to_stride values
  // apart (the values past components left as they are).
  template <typename T>
  static void decode(const unsigned char* from, std::size_t stride, std::size_t count,
                     int components, bool normalized, double* to, int to_stride)
  {
    for (std::size_t i = 0; i < count; ++i, from += stride, to += to_stride)
      for (int k = 0; k < components; ++k)
        to[k] = value_at<T>(from + k * sizeof(T), normalized);
  }

  static void decode(int type, const unsigned char* from, std::size_t stride, std::size_t count,
                     int components, bool normalized, double* to, int to_stride)
  {
    with_component_type(type, [&](auto zero) {
      decode<decltype(zero)>(from, stride, count, components, normalized, to, to_stride);
    });
  }

  // f(T{}) for the C++ type of a glTF component type (double for an unknown one, which the
  // callers have refused before).
  template <typename F> static void with_component_type(int type, F&& f)
  {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
      return f(std::int8_t());
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return f(std::uint8_t());
    case TINYGLTF_COMPONENT_TYPE_SHORT:
      return f(std::int16_t());
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return f(std::uint16_t());
    case TINYGLTF_COMPONENT_TYPE_INT:
      return f(std::int32_t());
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      return f(std::uint32_t());
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return f(float());
    default:
      return f(double());
    }
  }

  // body(first, last) over [0, n) cut into parts on the library's threads.
  template <typename Body> static void in_parts(std::size_t n, Body&& body)
  {
    const int parts = Thread_pool::parts(n, std::size_t(1) << 15);
    Thread_pool::run(parts, [&](int p) {
      body(Thread_pool::part_start(n, parts, p), Thread_pool::part_start(n, parts, p + 1));
    });
  }

  static bool integer_type(int type)
  {
    return type == TINYGLTF_COMPONENT_TYPE_BYTE || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
           type == TINYGLTF_COMPONENT_TYPE_SHORT ||
           type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT || type == TINYGLTF_COMPONENT_TYPE_INT ||
           type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
  }

  // The accessor, checked to be of one of the kinds (SCALAR, VEC2, ...) and of a known
  // component type.
  const tinygltf::Accessor& accessor_of(int accessor, const std::vector<int>& kinds,
                                        const char* what) const
  {
    if (accessor < 0 || static_cast<std::size_t>(accessor) >= model.accessors.size())
      fail("%s names accessor %d, which the file does not have", what, accessor);
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(accessor)];
    if (std::find(kinds.begin(), kinds.end(), a.type) == kinds.end())
      fail("accessor %d of the %s has the wrong type", accessor, what);
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    if (size <= 0 || a.componentType == TINYGLTF_COMPONENT_TYPE_DOUBLE)
      fail("accessor %d has an unknown component type", accessor);
    if (a.count > static_cast<std::size_t>(INT_MAX) / 4)
      fail("accessor %d has more elements than a mesh holds", accessor);
    return a;
  }

  static int components_of(const tinygltf::Accessor& a)
  {
    return tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
  }

  // The accessor's elements as doubles into to, to_stride values apart (normalised integers
  // scaled to 0..1 or -1..1), sparse substitutions made; elements no view holds are zeros.
  void read_into(int accessor, const std::vector<int>& kinds, const char* what, double* to,
                 int to_stride) const
  {
    const tinygltf::Accessor& a = accessor_of(accessor, kinds, what);
    const int components = components_of(a);
    const std::size_t element =
        static_cast<std::size_t>(components * tinygltf::GetComponentSizeInBytes(
                                                  static_cast<std::uint32_t>(a.componentType)));
    if (a.bufferView >= 0) {
      std::size_t stride = element;
      if (static_cast<std::size_t>(a.bufferView) < model.bufferViews.size() &&
          model.bufferViews[static_cast<std::size_t>(a.bufferView)].byteStride > 0)
        stride = model.bufferViews[static_cast<std::size_t>(a.bufferView)].byteStride;
      const unsigned char* data =
          view_data(a.bufferView, a.byteOffset, stride, a.count, element, accessor);
      in_parts(a.count, [&](std::size_t first, std::size_t last) {
        decode(a.componentType, data + first * stride, stride, last - first, components,
               a.normalized, to + first * static_cast<std::size_t>(to_stride), to_stride);
      });
    } else {
      // Elements that no view holds are zeros (for sparse substitutions): no more of them
      // than the buffers have bytes, so that a short file cannot ask for a huge table.
      std::size_t bytes = 0;
      for (const Buffer_bytes& b : buffers)
        bytes += b.size;
      if (a.count > bytes)
        fail("accessor %d has no buffer view and more elements than the buffers have bytes",
             accessor);
      for (std::size_t i = 0; i < a.count; ++i)
        std::fill_n(to + i * static_cast<std::size_t>(to_stride), components, 0.0);
    }
    if (a.sparse.isSparse && a.sparse.count > 0) {
      const std::size_t n = static_cast<std::size_t>(a.sparse.count);
      if (n > a.count || a.sparse.indices.byteOffset < 0 || a.sparse.values.byteOffset < 0 ||
          !integer_type(a.sparse.indices.componentType))
        fail("the sparse part of accessor %d is not valid", accessor);
      const int index_size = tinygltf::GetComponentSizeInBytes(
          static_cast<std::uint32_t>(a.sparse.indices.componentType));
      const unsigned char* indices = view_data(
          a.sparse.indices.bufferView, static_cast<std::size_t>(a.sparse.indices.byteOffset), 0, n,
          static_cast<std::size_t>(index_size), accessor);
      const unsigned char* replacements =
          view_data(a.sparse.values.bufferView,
                    static_cast<std::size_t>(a.sparse.values.byteOffset), 0, n, element, accessor);
      std::vector<double> at(n), replaced(n * static_cast<std::size_t>(components));
      decode(a.sparse.indices.componentType, indices, static_cast<std::size_t>(index_size), n, 1,
             false, at.data(), 1);
      decode(a.componentType, replacements, element, n, components, a.normalized, replaced.data(),
             components);
      for (std::size_t i = 0; i < n; ++i) {
        if (at[i] < 0 || at[i] >= static_cast<double>(a.count))
          fail("the sparse part of accessor %d replaces element %.0f of %zu", accessor, at[i],
               a.count);
        std::copy_n(replaced.begin() + static_cast<std::ptrdiff_t>(i * components), components,
                    to + static_cast<std::size_t>(at[i]) * static_cast<std::size_t>(to_stride));
      }
    }
  }

  // The accessor's elements as doubles, components of each in a row.
  std::vector<double> values(int accessor, const std::vector<int>& kinds, const char* what) const
  {
    const tinygltf::Accessor& a = accessor_of(accessor, kinds, what);
    std::vector<double> result(a.count * static_cast<std::size_t>(components_of(a)));
    read_into(accessor, kinds, what, result.data(), components_of(a));
    return result;
  }

  // The element count of a primitive's attribute, -1 when it has none.
  static int attribute(const tinygltf::Primitive& primitive, const char* name)
  {
    const auto found = primitive.attributes.find(name);
    return found == primitive.attributes.end() ? -1 : found->second;
  }

  // The primitives to read, in order, with their meshes' transforms.
  struct Planned {
    const tinygltf::Primitive* primitive;
    int mesh, number;
    Matrix4 transform;
  };

  void add_mesh(int mesh, const Matrix4& transform)
  {
    if (mesh < 0 || static_cast<std::size_t>(mesh) >= model.meshes.size())
      fail("a node names mesh %d, which the file does not have", mesh);
    const std::vector<tinygltf::Primitive>& primitives =
        model.meshes[static_cast<std::size_t>(mesh)].primitives;
    for (std::size_t p = 0; p < primitives.size(); ++p)
      planned.push_back({&primitives[p], mesh, static_cast<int>(p), transform});
  }

  // Room for every planned primitive's vertices and corners, taken once.
  void reserve_planned()
  {
    std::size_t vertices = 0, entries = 0;
    for (const Planned& p : planned) {
      const int positions = attribute(*p.primitive, "POSITION");
      const int indices = p.primitive->indices;
      auto count = [&](int a) {
        return a >= 0 && static_cast<std::size_t>(a) < model.accessors.size()
                   ? std::min<std::size_t>(model.accessors[static_cast<std::size_t>(a)].count,
                                           INT_MAX)
                   : 0;
      };
      vertices += count(positions);
      entries += 4 * (indices >= 0 ? count(indices) : count(positions)) / 3 + 4;
    }
    vertices = std::min<std::size_t>(vertices, INT_MAX);
    entries = std::min<std::size_t>(entries, INT_MAX);
    Output_array::reserve(out.positions, 3 * vertices);
    Output_array::reserve(out.index, entries);
  }

  void add_primitive(const Planned& planned_primitive)
  {
    const tinygltf::Primitive& primitive = *planned_primitive.primitive;
    const int mesh = planned_primitive.mesh, number = planned_primitive.number;
    const Matrix4& m = planned_primitive.transform;
    const int mode = primitive.mode;
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        mode != TINYGLTF_MODE_TRIANGLE_FAN)
      return;
    const int position_accessor = attribute(primitive, "POSITION");
    if (position_accessor < 0)
      fail("primitive %d of mesh %d has no POSITION", number, mesh);
    const std::size_t count =
        accessor_of(position_accessor, {TINYGLTF_TYPE_VEC3}, "POSITION").count;
    const std::size_t base = out.positions.size() / 3;
    if (base + count > static_cast<std::size_t>(INT_MAX) / 4)
      fail("the meshes have more vertices than a mesh holds");
    auto elements = [&](int accessor) {
      return model.accessors[static_cast<std::size_t>(accessor)].count;
    };

    const bool moved = m != identity4;
    Output_array::resize(out.positions, 3 * (base + count));
    double* positions = &out.positions[3 * base];
    read_into(position_accessor, {TINYGLTF_TYPE_VEC3}, "POSITION", positions, 3);
    if (moved)
      in_parts(count, [&](std::size_t first, std::size_t last) {
        for (double* p = positions + 3 * first; p < positions + 3 * last; p += 3) {
          const double x = p[0], y = p[1], z = p[2];
          for (int row = 0; row < 3; ++row)
            p[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
        }
      });
    // Normals go by the inverse transpose of the linear part, the cofactor matrix up to a
    // factor that the normalisation takes out.
    const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                       m[8] * (m[1] * m[6] - m[5] * m[2]);
    const int normal_accessor = attribute(primitive, "NORMAL");
    if (normal_accessor >= 0 && complete_normals) {
      accessor_of(normal_accessor, {TINYGLTF_TYPE_VEC3}, "NORMAL");
      if (elements(normal_accessor) != count)
        fail("primitive %d of mesh %d has %zu normals for %zu vertices", number, mesh,
             elements(normal_accessor), count);
      Output_array::resize(out.normals, 3 * (base + count));
      double* normals = &out.normals[3 * base];
      read_into(normal_accessor, {TINYGLTF_TYPE_VEC3}, "NORMAL", normals, 3);
      const double c[9] = {
          m[5] * m[10] - m[6] * m[9], m[6] * m[8] - m[4] * m[10], m[4] * m[9] - m[5] * m[8],
          m[9] * m[2] - m[1] * m[10], m[0] * m[10] - m[8] * m[2], m[8] * m[1] - m[0] * m[9],
          m[1] * m[6] - m[5] * m[2],  m[4] * m[2] - m[0] * m[6],  m[0] * m[5] - m[4] * m[1]};
      if (moved)
        in_parts(count, [&](std::size_t first, std::size_t last) {
          for (double* n = normals + 3 * first; n < normals + 3 * last; n += 3) {
            double t[3];
            for (int row = 0; row < 3; ++row)
              t[row] = c[3 * row] * n[0] + c[3 * row + 1] * n[1] + c[3 * row + 2] * n[2];
            const double length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
            // The cofactors are the inverse transpose times the determinant: its sign is put
            // back.
            const double scale = length > 0 ? (det < 0 ? -1 : 1) / length : 0.0;
            for (int k = 0; k < 3; ++k)
              n[k] = t[k] * scale;
          }
        });
      out.normal_binding = Mesh_arrays::per_vertex;
    } else {
      complete_normals = false;
    }

    const int texture_accessor = attribute(primitive, "TEXCOORD_0");
    if (texture_accessor >= 0) {
      accessor_of(texture_accessor, {TINYGLTF_TYPE_VEC2}, "TEXCOORD_0");
      if (elements(texture_accessor) != count)
        fail("primitive %d of mesh %d has %zu texture coordinates for %zu vertices", number, mesh,
             elements(texture_accessor), count);
      any_texture = true;
    }
    if (any_texture) {
      // (0, 0) for the vertices of primitives without texture coordinates.
      out.texture_pairs.resize(2 * (base + count), 0.0);
      double* pairs = &out.texture_pairs[2 * base];
      if (texture_accessor >= 0) {
        read_into(texture_accessor, {TINYGLTF_TYPE_VEC2}, "TEXCOORD_0", pairs, 2);
        in_parts(count, [&](std::size_t first, std::size_t last) {
          for (std::size_t i = first; i < last; ++i)
            pairs[2 * i + 1] = 1.0 - pairs[2 * i + 1];
        });
      }
    }

    const int color_accessor = attribute(primitive, "COLOR_0");
    if (color_accessor >= 0) {
      accessor_of(color_accessor, {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, "COLOR_0");
      if (elements(color_accessor) != count)
        fail("primitive %d of mesh %d has colours of another count than its vertices", number,
             mesh);
      any_color = true;
      out.color_binding = Mesh_arrays::per_vertex;
    }
    if (any_color) {
      // White for the vertices of primitives without colours, and alpha 1 under RGB.
      out.colors.resize(4 * base, 1.0);
      out.colors.resize(4 * (base + count), 1.0);
      if (color_accessor >= 0)
        read_into(color_accessor, {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, "COLOR_0",
                  &out.colors[4 * base], 4);
    }

    if (primitive.material >= 0 &&
        static_cast<std::size_t>(primitive.material) >= out.materials.size())
      fail("primitive %d of mesh %d names material %d, which the file does not have", number, mesh,
           primitive.material);
    if (primitive.indices >= 0 && mode == TINYGLTF_MODE_TRIANGLES && !model.accessors.empty() &&
        static_cast<std::size_t>(primitive.indices) < model.accessors.size() &&
        !model.accessors[static_cast<std::size_t>(primitive.indices)].sparse.isSparse)
      add_indexed_triangles(primitive, mesh, number, base, count, det < 0);
    else
      add_triangles(primitive, mesh, number, base, count, det < 0);
    // Without materials every primitive has none, and the numbers are not kept.
    if (!out.materials.empty())
      out.polygon_materials.resize(out.index.size() / 4, primitive.material);
  }

  // Indexed TRIANGLES, the common case: the indices decoded straight into the corner list on
  // the library's threads.
  void add_indexed_triangles(const tinygltf::Primitive& primitive, int mesh, int number,
                             std::size_t base, std::size_t count, bool mirrored)
  {
    const tinygltf::Accessor& a = accessor_of(primitive.indices, {TINYGLTF_TYPE_SCALAR}, "indices");
    if (!integer_type(a.componentType))
      fail("the indices of primitive %d of mesh %d are not integers", number, mesh);
    const std::size_t size = static_cast<std::size_t>(
        tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType)));
    std::size_t stride = size;
    if (a.bufferView >= 0 && static_cast<std::size_t>(a.bufferView) < model.bufferViews.size() &&
        model.bufferViews[static_cast<std::size_t>(a.bufferView)].byteStride > 0)
      stride = model.bufferViews[static_cast<std::size_t>(a.bufferView)].byteStride;
    if (a.bufferView < 0) {
      add_triangles(primitive, mesh, number, base, count, mirrored);
      return;
    }
    const unsigned char* data =
        view_data(a.bufferView, a.byteOffset, stride, a.count, size, primitive.indices);
    const std::size_t triangles = a.count / 3;
    const std::size_t start = out.index.size();
    if (start + 4 * triangles > static_cast<std::size_t>(INT_MAX))
      fail("the meshes have more corners than a mesh holds");
    Output_array::resize(out.index, start + 4 * triangles);
    int* to = out.index.data() + start;
    // Each part marks whether it met an index out of range; the first one in the file is
    // looked for only then.
    const int parts = Thread_pool::parts(triangles, std::size_t(1) << 15);
    std::vector<char> found(static_cast<std::size_t>(parts), 0);
    with_component_type(a.componentType, [&](auto zero) {
      using T = decltype(zero);
      Thread_pool::run(parts, [&](int p) {
        const std::size_t first = Thread_pool::part_start(triangles, parts, p);
        const std::size_t last = Thread_pool::part_start(triangles, parts, p + 1);
        found[static_cast<std::size_t>(p)] =
            corners_from<T>(data, stride, first, last, base, count, mirrored, to);
      });
      const bool outside = std::count(found.begin(), found.end(), 1) > 0;
      for (std::size_t i = 0; outside && i < 3 * triangles; ++i) {
        T value;
        std::memcpy(&value, data + i * stride, sizeof value);
        if (static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) >= count)
          fail("primitive %d of mesh %d uses vertex %lld but has %zu vertices", number, mesh,
               static_cast<long long>(value), count);
      }
    });
  }

  // The corners of triangles [first, last) of the index list at data (elements stride bytes
  // apart) into to, 4 entries a triangle (its last the -1), vertex base added and the second and
  // third corners swapped where mirrored. True when an index is not below count (the entries
  // are then of no use).
  template <typename T>
  static bool corners_from(const unsigned char* data, std::size_t stride, std::size_t first,
                           std::size_t last, std::size_t base, std::size_t count, bool mirrored,
                           int* to)
  {
    const int second = mirrored ? 2 : 1, third = mirrored ? 1 : 2;
    const auto start = static_cast<unsigned>(base);
    bool outside = false;
    for (std::size_t t = first; t < last; ++t) {
      T v[3];
      for (int k = 0; k < 3; ++k)
        std::memcpy(&v[k], data + (3 * t + static_cast<std::size_t>(k)) * stride, sizeof(T));
      // A negative index becomes a huge one.
      for (int k = 0; k < 3; ++k)
        outside |= static_cast<std::uint64_t>(static_cast<std::int64_t>(v[k])) >= count;
      int* corner = to + 4 * t;
      corner[0] = static_cast<int>(start + static_cast<unsigned>(v[0]));
      corner[second] = static_cast<int>(start + static_cast<unsigned>(v[1]));
      corner[third] = static_cast<int>(start + static_cast<unsigned>(v[2]));
      corner[3] = -1;
    }
    return outside;
  }

  // Any mode, indexed or not: the triangles the mode makes of the index list.
  void add_triangles(const tinygltf::Primitive& primitive, int mesh, int number, std::size_t base,
                     std::size_t count, bool mirrored)
  {
    const int mode = primitive.mode;
    std::vector<double> indices;
    if (primitive.indices >= 0) {
      const tinygltf::Accessor& a =
          accessor_of(primitive.indices, {TINYGLTF_TYPE_SCALAR}, "indices");
      if (!integer_type(a.componentType))
        fail("the indices of primitive %d of mesh %d are not integers", number, mesh);
      indices = values(primitive.indices, {TINYGLTF_TYPE_SCALAR}, "indices");
      for (double i : indices)
        if (i < 0 || i >= static_cast<double>(count))
          fail("primitive %d of mesh %d uses vertex %.0f but has %zu vertices", number, mesh, i,
               count);
    }
    const std::size_t n = primitive.indices >= 0 ? indices.size() : count;
    auto vertex = [&](std::size_t k) {
      return static_cast<int>(base) +
             (primitive.indices < 0 ? static_cast<int>(k) : static_cast<int>(indices[k]));
    };
    auto triangle = [&](std::size_t a, std::size_t b, std::size_t c) {
      if (mirrored)
        std::swap(b, c);
      out.index.insert(out.index.end(), {vertex(a), vertex(b), vertex(c), -1});
    };
    if (mode == TINYGLTF_MODE_TRIANGLES) {
      for (std::size_t k = 0; k + 2 < n; k += 3)
        triangle(k, k + 1, k + 2);
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
      for (std::size_t k = 0; k + 2 < n; ++k)
        triangle(k, k + 1 + k % 2, k + 2 - k % 2);
    } else {
      for (std::size_t k = 1; k + 1 < n; ++k)
        triangle(k, k + 1, 0);
    }
    if (out.index.size() > static_cast<std::size_t>(INT_MAX))
      fail("the meshes have more corners than a mesh holds");
  }

  std::vector<Planned> planned;
  const tinygltf::Model& model;
  std::vector<Buffer_bytes> buffers;
  const std::string& path;
  Mesh_arrays& out;
  bool complete_normals = true;
  bool any_texture = false;
  bool any_color = false;
};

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
  files.folder = folder_of(path);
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
  Gltf_reader(model, path, mesh, bin, bin_buffers).read();
  return binary ? "binary" : "";
}

namespace
{

// The binary buffer the writer fills, and the views and accessors over it.
class Gltf_buffer
{
public:
  nlohmann::ordered_json views = nlohmann::ordered_json::array();
  nlohmann::ordered_json accessors = nlohmann::ordered_json::array();
  std::string bytes;

  // Appends the values as a view of their own (4-byte aligned) and an accessor over it;
  // returns the accessor's number.
  template <typename T>
  int add(const std::vector<T>& values, int component_type, const char* type, int components,
          int target, bool normalized = false, bool bounds = false)
  {
    bytes.append((4 - bytes.size() % 4) % 4, '\0');
    nlohmann::ordered_json view = {{"buffer", 0},
                                   {"byteOffset", bytes.size()},
                                   {"byteLength", values.size() * sizeof(T)},
                                   {"target", target}};
    views.push_back(view);
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    nlohmann::ordered_json accessor = {
        {"bufferView", views.size() - 1},
        {"componentType", component_type},
        {"count", values.size() / static_cast<std::size_t>(components)},
        {"type", type}};
    if (normalized)
      accessor["normalized"] = true;
    if (bounds && !values.empty()) {
      std::vector<double> low(static_cast<std::size_t>(components), INFINITY),
          high(static_cast<std::size_t>(components), -INFINITY);
      for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t k = i % static_cast<std::size_t>(components);
        low[k] = std::min(low[k], static_cast<double>(values[i]));
        high[k] = std::max(high[k], static_cast<double>(values[i]));
      }
      accessor["min"] = low;
      accessor["max"] = high;
    }
    accessors.push_back(accessor);
    return static_cast<int>(accessors.size() - 1);
  }
};

// A one-member object and a one-element array, spelt out: a braced list of one element is
// copied as that element by some compilers (clang) and wrapped by others (GCC).
nlohmann::ordered_json object(const char* key, nlohmann::ordered_json value)
{
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o[key] = std::move(value);
  return o;
}

nlohmann::ordered_json array_of(nlohmann::ordered_json value)
{
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  a.push_back(std::move(value));
  return a;
}

constexpr int array_buffer = 34962;
constexpr int element_array_buffer = 34963;

bool exactly_bytes(const std::vector<double>& colors)
{
  for (double c : colors)
    if (!(c >= 0 && c <= 1) || std::round(c * 255) / 255 != c)
      return false;
  return true;
}

// The URI of a picture for a glTF file in folder: its path from there, empty (with a warning)
// when it lies outside.
std::string image_uri(const std::string& picture, const std::string& folder,
                      const std::string& path)
{
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path from = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), error);
  const fs::path to = fs::absolute(picture, error);
  const std::string relative =
      to.lexically_normal().lexically_relative(from.lexically_normal()).string();
  if (!stays_inside(relative)) {
    quill_warn("WARNING in glTF file %s: the picture %s is outside its folder and is left out\n",
               path.c_str(), picture.c_str());
    return std::string();
  }
  return percent_encoded(relative);
}

std::string base64(const std::string& bytes)
{
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size())
      n |= static_cast<unsigned char>(bytes[i + 2]);
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

bool write_file(const std::string& path, const std::string& bytes)
{
  Text_writer out;
  if (!out.open_replace(path))
    return false;
  out.text(bytes);
  return out.close();
}

} // namespace

bool Gltf_format::write(const std::string& path, const Mesh_arrays& mesh, bool binary)
{
  const std::size_t vertices = static_cast<std::size_t>(mesh.vertex_count());
  std::vector<std::size_t> starts; // first index entry of each polygon
  for (std::size_t i = 0, start = 0; i < mesh.index.size(); ++i)
    if (mesh.index[i] == -1) {
      starts.push_back(start);
      start = i + 1;
    }
  const std::size_t polygons = starts.size();
  const std::size_t corners = mesh.index.size() - polygons;
  auto bound = [&](Mesh_arrays::Binding binding, const std::vector<double>& values,
                   std::size_t stride) {
    return (binding == Mesh_arrays::per_vertex && values.size() == stride * vertices) ||
           (binding == Mesh_arrays::per_polygon && values.size() == stride * polygons) ||
           (binding == Mesh_arrays::per_corner && values.size() == stride * corners);
  };
  const bool has_normals = bound(mesh.normal_binding, mesh.normals, 3);
  const bool has_colors = bound(mesh.color_binding, mesh.colors, 4);
  const bool has_texture = polygons > 0 && mesh.texture_fits();

  // The glTF vertices: the mesh's own when every attribute is per vertex, else one per corner.
  std::vector<int> pair_of_vertex(has_texture ? vertices : 0, -1);
  bool shared = (!has_normals || mesh.normal_binding == Mesh_arrays::per_vertex) &&
                (!has_colors || mesh.color_binding == Mesh_arrays::per_vertex);
  for (std::size_t i = 0; shared && has_texture && i < mesh.index.size(); ++i) {
    if (mesh.index[i] == -1)
      continue;
    int& pair = pair_of_vertex[static_cast<std::size_t>(mesh.index[i])];
    shared = pair == -1 || pair == mesh.texture_corners[i];
    pair = mesh.texture_corners[i];
  }
  // Source vertex, polygon and corner of each glTF vertex.
  struct Source {
    std::size_t vertex, polygon, corner, entry;
  };
  std::vector<Source> sources;
  if (shared) {
    sources.resize(vertices);
    for (std::size_t v = 0; v < vertices; ++v)
      sources[v] = {v, 0, 0, SIZE_MAX};
  } else {
    sources.reserve(corners);
    for (std::size_t i = 0, p = 0, c = 0; i < mesh.index.size(); ++i) {
      if (mesh.index[i] == -1)
        ++p;
      else
        sources.push_back({static_cast<std::size_t>(mesh.index[i]), p, c++, i});
    }
  }
  if (sources.size() > UINT32_MAX)
    return false;

  std::vector<float> positions, normals, pairs, float_colors;
  std::vector<std::uint8_t> byte_colors;
  const bool colors_as_bytes = has_colors && exactly_bytes(mesh.colors);
  for (const Source& s : sources) {
    for (int k = 0; k < 3; ++k)
      positions.push_back(
          static_cast<float>(mesh.positions[3 * s.vertex + static_cast<std::size_t>(k)]));
    auto of = [&](Mesh_arrays::Binding binding) {
      return binding == Mesh_arrays::per_vertex    ? s.vertex
             : binding == Mesh_arrays::per_polygon ? s.polygon
                                                   : s.corner;
    };
    if (has_normals)
      for (int k = 0; k < 3; ++k)
        normals.push_back(static_cast<float>(
            mesh.normals[3 * of(mesh.normal_binding) + static_cast<std::size_t>(k)]));
    if (has_colors)
      for (int k = 0; k < 4; ++k) {
        const double c = mesh.colors[4 * of(mesh.color_binding) + static_cast<std::size_t>(k)];
        if (colors_as_bytes)
          byte_colors.push_back(static_cast<std::uint8_t>(std::lround(c * 255)));
        else
          float_colors.push_back(static_cast<float>(c));
      }
    if (has_texture) {
      const int pair =
          s.entry == SIZE_MAX ? pair_of_vertex[s.vertex] : mesh.texture_corners[s.entry];
      pairs.push_back(
          pair < 0 ? 0.0f
                   : static_cast<float>(mesh.texture_pairs[2 * static_cast<std::size_t>(pair)]));
      pairs.push_back(pair < 0
                          ? 1.0f
                          : static_cast<float>(
                                1.0 - mesh.texture_pairs[2 * static_cast<std::size_t>(pair) + 1]));
    }
  }

  Gltf_buffer buffer;
  nlohmann::ordered_json attributes;
  attributes["POSITION"] =
      buffer.add(positions, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC3", 3, array_buffer, false, true);
  if (has_normals)
    attributes["NORMAL"] =
        buffer.add(normals, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC3", 3, array_buffer);
  if (has_texture)
    attributes["TEXCOORD_0"] =
        buffer.add(pairs, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC2", 2, array_buffer);
  if (colors_as_bytes)
    attributes["COLOR_0"] = buffer.add(byte_colors, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, "VEC4",
                                       4, array_buffer, true);
  else if (has_colors)
    attributes["COLOR_0"] =
        buffer.add(float_colors, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC4", 4, array_buffer);

  // Each polygon's triangles (its fan, or for a concave one Polygon_triangulation's cut),
  // grouped by material number.
  const bool by_material = mesh.polygon_materials.size() == polygons;
  std::vector<int> cut;
  std::map<int, std::vector<std::uint32_t>> triangles;
  for (std::size_t p = 0, corner = 0; p < polygons; ++p) {
    const std::size_t start = starts[p];
    std::size_t size = 0;
    while (mesh.index[start + size] != -1)
      ++size;
    int material = by_material ? mesh.polygon_materials[p] : -1;
    if (material < 0 || static_cast<std::size_t>(material) >= mesh.materials.size())
      material = -1;
    std::vector<std::uint32_t>& list = triangles[material];
    auto id = [&](std::size_t k) {
      return static_cast<std::uint32_t>(shared ? static_cast<std::size_t>(mesh.index[start + k])
                                               : corner + k);
    };
    const int n = static_cast<int>(size);
    if (n > 3 && !Polygon_triangulation::fan_covers(mesh.positions.data(), &mesh.index[start], n)) {
      // A concave polygon, cut into triangles that cover it.
      cut.clear();
      Polygon_triangulation::triangulate(mesh.positions.data(), &mesh.index[start], n, cut);
      for (int k : cut)
        list.push_back(id(static_cast<std::size_t>(k)));
    } else {
      for (std::size_t k = 1; k + 1 < size; ++k)
        list.insert(list.end(), {id(0), id(k), id(k + 1)});
    }
    corner += size;
  }
  nlohmann::ordered_json primitives = nlohmann::ordered_json::array();
  if (polygons == 0) {
    primitives.push_back({{"attributes", attributes}, {"mode", TINYGLTF_MODE_POINTS}});
  }
  for (const auto& [material, list] : triangles) {
    nlohmann::ordered_json primitive = {
        {"attributes", attributes},
        {"indices",
         buffer.add(list, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, "SCALAR", 1, element_array_buffer)},
        {"mode", TINYGLTF_MODE_TRIANGLES}};
    if (material >= 0)
      primitive["material"] = material;
    primitives.push_back(primitive);
  }

  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["asset"] = {{"version", "2.0"}, {"generator", "quillmoor"}};
  document["scene"] = 0;
  document["scenes"] = array_of(object("nodes", array_of(0)));
  document["nodes"] = array_of(object("mesh", 0));
  document["meshes"] = array_of(object("primitives", primitives));
  const std::string folder = folder_of(path);
  if (!mesh.materials.empty()) {
    nlohmann::ordered_json materials = nlohmann::ordered_json::array(),
                           textures = nlohmann::ordered_json::array(),
                           images = nlohmann::ordered_json::array();
    for (const Mesh_material& m : mesh.materials) {
      nlohmann::ordered_json pbr = {
          {"baseColorFactor", {m.base_color[0], m.base_color[1], m.base_color[2], m.base_color[3]}},
          {"metallicFactor", 0.0}};
      const std::string uri =
          m.texture_path.empty() ? std::string() : image_uri(m.texture_path, folder, path);
      if (!uri.empty()) {
        images.push_back(object("uri", uri));
        textures.push_back(object("source", images.size() - 1));
        pbr["baseColorTexture"] = object("index", textures.size() - 1);
      }
      nlohmann::ordered_json material = object("pbrMetallicRoughness", pbr);
      if (!m.name.empty())
        material["name"] = m.name;
      materials.push_back(material);
    }
    document["materials"] = materials;
    if (!textures.empty()) {
      document["textures"] = textures;
      document["images"] = images;
    }
  }
  // A mesh without vertices is a file of no mesh, and so of no buffer (which may not be empty).
  if (sources.empty()) {
    for (const char* key : {"scene", "scenes", "nodes", "meshes"})
      document.erase(key);
    if (!binary)
      return write_file(path, document.dump(1) + "\n");
    std::string json = document.dump();
    json.append((4 - json.size() % 4) % 4, ' ');
    std::string glb = "glTF";
    for (std::uint32_t value : {2u, static_cast<std::uint32_t>(20 + json.size()),
                                static_cast<std::uint32_t>(json.size())})
      glb.append(reinterpret_cast<const char*>(&value), 4);
    glb += "JSON" + json;
    return write_file(path, glb);
  }
  buffer.bytes.append((4 - buffer.bytes.size() % 4) % 4, '\0');
  nlohmann::ordered_json buffer_entry = object("byteLength", buffer.bytes.size());
  std::string bin_path;
  // A JSON file written to a stream (standard output) has no folder for a .bin: its buffer goes
  // inside, as a data: URI.
  const bool embedded = !binary && Text_writer::stands_in(path);
  if (embedded) {
    buffer_entry["uri"] = "data:application/octet-stream;base64," + base64(buffer.bytes);
  } else if (!binary) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    bin_path = (dot == std::string::npos || (slash != std::string::npos && dot < slash)
                    ? path
                    : path.substr(0, dot)) +
               ".bin";
    buffer_entry["uri"] =
        percent_encoded(bin_path.substr(slash == std::string::npos ? 0 : slash + 1));
  }
  document["buffers"] = array_of(buffer_entry);
  document["bufferViews"] = buffer.views;
  document["accessors"] = buffer.accessors;

  if (embedded)
    return write_file(path, document.dump(1) + "\n");
  if (!binary)
    return write_file(bin_path, buffer.bytes) && write_file(path, document.dump(1) + "\n");

  std::string json = document.dump();
  json.append((4 - json.size() % 4) % 4, ' ');
  const std::size_t total = 12 + 8 + json.size() + 8 + buffer.bytes.size();
  if (total > UINT32_MAX)
    return false;
  std::string glb;
  glb.reserve(total);
  auto word = [&](std::uint32_t value) {
    char bytes[4];
    std::memcpy(bytes, &value, 4); // GLB is little-endian, as the machines we build for
    glb.append(bytes, 4);
  };
  glb.append("glTF", 4);
  word(2);
  word(static_cast<std::uint32_t>(total));
  word(static_cast<std::uint32_t>(json.size()));
  glb.append("JSON", 4);
  glb += json;
  word(static_cast<std::uint32_t>(buffer.bytes.size()));
  glb.append("BIN\0", 4);
  glb += buffer.bytes;
  return write_file(path, glb);
}

} // namespace quillmoor
