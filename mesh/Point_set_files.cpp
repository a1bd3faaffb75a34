// Point_set members that read and write files, thin shells over mesh/io.
#include "mesh/Point_set.hpp"

#include "mesh/io/G_format.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Saved_file_lines.hpp"
#include "mesh/io/file_members.hpp"

namespace quillmoor
{

namespace
{

// Moves the vertices of a set between memory and mesh files. The loaders hand file_members::load
// an error text and a callback that lets one format class read vertices into the set. The text
// writers meet in write_lines, which appends vertex lines with a given prefix, while
// export_visible_off replaces its target. Overloads taking a C string forward to the std::string
// ones, and the int returned is that of file_members.
int write_lines(const Point_set& set, const std::string& path, std::string_view prefix,
                const char* open_error, const char* close_error)
{
  return file_members::write(
      path, file_members::Target::append, open_error, close_error,
      [&](Text_writer& out) { Saved_file_lines::write_vertex_lines(out, set, prefix); });
}

} // namespace

int Point_set::load_off_file(const std::string& path)
{
  // The lambda captures by reference, so the set and path must outlive the load call, as they do
  // here.
  return file_members::load(*this, path, "ERROR loading %s in load_off_file in Point_set\n",
                            [&](Text_scanner& in) { Off_format::read_vertices(in, *this, path); });
}

int Point_set::load_off_file(const char* path)
{
  // The explicit std::string picks the other overload; passing path itself would call this one
  // again without end. A null path is not allowed, since std::string cannot be built from it.
  return load_off_file(std::string(path));
}

int Point_set::load_g_file(const std::string& path)
{
  return file_members::load(*this, path, "ERROR loading %s in load_g_file in Point_set\n",
                            [&](Text_scanner& in) { G_format::read_vertices(in, *this, path); });
}

int Point_set::load_g_file(const char* path)
{
  return load_g_file(std::string(path));
}

int Point_set::load_obj_file(const std::string& path)
{
  return file_members::load(*this, path, "ERROR loading %s in load_obj_file in Point_set\n",
                            [&](Text_scanner& in) { Obj_format::read_vertices(in, *this, path); });
}

int Point_set::load_obj_file(const char* path)
{
  return load_obj_file(std::string(path));
}

int Point_set::write_off_type(const std::string& path) const
{
  // The empty prefix leaves bare coordinate lines; no header or vertex count is added here.
  return write_lines(*this, path, "", "ERROR loading %s in write_off_type in Point_set\n",
                     "ERROR closing %s in write_off_type in Point_set\n");
}

int Point_set::write_off_type(const char* path) const
{
  return write_off_type(std::string(path));
}

int Point_set::write_g_type(const std::string& path) const
{
  // A G vertex line has the same form as an OFF one, so failure messages carry the name
  // write_off_type.
  return write_off_type(path);
}

int Point_set::write_g_type(const char* path) const
{
  return write_g_type(std::string(path));
}

int Point_set::write_obj_type(const std::string& path) const
{
  // OBJ marks a vertex record with a leading v, hence the prefix with its blank.
  return write_lines(*this, path, "v ", "ERROR loading %s in write_obj_type in Point_set\n",
                     "ERROR closing %s in write_obj_type in Point_set\n");
}

int Point_set::write_obj_type(const char* path) const
{
  return write_obj_type(std::string(path));
}

int Point_set::export_visible_off(const std::string& path, double divisor) const
{
  // The length h scales with the set: a largest coefficient of 50 and a divisor of 100 give 0.5.
  const double h = get_size_set().get_max_of_coeff() / divisor;
  return file_members::write(
      path, file_members::Target::replace, "ERROR loading %s in export_visible_off in Point_set\n",
      "ERROR closing %s in export_visible_off in Point_set\n",
      [&](Text_writer& out) { Off_format::write_visible_scene(out, *this, h, path); });
}

int Point_set::export_visible_off(const char* path, double divisor) const
{
  return export_visible_off(std::string(path), divisor);
}

} // namespace quillmoor
