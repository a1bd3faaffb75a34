#include "mesh/Mesh_object.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Text_writer.hpp"

namespace quillmoor
{

int Mesh_object::load_off_file(const std::string& path)
{
  // One statement per step: the operands of + may be evaluated in any order.
  int result = destroy();
  Rollback_on_failure empty([this] { destroy(); });
  result += point_set.load_off_file(path);
  result += connectivity.load_off_file(path);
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
  result += point_set.load_g_file(path);
  result += connectivity.load_g_file(path);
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
  result += point_set.load_obj_file(path);
  result += connectivity.load_obj_file(path, point_set.size());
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
