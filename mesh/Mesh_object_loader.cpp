// Mesh_object_loader: texture pairs from OBJ files and colours from COFF files, over mesh/io.
#include "mesh/Mesh_object_loader.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Text_scanner.hpp"

namespace quillmoor
{

Mesh_object_loader::Mesh_object_loader() = default;

Mesh_object_loader::~Mesh_object_loader() = default;

int Mesh_object_loader::load_obj_texture(const std::string& path, Mesh_object* mesh) const
{
  Rollback_on_failure empty([mesh] { mesh->destroy(); });
  Text_scanner in;
  // Mesh_object_helper, a class that does not exist, is kept in the text on purpose: callers
  // match this line.
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_obj_texture in Mesh_object_helper\n", path.c_str());
  Obj_format::read_texture(in, *mesh, path);
  return 0;
}

int Mesh_object_loader::load_obj_texture(const char* path, Mesh_object* mesh) const
{
  return load_obj_texture(std::string(path), mesh);
}

int Mesh_object_loader::load_color_per_vertex_coff(const std::string& path, Mesh_object* mesh)
{
  Rollback_on_failure empty([mesh] { mesh->destroy(); });
  mesh->set_per_vertex_color();
  Text_scanner in;
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_off_file in load_color_per_vertex_coff in "
               "Mesh_object_loader \n",
               path.c_str());
  Off_format::read_colors(in, *mesh, path);
  return 0;
}

int Mesh_object_loader::load_color_per_vertex_coff(const char* path, Mesh_object* mesh)
{
  return load_color_per_vertex_coff(std::string(path), mesh);
}

} // namespace quillmoor
