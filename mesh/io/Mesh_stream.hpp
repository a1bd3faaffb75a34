// Mesh files read and written in blocks, for files larger than memory: the vertices and the
// polygons pass through in file order without a mesh or its tables being built.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quillmoor
{

/// One block of a mesh in file order: vertices, or polygons, never both. The layouts are those
/// of Mesh_arrays: `index` holds each polygon's vertex numbers (from 0, over the whole file)
/// followed by -1.
struct Mesh_block {
  std::vector<double> positions; ///< x y z per vertex
  std::vector<double> colors;    ///< r g b a per vertex, when the stream has vertex colours
  std::vector<double> normals;   ///< x y z per vertex, when the stream has vertex normals
  std::vector<int> index;        ///< polygons, each ended by -1

  /// Empties every array (their room is kept).
  void clear();
  std::size_t vertex_count() const { return positions.size() / 3; }
};

/// Reads an OFF, OBJ, PLY (ASCII and binary) or STL file block by block: first all the
/// vertices (read_vertices until it returns false), then all the polygons (read_polygons).
/// Blocks hold what about one buffer of block_bytes holds, so memory stays bounded whatever the
/// size of the file; a record longer than the buffer grows it.
///
/// The vertices, polygons and their faults are those of Mesh_object::load_mesh_file: the same
/// numbers, the same one-line messages (the library's failure convention, status 255), the
/// same warnings for polygons that repeat a vertex. What passes through besides positions and
/// polygons: the colours of COFF vertices, the colours and normals of PLY vertices. Texture
/// coordinates, OBJ normals and the attributes of PLY faces are not passed on (the faults of
/// OBJ vt and vn records and of the corners naming them fail as load_mesh_file fails on them,
/// once the polygons are read).
///
/// STL corners are welded into vertices as load_mesh_file welds them, numbered in order of
/// first use: the table of the positions seen (16 to 32 bytes a vertex) is the one part of
/// memory that grows with the file. The file must stay unchanged while it is read.
class Mesh_stream_reader
{
public:
  static constexpr std::size_t default_block_bytes = std::size_t(8) << 20;

  /// block_bytes: how much of the file one read takes (at least 1).
  explicit Mesh_stream_reader(std::size_t block_bytes = default_block_bytes);
  ~Mesh_stream_reader();
  Mesh_stream_reader(const Mesh_stream_reader&) = delete;
  Mesh_stream_reader& operator=(const Mesh_stream_reader&) = delete;

  /// Opens path, of the format its extension names (.off .obj .ply .stl, any case), and reads
  /// its header. Fails as load_mesh_file does for a file it cannot open or whose header is bad.
  void open(const std::string& path);
  /// Whether the vertex blocks carry colours, normals.
  bool has_colors() const;
  bool has_normals() const;

  /// The next block of vertices into block (emptied first; a block may come empty); false,
  /// the block empty, once all the vertices are read.
  bool read_vertices(Mesh_block& block);
  /// The next block of polygons, once every vertex has been read (the rest of the vertices
  /// are passed over when some are not); false, the block empty, at the end.
  bool read_polygons(Mesh_block& block);
  /// Back to the first vertex, for another pass over the same file.
  void rewind();

  class Format_reader;

private:
  friend void convert_mesh_stream(const std::string& in, const std::string& out, bool ascii,
                                  std::size_t block_bytes);
  std::unique_ptr<Format_reader> reader;
  std::size_t block_bytes;
};

/// Writes a PLY (binary little-endian or ASCII), STL (binary or ASCII), OBJ or OFF file from
/// blocks, byte for byte as Mesh_object::save_mesh_file writes the same mesh: vertex blocks
/// first, then polygon blocks.
///
/// Headers that need the whole mesh (the counts of OFF, binary STL and PLY, the value types of
/// PLY) come from a survey: when needs_survey() says so, every block is given to survey()
/// first (one pass over the input), then the file is written (a second pass). OBJ written with
/// normals takes its vertices twice (vertex_passes()): v lines, then vn lines. STL output
/// keeps the positions of the vertices (12 bytes each) to write the facets; a polygon block
/// that carries positions (one x y z per corner, as convert_mesh_stream passes STL facets
/// to STL) is written from those instead.
///
/// The output goes to a temporary file beside path that replaces it only at close(): a
/// failure or an abandoned writer leaves no partial file and the target as it was.
class Mesh_stream_writer
{
public:
  /// path's extension names the format; ascii for PLY and STL. colors and normals: whether
  /// the vertex blocks carry them (as the reader says).
  Mesh_stream_writer(const std::string& path, bool ascii, bool colors, bool normals);
  ~Mesh_stream_writer();
  Mesh_stream_writer(const Mesh_stream_writer&) = delete;
  Mesh_stream_writer& operator=(const Mesh_stream_writer&) = delete;

  bool needs_survey() const;
  /// A block of the survey pass.
  void survey(const Mesh_block& block);
  /// How many passes over the vertices writing takes (1 or 2); write_vertices(block, pass).
  int vertex_passes() const;
  void write_vertices(const Mesh_block& block, int pass = 0);
  void write_polygons(const Mesh_block& block);
  /// Writes the rest and puts the file in place. Fails with save_mesh_file's message when the
  /// file cannot be written.
  void close();

  class Format_writer;

private:
  std::unique_ptr<Format_writer> writer;
};

/// Converts in into out through a reader and a writer (ascii for PLY and STL output): the
/// survey pass when the writer needs one, then the writing passes. STL to STL passes the
/// facets through without welding (the facets are the same). A PLY input with properties the
/// blocks do not carry (a vertex `quality`, another element) is converted to PLY through a
/// mesh in memory, which keeps them. Fails with the reader's or the writer's message; out is
/// then left as it was.
void convert_mesh_stream(const std::string& in, const std::string& out, bool ascii,
                         std::size_t block_bytes = Mesh_stream_reader::default_block_bytes);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mesh_block;
using quillmoor::Mesh_stream_reader;
using quillmoor::Mesh_stream_writer;
#endif
