#include "mesh/Mesh_object.hpp"

#include "common/fail.hpp"
#include "mesh/Text_writer.hpp"

#include <ctime>

namespace quillmoor
{

namespace
{

// The six comment lines that open a saved file: name, path, date and counts.
void write_header(Text_writer& out, const Mesh_object& mesh, const std::string& path)
{
  out.text("# Geometrical Mesh [");
  out.text(mesh.name);
  out.text("] in [");
  out.text(path);
  out.text("]\n# Mesh Exported on ");
  // The form of asctime, line end included: "Thu Jan  1 00:00:00 1970\n".
  char date[64] = "\n";
  std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) != nullptr)
    strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &local);
  out.text(date);
  out.text("#\n# N_vertices [");
  out.integer(mesh.point_set.size());
  out.text("]\n# N_polygons [");
  out.integer(mesh.connectivity.polygon_number());
  out.text("]\n#\n");
}

void write_trailer(Text_writer& out, const std::string& path)
{
  out.text("EOF Mesh Geometry ");
  out.text(path);
  out.text(" [OK]\n");
}

} // namespace

int Mesh_object::load_off_file(const std::string& path)
{
  // One statement per step: the operands of + may be evaluated in any order.
  int result = destroy();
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
  if (!out.open_replace(path))
    quill_fail("ERROR loading %s in save_off_file in Mesh [%s]\n", path.c_str(), name.c_str());
  write_header(out, *this, path);
  out.text("OFF\n");
  out.integer(point_set.size());
  out.text(" ");
  out.integer(connectivity.polygon_number());
  out.text(" 0\n");
  out.vertex_lines(point_set, "");
  out.off_polygon_lines(connectivity);
  write_trailer(out, path);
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
  if (!out.open_replace(path))
    quill_fail("ERROR loading %s in save_obj_type in Mesh [%s]\n", path.c_str(), name.c_str());
  write_header(out, *this, path);
  out.vertex_lines(point_set, "v ");
  out.obj_polygon_lines(connectivity);
  write_trailer(out, path);
  if (!out.close())
    quill_fail("ERROR closing %s in write_obj_type in Mesh [%s]\n", path.c_str(), name.c_str());
  return 0;
}

int Mesh_object::save_obj_file(const char* path)
{
  return save_obj_file(std::string(path));
}

} // namespace quillmoor
