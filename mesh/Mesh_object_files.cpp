// Mesh_object members that read and write files, thin shells over mesh/io.
#include "mesh/Mesh_object.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"
#include "mesh/io/G_format.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Polygon_tables.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

namespace quillmoor
{

// Each load reads its file once; the vertex pass and then the polygon pass run over that
// text, with the messages of Point_set and Connectivity. The text is let go before the tables
// are built, the step that needs the most memory.

int Mesh_object::load_off_file(const std::string& path)
{
  int result = destroy();
  Rollback_on_failure empty([this] { destroy(); });
  {
    Text_scanner in;
    if (!in.open(path))
      quill_fail("ERROR loading %s in load_off_file in Point_set\n", path.c_str());
    Off_format::read_vertices(in, point_set, path);
    Off_format::read_polygons(in, connectivity, path);
  }
  Polygon_tables::build_after_reading(connectivity);
  return result;
}

int Mesh_object::load_off_file(const char* path)
{
  return load_off_file(std::string(path));
}

int Mesh_object::load_g_file(const std::string& path)
{
  int result = destroy();
  Rollback_on_failure empty([this] { destroy(); });
  {
    Text_scanner in;
    if (!in.open(path))
      quill_fail("ERROR loading %s in load_g_file in Point_set\n", path.c_str());
    G_format::read_vertices(in, point_set, path);
    G_format::read_polygons(in, connectivity, path);
  }
  Polygon_tables::build_after_reading(connectivity);
  return result;
}

int Mesh_object::load_g_file(const char* path)
{
  return load_g_file(std::string(path));
}

int Mesh_object::load_obj_file(const std::string& path)
{
  int result = destroy();
  Rollback_on_failure empty([this] { destroy(); });
  {
    Text_scanner in;
    if (!in.open(path))
      quill_fail("ERROR loading %s in load_obj_file in Point_set\n", path.c_str());
    Obj_format::read_vertices(in, point_set, path);
    Obj_format::read_polygons(in, connectivity, point_set.size(), path);
  }
  Polygon_tables::build_after_reading(connectivity);
  return result;
}

int Mesh_object::load_obj_file(const char* path)
{
  return load_obj_file(std::string(path));
}

int Mesh_object::save_off_file(const std::string& path) const
{
  Text_writer out;
  // The texts are kept as they are on purpose: "loading" for a save, and write_off_file, which
  // does not exist, in the closing one; callers match these lines.
  if (!out.open_replace(path))
    quill_fail("ERROR loading %s in save_off_file in Mesh [%s]\n", path.c_str(), name.c_str());
  Off_format::write_mesh(out, *this, path);
  if (!out.close())
    quill_fail("ERROR closing %s in write_off_file in Mesh [%s]\n", path.c_str(), name.c_str());
  return 0;
}

int Mesh_object::save_off_file(const char* path) const
{
  return save_off_file(std::string(path));
}

int Mesh_object::save_obj_file(const std::string& path)
{
  Text_writer out;
  // Kept as they are on purpose, like those above: save_obj_type and write_obj_type name no
  // member of Mesh_object.
  if (!out.open_replace(path))
    quill_fail("ERROR loading %s in save_obj_type in Mesh [%s]\n", path.c_str(), name.c_str());
  Obj_format::write_mesh(out, *this, path);
  if (!out.close())
    quill_fail("ERROR closing %s in write_obj_type in Mesh [%s]\n", path.c_str(), name.c_str());
  return 0;
}

int Mesh_object::save_obj_file(const char* path)
{
  return save_obj_file(std::string(path));
}

} // namespace quillmoor
