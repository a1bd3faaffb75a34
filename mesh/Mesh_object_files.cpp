// Mesh_object members that read and write files, thin shells over mesh/io.
#include "mesh/Mesh_object.hpp"

#include "mesh/io/G_format.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Polygon_tables.hpp"
#include "mesh/io/file_members.hpp"

namespace quillmoor
{

namespace
{

// Each load reads its file once; the vertex pass of Format and then the polygon pass
// (read_polygons(in)) run over that text, with the messages of Point_set and Connectivity. The
// text is let go before the tables are built, the step that needs the most memory.
template <typename Format, typename Read_polygons>
int load_mesh(Mesh_object& mesh, const std::string& path, const char* open_error,
              Read_polygons read_polygons)
{
  return file_members::load(
      mesh, path, open_error,
      [&](Text_scanner& in) {
        Format::read_vertices(in, mesh.point_set, path);
        read_polygons(in);
      },
      [&mesh] { Polygon_tables::build_after_reading(mesh.connectivity); });
}

// The same for a format whose polygon pass needs nothing but the text.
template <typename Format>
int load_mesh(Mesh_object& mesh, const std::string& path, const char* open_error)
{
  return load_mesh<Format>(mesh, path, open_error, [&](Text_scanner& in) {
    Format::read_polygons(in, mesh.connectivity, path);
  });
}

} // namespace

int Mesh_object::load_off_file(const std::string& path)
{
  return load_mesh<Off_format>(*this, path, "ERROR loading %s in load_off_file in Point_set\n");
}

int Mesh_object::load_off_file(const char* path)
{
  return load_off_file(std::string(path));
}

int Mesh_object::load_g_file(const std::string& path)
{
  return load_mesh<G_format>(*this, path, "ERROR loading %s in load_g_file in Point_set\n");
}

int Mesh_object::load_g_file(const char* path)
{
  return load_g_file(std::string(path));
}

int Mesh_object::load_obj_file(const std::string& path)
{
  return load_mesh<Obj_format>(
      *this, path, "ERROR loading %s in load_obj_file in Point_set\n", [&](Text_scanner& in) {
        Obj_format::read_polygons(in, connectivity, point_set.size(), path);
      });
}

int Mesh_object::load_obj_file(const char* path)
{
  return load_obj_file(std::string(path));
}

int Mesh_object::save_off_file(const std::string& path) const
{
  // The texts are kept as they are on purpose: "loading" for a save, and write_off_file, which
  // does not exist, in the closing one; callers match these lines.
  return file_members::write(
      path, file_members::Target::replace, "ERROR loading %s in save_off_file in Mesh [%s]\n",
      "ERROR closing %s in write_off_file in Mesh [%s]\n",
      [&](Text_writer& out) { Off_format::write_mesh(out, *this, path); }, name.c_str());
}

int Mesh_object::save_off_file(const char* path) const
{
  return save_off_file(std::string(path));
}

int Mesh_object::save_obj_file(const std::string& path)
{
  // Kept as they are on purpose, like those above: save_obj_type and write_obj_type name no
  // member of Mesh_object.
  return file_members::write(
      path, file_members::Target::replace, "ERROR loading %s in save_obj_type in Mesh [%s]\n",
      "ERROR closing %s in write_obj_type in Mesh [%s]\n",
      [&](Text_writer& out) { Obj_format::write_mesh(out, *this, path); }, name.c_str());
}

int Mesh_object::save_obj_file(const char* path)
{
  return save_obj_file(std::string(path));
}

} // namespace quillmoor
