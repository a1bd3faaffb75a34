// Mesh files read and written in blocks: the reader over each format's (Mesh_stream_off_obj.cpp,
// Mesh_stream_ply_stl.cpp, on the parts of Mesh_stream_parts.hpp), and the conversion that
// joins it to the writer (Mesh_stream_writers.cpp).
#include "mesh/io/Mesh_stream.hpp"

#include "common/fail.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Mesh_stream_parts.hpp"

namespace quillmoor
{

using namespace mesh_stream;

void Mesh_block::clear()
{
  positions.clear();
  colors.clear();
  normals.clear();
  index.clear();
}

Mesh_stream_reader::Mesh_stream_reader(std::size_t block_bytes) : block_bytes(block_bytes) {}

// Defined here, not in the header, because unique_ptr can delete a Format_reader only where that
// class is complete.
Mesh_stream_reader::~Mesh_stream_reader() = default;

void Mesh_stream_reader::open(const std::string& path)
{
  // The extension alone picks the reader; the content is not looked at here.
  switch (format_of(path)) {
  case Format::off:
    reader = off_reader(path, block_bytes);
    break;
  case Format::obj:
    reader = obj_reader(path, block_bytes);
    break;
  case Format::ply:
    reader = ply_reader(path, block_bytes);
    break;
  case Format::stl:
    reader = stl_reader(path, block_bytes);
    break;
  case Format::unknown:
    quill_fail("ERROR in Mesh_stream_reader, %s has none of the extensions .off .obj .ply .stl\n",
               path.c_str());
  }
  reader->open();
}

bool Mesh_stream_reader::has_colors() const
{
  // False until open() has made a reader.
  return reader && reader->colors;
}

bool Mesh_stream_reader::has_normals() const
{
  return reader && reader->normals;
}

bool Mesh_stream_reader::read_vertices(Mesh_block& block)
{
  block.clear();
  // True may come with an empty block, as for a stretch of OBJ text holding only comments, so
  // loops must test the result and not the block's size.
  return reader && reader->read_vertices(block);
}

bool Mesh_stream_reader::read_polygons(Mesh_block& block)
{
  block.clear();
  return reader && reader->read_polygons(block);
}

void Mesh_stream_reader::rewind()
{
  if (reader)
    reader->rewind();
}

void convert_mesh_stream(const std::string& in, const std::string& out, bool ascii,
                         std::size_t block_bytes)
{
  Mesh_stream_reader reader(block_bytes);
  reader.open(in);
  // Asked before the writer exists, since this path saves through the mesh instead.
  if (format_of(out) == Format::ply && reader.reader->more_properties()) {
    // Written back as a PLY load and save keep them: through a mesh in memory.
    reader.reader.reset();
    Mesh_object mesh;
    mesh.load_mesh_file(in);
    mesh.save_mesh_file(out, ascii);
    return;
  }
  const bool facets = format_of(in) == Format::stl && format_of(out) == Format::stl;
  // Has to come before the first block is read, as it changes what the blocks carry.
  if (facets)
    reader.reader->pass_facets();
  Mesh_stream_writer writer(out, ascii, reader.has_colors(), reader.has_normals());
  Mesh_block block;
  // The survey leaves the reader at the end of the polygons, hence the rewind before writing.
  if (writer.needs_survey()) {
    while (reader.read_vertices(block))
      writer.survey(block);
    while (reader.read_polygons(block))
      writer.survey(block);
    reader.rewind();
  }
  // With two passes, pass 0 reads all the vertices, the reader rewinds, and pass 1 reads them
  // again; the last pass is not followed by a rewind, so the reader stands where the polygons
  // follow.
  for (int pass = 0; pass < writer.vertex_passes(); ++pass) {
    if (pass > 0)
      reader.rewind();
    while (reader.read_vertices(block))
      writer.write_vertices(block, pass);
  }
  while (reader.read_polygons(block))
    writer.write_polygons(block);
  writer.close();
}

} // namespace quillmoor
