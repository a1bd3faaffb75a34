// The meshes of a parsed glTF model read into mesh arrays, each large accessor decoded in parts
// on the library's threads.
#include "mesh/io/Gltf_reader.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "mesh/io/Gltf_uri.hpp"
#include "mesh/io/Output_array.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

// tinygltf's declarations as Gltf_format.cpp compiles its parser: images stay undecoded
// (meshes keep their paths) and no external image file is opened.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace quillmoor
{

namespace
{

// Column-major 4 x 4 matrices, as glTF stores them.
using Matrix4 = std::array<double, 16>;
// Also the mark for "no transform": add_primitive and add_normals compare a matrix with it exactly
// and skip their loops over the vertices when they match.
constexpr Matrix4 identity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a * b, with element (row, col) at 4 * col + row. Applied to a point, the result does b first and
// then a, which is why add_node passes the parent's transform as a.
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
  // A full matrix wins: rotation, scale and translation are then not looked at.
  if (node.matrix.size() == 16) {
    Matrix4 m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return m;
  }
  Matrix4 m = identity4;
  if (node.rotation.size() == 4) {
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
                 w = node.rotation[3];
    // Written column by column, so the first four entries are the image of the x axis. For a
    // quarter turn about z, with z = w = sqrt(1/2), they are (0, 1, 0, 0): x goes to y.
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
  // Each column is multiplied by its own factor, so the scale acts along the node's own axes,
  // before the rotation. Multiplying rows instead would scale after it.
  if (node.scale.size() == 3)
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row)
        m[4 * col + row] *= node.scale[static_cast<std::size_t>(col)];
  // Entries 12 to 14 are the last column. They are set after the scaling loop, which touches only
  // the first three columns, so the translation is neither scaled nor rotated.
  if (node.translation.size() == 3)
    for (int row = 0; row < 3; ++row)
      m[12 + row] = node.translation[static_cast<std::size_t>(row)];
  return m;
}

// One read: the primitives the scene reaches, planned first, then read in turn.
class Model_reader
{
public:
  using Buffer_bytes = Gltf_reader::Buffer_bytes;

  // Everything is held by reference, so the arguments must outlive the object. out has to be empty
  // on entry: primitive.material is used as a number into out.materials, and vertex numbers go on
  // from what out.positions holds.
  Model_reader(const tinygltf::Model& model, const std::vector<Buffer_bytes>& buffers,
               const std::string& path, Mesh_arrays& out)
      : model(model), buffers(buffers), path(path), out(out)
  {
  }

  // Plans first and reads afterwards: the node walk only fills planned, so the arrays can be
  // reserved for the whole scene before add_primitive appends to them. What depends on all
  // primitives together (normals, texture corners, colours) is settled at the end.
  void read()
  {
    // Before any primitive, because add_primitive checks material numbers against the size of
    // out.materials.
    read_materials();
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (model.scenes.empty()) {
      for (std::size_t m = 0; m < model.meshes.size(); ++m)
        add_mesh(static_cast<int>(m), identity4);
    } else {
      if (static_cast<std::size_t>(scene) >= model.scenes.size())
        fail("the default scene %d is not in the file", scene);
      // One mark per node, shared by all roots of the scene, so a node that hangs under two
      // different roots is refused as well.
      std::vector<char> reached(model.nodes.size(), 0);
      for (int root : model.scenes[static_cast<std::size_t>(scene)].nodes)
        add_node(root, identity4, reached);
    }
    reserve_planned();
    for (const Planned& p : planned)
      add_primitive(p);
    // One triangle primitive without normals is enough to get here. If the first of three has them
    // and the second has not, the first one's normals were already stored and are dropped now, so
    // that the array never covers only part of the vertices.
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
  // The format attribute counts the hidden this as argument 1, hence 2 and 3. Being noreturn, it
  // lets the callers go straight on after a failed check as if the value were good. A reason
  // longer than 511 characters is cut off by vsnprintf.
  [[noreturn]] __attribute__((format(printf, 2, 3))) void fail(const char* format, ...) const
  {
    char reason[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    quill_fail("ERROR in glTF file %s: %s\n", path.c_str(), reason);
  }

  // Keeps the file's order and leaves no material out, so a primitive's material number is
  // directly an index into out.materials.
  void read_materials()
  {
    for (const tinygltf::Material& from : model.materials) {
      Mesh_material material;
      material.name = from.name;
      const std::vector<double>& factor = from.pbrMetallicRoughness.baseColorFactor;
      // A factor with fewer than four values leaves the remaining components as Mesh_material sets
      // them; values past the fourth are ignored.
      for (std::size_t k = 0; k < 4 && k < factor.size(); ++k)
        material.base_color[k] = factor[k];
      // Two lookups lead to the image: the material names a texture and the texture names an
      // image. A negative number at either step means there is none, and texture_path is left
      // alone. In the message, out.materials.size() is this material's own number, since it is
      // appended only at the end of the loop body.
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
    // An image held in a view or embedded in the text has no file to point to, so its path is
    // empty.
    if (uri.empty() || uri.compare(0, 5, "data:") == 0)
      return std::string();
    // Decoded before the check, so that the check sees the name that goes into the path:
    // "%2e%2e/a.png" becomes "../a.png" first and is judged in that form.
    const std::string name = Gltf_uri::percent_decoded(uri);
    if (!Gltf_uri::stays_inside(name))
      fail("the URI %.200s is outside the file's folder", name.c_str());
    return Gltf_uri::joined(Gltf_uri::folder_of(path), name);
  }

  // The node, then its children in order, each mesh under the product of the transforms.
  // Depth first, children in order, without recursion (a chain of nodes may be long).
  void add_node(int root, const Matrix4& parent, std::vector<char>& reached)
  {
    // A stack of nodes still to visit, each with the product of the transforms above it.
    std::vector<std::pair<int, Matrix4>> pending = {{root, parent}};
    while (!pending.empty()) {
      // A copy, not a reference: pop_back destroys the element on the next line, while both values
      // are needed further down.
      const auto [node, above] = pending.back();
      pending.pop_back();
      if (node < 0 || static_cast<std::size_t>(node) >= model.nodes.size())
        fail("the scene names node %d, which the file does not have", node);
      // This also ends a cycle in the hierarchy, which would otherwise keep the loop running
      // without end.
      if (reached[static_cast<std::size_t>(node)])
        fail("node %d is reached twice in the node hierarchy", node);
      reached[static_cast<std::size_t>(node)] = 1;
      const tinygltf::Node& n = model.nodes[static_cast<std::size_t>(node)];
      const Matrix4 transform = product(above, local_transform(n));
      if (n.mesh >= 0)
        add_mesh(n.mesh, transform);
      // Pushed in reverse because the stack gives back the last one first: children 4 and 7 go in
      // as 7, 4, so node 4 and all below it are planned before node 7. The order decides the
      // numbering of the vertices.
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
    // Written as a subtraction, after the offset is known not to exceed the size, so that no sum
    // of two large values from the file can wrap round and pass.
    if (v.byteOffset > data.size || v.byteLength > data.size - v.byteOffset)
      fail("buffer view %d runs past its buffer", view);
    // A stride of 0 means elements packed without gaps, which is how read_into asks for the sparse
    // indices and values.
    if (stride == 0)
      stride = element;
    // The last element starts at offset + (count - 1) * stride and must end inside the view. With
    // a view of 100 bytes, offset 4, stride 16 and elements of 12 bytes, (100 - 4 - 12) / 16 = 5,
    // so 6 elements pass (the last ends at 96) and 7 do not. Dividing avoids a product that could
    // overflow, and count > 0 keeps count - 1 from wrapping.
    if (count > 0 && (offset > v.byteLength || element > v.byteLength - offset ||
                      (count - 1) > (v.byteLength - offset - element) / stride))
      fail("accessor %d runs past its buffer view", accessor);
    return data.data + v.byteOffset + offset;
  }

  template <typename T> static double value_at(const unsigned char* p, bool normalized)
  {
    T v;
    // Copied rather than read through a cast pointer, since the bytes need not be aligned for T.
    std::memcpy(&v, p, sizeof v);
    if (!normalized || std::is_floating_point<T>::value)
      return static_cast<double>(v);
    const double scaled =
        static_cast<double>(v) / static_cast<double>(std::numeric_limits<T>::max());
    // Signed types have one value more below zero than above: for a signed byte -127 gives -1, and
    // -128 would give about -1.008 without this limit.
    return std::max(scaled, -1.0);
  }

  // count elements of components values each, stride bytes apart, into to, to_stride values
  // apart (the values past components left as they are).
  template <typename T>
  static void decode(const unsigned char* from, std::size_t stride, std::size_t count,
                     int components, bool normalized, double* to, int to_stride)
  {
    // Only whole elements are stride apart; the components inside one follow each other directly.
    // Both strides are independent, so three values can be read into every four of the target.
    for (std::size_t i = 0; i < count; ++i, from += stride, to += to_stride)
      for (int k = 0; k < components; ++k)
        to[k] = value_at<T>(from + k * sizeof(T), normalized);
  }

  static void decode(int type, const unsigned char* from, std::size_t stride, std::size_t count,
                     int components, bool normalized, double* to, int to_stride)
  {
    // Turns the type number of the file into a C++ type once per call, outside the loop over the
    // elements. The argument zero serves only to carry that type; its value is not used.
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
    // body may run on several threads at once, so it must write only to places that belong to its
    // own [first, last). The end of each part is the start of the next, which leaves no gap and no
    // overlap.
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
    // These checks come before any use of the accessor: elements() and components_of() rely on
    // them and check nothing themselves.
    if (accessor < 0 || static_cast<std::size_t>(accessor) >= model.accessors.size())
      fail("%s names accessor %d, which the file does not have", what, accessor);
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(accessor)];
    if (std::find(kinds.begin(), kinds.end(), a.type) == kinds.end())
      fail("accessor %d of the %s has the wrong type", accessor, what);
    // The library gives a negative size for a type it does not know. Double has a size there but
    // is not a component type of glTF, so it is refused by name.
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    if (size <= 0 || a.componentType == TINYGLTF_COMPONENT_TYPE_DOUBLE)
      fail("accessor %d has an unknown component type", accessor);
    // At most 536870911 elements, so that four values for each, as colours take, still count
    // within an int.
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
    // to must have room for a.count elements, to_stride values apart. Where to_stride is larger
    // than the number of components, the values in between are not touched; add_primitive relies
    // on this to keep alpha at 1 under RGB colours.
    const tinygltf::Accessor& a = accessor_of(accessor, kinds, what);
    const int components = components_of(a);
    const std::size_t element =
        static_cast<std::size_t>(components * tinygltf::GetComponentSizeInBytes(
                                                  static_cast<std::uint32_t>(a.componentType)));
    if (a.bufferView >= 0) {
      std::size_t stride = element;
      // The range test only guards this lookup. A view number that is too large is refused by
      // view_data just below, which also names it in the message.
      if (static_cast<std::size_t>(a.bufferView) < model.bufferViews.size() &&
          model.bufferViews[static_cast<std::size_t>(a.bufferView)].byteStride > 0)
        stride = model.bufferViews[static_cast<std::size_t>(a.bufferView)].byteStride;
      const unsigned char* data =
          view_data(a.bufferView, a.byteOffset, stride, a.count, element, accessor);
      // Each part starts at its own element in both arrays, so the parts write to separate
      // stretches of to.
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
    // Done after the base values are in place, since the substitutions overwrite some of them.
    if (a.sparse.isSparse && a.sparse.count > 0) {
      const std::size_t n = static_cast<std::size_t>(a.sparse.count);
      // Negative offsets have to be refused before the casts to size_t below, where -1 would
      // become a huge number.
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
      // The indices are decoded as doubles too. Integers of up to 32 bits are exact in a double
      // and keep their sign, so a negative index is still seen as negative in the loop below.
      std::vector<double> at(n), replaced(n * static_cast<std::size_t>(components));
      decode(a.sparse.indices.componentType, indices, static_cast<std::size_t>(index_size), n, 1,
             false, at.data(), 1);
      decode(a.componentType, replacements, element, n, components, a.normalized, replaced.data(),
             components);
      for (std::size_t i = 0; i < n; ++i) {
        // Tested before the copy, as the index decides where in to is written. If an element is
        // named twice, the later replacement stays.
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
    // Called before the table is made, so that the count has passed its limit by then.
    const tinygltf::Accessor& a = accessor_of(accessor, kinds, what);
    std::vector<double> result(a.count * static_cast<std::size_t>(components_of(a)));
    read_into(accessor, kinds, what, result.data(), components_of(a));
    return result;
  }

  // The element count of a primitive's attribute, -1 when it has none.
  static int attribute(const tinygltf::Primitive& primitive, const char* name)
  {
    // found->second is the number of an accessor in the file, to be given to accessor_of. Real
    // numbers start at 0, so -1 can stand for a missing attribute.
    const auto found = primitive.attributes.find(name);
    return found == primitive.attributes.end() ? -1 : found->second;
  }

  // The primitives to read, in order, with their meshes' transforms.
  struct Planned {
    // Points into the model, which the reader neither changes nor outlives.
    const tinygltf::Primitive* primitive;
    // Used only to name the primitive in messages.
    int mesh, number;
    Matrix4 transform;
  };

  // Reads no data yet. A mesh held by two nodes is planned twice, each time with its own
  // transform, and so gets two separate sets of vertices.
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
    // Only an estimate to save repeated growth: the exact sizes are set later, primitive by
    // primitive, so a wrong guess costs time or memory but does not change the result.
    std::size_t vertices = 0, entries = 0;
    for (const Planned& p : planned) {
      const int positions = attribute(*p.primitive, "POSITION");
      const int indices = p.primitive->indices;
      // An accessor number that is missing or out of range counts as 0 here; reporting it is left
      // to add_primitive.
      auto count = [&](int a) {
        return a >= 0 && static_cast<std::size_t>(a) < model.accessors.size()
                   ? std::min<std::size_t>(model.accessors[static_cast<std::size_t>(a)].count,
                                           INT_MAX)
                   : 0;
      };
      vertices += count(positions);
      // Three indices make one triangle of four entries: 36 indices give 4 * 36 / 3 = 48, and 4
      // more are added to spare. Strips and fans make nearly one triangle per index, so for them
      // the list may still have to grow.
      entries += 4 * (indices >= 0 ? count(indices) : count(positions)) / 3 + 4;
    }
    vertices = std::min<std::size_t>(vertices, INT_MAX);
    entries = std::min<std::size_t>(entries, INT_MAX);
    Output_array::reserve(out.positions, 3 * vertices);
    Output_array::reserve(out.index, entries);
  }

  // Appends one primitive to every array in use, all from the same base, so that one vertex number
  // fits positions, normals, texture pairs and colours alike. The triangles come last, and their
  // material numbers are filled up to the new number of triangles.
  void add_primitive(const Planned& planned_primitive)
  {
    const tinygltf::Primitive& primitive = *planned_primitive.primitive;
    const int mesh = planned_primitive.mesh, number = planned_primitive.number;
    const Matrix4& m = planned_primitive.transform;
    const int mode = primitive.mode;
    // Leaves before any array or flag is touched, so a primitive of lines without normals does not
    // cost the triangles theirs.
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        mode != TINYGLTF_MODE_TRIANGLE_FAN)
      return;
    const int position_accessor = attribute(primitive, "POSITION");
    if (position_accessor < 0)
      fail("primitive %d of mesh %d has no POSITION", number, mesh);
    const std::size_t count =
        accessor_of(position_accessor, {TINYGLTF_TYPE_VEC3}, "POSITION").count;
    // The number of this primitive's first vertex in the mesh; its own indices are counted from
    // here.
    const std::size_t base = out.positions.size() / 3;
    if (base + count > static_cast<std::size_t>(INT_MAX) / 4)
      fail("the meshes have more vertices than a mesh holds");
    const bool moved = m != identity4;
    Output_array::resize(out.positions, 3 * (base + count));
    // Taken after the resize, which may move the array.
    double* positions = &out.positions[3 * base];
    read_into(position_accessor, {TINYGLTF_TYPE_VEC3}, "POSITION", positions, 3);
    if (moved)
      in_parts(count, [&](std::size_t first, std::size_t last) {
        for (double* p = positions + 3 * first; p < positions + 3 * last; p += 3) {
          // All three are saved first, because each row of the product needs the old values while
          // p is being overwritten.
          const double x = p[0], y = p[1], z = p[2];
          for (int row = 0; row < 3; ++row)
            p[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
        }
      });
    // Normals go by the inverse transpose of the linear part, the cofactor matrix up to a
    // factor that the normalisation takes out.
    const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                       m[8] * (m[1] * m[6] - m[5] * m[2]);
    // A negative determinant means that the transform mirrors, as a scale of (-1, 1, 1) with
    // determinant -1 does. The sign is used here for the normals and further down to turn the
    // triangles round.
    add_normals(primitive, mesh, number, base, count, m, det);

    const int texture_accessor = attribute(primitive, "TEXCOORD_0");
    if (texture_accessor >= 0) {
      // Called for its checks alone; elements() on the next line depends on them.
      accessor_of(texture_accessor, {TINYGLTF_TYPE_VEC2}, "TEXCOORD_0");
      if (elements(texture_accessor) != count)
        fail("primitive %d of mesh %d has %zu texture coordinates for %zu vertices", number, mesh,
             elements(texture_accessor), count);
      any_texture = true;
    }
    // Once set, the flag makes each later primitive extend the array as well. If a first primitive
    // of 10 vertices has no pairs and a second of 5 has, the resize goes from 0 to 30 values: 20
    // zeros for the first, then the second one's from position 20.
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

    // A negative number means no material and passes on to polygon_materials as it is.
    if (primitive.material >= 0 &&
        static_cast<std::size_t>(primitive.material) >= out.materials.size())
      fail("primitive %d of mesh %d names material %d, which the file does not have", number, mesh,
           primitive.material);
    // The direct way reads the raw bytes of the view and would miss sparse substitutions, so those
    // lists go through add_triangles. So does an accessor number that is out of range, which
    // accessor_of then reports.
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

  // The primitive's normals, when it has them and every primitive before had (under m, whose
  // linear part has determinant det), else none from now on.
  void add_normals(const tinygltf::Primitive& primitive, int mesh, int number, std::size_t base,
                   std::size_t count, const Matrix4& m, double det)
  {
    const bool moved = m != identity4;
    const int normal_accessor = attribute(primitive, "NORMAL");
    // When an earlier primitive had no normals, these are not read at all, as the whole array is
    // going to be dropped.
    if (normal_accessor >= 0 && complete_normals) {
      accessor_of(normal_accessor, {TINYGLTF_TYPE_VEC3}, "NORMAL");
      if (elements(normal_accessor) != count)
        fail("primitive %d of mesh %d has %zu normals for %zu vertices", number, mesh,
             elements(normal_accessor), count);
      Output_array::resize(out.normals, 3 * (base + count));
      double* normals = &out.normals[3 * base];
      read_into(normal_accessor, {TINYGLTF_TYPE_VEC3}, "NORMAL", normals, 3);
      // The cofactors row by row. For a scale of (2, 1, 1) they are 1, 2, 2 on the diagonal: the
      // normal (1, 1, 0) becomes (1, 2, 0), still at right angles to the stretched edge (2, -1,
      // 0), which the matrix itself would not give.
      const double c[9] = {
          m[5] * m[10] - m[6] * m[9], m[6] * m[8] - m[4] * m[10], m[4] * m[9] - m[5] * m[8],
          m[9] * m[2] - m[1] * m[10], m[0] * m[10] - m[8] * m[2], m[8] * m[1] - m[0] * m[9],
          m[1] * m[6] - m[5] * m[2],  m[4] * m[2] - m[0] * m[6],  m[0] * m[5] - m[4] * m[1]};
      // Without a transform the normals stay as the file has them, their lengths included.
      if (moved)
        in_parts(count, [&](std::size_t first, std::size_t last) {
          for (double* n = normals + 3 * first; n < normals + 3 * last; n += 3) {
            double t[3];
            for (int row = 0; row < 3; ++row)
              t[row] = c[3 * row] * n[0] + c[3 * row + 1] * n[1] + c[3 * row + 2] * n[2];
            // A length of zero, from a zero normal or a flattening transform, gives a zero normal
            // instead of a division by zero.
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
      // Never set back to true, so one gap decides for the whole mesh; read() clears what was
      // stored before it.
      complete_normals = false;
    }
  }

  // The element count of an accessor known to be in the file.
  std::size_t elements(int accessor) const
  {
    return model.accessors[static_cast<std::size_t>(accessor)].count;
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
    // Without a view there are no bytes to decode here; add_triangles gets its zeros from
    // read_into, with the limit on their number.
    if (a.bufferView < 0) {
      add_triangles(primitive, mesh, number, base, count, mirrored);
      return;
    }
    const unsigned char* data =
        view_data(a.bufferView, a.byteOffset, stride, a.count, size, primitive.indices);
    // One or two indices left over at the end are dropped: 10 indices make 3 triangles.
    const std::size_t triangles = a.count / 3;
    const std::size_t start = out.index.size();
    if (start + 4 * triangles > static_cast<std::size_t>(INT_MAX))
      fail("the meshes have more corners than a mesh holds");
    Output_array::resize(out.index, start + 4 * triangles);
    int* to = out.index.data() + start;
    // Each part marks whether it met an index out of range; the first one in the file is
    // looked for only then.
    const int parts = Thread_pool::parts(triangles, std::size_t(1) << 15);
    // One char per part and not vector<bool>, whose neighbouring bits share a byte and could not
    // be written from different threads.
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
      // Goes through the list in file order, so the vertex named in the message does not depend on
      // how the work was divided.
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
    // The places the second and third index go to: 0, 1, 2 is stored as 0, 2, 1 where mirrored. A
    // mirroring transform reverses the winding, and the swap restores it.
    const int second = mirrored ? 2 : 1, third = mirrored ? 1 : 2;
    // Unsigned, so that adding an index that is out of range wraps round instead of overflowing an
    // int; such entries are not used afterwards.
    const auto start = static_cast<unsigned>(base);
    bool outside = false;
    for (std::size_t t = first; t < last; ++t) {
      T v[3];
      for (int k = 0; k < 3; ++k)
        std::memcpy(&v[k], data + (3 * t + static_cast<std::size_t>(k)) * stride, sizeof(T));
      // A negative index becomes a huge one.
      for (int k = 0; k < 3; ++k)
        outside |= static_cast<std::uint64_t>(static_cast<std::int64_t>(v[k])) >= count;
      // t counts from the primitive's first triangle, not the part's, so parts running at the same
      // time fill separate entries.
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
    // Doubles, because values() returns them; every index of up to 32 bits is exact in one.
    std::vector<double> indices;
    if (primitive.indices >= 0) {
      const tinygltf::Accessor& a =
          accessor_of(primitive.indices, {TINYGLTF_TYPE_SCALAR}, "indices");
      if (!integer_type(a.componentType))
        fail("the indices of primitive %d of mesh %d are not integers", number, mesh);
      indices = values(primitive.indices, {TINYGLTF_TYPE_SCALAR}, "indices");
      // The whole list is checked before the first triangle is appended, so vertex() below can
      // convert without a test of its own.
      for (double i : indices)
        if (i < 0 || i >= static_cast<double>(count))
          fail("primitive %d of mesh %d uses vertex %.0f but has %zu vertices", number, mesh, i,
               count);
    }
    const std::size_t n = primitive.indices >= 0 ? indices.size() : count;
    // From a place in the index list to a vertex number of the mesh. Without a list the places
    // themselves are the primitive's vertices in order.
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
      // Written k + 2 < n, not k < n - 2, which would wrap for fewer than two entries. An
      // incomplete last triangle is left out.
      for (std::size_t k = 0; k + 2 < n; k += 3)
        triangle(k, k + 1, k + 2);
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
      // Every second triangle swaps its last two corners to keep the winding of the strip: places
      // 0, 1, 2, then 1, 3, 2, then 2, 3, 4.
      for (std::size_t k = 0; k + 2 < n; ++k)
        triangle(k, k + 1 + k % 2, k + 2 - k % 2);
    } else {
      // Every triangle shares place 0, put last here: five entries give 1, 2, 0, then 2, 3, 0,
      // then 3, 4, 0. Only the cyclic order matters for the winding.
      for (std::size_t k = 1; k + 1 < n; ++k)
        triangle(k, k + 1, 0);
    }
    if (out.index.size() > static_cast<std::size_t>(INT_MAX))
      fail("the meshes have more corners than a mesh holds");
  }

  // Filled by add_mesh in the order of the node walk, which is the order of the vertices and
  // triangles in out.
  std::vector<Planned> planned;
  const tinygltf::Model& model;
  const std::vector<Buffer_bytes>& buffers;
  const std::string& path;
  Mesh_arrays& out;
  // This flag only goes from true to false and the next two only from false to true, so after the
  // last primitive they speak for the whole scene.
  bool complete_normals = true;
  bool any_texture = false;
  bool any_color = false;
};

} // namespace

// out must come in empty, as the reader appends to it. The reader object lives for this one call,
// so nothing is carried over to the next file.
void Gltf_reader::read(const tinygltf::Model& model, const std::vector<Buffer_bytes>& buffers,
                       const std::string& path, Mesh_arrays& out)
{
  Model_reader(model, buffers, path, out).read();
}

} // namespace quillmoor
