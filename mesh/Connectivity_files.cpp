// Connectivity members that read and write files, thin shells over mesh/io.
#include "mesh/Connectivity.hpp"

#include "mesh/io/G_format.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Polygon_tables.hpp"
#include "mesh/io/file_members.hpp"

#include <climits>

namespace quillmoor
{

namespace
{

// Connects the file members of Connectivity to the format readers and writers of mesh/io. Both
// writers go through write_lines, which appends polygon lines to the file, so what it already
// holds stays and a second call adds the polygons again. The readers end in the general
// load_polygons, which passes a format's read step and the building of the tables to
// file_members::load. The members taking a const char* only convert the path and call their
// std::string counterpart.
int write_lines(const Connectivity& connectivity, const std::string& path, bool obj,
                const char* open_error, const char* close_error)
{
  return file_members::write(path, file_members::Target::append, open_error, close_error,
                             [&](Text_writer& out) {
                               if (obj)
                                 Obj_format::write_polygon_lines(out, connectivity);
                               else
                                 Off_format::write_polygon_lines(out, connectivity);
                             });
}

// A load of the polygons: read(in) over the whole text, and the tables built once the text is
// let go.
template <typename Read>
int load_polygons(Connectivity& connectivity, const std::string& path, const char* open_error,
                  Read read)
{
  return file_members::load(connectivity, path, open_error, read,
                            [&] { Polygon_tables::build_after_reading(connectivity); });
}

// The same through the polygon pass of Format.
template <typename Format>
int load_polygons(Connectivity& connectivity, const std::string& path, const char* open_error)
{
  // A Format used here must offer read_polygons(in, connectivity, path). The OBJ reader also takes
  // a vertex number, so load_obj_file calls the general overload with its own lambda.
  return load_polygons(connectivity, path, open_error,
                       [&](Text_scanner& in) { Format::read_polygons(in, connectivity, path); });
}

} // namespace

int Connectivity::load_off_file(const std::string& path)
{
  return load_polygons<Off_format>(*this, path,
                                   "ERROR loading %s in load_off_file in Connectivity\n");
}

int Connectivity::load_off_file(const char* path)
{
  // The explicit std::string selects the other overload; passing path itself would call this one
  // again without end. The pointer must not be null, as std::string cannot be built from one.
  return load_off_file(std::string(path));
}

int Connectivity::load_g_file(const std::string& path)
{
  return load_polygons<G_format>(*this, path, "ERROR loading %s in load_g_file in Connectivity\n");
}

int Connectivity::load_g_file(const char* path)
{
  return load_g_file(std::string(path));
}

int Connectivity::load_obj_file(const std::string& path)
{
  // Without a vertex number from the caller the largest int is handed on to the OBJ reader.
  return load_obj_file(path, INT_MAX);
}

int Connectivity::load_obj_file(const char* path)
{
  return load_obj_file(std::string(path));
}

int Connectivity::load_obj_file(const std::string& path, int vertex_number)
{
  // No Format is named, so Read is deduced from the lambda, which carries vertex_number along to
  // the reader.
  return load_polygons(
      *this, path, "ERROR loading %s in load_obj_file in Connectivity\n",
      [&](Text_scanner& in) { Obj_format::read_polygons(in, *this, vertex_number, path); });
}

int Connectivity::load_obj_file(const char* path, int vertex_number)
{
  return load_obj_file(std::string(path), vertex_number);
}

int Connectivity::write_off_type(const std::string& path) const
{
  return write_lines(*this, path, false, "ERROR loading %s in write_off_type in Connectivity\n",
                     "ERROR closing %s in write_off_type in Connectivity\n");
}

int Connectivity::write_off_type(const char* path) const
{
  return write_off_type(std::string(path));
}

int Connectivity::write_obj_type(const std::string& path) const
{
  return write_lines(*this, path, true, "ERROR loading %s in write_obj_type in Connectivity\n",
                     "ERROR closing %s in write_obj_type in Connectivity\n");
}

int Connectivity::write_obj_type(const char* path) const
{
  return write_obj_type(std::string(path));
}

} // namespace quillmoor
