// glTF files written from mesh arrays: JSON with a .bin file or a data: URI, or GLB.
#include "mesh/io/Gltf_writer.hpp"

#include "common/fail.hpp"
#include "mesh/io/Gltf_uri.hpp"
#include "mesh/io/Text_writer.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

// tinygltf's constants, its declarations as Gltf_format.cpp compiles its parser: images stay
// undecoded (meshes keep their paths) and no external image file is opened.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace quillmoor
{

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
    // The outer % 4 turns a full step into none: 13 bytes get 3 zeros, 12 bytes get (4 - 0) % 4 =
    // 0. It must run before byteOffset is read from the size below.
    bytes.append((4 - bytes.size() % 4) % 4, '\0');
    nlohmann::ordered_json view = {{"buffer", 0},
                                   {"byteOffset", bytes.size()},
                                   {"byteLength", values.size() * sizeof(T)},
                                   {"target", target}};
    views.push_back(view);
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    // The accessor names the view just pushed, hence size() - 1. Its count is in elements, not
    // numbers: 12 floats of a VEC3 are 4 elements. values must therefore hold whole elements.
    nlohmann::ordered_json accessor = {
        {"bufferView", views.size() - 1},
        {"componentType", component_type},
        {"count", values.size() / static_cast<std::size_t>(components)},
        {"type", type}};
    if (normalized)
      accessor["normalized"] = true;
    if (bounds && !values.empty()) {
      // The infinities lose to the first value of each component, so no element needs special
      // treatment. The i % components step walks x, y, z in turn. Floats widen to double exactly,
      // so the bounds in the JSON equal the stored values.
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

// The targets of the buffer views: the first for vertex attributes, the second for triangle
// indices.
constexpr int array_buffer = 34962;
constexpr int element_array_buffer = 34963;

bool exactly_bytes(const std::vector<double>& colors)
{
  // A colour passes only if writing it as a byte and dividing by 255 gives back the same double.
  // 0.2 is 51 / 255 and passes; 0.5 rounds to 128, which gives about 0.502, and fails. The negated
  // range test also turns away NaN.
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
  // Both paths are made absolute because lexically_relative gives an empty result when just one of
  // them is. The comparison works on the text of the paths, so symbolic links are not followed.
  const fs::path from = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), error);
  const fs::path to = fs::absolute(picture, error);
  const std::string relative =
      to.lexically_normal().lexically_relative(from.lexically_normal()).string();
  // For folder "models", "models/tex/a b.png" becomes "tex/a b.png" and is returned as
  // "tex/a%20b.png", while "other/c.png" becomes "../other/c.png" and is refused. An empty result,
  // for paths with no common root, is refused too.
  if (!Gltf_uri::stays_inside(relative)) {
    quill_warn("WARNING in glTF file %s: the picture %s is outside its folder and is left out\n",
               path.c_str(), picture.c_str());
    return std::string();
  }
  return Gltf_uri::percent_encoded(relative);
}

std::string base64(const std::string& bytes)
{
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes are packed into 24 bits, first byte on top, and cut into four 6-bit digits. The
    // cast through unsigned char stops a byte above 127 from being sign-extended over its
    // neighbours.
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size())
      n |= static_cast<unsigned char>(bytes[i + 2]);
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    // Missing bytes count as zero bits, and "=" replaces the digits that would hold nothing else:
    // "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==".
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

// One write: the glTF vertices chosen, their attributes and the triangles put in the buffer, and
// the document and files made.
class Mesh_writer
{
public:
  Mesh_writer(const std::string& path, const Mesh_arrays& mesh, bool binary)
      : path(path), mesh(mesh), binary(binary),
        vertices(static_cast<std::size_t>(mesh.vertex_count()))
  {
    // A polygon is recorded when its closing -1 is met. The index 0 1 2 -1 2 1 3 4 -1 gives starts
    // 0 and 4, so 2 polygons and 9 - 2 = 7 corners.
    for (std::size_t i = 0, start = 0; i < mesh.index.size(); ++i)
      if (mesh.index[i] == -1) {
        starts.push_back(start);
        start = i + 1;
      }
    polygons = starts.size();
    corners = mesh.index.size() - polygons;
    // An attribute counts as present only when its array has exactly the length its binding calls
    // for. Otherwise it is left out of the file, which keeps the lookups in vertex_attributes
    // within the array.
    auto bound = [&](Mesh_arrays::Binding binding, const std::vector<double>& values,
                     std::size_t stride) {
      return (binding == Mesh_arrays::per_vertex && values.size() == stride * vertices) ||
             (binding == Mesh_arrays::per_polygon && values.size() == stride * polygons) ||
             (binding == Mesh_arrays::per_corner && values.size() == stride * corners);
    };
    has_normals = bound(mesh.normal_binding, mesh.normals, 3);
    has_colors = bound(mesh.color_binding, mesh.colors, 4);
    has_texture = polygons > 0 && mesh.texture_fits();
  }

  bool write()
  {
    // This comes first because the later steps read sources and shared. The attributes and then
    // the indices are added to the buffer before write_files, which takes its final size and lists
    // of views.
    choose_vertices();
    // Indices are written as 32-bit numbers. With at most UINT32_MAX vertices the highest index is
    // UINT32_MAX - 1, which leaves free the top value that glTF reserves. Nothing has been written
    // to disk at this point.
    if (sources.size() > UINT32_MAX)
      return false;
    const nlohmann::ordered_json attributes = vertex_attributes();
    nlohmann::ordered_json document = document_of(attributes, triangles_by_material());
    return write_files(document);
  }

private:
  // Source vertex, polygon and corner of each glTF vertex.
  struct Source {
    // entry is the position in mesh.index, separators included, where texture_corners is looked
    // up; corner counts without the separators. SIZE_MAX in entry marks a shared vertex, whose
    // pair comes from pair_of_vertex.
    std::size_t vertex, polygon, corner, entry;
  };

  void choose_vertices()
  {
    // The glTF vertices: the mesh's own when every attribute is per vertex, else one per corner.
    pair_of_vertex.assign(has_texture ? vertices : 0, -1);
    shared = (!has_normals || mesh.normal_binding == Mesh_arrays::per_vertex) &&
             (!has_colors || mesh.color_binding == Mesh_arrays::per_vertex);
    // A glTF vertex has a single texture coordinate, so a vertex used with pair 4 in one polygon
    // and pair 9 in the next, as on a texture seam, cannot be shared. The loop ends at the first
    // such clash.
    for (std::size_t i = 0; shared && has_texture && i < mesh.index.size(); ++i) {
      if (mesh.index[i] == -1)
        continue;
      int& pair = pair_of_vertex[static_cast<std::size_t>(mesh.index[i])];
      shared = pair == -1 || pair == mesh.texture_corners[i];
      pair = mesh.texture_corners[i];
    }
    if (shared) {
      sources.resize(vertices);
      // The zeros for polygon and corner are not read: shared vertices occur only when normals and
      // colours, if present, are per vertex.
      for (std::size_t v = 0; v < vertices; ++v)
        sources[v] = {v, 0, 0, SIZE_MAX};
    } else {
      sources.reserve(corners);
      // Corners are pushed in index order, so the glTF vertex number equals the corner number.
      // triangles_by_material relies on this when it computes corner + k.
      for (std::size_t i = 0, p = 0, c = 0; i < mesh.index.size(); ++i) {
        if (mesh.index[i] == -1)
          ++p;
        else
          sources.push_back({static_cast<std::size_t>(mesh.index[i]), p, c++, i});
      }
    }
  }

  // The vertices' attributes in the buffer; the accessor of each by its glTF name.
  nlohmann::ordered_json vertex_attributes()
  {
    std::vector<float> positions, normals, pairs, float_colors;
    std::vector<std::uint8_t> byte_colors;
    // One choice for the whole mesh, since an accessor has a single component type: one colour
    // that is no exact byte turns them all into floats.
    const bool colors_as_bytes = has_colors && exactly_bytes(mesh.colors);
    for (const Source& s : sources) {
      for (int k = 0; k < 3; ++k)
        positions.push_back(
            static_cast<float>(mesh.positions[3 * s.vertex + static_cast<std::size_t>(k)]));
      // Picks which number of the source vertex selects its normal or colour, by the binding. It
      // is multiplied by 3 or 4 at the call to reach the first component.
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
        // The second coordinate is flipped because glTF counts it from the top of the image: 0.25
        // is written as 0.75. A corner without a pair gets 0 and 1, the same as a pair of 0, 0
        // after the flip.
        pairs.push_back(
            pair < 0 ? 0.0f
                     : static_cast<float>(mesh.texture_pairs[2 * static_cast<std::size_t>(pair)]));
        pairs.push_back(
            pair < 0 ? 1.0f
                     : static_cast<float>(
                           1.0 - mesh.texture_pairs[2 * static_cast<std::size_t>(pair) + 1]));
      }
    }

    // Every attribute array was filled once per source, so the accessors all have the same count,
    // as glTF requires within a primitive. Only POSITION asks for bounds, which the format demands
    // there.
    nlohmann::ordered_json attributes;
    attributes["POSITION"] =
        buffer.add(positions, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC3", 3, array_buffer, false, true);
    if (has_normals)
      attributes["NORMAL"] =
          buffer.add(normals, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC3", 3, array_buffer);
    if (has_texture)
      attributes["TEXCOORD_0"] =
          buffer.add(pairs, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC2", 2, array_buffer);
    // The normalized flag makes a reader divide by 255, so the byte 51 is read back as 0.2.
    // Without it the bytes would not stand for colours from 0 to 1.
    if (colors_as_bytes)
      attributes["COLOR_0"] = buffer.add(byte_colors, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, "VEC4",
                                         4, array_buffer, true);
    else if (has_colors)
      attributes["COLOR_0"] =
          buffer.add(float_colors, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC4", 4, array_buffer);
    return attributes;
  }

  std::map<int, std::vector<std::uint32_t>> triangles_by_material() const
  {
    // Each polygon's triangles (its fan, or for a concave one Polygon_triangulation's cut),
    // grouped by material number.
    const bool by_material = mesh.polygon_materials.size() == polygons;
    std::vector<int> cut;
    std::map<int, std::vector<std::uint32_t>> triangles;
    for (std::size_t p = 0, corner = 0; p < polygons; ++p) {
      const std::size_t start = starts[p];
      std::size_t size = 0;
      // The scan needs no bound: starts holds only polygons whose closing -1 was found.
      while (mesh.index[start + size] != -1)
        ++size;
      int material = by_material ? mesh.polygon_materials[p] : -1;
      if (material < 0 || static_cast<std::size_t>(material) >= mesh.materials.size())
        material = -1;
      std::vector<std::uint32_t>& list = triangles[material];
      auto id = [&](std::size_t k) {
        // Turns a place within the polygon into a glTF vertex number: the mesh's own vertex when
        // shared, else the corner's number. corner is still that of the polygon's first corner
        // here, as it is advanced only at the end of the pass.
        return static_cast<std::uint32_t>(shared ? static_cast<std::size_t>(mesh.index[start + k])
                                                 : corner + k);
      };
      const int n = static_cast<int>(size);
      if (n > 3 &&
          !Polygon_triangulation::fan_covers(mesh.positions.data(), &mesh.index[start], n)) {
        // A concave polygon, cut into triangles that cover it.
        cut.clear();
        Polygon_triangulation::triangulate(mesh.positions.data(), &mesh.index[start], n, cut);
        // The cut's numbers are used as places within the polygon, not mesh vertices, so they go
        // through id like those of the fan.
        for (int k : cut)
          list.push_back(id(static_cast<std::size_t>(k)));
      } else {
        // A quad gives 0 1 2 and 0 2 3. Writing k + 1 < size instead of k < size - 1 avoids
        // wrapping round for an empty polygon, and fewer than three corners give no triangle.
        for (std::size_t k = 1; k + 1 < size; ++k)
          list.insert(list.end(), {id(0), id(k), id(k + 1)});
      }
      corner += size;
    }
    return triangles;
  }

  // The document: the primitives (one per material number, their indices in the buffer), the
  // scene, the materials; the buffer is added by write_files.
  nlohmann::ordered_json document_of(const nlohmann::ordered_json& attributes,
                                     const std::map<int, std::vector<std::uint32_t>>& triangles)
  {
    nlohmann::ordered_json primitives = nlohmann::ordered_json::array();
    // Without polygons the vertices are written as a point cloud, drawn in order without indices.
    // The triangle map is empty then, so the loop below adds nothing.
    if (polygons == 0) {
      primitives.push_back({{"attributes", attributes}, {"mode", TINYGLTF_MODE_POINTS}});
    }
    // The primitives name the same attribute accessors and differ in their indices, so vertex data
    // is stored once however many materials there are. The map is sorted, which puts -1 first.
    for (const auto& [material, list] : triangles) {
      nlohmann::ordered_json primitive = {
          {"attributes", attributes},
          {"indices", buffer.add(list, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, "SCALAR", 1,
                                 element_array_buffer)},
          {"mode", TINYGLTF_MODE_TRIANGLES}};
      if (material >= 0)
        primitive["material"] = material;
      primitives.push_back(primitive);
    }

    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["asset"] = {{"version", "2.0"}, {"generator", "quillmoor"}};
    document["scene"] = 0;
    // The scene, the node and the mesh refer to each other by position: scene 0 holds node 0,
    // which shows mesh 0.
    document["scenes"] = array_of(object("nodes", array_of(0)));
    document["nodes"] = array_of(object("mesh", 0));
    document["meshes"] = array_of(object("primitives", primitives));
    const std::string folder = Gltf_uri::folder_of(path);
    if (!mesh.materials.empty()) {
      nlohmann::ordered_json materials = nlohmann::ordered_json::array(),
                             textures = nlohmann::ordered_json::array(),
                             images = nlohmann::ordered_json::array();
      // One entry is written per mesh material, in the same order, even if its picture is left
      // out. The material numbers in the primitives depend on that.
      for (const Mesh_material& m : mesh.materials) {
        // The metallic factor is written out because glTF takes 1 when it is absent, which would
        // make the surfaces fully metal.
        nlohmann::ordered_json pbr = {
            {"baseColorFactor",
             {m.base_color[0], m.base_color[1], m.base_color[2], m.base_color[3]}},
            {"metallicFactor", 0.0}};
        const std::string uri =
            m.texture_path.empty() ? std::string() : image_uri(m.texture_path, folder, path);
        if (!uri.empty()) {
          // Images and textures grow together, one of each per picture used, so their numbers
          // agree but can lag behind the material's. If only the second material has a picture, it
          // uses texture 0 and image 0.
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
      // The arrays are added only when filled, as glTF does not allow empty ones.
      if (!textures.empty()) {
        document["textures"] = textures;
        document["images"] = images;
      }
    }
    return document;
  }

  bool write_files(nlohmann::ordered_json& document)
  {
    // A mesh without vertices is a file of no mesh, and so of no buffer (which may not be empty).
    if (sources.empty()) {
      for (const char* key : {"scene", "scenes", "nodes", "meshes"})
        document.erase(key);
      if (!binary)
        return write_file(path, document.dump(1) + "\n");
      std::string json = document.dump();
      // A GLB chunk must end on a 4-byte boundary. JSON is padded with spaces, which a parser
      // skips.
      json.append((4 - json.size() % 4) % 4, ' ');
      std::string glb = "glTF";
      // The header words are the version, the whole length and the JSON length. The 20 is the
      // 12-byte file header plus the chunk's 8-byte header, so 76 bytes of JSON make a file of 96.
      for (std::uint32_t value : {2u, static_cast<std::uint32_t>(20 + json.size()),
                                  static_cast<std::uint32_t>(json.size())})
        glb.append(reinterpret_cast<const char*>(&value), 4);
      glb += "JSON" + json;
      return write_file(path, glb);
    }
    // Padding comes before byteLength is taken, so that the document, the .bin file and the GLB
    // chunk agree on the size.
    buffer.bytes.append((4 - buffer.bytes.size() % 4) % 4, '\0');
    // For GLB the entry keeps no uri, which is how glTF says that the buffer is the file's BIN
    // chunk.
    nlohmann::ordered_json buffer_entry = object("byteLength", buffer.bytes.size());
    std::string bin_path;
    // A JSON file written to a stream (standard output) has no folder for a .bin: its buffer goes
    // inside, as a data: URI.
    const bool embedded = !binary && Text_writer::stands_in(path);
    if (embedded) {
      buffer_entry["uri"] = "data:application/octet-stream;base64," + base64(buffer.bytes);
    } else if (!binary) {
      const std::size_t slash = path.rfind('/');
      // A dot counts as the start of an extension only after the last slash: "a/part.gltf" gives
      // "a/part.bin", but "out.d/part" gives "out.d/part.bin".
      const std::size_t dot = path.rfind('.');
      bin_path = (dot == std::string::npos || (slash != std::string::npos && dot < slash)
                      ? path
                      : path.substr(0, dot)) +
                 ".bin";
      // Only the file name goes in the URI, because it is resolved from the folder of the glTF
      // file, where the .bin also lies.
      buffer_entry["uri"] =
          Gltf_uri::percent_encoded(bin_path.substr(slash == std::string::npos ? 0 : slash + 1));
    }
    document["buffers"] = array_of(buffer_entry);
    document["bufferViews"] = buffer.views;
    document["accessors"] = buffer.accessors;

    if (embedded)
      return write_file(path, document.dump(1) + "\n");
    // The .bin goes first, and the JSON that refers to it is written only if that succeeded.
    if (!binary)
      return write_file(bin_path, buffer.bytes) && write_file(path, document.dump(1) + "\n");

    std::string json = document.dump();
    json.append((4 - json.size() % 4) % 4, ' ');
    // The file header, then an 8-byte header and the contents for each chunk: 400 bytes of JSON
    // and 120 of buffer make 548. The sum is checked before the header is built because GLB stores
    // lengths in 32 bits.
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
    // The explicit length keeps the zero byte that belongs to the chunk type; without it the
    // append would stop after three characters.
    glb.append("BIN\0", 4);
    glb += buffer.bytes;
    return write_file(path, glb);
  }

  // Both are references to the caller's objects, so a Mesh_writer must not outlive the call that
  // made it.
  const std::string& path;
  const Mesh_arrays& mesh;
  const bool binary;
  const std::size_t vertices;
  std::vector<std::size_t> starts; // first index entry of each polygon
  std::size_t polygons, corners;
  bool has_normals, has_colors, has_texture;
  std::vector<int> pair_of_vertex; // the texture pair of each vertex, when they are shared
  bool shared;                     // the glTF vertices are the mesh's own
  std::vector<Source> sources;
  Gltf_buffer buffer;
};

} // namespace

bool Gltf_writer::write(const std::string& path, const Mesh_arrays& mesh, bool binary)
{
  // A new Mesh_writer serves each call, so no buffer or vertex choice carries over. False means
  // too many vertices, too large a GLB or a file that could not be written.
  return Mesh_writer(path, mesh, binary).write();
}

} // namespace quillmoor
