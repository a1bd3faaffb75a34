// The one load and save entry point for every mesh file format, through the format table.
#include "mesh/Mesh_object.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"
#include "mesh/io/Mesh_arrays.hpp"
#include "mesh/io/Mesh_formats.hpp"

#include <string_view>

namespace quillmoor
{

// Sends every load and save overload to the shared format table. Overloads without a precision use
// Read_precision::single, and those taking a char pointer build a std::string from it, so that
// pointer must not be null. A save picks its format from the path, then hands the mesh's arrays to
// that format's writer.
int Mesh_object::load_mesh_file(const std::string& path)
{
  return load_mesh_file(path, Read_precision::single);
}

int Mesh_object::load_mesh_file(const char* path)
{
  return load_mesh_file(std::string(path));
}

int Mesh_object::load_mesh_file_tables_on_first_use(const std::string& path,
                                                    Read_precision precision)
{
  connectivity.build_tables_on_first_use(true);
  // Covers a load that throws, as the call after the load covers the normal return. Both set false
  // rather than restoring an earlier setting, so the deferral lasts for this load only.
  Rollback_on_failure at_once([this] { connectivity.build_tables_on_first_use(false); });
  Mesh_formats::load(path, *this, precision);
  connectivity.build_tables_on_first_use(false);
  return 0;
}

int Mesh_object::load_mesh_file(const std::string& path, Read_precision precision)
{
  Mesh_formats::load(path, *this, precision);
  return 0;
}

int Mesh_object::load_mesh_file(const char* path, Read_precision precision)
{
  return load_mesh_file(std::string(path), precision);
}

int Mesh_object::save_mesh_file(const std::string& path, bool ascii) const
{
  return save_mesh_file(path, ascii, Read_precision::single);
}

int Mesh_object::save_mesh_file(const std::string& path, bool ascii, Read_precision readers) const
{
  const Mesh_format* format = Mesh_formats::by_path(path);
  // A format can be in the table without a writer, so a path that is recognised may still be
  // refused here.
  if (format == nullptr || format->write == nullptr)
    quill_fail("ERROR in save_mesh_file, %s has none of the extensions %s\n", path.c_str(),
               Mesh_formats::extension_list(true).c_str());
  // Leaving properties out is only a warning, and the save goes on. An element "vertex" with a
  // property "quality" is listed as "vertex quality", with commas between entries.
  if (!properties.empty() && std::string_view(format->name) != "ply") {
    std::string names;
    for (const Mesh_property& property : properties)
      names += (names.empty() ? "" : ", ") + property.element + " " + property.name;
    quill_warn("Warning: %s holds no PLY properties; left out: %s\n", path.c_str(), names.c_str());
  }
  Mesh_arrays arrays = Mesh_formats::arrays_of(*this);
  // Must be set before the write call, which receives the precision only through arrays.
  arrays.readers = readers;
  if (!format->write(arrays, path, ascii, name))
    quill_fail("ERROR saving %s in save_mesh_file in Mesh [%s]\n", path.c_str(), name.c_str());
  return 0;
}

int Mesh_object::save_mesh_file(const char* path, bool ascii) const
{
  return save_mesh_file(std::string(path), ascii);
}

int Mesh_object::save_mesh_file(const char* path, bool ascii, Read_precision readers) const
{
  return save_mesh_file(std::string(path), ascii, readers);
}

} // namespace quillmoor
