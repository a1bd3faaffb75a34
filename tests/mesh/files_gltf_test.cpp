/*
 * Builds glTF documents in memory, writes them as .gltf or .glb files, loads them and checks the
 * mesh that results; other tests save a mesh and inspect or reload the file. Gltf_builder gathers
 * one binary buffer with its views and accessors, while each test supplies the scenes, nodes and
 * meshes as JSON text that refers to them by number. Those numbers are positions in the builder's
 * lists, so pieces must be added before the text that names them. Comparisons go corner by corner
 * where vertices may be numbered differently. Failing loads end the process, so they run in a
 * child.
 */
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Gltf_format.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"
#include "mesh_attributes.hpp"
#include "thread_settings.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using Gltf_test = Files_test;

namespace
{

// The component type codes of the glTF format. The code given to an accessor must match the C++
// element type of its view, because view() copies the values as raw bytes and nothing here
// converts them.
constexpr int gl_ubyte = 5121, gl_ushort = 5123, gl_uint = 5125, gl_float = 5126;

// A glTF document made piece by piece: the binary buffer with its views and accessors, and the
// rest of the JSON (scenes, nodes, meshes, materials) given as text.
struct Gltf_builder {
  // bin only grows, and pieces are only appended to the two lists, so an offset or a number handed
  // out earlier stays right when more is added.
  std::string bin;
  std::vector<std::string> views, accessors;

  // The values as a view of their own, 4-byte aligned; returns the view's number.
  template <typename T> int view(const std::vector<T>& values, int stride = 0)
  {
    // The padding has to come before the entry is made, since byteOffset is taken from bin.size().
    // With 54 bytes present, 54 % 4 is 2 and two zeros are added; with 48 the inner result is 4
    // and the outer % 4 makes it no padding at all.
    bin.append((4 - bin.size() % 4) % 4, '\0');
    std::string entry = "{\"buffer\":0,\"byteOffset\":" + std::to_string(bin.size()) +
                        ",\"byteLength\":" + std::to_string(values.size() * sizeof(T));
    // Without a byteStride the elements are read as lying one right after the other, which is how
    // the values are copied below.
    if (stride > 0)
      entry += ",\"byteStride\":" + std::to_string(stride);
    views.push_back(entry + "}");
    bin.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return static_cast<int>(views.size() - 1);
  }
  // An accessor over view (none when negative); extra is more JSON members.
  int accessor(int view, int component, const char* type, std::size_t count,
               const std::string& extra = "")
  {
    std::string entry = "{";
    // An accessor without a bufferView stands for zeros in glTF; the normals of the sparse test
    // use this as the base that their sparse part overwrites.
    if (view >= 0)
      entry += "\"bufferView\":" + std::to_string(view) + ",";
    // extra is pasted straight after the type, so it has to start with its own comma, as in
    // ",\"normalized\":true".
    entry += "\"componentType\":" + std::to_string(component) +
             ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}";
    accessors.push_back(entry);
    return static_cast<int>(accessors.size() - 1);
  }
  template <typename T>
  int values(const std::vector<T>& v, int component, const char* type, std::size_t per_element,
             const std::string& extra = "")
  {
    // The count is in elements, not in numbers: the 12 floats of square with per_element 3 make a
    // count of 4. The view is created first, as an argument, and its number goes into the
    // accessor.
    return accessor(view(v), component, type, v.size() / per_element, extra);
  }

  static std::string joined(const std::vector<std::string>& parts)
  {
    std::string out;
    // The comma goes in front of a part once out holds something, so an empty list gives an empty
    // string and the JSON around it becomes a valid empty array.
    for (const std::string& p : parts)
      out += (out.empty() ? "" : ",") + p;
    return out;
  }
  // The whole JSON document, the buffer named by uri (none for GLB).
  std::string json(const std::string& rest, const std::string& uri) const
  {
    // The length is that of the unpadded buffer. In a GLB file the BIN chunk can therefore be up
    // to 3 bytes longer than the byteLength declared here, which the format allows.
    std::string buffer = "{\"byteLength\":" + std::to_string(bin.size());
    if (!uri.empty())
      buffer += ",\"uri\":\"" + uri + "\"";
    // rest is set between two commas, so it must be one or more complete top-level members without
    // a comma at either end. The uri is not escaped either, so it must already be fit for a JSON
    // string.
    return "{\"asset\":{\"version\":\"2.0\"}," + rest + ",\"buffers\":[" + buffer +
           "}],\"bufferViews\":[" + joined(views) + "],\"accessors\":[" + joined(accessors) + "]}";
  }
  // Three bytes at a time make a 24-bit number that is cut into four 6-bit digits. Bytes missing
  // at the end count as zero and their digits become '=': the single byte 1 gives n = 65536, the
  // digits 0 and 16, and so "AQ==".
  static std::string base64(const std::string& bytes)
  {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      // The cast keeps bytes from 128 up positive. Where char is signed, they would otherwise be
      // extended with one bits and spoil the digits of their neighbours.
      std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size())
        n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size())
        n |= static_cast<unsigned char>(bytes[i + 2]);
      out += digits[n >> 18 & 63];
      out += digits[n >> 12 & 63];
      out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
      out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
  }
  // Puts the buffer into the JSON itself as a base64 data URI, so the document needs no second
  // file.
  std::string embedded(const std::string& rest) const
  {
    return json(rest, "data:application/octet-stream;base64," + base64(bin));
  }
  std::string glb(const std::string& rest) const
  {
    std::string text = json(rest, "");
    // Chunks of a GLB file have to end on a multiple of 4 bytes. The JSON is filled up with
    // spaces, which a JSON parser skips, and the binary data with zeros; both before any length is
    // written, since the lengths count the padding.
    text.append((4 - text.size() % 4) % 4, ' ');
    std::string data = bin;
    data.append((4 - data.size() % 4) % 4, '\0');
    std::string out = "glTF";
    // Copies the number as it lies in memory, which matches the little-endian words of GLB on a
    // little-endian machine.
    auto word = [&](std::uint32_t w) { out.append(reinterpret_cast<const char*>(&w), 4); };
    word(2);
    // The 28 bytes are the 12 of the file header (the magic, the version and this length) and the
    // 8 in front of each of the two chunks (length and type).
    word(static_cast<std::uint32_t>(28 + text.size() + data.size()));
    word(static_cast<std::uint32_t>(text.size()));
    out += "JSON" + text;
    word(static_cast<std::uint32_t>(data.size()));
    // The explicit length 4 keeps the zero byte that ends the chunk type; built from the bare
    // literal, the string would stop after three letters and shift everything behind it.
    out += std::string("BIN\0", 4) + data;
    return out;
  }
};

// One mesh of one primitive in one node of one scene.
std::string one_primitive(const std::string& primitive)
{
  // The text ends with the meshes array closed but the document still open, so a caller can append
  // further members such as ",\"materials\":[...]".
  return "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],\"meshes\":[{"
         "\"primitives\":[" +
         primitive + "]}]";
}

// The corner positions of every triangle, in polygon order.
std::vector<double> corner_positions(const Mesh_object& mesh)
{
  // Going through corners makes the result independent of how vertices are shared: an indexed
  // square with 4 vertices and an unrolled one with 6 give the same 18 numbers.
  std::vector<double> out;
  for (int p = 0; p < mesh.polygon_number(); ++p)
    for (int k = 0; k < mesh.polygon_size(p); ++k) {
      const V_3D v = mesh.get_vertex_v3d(p, k);
      out.insert(out.end(), {v.x, v.y, v.z});
    }
  return out;
}

// What each corner carries: position, normal, colour and texture pair, as the mesh gives them
// (per vertex or per polygon), for comparing meshes whose vertices are numbered differently.
std::vector<double> corner_values(const Mesh_object& mesh)
{
  // A property the mesh lacks adds nothing, so losing one on the way makes the list shorter. The
  // lists of two meshes match only if their polygons and corners come in the same order, while
  // vertex numbers may differ.
  std::vector<double> out;
  for (int p = 0; p < mesh.polygon_number(); ++p)
    for (int k = 0; k < mesh.polygon_size(p); ++k) {
      const int v = mesh.get_index(p, k);
      const V_3D x = mesh.get_vertex_v3d(v);
      out.insert(out.end(), {x.x, x.y, x.z});
      if (mesh.normal_type() > 0) {
        // Type 2 means one normal per vertex and is looked up by the vertex number; for the other
        // positive types the normal is taken from the polygon and repeated for its corners.
        const V_3D n =
            mesh.normal_type() == 2 ? mesh.get_vertex_normal(v) : mesh.get_polygon_normal(p);
        out.insert(out.end(), {n.x, n.y, n.z});
      }
      double c[4];
      if (mesh.color_type() == 1)
        mesh.get_per_vertex_color(v, &c[0], &c[1], &c[2], &c[3]);
      else if (mesh.color_type() == 2)
        mesh.get_per_polygon_color(p, &c[0], &c[1], &c[2], &c[3]);
      if (mesh.color_type() > 0)
        out.insert(out.end(), c, c + 4);
      double u, w;
      // A return value of 0 marks a corner that has a pair. u and w are not set beforehand, so
      // they may be read only after that check.
      if (mesh.texture_type() == 0 && mesh.get_intermediate_texture(p, k, &u, &w) == 0)
        out.insert(out.end(), {u, w});
    }
  return out;
}

// The unit square in the plane z = 0, its four vertices counterclockwise seen from +z. Vertex i
// starts at 3 * i, so vertex 2 is (1, 1, 0).
const std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

} // namespace

// Every index type (and none), every triangle mode, in each container: the triangles' corners
// land exactly where the modes put them.
TEST_F(Gltf_test, ReadsEveryIndexTypeAndModeInEachContainer)
{
  struct Mode {
    int mode;
    std::vector<int> indices;
    std::vector<int> corners; // vertex of each triangle corner
  };
  // Modes 4, 5 and 6 are glTF's triangle list, strip and fan. In the strip 0 1 3 2 the second
  // triangle would be 1 3 2, so its last two corners are swapped to 1 2 3 to face the same way as
  // the first. A fan triangle starts on the rim and ends at the hub, hence 1 2 0 and 2 3 0. The
  // order matters, since the corners are compared one by one.
  const Mode modes[] = {
      {4, {0, 1, 2, 0, 2, 3}, {0, 1, 2, 0, 2, 3}},
      {5, {0, 1, 3, 2}, {0, 1, 3, 1, 2, 3}},
      {6, {0, 1, 2, 3}, {1, 2, 0, 2, 3, 0}},
  };
  // Type 0 stands for a primitive without indices, whose corners are then the positions in the
  // order they are stored.
  const int index_types[] = {0, gl_ubyte, gl_ushort, gl_uint};
  const char* const containers[] = {"embedded.gltf", "external.gltf", "binary.glb"};
  for (const Mode& mode : modes)
    for (int type : index_types)
      for (const char* container : containers) {
        SCOPED_TRACE(std::to_string(mode.mode) + " " + std::to_string(type) + " " + container);
        Gltf_builder b;
        std::string primitive;
        if (type == 0) {
          // Writes out the three floats of each listed vertex, so that the stored order alone
          // gives the same triangles as the index list. Vertices used twice are stored twice.
          std::vector<float> unrolled;
          for (int i : mode.indices)
            unrolled.insert(unrolled.end(), square.begin() + 3 * i, square.begin() + 3 * i + 3);
          primitive = "{\"attributes\":{\"POSITION\":" +
                      std::to_string(b.values(unrolled, gl_float, "VEC3", 3)) +
                      "},\"mode\":" + std::to_string(mode.mode) + "}";
        } else {
          const int positions = b.values(square, gl_float, "VEC3", 3);
          int indices;
          // The vector's element type has to be as wide as the type code says: 1, 2 or 4 bytes.
          // Copying through the iterators converts the int indices to it.
          if (type == gl_ubyte)
            indices = b.values(std::vector<std::uint8_t>(mode.indices.begin(), mode.indices.end()),
                               type, "SCALAR", 1);
          else if (type == gl_ushort)
            indices = b.values(std::vector<std::uint16_t>(mode.indices.begin(), mode.indices.end()),
                               type, "SCALAR", 1);
          else
            indices = b.values(std::vector<std::uint32_t>(mode.indices.begin(), mode.indices.end()),
                               type, "SCALAR", 1);
          primitive = "{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
                      "},\"indices\":" + std::to_string(indices) +
                      ",\"mode\":" + std::to_string(mode.mode) + "}";
        }
        const std::string rest = one_primitive(primitive);
        std::string file;
        if (std::string(container) == "embedded.gltf") {
          file = write(container, b.embedded(rest));
        } else if (std::string(container) == "external.gltf") {
          // The URI in the JSON is relative to the file that holds it, so the buffer goes into the
          // same folder and must be there before the mesh is loaded.
          write("external.bin", b.bin);
          file = write(container, b.json(rest, "external.bin"));
        } else {
          file = write(container, b.glb(rest));
        }

        Mesh_object mesh;
        mesh.load_mesh_file(file);
        // Without indices every stored position becomes a vertex: 6 for the triangle list, 4 for
        // the strip and the fan. With indices the vertices stay shared and there are 4 in each
        // mode.
        EXPECT_EQ(mesh.get_vertex_number(), type == 0 ? static_cast<int>(mode.indices.size()) : 4);
        ASSERT_EQ(mesh.polygon_number(), 2);
        std::vector<double> expected;
        for (int v : mode.corners)
          expected.insert(expected.end(), square.begin() + 3 * v, square.begin() + 3 * v + 3);
        EXPECT_EQ(corner_positions(mesh), expected);
        // For normals, colours and texture alike, -1 means that the file had none; the reader must
        // not make any up.
        EXPECT_EQ(mesh.normal_type(), -1);
        EXPECT_EQ(mesh.color_type(), -1);
        EXPECT_EQ(mesh.texture_type(), -1);
        EXPECT_TRUE(mesh.materials.empty());
      }
}

// Nodes of the default scene only, each mesh under the product of its ancestors' transforms
// (matrix or translation, rotation, scale); a mirroring transform turns the triangles round.
TEST_F(Gltf_test, AppliesTheNodeHierarchyOfTheDefaultScene)
{
  Gltf_builder b;
  const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int positions = b.values(triangle, gl_float, "VEC3", 3);
  const std::vector<float> normal = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const int normals = b.values(normal, gl_float, "VEC3", 3);
  // Scene 1 is the default and starts at nodes 0 and 3, while nodes 1 and 2 are reached as
  // children. Node 4 belongs to scene 0, so its copy, moved by 99, must not appear. That leaves
  // the mesh in three nodes, hence 9 vertices and 3 polygons.
  const std::string rest = "\"scene\":1,\"scenes\":[{\"nodes\":[4]},{\"nodes\":[0,3]}],"
                           "\"nodes\":["
                           "{\"translation\":[10,0,0],\"children\":[1]},"
                           // half a turn about z, doubled: (x, y) -> (-2x, -2y)
                           "{\"rotation\":[0,0,1,0],\"scale\":[2,2,2],\"mesh\":0,\"children\":[2]},"
                           // a column-major matrix moving by (0, 0, 5) under its parent
                           "{\"matrix\":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,5,1],\"mesh\":0},"
                           // a mirror in x
                           "{\"scale\":[-1,1,1],\"mesh\":0},"
                           "{\"mesh\":0,\"translation\":[99,99,99]}],"
                           "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" +
                           std::to_string(positions) + ",\"NORMAL\":" + std::to_string(normals) +
                           "}}]}]";
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "glb" : "gltf");
    const std::string file =
        binary ? write("nodes.glb", b.glb(rest)) : write("nodes.gltf", b.embedded(rest));
    Mesh_object mesh;
    mesh.load_mesh_file(file);
    ASSERT_EQ(mesh.get_vertex_number(), 9);
    ASSERT_EQ(mesh.polygon_number(), 3);
    // For node 1 the point (1, 0, 0) is doubled and turned to (-2, 0, 0), then moved by its parent
    // to (8, 0, 0). Applying the steps in another order would give other numbers, for instance if
    // the translation by 10 were doubled as well.
    EXPECT_EQ(mesh.point_set.get_vertex_vector(),
              (std::vector<double>{10, 0, 0,  8,  0, 0,  10, -2, 0,    // node 1
                                   10, 0, 10, 8,  0, 10, 10, -2, 10,   // node 2: 5 scaled by 2
                                   0,  0, 0,  -1, 0, 0,  0,  1,  0})); // node 3
    EXPECT_EQ(mesh.get_index_of_polygon(0), (std::vector<int>{0, 1, 2}));
    // The mirror in x would leave the triangle facing -z, so its last two corners are swapped: 6 8
    // 7 and not 6 7 8. Polygon 0 has a half turn and a doubling above it, which keep the
    // orientation, and so it stays as stored.
    EXPECT_EQ(mesh.get_index_of_polygon(2), (std::vector<int>{6, 8, 7}));
    ASSERT_EQ(mesh.normal_type(), 2);
    // The doubling must not lengthen the normal, and the mirror in x leaves its z part alone, so
    // both come out as the unit vector along z.
    EXPECT_EQ(mesh.get_vertex_normal(0), V_3D(0, 0, 1));
    EXPECT_EQ(mesh.get_vertex_normal(6), V_3D(0, 0, 1));
  }
}

// Sparse accessors over a view and over zeros; colours as normalised bytes (RGB) and shorts
// (RGBA); texture coordinates turned to v up; materials with colour and picture.
TEST_F(Gltf_test, ReadsSparseAccessorsColoursTextureAndMaterials)
{
  Gltf_builder b;
  // The view calls inside the extra text run before values() adds its own view, so the sparse
  // views get the lower numbers. The text uses the numbers they return and does not depend on that
  // order. With a sparse count of 1 only the first index counts: element 2 becomes (5, 6, 7) and
  // element 0 stays as it was.
  const int positions = b.values(square, gl_float, "VEC3", 3,
                                 ",\"sparse\":{\"count\":1,\"indices\":{\"bufferView\":" +
                                     std::to_string(b.view(std::vector<std::uint16_t>{2, 0})) +
                                     ",\"componentType\":5123},\"values\":{\"bufferView\":" +
                                     std::to_string(b.view(std::vector<float>{5, 6, 7})) + "}}");
  // There is no base view, so the four normals start as zeros and the sparse part replaces each of
  // them by (0.5, 0.5, 0.5).
  const int normals = b.accessor(-1, gl_float, "VEC3", 4,
                                 ",\"sparse\":{\"count\":4,\"indices\":{\"bufferView\":" +
                                     std::to_string(b.view(std::vector<std::uint8_t>{3, 2, 1, 0})) +
                                     ",\"componentType\":5121},\"values\":{\"bufferView\":" +
                                     std::to_string(b.view(std::vector<float>(12, 0.5f))) + "}}");
  // Normalised bytes are divided by 255, so 51 becomes 0.2 and 102 becomes 0.4. With three
  // components the alpha is not in the file and must be read as 1.
  const int byte_colors =
      b.values(std::vector<std::uint8_t>{255, 0, 51, 0, 255, 102, 0, 0, 255, 255, 255, 255},
               gl_ubyte, "VEC3", 3, ",\"normalized\":true");
  // Normalised shorts are divided by 65535. Here alpha is stored, and the last colour has alpha 0,
  // which shows that it is read and not set to 1.
  const int short_colors = b.values(std::vector<std::uint16_t>{65535, 0, 0, 0, 0, 65535, 0, 65535,
                                                               0, 0, 65535, 65535, 0, 0, 0, 0},
                                    gl_ushort, "VEC4", 4, ",\"normalized\":true");
  const int pairs = b.values(std::vector<float>{0, 0, 1, 0, 1, 0.25f, 0, 1}, gl_float, "VEC2", 2);
  // The two index lists serve two primitives over the same positions. Each primitive brings its
  // own copy of the 4 vertices, used or not, so the mesh has 8, and vertex 6 is element 2 of the
  // second copy.
  const int first = b.values(std::vector<std::uint8_t>{0, 1, 2}, gl_ubyte, "SCALAR", 1);
  const int second = b.values(std::vector<std::uint8_t>{0, 2, 3}, gl_ubyte, "SCALAR", 1);
  auto primitive = [&](int colors, int indices, int material) {
    return "{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
           ",\"NORMAL\":" + std::to_string(normals) + ",\"COLOR_0\":" + std::to_string(colors) +
           ",\"TEXCOORD_0\":" + std::to_string(pairs) + "},\"indices\":" + std::to_string(indices) +
           ",\"material\":" + std::to_string(material) + "}";
  };
  // The first primitive names material 1 and the second material 0, so a reader that numbered
  // materials in order of use would be caught. There is no "scene" member, and the one scene
  // listed is read all the same. The picture's URI has an escaped space that must be decoded for
  // the texture path.
  const std::string rest =
      "\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[" +
      primitive(byte_colors, first, 1) + "," + primitive(short_colors, second, 0) +
      "]}],\"materials\":[{\"name\":\"plain\"},{\"name\":\"painted\",\"pbrMetallicRoughness\":{"
      "\"baseColorFactor\":[0.5,0.25,1,0.75],\"baseColorTexture\":{\"index\":0}}}],"
      "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"pictures/wood%20grain.png\"}]";
  const std::string file = write("sparse.gltf", b.embedded(rest));
  Mesh_object mesh;
  mesh.load_mesh_file(file);
  ASSERT_EQ(mesh.get_vertex_number(), 8);
  EXPECT_EQ(mesh.get_vertex_v3d(2), V_3D(5, 6, 7));
  EXPECT_EQ(mesh.get_vertex_v3d(6), V_3D(5, 6, 7));
  EXPECT_EQ(mesh.get_vertex_v3d(1), V_3D(1, 0, 0));
  ASSERT_EQ(mesh.normal_type(), 2);
  EXPECT_EQ(mesh.get_vertex_normal(5), V_3D(0.5, 0.5, 0.5));
  ASSERT_EQ(mesh.color_type(), 1);
  double r, g, bl, a;
  mesh.get_per_vertex_color(0, &r, &g, &bl, &a);
  EXPECT_EQ((std::vector<double>{r, g, bl, a}), (std::vector<double>{1, 0, 0.2, 1}));
  mesh.get_per_vertex_color(1, &r, &g, &bl, &a);
  EXPECT_EQ((std::vector<double>{r, g, bl, a}), (std::vector<double>{0, 1, 0.4, 1}));
  // Vertex 5 is element 1 of the second primitive and takes its colour from the shorts, (0, 65535,
  // 0, 65535), and not from the bytes.
  mesh.get_per_vertex_color(5, &r, &g, &bl, &a);
  EXPECT_EQ((std::vector<double>{r, g, bl, a}), (std::vector<double>{0, 1, 0, 1}));
  mesh.get_per_vertex_color(7, &r, &g, &bl, &a);
  EXPECT_EQ((std::vector<double>{r, g, bl, a}), (std::vector<double>{0, 0, 0, 0}));
  ASSERT_EQ(mesh.texture_type(), 0);
  double u, v;
  // Corner 2 of polygon 0 is element 2 with the pair (1, 0.25). The file counts v downwards and
  // the mesh upwards, so 1 - 0.25 = 0.75 is expected. Corner 2 of polygon 1 is element 3, whose
  // pair (0, 1) becomes (0, 0).
  mesh.get_intermediate_texture(0, 2, &u, &v);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, 0.75);
  mesh.get_intermediate_texture(1, 2, &u, &v);
  EXPECT_EQ(u, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(mesh.polygon_materials, (std::vector<int>{1, 0}));
  ASSERT_EQ(mesh.materials.size(), 2u);
  EXPECT_EQ(mesh.materials[0].name, "plain");
  EXPECT_EQ(mesh.materials[0].texture_path, "");
  // A material that gives no colour gets glTF's default, opaque white.
  EXPECT_EQ(std::vector<double>(mesh.materials[0].base_color, mesh.materials[0].base_color + 4),
            (std::vector<double>{1, 1, 1, 1}));
  EXPECT_EQ(mesh.materials[1].name, "painted");
  EXPECT_EQ(mesh.materials[1].texture_path, folder + "/pictures/wood grain.png");
  EXPECT_EQ(std::vector<double>(mesh.materials[1].base_color, mesh.materials[1].base_color + 4),
            (std::vector<double>{0.5, 0.25, 1, 0.75}));
}

// A chain of many nodes (each the child of the one before) is walked without recursion.
TEST_F(Gltf_test, LongNodeChainsAreRead)
{
  Gltf_builder b;
  const int positions =
      b.values(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, gl_float, "VEC3", 3);
  const int chain = 30000;
  std::string nodes;
  // Nodes 0 to 29998 each move by 1 and point to the next; node 29999 holds the mesh and does not
  // move. Children are given by number, so the JSON itself stays shallow however long the chain
  // is.
  for (int n = 0; n + 1 < chain; ++n)
    nodes += "{\"translation\":[1,0,0],\"children\":[" + std::to_string(n + 1) + "]},";
  nodes += "{\"mesh\":0}";
  const std::string rest =
      "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" + nodes +
      "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
      "}}]}]";
  Mesh_object mesh;
  mesh.load_mesh_file(write("chain.glb", b.glb(rest)));
  ASSERT_EQ(mesh.get_vertex_number(), 3);
  // The 29999 moves add up to chain - 1, and the extra 1 is the x of the vertex itself.
  EXPECT_EQ(mesh.get_vertex_v3d(1), V_3D(chain - 1 + 1, 0, 0));
}

// A GLB file whose picture is held in a view of its BIN chunk: the mesh is read, and its
// material has no texture path (only pictures in files are kept).
TEST_F(Gltf_test, PicturesInViewsOfTheBinChunkAreLeftUnread)
{
  Gltf_builder b;
  const int positions = b.values(square, gl_float, "VEC3", 3);
  const int indices =
      b.values(std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}, gl_ushort, "SCALAR", 1);
  // These eight bytes are not a complete picture, which does no harm here because the test expects
  // the view to be passed over.
  const int picture = b.view(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 26, '\n'});
  const std::string rest =
      one_primitive("{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
                    "},\"indices\":" + std::to_string(indices) + ",\"material\":0}") +
      ",\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}],"
      "\"textures\":[{\"source\":0}],\"images\":[{\"bufferView\":" +
      std::to_string(picture) + ",\"mimeType\":\"image/png\"}]";
  Mesh_object mesh;
  mesh.load_mesh_file(write("picture.glb", b.glb(rest)));
  EXPECT_EQ(corner_positions(mesh),
            (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0}));
  // The material has to stay even though its picture is dropped, or the polygons' material number
  // 0 would point at nothing.
  ASSERT_EQ(mesh.materials.size(), 1u);
  EXPECT_EQ(mesh.materials[0].texture_path, "");
  EXPECT_EQ(mesh.polygon_materials, (std::vector<int>{0, 0}));
}

// A file without scenes gives every mesh once; points and lines are left out.
TEST_F(Gltf_test, WithoutScenesReadsEveryMeshAndOnlyTriangles)
{
  Gltf_builder b;
  const int positions = b.values(square, gl_float, "VEC3", 3);
  // The same positions are used three times: as points (mode 0), as a fan (mode 6) and as lines
  // (mode 1). Only the fan may leave anything behind. The skipped primitives must not add their
  // vertices either, or there would be 12 and not 4.
  const std::string rest =
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
      "},\"mode\":0},{\"attributes\":{"
      "\"POSITION\":" +
      std::to_string(positions) +
      "},\"mode\":6}]},"
      "{\"primitives\":[{\"attributes\":{\"POSITION\":" +
      std::to_string(positions) + "},\"mode\":1}]}]";
  Mesh_object mesh;
  mesh.load_mesh_file(write("loose.glb", b.glb(rest)));
  EXPECT_EQ(mesh.get_vertex_number(), 4);
  EXPECT_EQ(mesh.polygon_number(), 2);
}

// The loader ends the process when it fails, so every case is run in a child. The table checks the
// exit status, the start of the line with the file's name, that there is a single line, and then
// the exact message.
TEST_F(Gltf_test, BadFilesEndWithOneLine)
{
  Gltf_builder b;
  const int positions = b.values(square, gl_float, "VEC3", 3);
  const int indices = b.values(std::vector<std::uint16_t>{0, 1, 7}, gl_ushort, "SCALAR", 1);
  // Five VEC3 floats take 60 bytes, but view 0 holds the 48 of the four vertices. This is accessor
  // 2, after the positions (0) and the indices (1).
  const int long_positions = b.accessor(0, gl_float, "VEC3", 5);
  const std::string good =
      one_primitive("{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "}}");
  const std::string past =
      one_primitive("{\"attributes\":{\"POSITION\":" + std::to_string(long_positions) + "}}");
  const std::string out_of_range =
      one_primitive("{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
                    "},\"indices\":" + std::to_string(indices) + "}");
  // View 2 would end at byte 64 while the buffer has 54. The documents made from b further down
  // all carry this view and the overlong accessor 2, so the other cases also rely on the reader
  // reporting what a primitive uses and not what is merely listed. The view's number is written
  // out as 2 below, so no other view may be added in between.
  b.views.push_back("{\"buffer\":0,\"byteOffset\":4,\"byteLength\":60}");
  const std::string view_past = one_primitive(
      "{\"attributes\":{\"POSITION\":" + std::to_string(b.accessor(2, gl_float, "VEC3", 1)) + "}}");
  // Cutting 8 bytes off the end leaves the lengths in the header and in the BIN chunk larger than
  // what is there.
  std::string truncated = b.glb(good);
  truncated.resize(truncated.size() - 8);
  // The GLB file with its buffer's byteLength written as length, padded to the same width.
  auto glb_with_buffer_length = [&](const std::string& length) {
    // The GLB lengths were worked out for the original JSON, so the changed text must keep its
    // size. "4" is therefore followed by a space in place of the second digit of "54", which is
    // still valid JSON.
    std::string glb = b.glb(good);
    const std::string declared = "\"buffers\":[{\"byteLength\":" + std::to_string(b.bin.size());
    const std::size_t at = glb.find(declared);
    EXPECT_NE(at, std::string::npos);
    std::string changed = "\"buffers\":[{\"byteLength\":" + length;
    changed.resize(declared.size(), ' ');
    return glb.replace(at, declared.size(), changed);
  };
  // Keeps the buffer short enough that the length 99 used in the table is longer than the BIN
  // chunk even after padding: 54 bytes are padded to 56.
  ASSERT_LT(b.bin.size(), 96u);
  // A file of this name does lie in the folder, so a reader that looked at the last part of the
  // path alone would find it and load the mesh without the expected error.
  write("inside.bin", b.bin);
  // The scene starts at node 0, whose child 1 has node 0 as its child again. Without a check the
  // walk would not end.
  const std::string cycle =
      "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"children\":[1]},{\"children\":[0]"
      "}],\"meshes\":[]";
  // The slash of the URI is written as %2F. The check must come after decoding, and the expected
  // message shows the decoded path.
  const std::string image = good + ",\"materials\":[{\"pbrMetallicRoughness\":{"
                                   "\"baseColorTexture\":{\"index\":0}}}],\"textures\":[{"
                                   "\"source\":0}],\"images\":[{\"uri\":\"..%2Fsecret.png\"}]";
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // The broken JSON has 26 characters, so its end is noticed at column 27. With a byteLength of 4
  // the BIN chunk still holds the data of view 0, but the view must be measured against the
  // declared buffer. The 100 nested arrays go beyond the 64 levels that are accepted.
  const Case cases[] = {
      {"broken JSON", "{\"asset\":{\"version\":\"2.0\"}",
       "[json.exception.parse_error.101] parse error at line 1, column 27: syntax error while "
       "parsing object - unexpected end of input; expected '}'"},
      {"accessor past its buffer view", b.embedded(past), "accessor 2 runs past its buffer view"},
      {"index out of range", b.embedded(out_of_range),
       "primitive 0 of mesh 0 uses vertex 7 but has 4 vertices"},
      {"missing .bin", b.json(good, "missing.bin"), "File not found : missing.bin"},
      {"buffer outside the folder", b.json(good, "../inside.bin"),
       "the URI ../inside.bin is outside the file's folder"},
      {"absolute buffer path", b.json(good, "/etc/inside.bin"),
       "the URI /etc/inside.bin is outside the file's folder"},
      {"image outside the folder", b.embedded(image),
       "the URI ../secret.png is outside the file's folder"},
      {"node cycle", b.embedded(cycle), "node 0 is reached twice in the node hierarchy"},
      {"truncated GLB", truncated, "Invalid glTF binary."},
      {"GLB buffer longer than its BIN chunk", glb_with_buffer_length("99"),
       "Invalid `byteLength'. Must be equal or less than binary size: `byteLength' = 99, binary "
       "size = " +
           std::to_string((b.bin.size() + 3) / 4 * 4)},
      {"GLB view past a buffer shorter than the BIN chunk", glb_with_buffer_length("4"),
       "buffer view 0 runs past its buffer"},
      {"view past its buffer", b.embedded(view_past), "buffer view 2 runs past its buffer"},
      {"nested too deeply",
       "{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(100, '[') +
           std::string(100, ']') + "}",
       "its JSON is nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name decides the extension, so a new case in the binary format has to have "GLB"
    // in its name and the others must not.
    const std::string file = write(
        std::string(c.name).find("GLB") != std::string::npos ? "bad.glb" : "bad.gltf", c.text);
    const Child_result r = run_in_child([&] { Mesh_object().load_mesh_file(file); });
    EXPECT_EQ(r.status, 255);
    const std::string start = "ERROR in glTF file " + file + ": ";
    ASSERT_EQ(r.output.compare(0, start.size(), start), 0) << r.output;
    // Together with the exact message below, this makes sure that the failure prints one line and
    // that nothing else is written before or after it.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    if (!c.message.empty()) {
      EXPECT_FAILS_WITH(Mesh_object().load_mesh_file(file), start + c.message + "\n");
    }
  }
}

// A grid large enough that its vertices and triangles are cut into parts on several threads
// (a mirroring transform, normals, texture pairs and byte colours as well): the same arrays on
// any thread count, and the first index out of range in the file reported on each.
TEST_F(Gltf_test, LargeFilesAreTheSameOnAnyThreadCount)
{
  // A row has one vertex more than it has cells: 301 * 301 = 90601 vertices and 2 * 300 * 300 =
  // 180000 triangles.
  const int side = 300, row = side + 1;
  std::vector<float> positions, normals, pairs;
  std::vector<std::uint8_t> colors;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) {
      // The factors 0.5, 0.25 and 0.125 are powers of two, so the floats hold the products exactly
      // and the positions can later be compared with ==. The normal's 0.6 and 0.8 cannot be held
      // exactly and are compared with a tolerance.
      positions.insert(positions.end(), {0.5f * x, 0.25f * y, 0.125f * ((x * y) % 7)});
      normals.insert(normals.end(), {0.6f, 0, 0.8f});
      pairs.insert(pairs.end(), {x / 512.0f, y / 256.0f});
      // The casts keep the lowest 8 bits, so the sums wrap round: 300 + 300 = 600 is stored as 88.
      colors.insert(colors.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                   static_cast<std::uint8_t>(x + y), 255});
    }
  std::vector<std::uint32_t> indices;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const std::uint32_t v = static_cast<std::uint32_t>(y * row + x);
      // Two triangles per cell that share the diagonal from v to v + row + 1. The first cell gives
      // 0 1 302 and 0 302 301.
      indices.insert(indices.end(), {v, v + 1, v + row + 1, v, v + row + 1, v + row});
    }
  const std::size_t vertices = positions.size() / 3, triangles = indices.size() / 3;
  // Fails early if the grid is made smaller than the 131072 triangles this test counts on; with
  // fewer, the comparison between thread counts might no longer cover the work being divided.
  ASSERT_GT(triangles, std::size_t(4) << 15);
  // Takes the index list as its argument so that the good file and the bad one differ in nothing
  // but their indices. The scale of -1 in z is the mirror.
  auto file_of = [&](const std::vector<std::uint32_t>& list, const char* name) {
    Gltf_builder b;
    const int p = b.values(positions, gl_float, "VEC3", 3);
    const int n = b.values(normals, gl_float, "VEC3", 3);
    const int t = b.values(pairs, gl_float, "VEC2", 2);
    const int c = b.values(colors, gl_ubyte, "VEC4", 4, ",\"normalized\":true");
    const int i = b.values(list, gl_uint, "SCALAR", 1);
    const std::string rest =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0,\"translation\":[1,2,3]"
        ",\"scale\":[1,1,-1]}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" +
        std::to_string(p) + ",\"NORMAL\":" + std::to_string(n) +
        ",\"TEXCOORD_0\":" + std::to_string(t) + ",\"COLOR_0\":" + std::to_string(c) +
        "},\"indices\":" + std::to_string(i) + "}]}]";
    return write(name, b.glb(rest));
  };
  const std::string file = file_of(indices, "large.glb");
  // Calls the format's reader directly to get at the plain arrays. The thread setting outlives the
  // call, so it is put back to 0 before returning; otherwise the count would carry over into
  // whatever runs next.
  auto read = [&](int threads) {
    Thread_pool::set_threads(threads);
    Mesh_arrays arrays;
    Gltf_format::read(file, arrays);
    Thread_pool::set_threads(0);
    return arrays;
  };
  const Mesh_arrays one = read(1);
  ASSERT_EQ(one.positions.size(), 3 * vertices);
  // Four entries per triangle: its three vertices and the -1 that ends it.
  ASSERT_EQ(one.index.size(), 4 * triangles);
  // The last triangle, turned round by the mirror, and its first vertex moved.
  const int last = static_cast<int>(vertices) - 1;
  // In the file the last triangle is v, v + row + 1, v + row with v = 90298, which is 90298 90600
  // 90599. The mirror swaps the last two.
  EXPECT_EQ(std::vector<int>(one.index.end() - 4, one.index.end()),
            (std::vector<int>{last - row - 1, last - 1, last, -1}));
  // Vertex last - 1 has x = 299 and y = 300. Its position becomes 1 + 149.5, 2 + 75 and 3 - 0.25,
  // since 299 * 300 % 7 is 2 and z is negated before the move.
  EXPECT_EQ(
      std::vector<double>(one.positions.begin() + 3 * (last - 1), one.positions.begin() + 3 * last),
      (std::vector<double>{1 + 0.5 * (side - 1), 2 + 0.25 * side,
                           3 - 0.125 * ((side - 1) * side % 7)}));
  // The normal under the mirror: its z turned round (and lengthened to 1 in double precision).
  EXPECT_NEAR(one.normals[0], 0.6, 1e-7);
  EXPECT_EQ(one.normals[1], 0);
  EXPECT_NEAR(one.normals[2], -0.8, 1e-7);
  // At y = 300 the stored v is 300 / 256, more than 1, so the turned value is negative
  // (-0.171875). It must come through without being clamped to 0.
  EXPECT_EQ(one.texture_pairs[2 * last + 1], 1 - side / 256.0);
  EXPECT_EQ(one.colors[4 * last + 2], static_cast<std::uint8_t>(2 * side) / 255.0);
  // The arrays are compared exactly and without sorting: the parts have to be put together in file
  // order, whichever thread finishes first.
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    const Mesh_arrays many = read(threads);
    EXPECT_EQ(many.positions, one.positions);
    EXPECT_EQ(many.index, one.index);
    EXPECT_EQ(many.normals, one.normals);
    EXPECT_EQ(many.texture_pairs, one.texture_pairs);
    EXPECT_EQ(many.texture_corners, one.texture_corners);
    EXPECT_EQ(many.colors, one.colors);
  }

  // Two indices out of range, the first in a later part than the first part.
  std::vector<std::uint32_t> bad = indices;
  // The first bad index is the second corner of triangle 90000, halfway through the list, and has
  // the value 90606. The later one is 90601. The message must name 90606, so neither the smaller
  // value nor the thread that is done first may decide.
  bad[bad.size() / 2 + 1] = static_cast<std::uint32_t>(vertices) + 5;
  bad[bad.size() - 2] = static_cast<std::uint32_t>(vertices);
  expect_load_failure("index out of range", file_of(bad, "bad.glb"),
                      "ERROR in glTF file %s: primitive 0 of mesh 0 uses vertex " +
                          std::to_string(vertices + 5) + " but has " + std::to_string(vertices) +
                          " vertices\n");
}

namespace
{

std::string whole_file(const std::string& file)
{
  // Binary mode keeps line ends and zero bytes as they are, since the callers count bytes. A file
  // that cannot be opened gives an empty string.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The checks a glTF validator makes of a written file's structure: GLB header and chunks,
// views inside the buffer and 4-byte aligned, accessors inside their views, POSITION bounds equal
// to the stored floats.
void expect_valid_structure(const std::string& file, const std::string& bin_file)
{
  const std::string bytes = whole_file(file);
  std::string json_text, bin;
  // An empty bin_file means a GLB file, which holds both parts; otherwise file is the plain JSON
  // and bin_file the buffer next to it. Both ways lead to json_text and bin, and the checks below
  // are shared.
  if (bin_file.empty()) {
    ASSERT_GE(bytes.size(), 20u);
    ASSERT_EQ(bytes.compare(0, 4, "glTF"), 0);
    std::uint32_t header[5];
    // Copying starts after the magic, so header[0] is the version, header[1] the length of the
    // whole file and header[2] the length of the JSON chunk. The chunk's type follows at byte 16
    // and its text at byte 20.
    std::memcpy(header, bytes.data() + 4, sizeof header);
    EXPECT_EQ(header[0], 2u);
    EXPECT_EQ(header[1], bytes.size());
    EXPECT_EQ(header[2] % 4, 0u);
    EXPECT_EQ(bytes.compare(16, 4, "JSON"), 0);
    json_text = bytes.substr(20, header[2]);
    std::uint32_t bin_header[2];
    std::memcpy(bin_header, bytes.data() + 20 + header[2], sizeof bin_header);
    EXPECT_EQ(bin_header[0] % 4, 0u);
    EXPECT_EQ(std::memcmp(&bin_header[1], "BIN\0", 4), 0);
    // The data starts after the 20 bytes in front of the JSON, the JSON itself and the 8 bytes in
    // front of the BIN chunk. It is taken to the end of the file, so the next check also proves
    // that nothing follows the chunk.
    bin = bytes.substr(28 + header[2]);
    EXPECT_EQ(bin.size(), bin_header[0]);
  } else {
    json_text = bytes;
    bin = whole_file(bin_file);
  }
  const nlohmann::json doc = nlohmann::json::parse(json_text);
  EXPECT_EQ(doc["asset"]["version"], "2.0");
  ASSERT_EQ(doc["buffers"].size(), 1u);
  EXPECT_EQ(doc["buffers"][0]["byteLength"].get<std::size_t>(), bin.size());
  for (const auto& view : doc["bufferViews"]) {
    const std::size_t offset = view["byteOffset"], length = view["byteLength"];
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_LE(offset + length, bin.size());
  }
  for (const auto& primitive : doc["meshes"][0]["primitives"]) {
    const auto& position = doc["accessors"][primitive["attributes"]["POSITION"].get<int>()];
    ASSERT_TRUE(position.contains("min") && position.contains("max"));
    const auto& view = doc["bufferViews"][position["bufferView"].get<int>()];
    // Starting from the infinities lets the first position set both bounds, whatever its sign.
    std::vector<float> low(3, INFINITY), high(3, -INFINITY);
    const std::size_t count = position["count"];
    // Reads the floats one after another from the start of the view, three per vertex, so i % 3 is
    // the axis. The data is copied with memcpy because a string's bytes need not be aligned for
    // float.
    for (std::size_t i = 0; i < 3 * count; ++i) {
      float x;
      std::memcpy(&x, bin.data() + view["byteOffset"].get<std::size_t>() + 4 * i, 4);
      low[i % 3] = std::min(low[i % 3], x);
      high[i % 3] = std::max(high[i % 3], x);
    }
    // The bounds are compared as floats, so the numbers printed in the JSON must have enough
    // digits to give back the very same float.
    EXPECT_EQ(position["min"].get<std::vector<float>>(), low);
    EXPECT_EQ(position["max"].get<std::vector<float>>(), high);
  }
  const std::map<std::string, std::size_t> components = {
      {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}};
  const std::map<int, std::size_t> sizes = {{5121, 1}, {5123, 2}, {5125, 4}, {5126, 4}};
  for (const auto& accessor : doc["accessors"]) {
    const auto& view = doc["bufferViews"][accessor["bufferView"].get<int>()];
    const std::size_t element =
        components.at(accessor["type"]) * sizes.at(accessor["componentType"].get<int>());
    // Asks for equality and not just for room: an accessor has to fill its view completely. A VEC3
    // of floats with a count of 4 needs a view of exactly 48 bytes.
    EXPECT_EQ(accessor["count"].get<std::size_t>() * element,
              view["byteLength"].get<std::size_t>());
  }
}

} // namespace

// PLY and OBJ meshes to glTF (both containers) and back keep what each corner carries; the
// second save of the read file is the same bytes; the files have a valid structure.
TEST_F(Gltf_test, RoundTripsKeepEveryCornersValues)
{
  const std::string ply =
      write("in.ply", "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float "
                      "y\nproperty float z\nproperty float nx\nproperty float ny\nproperty float "
                      "nz\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nproperty "
                      "float u\nproperty float v\nelement face 2\nproperty list uchar int "
                      "vertex_indices\nend_header\n"
                      "0 0 0 0 0 1 255 0 0 0 0\n"
                      "1.5 0 0 0 0 1 0 255 0 1 0\n"
                      "1.5 1 0 0.6 0 0.8 0 0 255 1 1\n"
                      "0 1 -2.25 0 0 1 51 102 153 0 1\n"
                      "3 0 1 2\n3 0 2 3\n");
  // Texture pairs per corner: the vertices must be split.
  const std::string obj = write("in.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\n"
                                          "vt 1 1\nvt 0 1\nvt 0.5 0.5\nf 1/1 2/2 3/3\nf 1/5 3/3 "
                                          "4/4\n");
  // The first vertex of the OBJ file has pair 1 in one face and pair 5 in the other. glTF keeps
  // one pair per vertex, so that vertex is written twice and the numbering changes, which is why
  // corners are compared and not vertices.
  for (const std::string& source : {ply, obj})
    for (const char* target : {"out.glb", "out.gltf"}) {
      SCOPED_TRACE(source + " -> " + target);
      Mesh_object mesh;
      mesh.load_mesh_file(source);
      mesh.save_mesh_file(path(target));
      expect_valid_structure(path(target),
                             std::string(target) == "out.gltf" ? path("out.bin") : "");
      Mesh_object back;
      back.load_mesh_file(path(target));
      EXPECT_EQ(back.normal_type(), mesh.normal_type());
      EXPECT_EQ(back.color_type(), mesh.color_type());
      EXPECT_EQ(back.texture_type(), mesh.texture_type());
      const std::vector<double> expected = corner_values(mesh), got = corner_values(back);
      // A normal, colour or pair that got lost would change the length. Stopping here also keeps
      // the loop below within both lists. Its tolerance allows for values such as 0.6, which are
      // stored as floats.
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-7) << i;
      // glTF to glTF: the same file again.
      const std::string first = read(path(target));
      // Saves over the file that was just read, so its bytes had to be taken beforehand. Equal
      // bytes mean that a second trip changes nothing more.
      back.save_mesh_file(path(target));
      EXPECT_EQ(read(path(target)), first);
    }
}

// A mesh without vertices is written as a file of no mesh and no buffer, and reads back empty
// with its materials.
// A concave polygon goes out as triangles that cover it: a U whose fan from its first corner
// would overlap its notch comes back with its area, 5, every triangle facing +z.
TEST_F(Gltf_test, ConcavePolygonsWrittenAsTrianglesThatCoverThem)
{
  Mesh_object u;
  // A rectangle of 3 by 2 with a notch of 1 by 1 in its top edge, so the area is 6 - 1 = 5. Eight
  // corners give 8 - 2 = 6 triangles.
  const double corners[8][2] = {{0, 2}, {0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}};
  for (const auto& c : corners)
    u.add_vertex(c[0], c[1], 0);
  // The -1 closes the polygon. The connectivity index is built after it, once all the corners are
  // in, and before the mesh is saved.
  for (int v : {0, 1, 2, 3, 4, 5, 6, 7, -1})
    u.add_index(v);
  u.build_connectivity_index();
  for (const char* file : {"u.glb", "u.gltf"}) {
    SCOPED_TRACE(file);
    u.save_mesh_file(path(file));
    Mesh_object back;
    back.load_mesh_file(path(file));
    ASSERT_EQ(back.polygon_number(), 6);
    double area = 0;
    for (int t = 0; t < back.polygon_number(); ++t) {
      const V_3D a = back.get_vertex_v3d(back.get_index(t, 0)),
                 b = back.get_vertex_v3d(back.get_index(t, 1)),
                 c = back.get_vertex_v3d(back.get_index(t, 2));
      // Twice the signed area in the xy plane, positive for a triangle facing +z. A fan from
      // corner 0 would contain (0, 2), (2, 2), (2, 1), for which this is -2, so the sign gives it
      // away even where the signed areas still add up to 5.
      const double z = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      EXPECT_GT(z, 0) << t;
      area += z / 2;
    }
    EXPECT_NEAR(area, 5, 1e-6);
  }
}

TEST_F(Gltf_test, EmptyMeshesWriteNoBuffer)
{
  Mesh_object mesh;
  mesh.materials = {{"only", {0.5, 0.5, 0.5, 1}, ""}};
  for (const char* file : {"empty.glb", "empty.gltf"}) {
    SCOPED_TRACE(file);
    mesh.save_mesh_file(path(file));
    // In the GLB file the JSON starts at byte 20 and is parsed to the end of the file. That works
    // only because no BIN chunk follows; its bytes would make the parser fail.
    const nlohmann::json doc =
        nlohmann::json::parse(std::string(file) == "empty.glb" ? whole_file(path(file)).substr(20)
                                                               : whole_file(path(file)));
    EXPECT_FALSE(doc.contains("buffers"));
    EXPECT_FALSE(doc.contains("meshes"));
    Mesh_object back;
    back.load_mesh_file(path(file));
    EXPECT_EQ(back.get_vertex_number(), 0);
    ASSERT_EQ(back.materials.size(), 1u);
    EXPECT_EQ(back.materials[0].name, "only");
  }
  // The .gltf file was saved under the same base name, so a buffer file would have been written
  // here.
  EXPECT_FALSE(std::filesystem::exists(path("empty.bin")));
}

// Materials and their pictures go out and come back; polygons are grouped into one primitive
// per material.
TEST_F(Gltf_test, WritesMaterialsAsPrimitives)
{
  Mesh_object mesh;
  mesh.add_vertex(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0});
  mesh.add_polygon(0, 1, 2);
  mesh.add_polygon(0, 2, 3);
  mesh.add_polygon(1, 4, 5, 2); // written as a fan of two triangles
  mesh.build_connectivity_index();
  // The picture is not created in this test: saving and loading deal with its path alone. The
  // material number -1 below marks a polygon without a material.
  mesh.materials = {{"red", {1, 0, 0, 1}, ""}, {"wood", {1, 1, 1, 0.5}, path("wood.png")}};
  mesh.polygon_materials = {1, -1, 1};
  mesh.save_mesh_file(path("materials.glb"));
  expect_valid_structure(path("materials.glb"), "");
  Mesh_object back;
  back.load_mesh_file(path("materials.glb"));
  // No polygon uses "red", yet it must be written; without it "wood" would move to number 0.
  ASSERT_EQ(back.materials.size(), 2u);
  EXPECT_EQ(back.materials[0].name, "red");
  EXPECT_EQ(back.materials[1].texture_path, path("wood.png"));
  EXPECT_EQ(back.materials[1].base_color[3], 0.5);
  // Primitives by material number: first the polygon without one, then material 1's three
  // triangles.
  EXPECT_EQ(back.polygon_materials, (std::vector<int>{-1, 1, 1, 1}));
  // Polygon 0 2 3 comes first because it has no material, followed by 0 1 2 and then the quad 1 4
  // 5 2 as 1 4 5 and 1 5 2. Within one material the polygons keep their order.
  EXPECT_EQ(corner_positions(back),
            (std::vector<double>{0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0,
                                 1, 0, 0, 2, 0, 0, 2, 1, 0, 1, 0, 0, 2, 1, 0, 1, 1, 0}));
}
