#include "mesh/io/G_format.hpp"

#include "mesh/io/Off_format.hpp"

namespace quillmoor
{

void G_format::read_vertices(Text_scanner& in, Point_set& set, const std::string& path)
{
  Off_format::read_vertex_block(in, set, false, "ERROR loading %s in Point_set\n", path);
}

void G_format::read_polygons(Text_scanner& in, Connectivity& connectivity, const std::string& path)
{
  Off_format::read_face_block(in, connectivity,
                              "ERROR loading polygons in load_g_file %s in Connectivity\n",
                              "load_g_file", path);
}

} // namespace quillmoor
