// The one load and save entry point for every mesh file format, by extension.
#include "mesh/Mesh_object.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/fail.hpp"
#include "mesh/Attribute_slots.hpp"
#include "mesh/Mesh_object_loader.hpp"
#include "mesh/io/Gltf_format.hpp"
#include "mesh/io/Mesh_arrays.hpp"
#include "mesh/io/Mtl_format.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Ply_format.hpp"
#include "mesh/io/Stl_format.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

namespace quillmoor
{

namespace
{

enum class Format { unknown, off, obj, g, ply, stl, gltf, glb };

Format format_of(const std::string& path)
{
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return Format::unknown;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  static const struct {
    const char* name;
    Format format;
  } known[] = {{"off", Format::off}, {"obj", Format::obj}, {"g", Format::g},
               {"ply", Format::ply}, {"stl", Format::stl}, {"gltf", Format::gltf},
               {"glb", Format::glb}};
  for (const auto& entry : known)
    if (extension == entry.name)
      return entry.format;
  return Format::unknown;
}

// An OFF file whose keyword is COFF.
bool is_coff(const std::string& path)
{
  Text_scanner in("ERROR loading %s in load_mesh_file\n", path.c_str());
  std::string_view keyword;
  return in.open(path) && in.find_keyword(Text_scanner::is_off_keyword, keyword) &&
         keyword == "COFF";
}

// Real list 0 of the slot sized to n values, returned for writing, with type in int list 0.
double* typed_values(Vector_parameter& slot, int type, std::size_t n, const std::string& path)
{
  if (n > INT_MAX)
    quill_fail("ERROR in load_mesh_file, %s holds more attribute values than a mesh holds\n",
               path.c_str());
  slot.resize_int(1);
  slot.get_int(0).resize(1);
  slot.get_int(0, 0) = type;
  slot.resize_double(1);
  double_vector& values = slot.get_double(0);
  values.resize(0);
  values.resize(static_cast<int>(n));
  return n > 0 ? &values[0] : nullptr;
}

void copy_values(const std::vector<double>& from, double* to)
{
  if (!from.empty())
    std::memcpy(to, from.data(), from.size() * sizeof(double));
}

// The normals of an OBJ file as the mesh keeps them (type as in slot 0, 0 for none): per
// vertex when all the corners of each vertex name the same vn line, else per polygon when all
// the corners of each polygon do, else per corner; none unless every corner names one. A
// vertex no polygon uses gets the vn line of its own number when the file has one per vertex
// (as save_mesh_file writes them), else the zero normal.
struct Obj_normals {
  int type = 0;
  std::vector<double> values;
};

Obj_normals obj_normals(const Mesh_object& mesh, const std::string& path)
{
  std::vector<double> pool;
  std::vector<int> named;
  {
    Text_scanner in;
    if (!in.open(path))
      quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
    Obj_format::read_normals(in, pool, named, path);
  }
  const int* index = mesh.get_index();
  const std::size_t entries = static_cast<std::size_t>(mesh.size_index());
  const std::size_t vertices = static_cast<std::size_t>(mesh.get_vertex_number());
  const std::size_t polygons = static_cast<std::size_t>(mesh.polygon_number());
  Obj_normals normals;
  if (pool.empty() || named.size() != entries - polygons ||
      std::find(named.begin(), named.end(), -1) != named.end())
    return normals;

  std::vector<int> of_vertex(vertices, -1), of_polygon(polygons, -1);
  bool per_vertex = true, per_polygon = true;
  for (std::size_t i = 0, corner = 0, polygon = 0; i < entries; ++i) {
    if (index[i] == -1) {
      ++polygon;
      continue;
    }
    const int n = named[corner++];
    int& vertex_n = of_vertex[static_cast<std::size_t>(index[i])];
    int& polygon_n = of_polygon[polygon];
    per_vertex = per_vertex && (vertex_n == -1 || vertex_n == n);
    per_polygon = per_polygon && (polygon_n == -1 || polygon_n == n);
    vertex_n = n;
    polygon_n = n;
  }
  auto append = [&](int n) {
    normals.values.insert(normals.values.end(), pool.begin() + 3 * n, pool.begin() + 3 * n + 3);
  };
  if (per_vertex) {
    normals.type = normals_per_vertex;
    const bool one_per_vertex = pool.size() == 3 * vertices;
    for (std::size_t v = 0; v < vertices; ++v) {
      if (of_vertex[v] >= 0 || one_per_vertex)
        append(of_vertex[v] >= 0 ? of_vertex[v] : static_cast<int>(v));
      else
        normals.values.insert(normals.values.end(), 3, 0.0);
    }
  } else if (per_polygon) {
    normals.type = normals_per_polygon;
    for (int n : of_polygon)
      append(n);
  } else {
    normals.type = normals_per_corner;
    for (int n : named)
      append(n);
  }
  return normals;
}

} // namespace

int Mesh_object::load_mesh_file(const std::string& path)
{
  destroy();
  Rollback_on_failure leave_empty([this] { destroy(); });
  const Format format = format_of(path);
  if (format == Format::off) {
    load_off_file(path);
    if (is_coff(path)) {
      Mesh_object_loader loader;
      loader.load_color_per_vertex_coff(path, this);
    }
    return 0;
  }
  if (format == Format::obj) {
    load_obj_file(path);
    Mesh_object_loader loader;
    loader.load_obj_texture(path, this);
    // Texture lists that do not line up with the polygons are dropped.
    if (texture_type() == texture_pairs_per_corner &&
        (get_texture_polygon_number() != polygon_number() ||
         v_parameter[texture_slot].get_double(0).size() == 0))
      v_parameter.resize(texture_slot);
    {
      std::vector<double> colors;
      Text_scanner in;
      if (!in.open(path))
        quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
      Obj_format::read_colors_and_materials(in, colors, materials, polygon_materials, path);
      if (!colors.empty() && colors.size() == 4 * static_cast<std::size_t>(get_vertex_number()))
        copy_values(colors, typed_values(attribute_slot(color_slot), colors_per_vertex,
                                         colors.size(), path));
      if (!polygon_materials.empty() &&
          polygon_materials.size() != static_cast<std::size_t>(polygon_number()))
        polygon_materials.clear();
    }
    const Obj_normals normals = obj_normals(*this, path);
    if (normals.type != 0) {
      copy_values(normals.values, typed_values(attribute_slot(normal_slot), normals.type,
                                               normals.values.size(), path));
      if (normals.type == normals_per_corner) {
        // The first corner number of each polygon.
        Vector_parameter& slot = v_parameter[normal_slot];
        slot.resize_int(2);
        slot.resize_int(1, polygon_number());
        for (int p = 0, corner = 0; p < polygon_number(); corner += polygon_size(p), ++p)
          slot.get_int(1, p) = corner;
      }
    }
    return 0;
  }
  if (format == Format::g)
    return load_g_file(path);
  if (format == Format::unknown)
    quill_fail("ERROR in load_mesh_file, %s has none of the extensions .off .obj .g .ply .stl "
               ".gltf .glb\n",
               path.c_str());

  Mesh_arrays arrays;
  if (format == Format::ply)
    Ply_format::read(path, arrays);
  else if (format == Format::stl)
    Stl_format::read(path, arrays);
  else
    Gltf_format::read(path, arrays);
  const std::size_t vertices = arrays.positions.size() / 3;
  point_set.set_vertex(std::move(arrays.positions));
  const bool has_polygons = !arrays.index.empty();
  connectivity.set_index_polygon(std::move(arrays.index));
  if (has_polygons)
    connectivity.build_all_index();
  const std::size_t polygons = static_cast<std::size_t>(polygon_number());

  // Values per vertex or per polygon into their slot, with the slot's type code.
  auto keep = [&](const std::vector<double>& values, int slot, int type, std::size_t n) {
    copy_values(values, typed_values(attribute_slot(slot), type, n, path));
  };
  if (arrays.normal_binding == Mesh_arrays::per_vertex)
    keep(arrays.normals, normal_slot, normals_per_vertex, 3 * vertices);
  else if (arrays.normal_binding == Mesh_arrays::per_polygon)
    keep(arrays.normals, normal_slot, normals_per_polygon, 3 * polygons);
  if (arrays.color_binding == Mesh_arrays::per_vertex)
    keep(arrays.colors, color_slot, colors_per_vertex, 4 * vertices);
  else if (arrays.color_binding == Mesh_arrays::per_polygon)
    keep(arrays.colors, color_slot, colors_per_polygon, 4 * polygons);
  if (!arrays.texture_corners.empty()) {
    set_intermediate_texture();
    Vector_parameter& slot = v_parameter[texture_slot];
    slot.resize_double(1);
    slot.get_double(0).resize(0);
    double_vector& pool = slot.get_double(0);
    if (arrays.texture_pairs.size() > INT_MAX)
      quill_fail("ERROR in load_mesh_file, %s holds more attribute values than a mesh holds\n",
                 path.c_str());
    pool.resize(static_cast<int>(arrays.texture_pairs.size()));
    if (pool.size() > 0)
      copy_values(arrays.texture_pairs, &pool[0]);
    slot.get_int(2).get_vector() = std::move(arrays.texture_corners);
  }
  materials = std::move(arrays.materials);
  polygon_materials = std::move(arrays.polygon_materials);
  return 0;
}

int Mesh_object::load_mesh_file(const char* path)
{
  return load_mesh_file(std::string(path));
}

namespace
{

// The mesh's polygons and the attributes a writer can use, as plain arrays.
Mesh_arrays arrays_of(const Mesh_object& mesh)
{
  Mesh_arrays arrays;
  arrays.positions = mesh.point_set.get_vertex_vector();
  arrays.index.assign(mesh.get_index(), mesh.get_index() + mesh.size_index());
  const std::size_t vertices = static_cast<std::size_t>(mesh.get_vertex_number());
  const std::size_t polygons =
      static_cast<std::size_t>(std::count(arrays.index.begin(), arrays.index.end(), -1));
  const std::size_t corners = arrays.index.size() - polygons;
  const std::vector<Vector_parameter>& slots = mesh.v_parameter;
  auto values_of = [](const Vector_parameter& slot) {
    std::vector<double> values;
    if (slot.size_double() > 0) {
      const double_vector& list = slot.get_double(0);
      values.resize(static_cast<std::size_t>(list.size()));
      for (int i = 0; i < list.size(); ++i)
        values[static_cast<std::size_t>(i)] = list[i];
    }
    return values;
  };

  const int normal_type = mesh.normal_type();
  if (normal_type == normals_per_polygon || normal_type == normals_per_vertex ||
      normal_type == normals_per_corner) {
    std::vector<double> normals = values_of(slots[normal_slot]);
    const std::size_t wanted = 3 * (normal_type == normals_per_polygon  ? polygons
                                    : normal_type == normals_per_vertex ? vertices
                                                                        : corners);
    if (normals.size() == wanted) {
      arrays.normals = std::move(normals);
      arrays.normal_binding = normal_type == normals_per_polygon  ? Mesh_arrays::per_polygon
                              : normal_type == normals_per_vertex ? Mesh_arrays::per_vertex
                                                                  : Mesh_arrays::per_corner;
    }
  }

  const int color_type = mesh.color_type();
  if (color_type == colors_per_vertex || color_type == colors_per_polygon) {
    std::vector<double> colors = values_of(slots[color_slot]);
    if (colors.size() == 4 * (color_type == colors_per_vertex ? vertices : polygons)) {
      arrays.colors = std::move(colors);
      arrays.color_binding =
          color_type == colors_per_vertex ? Mesh_arrays::per_vertex : Mesh_arrays::per_polygon;
    }
  } else if (color_type == colors_per_corner &&
             static_cast<std::size_t>(mesh.polygon_number()) == polygons) {
    // Corner k of polygon p sits at 4 * (first corner number of p + k).
    std::vector<double> all = values_of(slots[color_slot]);
    std::vector<double> colors;
    colors.reserve(4 * corners);
    const Vector_parameter& slot = slots[color_slot];
    bool complete = slot.size_int() >= 2 && slot.size_int(1) == mesh.polygon_number();
    for (int p = 0; complete && p < mesh.polygon_number(); ++p) {
      const std::size_t first = static_cast<std::size_t>(slot.get_int(1, p));
      const std::size_t size = static_cast<std::size_t>(mesh.polygon_size(p));
      complete = 4 * (first + size) <= all.size();
      if (complete)
        colors.insert(colors.end(), all.begin() + 4 * first, all.begin() + 4 * (first + size));
    }
    if (complete) {
      arrays.colors = std::move(colors);
      arrays.color_binding = Mesh_arrays::per_corner;
    }
  }

  if (mesh.texture_type() == texture_pairs_per_corner) {
    const Vector_parameter& slot = slots[texture_slot];
    arrays.texture_pairs = values_of(slot);
    if (slot.size_int() >= 3)
      arrays.texture_corners = slot.get_int(2).get_vector();
  }
  arrays.materials = mesh.materials;
  if (mesh.polygon_materials.size() == polygons)
    arrays.polygon_materials = mesh.polygon_materials;
  return arrays;
}

} // namespace

int Mesh_object::save_mesh_file(const std::string& path, bool ascii) const
{
  const Format format = format_of(path);
  if (format == Format::unknown || format == Format::g)
    quill_fail("ERROR in save_mesh_file, %s has none of the extensions .off .obj .ply .stl "
               ".gltf .glb\n",
               path.c_str());
  const Mesh_arrays arrays = arrays_of(*this);
  bool written;
  if (format == Format::off || format == Format::obj) {
    Text_writer out;
    written = out.open_replace(path);
    // The materials go to a library of the file's name with .mtl, beside it.
    std::string library;
    if (format == Format::obj && !arrays.materials.empty()) {
      const std::size_t slash = path.rfind('/');
      const std::size_t dot = path.rfind('.');
      const std::string stem = path.substr(0, dot);
      library = stem.substr(slash == std::string::npos ? 0 : slash + 1) + ".mtl";
      written = written && Mtl_format::write(stem + ".mtl", arrays.materials);
    }
    if (written && format == Format::off)
      Off_format::write_arrays(out, arrays);
    else if (written)
      Obj_format::write_arrays(out, arrays, library);
    written = written && out.close();
  } else if (format == Format::gltf || format == Format::glb) {
    written = Gltf_format::write(path, arrays, format == Format::glb);
  } else {
    written = format == Format::ply ? Ply_format::write(path, arrays, ascii)
                                    : Stl_format::write(path, arrays, ascii, name);
  }
  if (!written)
    quill_fail("ERROR saving %s in save_mesh_file in Mesh [%s]\n", path.c_str(), name.c_str());
  return 0;
}

int Mesh_object::save_mesh_file(const char* path, bool ascii) const
{
  return save_mesh_file(std::string(path), ascii);
}

} // namespace quillmoor
