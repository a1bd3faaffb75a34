// glTF 2.0 files (.gltf with external or embedded buffers, .glb): read into mesh arrays with
// their normals, texture coordinates, colours and materials, and written from them.
#pragma once

#include "Mesh_arrays.hpp"
#include "Mesh_formats.hpp"

#include <string>
#include <string_view>

namespace quillmoor
{

/// Reader and writer of glTF 2.0 meshes, over tinygltf's parser.
///
/// Reading takes every triangle primitive (modes TRIANGLES, TRIANGLE_STRIP, TRIANGLE_FAN; points
/// and lines are left out) of every mesh that a node of the default scene holds (scene 0 when
/// the file names none, every mesh once, untransformed, when it has no scene), with the node
/// transforms applied (a transform that mirrors turns the triangles round). Each primitive's
/// vertices are the mesh's next vertices, so primitives share none. Attributes: POSITION,
/// NORMAL (per vertex; left out unless every primitive has them), TEXCOORD_0 (one pair per
/// vertex, v turned to the bottom-up convention of OBJ: 1 - v; (0, 0) where a primitive has
/// none), COLOR_0 (float or normalised integers, RGB or RGBA, alpha 1 when absent; white where a
/// primitive has none). Indices of any integer type or none; sparse accessors. The material
/// table is the file's materials in order, each primitive's triangles get its material number
/// (-1 without one), and the base-colour texture path is the image URI joined to the file's
/// folder. Buffers and images may be data: URIs or files inside the glTF file's folder.
///
/// Every fault (broken JSON, an accessor or view past its buffer, an index out of range, a
/// missing buffer file, a URI that leaves the file's folder, a node reached twice) ends the
/// process with one line naming the file and the fault (status 255).
class Gltf_format
{
public:
  /// Reads path (glTF JSON or GLB, told apart by the GLB magic bytes) into mesh.
  static void read(const std::string& path, Mesh_arrays& mesh);
  /// The same for the file's bytes, already read; path names the file in the messages and its
  /// folder holds the external buffers. Returns "binary" for GLB, "" for JSON.
  static const char* read(std::string_view bytes, const std::string& path, Mesh_arrays& mesh);

  /// Certain for the GLB magic bytes or a JSON object that names its "asset" in the first
  /// bytes, possible for any other text beginning with {, else none.
  static Mesh_content content(std::string_view head, std::uint64_t size);

  /// Writes the arrays to path: one GLB file with one buffer when binary, else the JSON file
  /// and its buffer beside it (path's name with .bin in place of its extension), or inside it as a
  /// data: URI where path is a Text_writer::Stand_in's name (standard output). One mesh of
  /// one node, one triangle primitive per material number used (polygons split into fans).
  /// Vertices are shared when every attribute is per vertex (texture pairs one per vertex),
  /// otherwise every corner gets a vertex of its own. Positions, normals and texture
  /// coordinates are written as floats; colours as normalised unsigned bytes when each
  /// component is exactly k / 255, else floats. A mesh without polygons is written as points.
  /// Each file goes through a temporary file renamed over its target; false when a file
  /// cannot be written.
  static bool write(const std::string& path, const Mesh_arrays& mesh, bool binary);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Gltf_format;
#endif
