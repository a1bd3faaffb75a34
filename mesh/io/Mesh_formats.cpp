// The format table: each format's row, the look-ups by name, path and content, and the one read
// of a file that a load makes.
#include "mesh/io/Mesh_formats.hpp"

#include "common/Rollback_on_failure.hpp"
#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "common/progress.hpp"
#include "mesh/Attribute_slots.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/io/G_format.hpp"
#include "mesh/io/Gltf_format.hpp"
#include "mesh/io/Mesh_arrays.hpp"
#include "mesh/io/Mtl_format.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Ply_format.hpp"
#include "mesh/io/Polygon_tables.hpp"
#include "mesh/io/Stl_format.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <sys/stat.h>

namespace quillmoor
{

namespace
{

// Grows the slot list when the slot is not there yet: asking for slot 2 of a mesh with one slot
// makes three, the new ones default-made. The list does not shrink here. The reference points into
// the vector, so a later call that grows the list leaves it dangling; fetch a slot, fill it, then
// ask for the next.
Vector_parameter& slot_of(Mesh_object& mesh, int slot)
{
  if (mesh.v_parameter.size() <= static_cast<std::size_t>(slot))
    mesh.v_parameter.resize(static_cast<std::size_t>(slot) + 1);
  return mesh.v_parameter[static_cast<std::size_t>(slot)];
}

// Real list 0 of the slot sized to n values, returned for writing, with type in int list 0.
double* typed_values(Vector_parameter& slot, int type, std::size_t n, const std::string& path)
{
  // The lists count their values in int, so a larger n must fail before the cast further down
  // could wrap it.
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
  // With no values there is no element 0 to take the address of. The null this gives goes to
  // copy_values, which does not touch its target when the source is empty.
  return n > 0 ? &values[0] : nullptr;
}

// The target must already have room for from.size() values; typed_values or a resize sees to that
// before each call.
void copy_values(const std::vector<double>& from, double* to)
{
  // In blocks of 1 MiB or more on the library's threads.
  const std::size_t n = from.size();
  const int parts = Thread_pool::parts(n * sizeof(double), std::size_t(1) << 20);
  Thread_pool::run(parts, [&](int p) {
    // Equal shares rounded down, with the remainder going to the last part: 10 values in 3 parts
    // are copied as 0 to 3, 3 to 6 and 6 to 10. The ranges do not overlap, so the threads need no
    // lock.
    const std::size_t first = n / static_cast<std::size_t>(parts) * static_cast<std::size_t>(p);
    const std::size_t last =
        p + 1 == parts ? n : n / static_cast<std::size_t>(parts) * static_cast<std::size_t>(p + 1);
    // An empty range is skipped, which also keeps memcpy from being handed the null pointers of
    // empty arrays.
    if (last > first)
      std::memcpy(to + first, from.data() + first, (last - first) * sizeof(double));
  });
}

// The normals of an OBJ file as the mesh keeps them (type as in slot 0, 0 for none), from the
// vn pool and the vn line each corner names (-1 for none), the polygon tables built: per vertex
// when all the corners of each vertex name the same vn line, else per polygon when all the
// corners of each polygon do, else per corner; none unless every corner names one. A vertex no
// polygon uses gets the vn line of its own number when the file has one per vertex (as
// save_mesh_file writes them), else the zero normal.
struct Obj_normals {
  // The codes are normals_per_vertex, normals_per_polygon and normals_per_corner; a type left at 0
  // comes with empty values.
  int type = 0;
  std::vector<double> values;
};

// Finds the binding in one walk over the index. For the polygons 0 1 2 -1 2 1 3 -1, the names 0 1
// 2 2 1 3 agree at each vertex, so the result is per vertex. The names 0 0 0 1 1 1 give vertex 1
// two normals but each polygon one, so it is per polygon. Each name must be a valid triple number
// of the pool, since values are fetched at 3 * n without a further test.
Obj_normals obj_normals(const Mesh_object& mesh, const std::vector<double>& pool,
                        const std::vector<int>& named)
{
  const int* index = mesh.get_index();
  const std::size_t entries = static_cast<std::size_t>(mesh.size_index());
  const std::size_t vertices = static_cast<std::size_t>(mesh.get_vertex_number());
  const std::size_t polygons = static_cast<std::size_t>(mesh.polygon_number());
  Obj_normals normals;
  // Entries less polygons is the number of corners, as each polygon ends in one -1. A list of
  // another length could not be walked in step with the index.
  if (pool.empty() || named.size() != entries - polygons ||
      std::find(named.begin(), named.end(), -1) != named.end())
    return normals;

  // Here -1 means that no corner of the vertex or polygon has been met yet.
  std::vector<int> of_vertex(vertices, -1), of_polygon(polygons, -1);
  bool per_vertex = true, per_polygon = true;
  for (std::size_t i = 0, corner = 0, polygon = 0; i < entries; ++i) {
    if (index[i] == -1) {
      ++polygon;
      continue;
    }
    // The corner counter moves on at real entries and not at a -1, which keeps named in step with
    // the index.
    const int n = named[corner++];
    int& vertex_n = of_vertex[static_cast<std::size_t>(index[i])];
    int& polygon_n = of_polygon[polygon];
    // Compared before the name is stored below. Once false the flags stay false, so overwriting
    // the stored name after a clash does no harm.
    per_vertex = per_vertex && (vertex_n == -1 || vertex_n == n);
    per_polygon = per_polygon && (polygon_n == -1 || polygon_n == n);
    vertex_n = n;
    polygon_n = n;
  }
  auto append = [&](int n) {
    normals.values.insert(normals.values.end(), pool.begin() + 3 * n, pool.begin() + 3 * n + 3);
  };
  // Per vertex is tried first, so it is chosen when the names fit both vertices and polygons.
  if (per_vertex) {
    normals.type = normals_per_vertex;
    // With 4 vertices and a pool of 12 numbers, an unused vertex 3 gets normal 3. With a pool of 9
    // numbers it gets 0 0 0, which keeps the list at three values per vertex.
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
    // The names are already in corner order, so the values follow the corners with no gap for the
    // -1 entries.
    normals.type = normals_per_corner;
    for (int n : named)
      append(n);
  }
  return normals;
}

// The whole finish step of OFF and G files, and the first thing the OBJ finish step does. It needs
// nothing from the text.
void build_tables(Mesh_object& mesh)
{
  Polygon_tables::build_after_reading(mesh.connectivity);
}

// The rows' readers.

// OFF and its keyword's kinds; a COFF file's colours as load_color_per_vertex_coff reads them.
Mesh_read read_off(Text_scanner& in, const std::string& path, Mesh_object& mesh)
{
  // The readers run in this order on one scanner, and the polygon tables are left to the finish
  // step.
  Off_format::read_vertices(in, mesh.point_set, path);
  Off_format::read_polygons(in, mesh.connectivity, path);
  // The keyword is looked for from the start again, wherever the two passes above left the
  // scanner.
  in.rewind();
  std::string_view keyword;
  in.find_keyword(Text_scanner::is_off_keyword, keyword);
  // Other keywords, or none, are shown as OFF. The string owns its characters, so the name
  // returned does not hang on the scanner's bytes.
  const std::string kind = keyword == "COFF" || keyword == "NOFF" ? std::string(keyword) : "OFF";
  if (kind == "COFF") {
    mesh.set_per_vertex_color();
    Off_format::read_colors(in, mesh, path);
  }
  return {kind, build_tables};
}

// OBJ with its texture coordinates and normals, read in the vertex and face passes.
Mesh_read read_obj(Text_scanner& in, const std::string& path, Mesh_object& mesh)
{
  // Shared, because the finish step below still uses the normals and flags after this function has
  // returned.
  auto attributes = std::make_shared<Obj_format::Attributes>();
  // The vertices come first: the polygon and polyline readers are given the number of points read.
  Obj_format::read_vertices(in, mesh.point_set, path, attributes.get());
  Obj_format::read_polygons(in, mesh.connectivity, mesh.point_set.size(), path, attributes.get());
  // Looked for now, while the text is at hand, but raised in the finish step once the tables are
  // built.
  const Obj_format::Attribute_fault fault = Obj_format::attribute_fault(in, *attributes, path);
  // The pairs and each face's pair numbers, as add_intermediate_texture and
  // add_polygon_texture would keep them.
  if (!attributes->pairs.empty() || !attributes->texture_corners.empty()) {
    mesh.set_intermediate_texture();
    Vector_parameter& slot = mesh.v_parameter[texture_slot];
    // Tested before the casts to int below, which size the pool by its count of single numbers,
    // two to a pair.
    if (attributes->pairs.size() > INT_MAX)
      quill_fail("ERROR in load_mesh_file, %s holds more attribute values than a mesh holds\n",
                 path.c_str());
    slot.get_double(0).resize(static_cast<int>(attributes->pairs.size()));
    copy_values(attributes->pairs, attributes->pairs.empty() ? nullptr : &slot.get_double(0)[0]);
    slot.get_int(2).get_vector() = std::move(attributes->texture_corners);
    // Assigning a fresh vector gives the memory back now, where clear() would keep it until the
    // finish step ends. The pairs are in the mesh by this point, and the finish step looks at them
    // there.
    attributes->pairs = std::vector<double>();
  }
  // The l records, kept beside the polygons.
  std::vector<int> polylines;
  Obj_format::read_polylines(in, *attributes, mesh.point_set.size(), polylines, path);
  if (!polylines.empty())
    mesh.set_polylines(polylines);
  // The materials go straight into the mesh, but the colours wait for the finish step, where they
  // are checked against the number of vertices.
  auto colors = std::make_shared<std::vector<double>>();
  Obj_format::read_colors_and_materials(in, *attributes, *colors, mesh.materials,
                                        mesh.polygon_materials, path);
  // The order inside matters. The tables come first, since the polygon counts and sizes used
  // further down rest on them; then a fault in the file ends the load; then colours, materials,
  // texture and normals are settled. The normals come last because their shortcut returns early.
  return {"OBJ", [attributes, fault, colors, path](Mesh_object& mesh) {
            build_tables(mesh);
            // The text goes through "%s" so that a percent sign in it is not taken as a
            // conversion.
            if (fault.found)
              quill_fail_at(fault.place, "%s", fault.line.c_str());
            // Four numbers per vertex are needed: 8 vertices take 32. A list of another length is
            // left out without a message.
            if (!colors->empty() &&
                colors->size() == 4 * static_cast<std::size_t>(mesh.get_vertex_number()))
              copy_values(*colors, typed_values(slot_of(mesh, color_slot), colors_per_vertex,
                                                colors->size(), path));
            // Material numbers that do not line up with the polygons are dropped.
            if (!mesh.polygon_materials.empty() &&
                mesh.polygon_materials.size() != static_cast<std::size_t>(mesh.polygon_number()))
              mesh.polygon_materials.clear();
            // Texture lists that do not line up with the polygons are dropped.
            if (mesh.texture_type() == texture_pairs_per_corner &&
                (mesh.get_texture_polygon_number() != mesh.polygon_number() ||
                 mesh.v_parameter[texture_slot].get_double(0).size() == 0)) {
              // Only the texture's slot: the polylines' slot after it stays.
              if (mesh.v_parameter.size() > static_cast<std::size_t>(texture_slot) + 1)
                mesh.v_parameter[texture_slot] = Vector_parameter();
              else
                mesh.v_parameter.resize(texture_slot);
            }
            // In this case the vertex numbers stand for the names, so a list of names can be made
            // from the index when it is needed.
            if (attributes->every_corner_named && attributes->normals_follow_vertices) {
              // Each corner names the normal of its vertex's number: with one per vertex, they
              // are the vertices' normals as the file lists them.
              if (attributes->normals.size() ==
                      3 * static_cast<std::size_t>(mesh.get_vertex_number()) &&
                  !attributes->normals.empty()) {
                // A straight copy, with no walk over the corners and no second array of values as
                // obj_normals would need.
                copy_values(attributes->normals,
                            typed_values(slot_of(mesh, normal_slot), normals_per_vertex,
                                         attributes->normals.size(), path));
                return;
              }
              // The number of normals differs from the number of vertices, so the general way is
              // taken. It needs the names written out: an index of 0 1 2 -1 gives 0 1 2.
              const int* index = mesh.get_index();
              attributes->normal_corners.reserve(static_cast<std::size_t>(mesh.size_index()));
              std::copy_if(index, index + mesh.size_index(),
                           std::back_inserter(attributes->normal_corners),
                           [](int entry) { return entry != -1; });
            }
            // When some corner has no normal, a list holding a single -1 is passed on. obj_normals
            // turns it down, either for its length or for the -1, and the mesh gets no normals.
            const std::vector<int> unnamed(attributes->every_corner_named ? 0 : 1, -1);
            const Obj_normals found =
                obj_normals(mesh, attributes->normals,
                            attributes->every_corner_named ? attributes->normal_corners : unnamed);
            if (found.type == 0)
              return;
            // The slot gets its type and size first, then the values. The arguments are complete
            // before copy_values starts, so it writes into the finished list.
            copy_values(found.values, typed_values(slot_of(mesh, normal_slot), found.type,
                                                   found.values.size(), path));
            if (found.type == normals_per_corner) {
              // The first corner number of each polygon.
              Vector_parameter& slot = mesh.v_parameter[normal_slot];
              // Normals per corner need a second int list beside the type: a triangle, a quad and
              // a triangle get 0, 3 and 7. arrays_of reads colours per corner through a list of
              // the same layout.
              slot.resize_int(2);
              slot.resize_int(1, mesh.polygon_number());
              // The step adds the size of polygon p before p moves on; the other way round would
              // add the next polygon's size.
              for (int p = 0, corner = 0; p < mesh.polygon_number();
                   corner += mesh.polygon_size(p), ++p)
                slot.get_int(1, p) = corner;
            }
          }};
}

// G files bring points and polygons here and no attributes, so building the tables is all that is
// left to do.
Mesh_read read_g(Text_scanner& in, const std::string& path, Mesh_object& mesh)
{
  G_format::read_vertices(in, mesh.point_set, path);
  G_format::read_polygons(in, mesh.connectivity, path);
  return {"G", build_tables};
}

// A reader into arrays (name, then the encoding it returns), kept in the mesh once the text is
// let go.
template <const char* (*Read)(const Text_scanner&, const std::string&, Mesh_arrays&)>
Mesh_read read_arrays(Text_scanner& in, const std::string& path, Mesh_object&, const char* title)
{
  // The mesh is not touched until the finish step, which moves the arrays out and so can do its
  // work once.
  auto arrays = std::make_shared<Mesh_arrays>();
  const char* encoding = Read(in, path, *arrays);
  return {std::string(title) + " " + encoding, [arrays, path](Mesh_object& mesh) {
            Mesh_formats::keep_arrays(std::move(*arrays), path, mesh);
          }};
}

Mesh_read read_ply(Text_scanner& in, const std::string& path, Mesh_object& mesh)
{
  return read_arrays<Ply_format::read>(in, path, mesh, "PLY");
}

Mesh_read read_stl(Text_scanner& in, const std::string& path, Mesh_object& mesh)
{
  return read_arrays<Stl_format::read>(in, path, mesh, "STL");
}

// glTF JSON or GLB, either extension: "glTF" or "glTF binary".
Mesh_read read_gltf(Text_scanner& in, const std::string& path, Mesh_object&)
{
  // The reader takes the raw bytes rather than the scanner, so the precision set on the scanner is
  // not passed to it.
  auto arrays = std::make_shared<Mesh_arrays>();
  const std::string encoding = Gltf_format::read(in.bytes(), path, *arrays);
  return {encoding.empty() ? "glTF" : "glTF " + encoding, [arrays, path](Mesh_object& mesh) {
            Mesh_formats::keep_arrays(std::move(*arrays), path, mesh);
          }};
}

// The rows' writers.

template <void (*Write)(Text_writer&, const Mesh_arrays&)>
bool write_text(const Mesh_arrays& mesh, const std::string& path, bool, const std::string&)
{
  // Nothing is written when the file cannot be opened. The readers' precision is set before the
  // first value goes out, since the decimals depend on it, and the answer is what close() returns.
  Text_writer out;
  if (!out.open_replace(path))
    return false;
  out.set_readers(mesh.readers);
  Write(out, mesh);
  return out.close();
}

// OBJ, with the materials in a library of the file's name with .mtl beside it.
bool write_obj(const Mesh_arrays& mesh, const std::string& path, bool, const std::string&)
{
  // The library is written before the OBJ file, and if that fails the OBJ file is not opened. The
  // name handed to the OBJ writer has no directory, as both files lie side by side:
  // out/part.v2.obj gives the file out/part.v2.mtl and the name part.v2.mtl. For a.b/part the dot
  // belongs to the directory, so the stem is the whole path and the name is part.mtl. Without
  // materials the name stays empty.
  std::string library;
  if (!mesh.materials.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? path
                                 : path.substr(0, dot);
    library = stem.substr(slash == std::string::npos ? 0 : slash + 1) + ".mtl";
    if (!Mtl_format::write(stem + ".mtl", mesh.materials))
      return false;
  }
  Text_writer out;
  if (!out.open_replace(path))
    return false;
  out.set_readers(mesh.readers);
  Obj_format::write_arrays(out, mesh, library);
  return out.close();
}

// The kind is fixed by the table row, one for JSON and one for GLB, so the ascii argument is not
// looked at.
template <bool binary>
bool write_gltf(const Mesh_arrays& mesh, const std::string& path, bool, const std::string&)
{
  return Gltf_format::write(path, mesh, binary);
}

bool write_ply(const Mesh_arrays& mesh, const std::string& path, bool ascii, const std::string&)
{
  return Ply_format::write(path, mesh, ascii);
}

bool write_stl(const Mesh_arrays& mesh, const std::string& path, bool ascii,
               const std::string& name)
{
  return Stl_format::write(path, mesh, ascii, name);
}

// Content tests that take no size.
template <Mesh_content (*Content)(std::string_view)>
Mesh_content by_head(std::string_view head, std::uint64_t)
{
  // Drops the size, so that these tests fit the same table column as those of STL and glTF, which
  // take it.
  return Content(head);
}

// Changes the letters A to Z and no other byte, whatever the locale.
std::string lower(std::string_view text)
{
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// What a load reads: the format of the name, unless the content is certainly another one
// (then read as that one with a warning); text in UTF-16 or UTF-32 refused. The mesh is empty.
Mesh_read read_with(Text_scanner& in, const std::string& path, const Mesh_format* format,
                    Mesh_object& mesh)
{
  // The views point into the scanner's text. A text shorter than content_head_bytes gives a
  // shorter head, which the tests must cope with.
  const std::string_view bytes = in.bytes();
  const std::string_view head = bytes.substr(0, Mesh_formats::content_head_bytes);
  // by_content may return a row that is merely possible, so the row is asked again to learn
  // whether it is certain.
  const Mesh_format* by_content = Mesh_formats::by_content(head, bytes.size());
  const bool certain =
      by_content != nullptr && by_content->content(head, bytes.size()) == Mesh_content::certain;
  // Formats marked every_byte (PLY, STL, glTF and GLB in the table) are left out, as their binary
  // data may begin like UTF-16 or UTF-32. A width of 0 means neither and ends the test.
  if (!certain && (format == nullptr || !format->every_byte))
    if (const int width = Mesh_formats::utf_width(head))
      quill_fail("ERROR in load_mesh_file, %s: UTF-%d text is not read; convert it to UTF-8\n",
                 path.c_str(), width);
  if (format == nullptr) {
    if (by_content == nullptr)
      quill_fail("ERROR in load_mesh_file, %s holds none of the formats %s\n", path.c_str(),
                 Mesh_formats::extension_list().c_str());
    // With no format named, a possible match is good enough.
    format = by_content;
  } else if (certain && by_content != format &&
             format->content(head, bytes.size()) != Mesh_content::certain) {
    // The named format's own test has to be less than certain as well. The glTF and GLB rows share
    // one test, and by_content returns the first, glTF, for both. Without that condition a good
    // .glb file would draw this warning.
    quill_warn("Warning: %s has the extension .%s but its content is %s; read as %s\n",
               path.c_str(), format->extensions[0], by_content->title, by_content->title);
    format = by_content;
  }
  return format->read(in, path, mesh);
}

// The bytes the readers' parallel passes go through to load the file (Progress_task units):
// its size times the passes of its format, as measured on meshes of triangles (an OBJ file's
// face lines are read a second time, an OFF file's vertex lines too). The binary readers and
// the one-thread paths report nothing.
double load_work(const std::string& path, const Mesh_format& format)
{
  // The size of a pipe or a missing file is not known beforehand, so 0 is given. A missing file is
  // reported later, when it is opened.
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return 0;
  const std::string_view name = format.name;
  // An OBJ file of 10 MB counts as 14.5 MB of work. The format is that of the name, as the content
  // has not been looked at yet.
  const double passes = name == "obj" ? 1.45 : name == "off" ? 1.85 : 1;
  return passes * static_cast<double>(status.st_size);
}

// Empties the mesh and runs load, leaving the mesh empty when a failure unwinds through it.
template <typename Load>
std::string emptied_load(Mesh_object& mesh, const std::string& path, Load load)
{
  // The mesh is emptied before load runs, so the readers find no old slots or materials to mix
  // with the new ones. The guard is set before load starts, so it covers both the reading and the
  // finish step.
  Failure_file_scope file(path);
  mesh.destroy();
  Rollback_on_failure leave_empty([&mesh] { mesh.destroy(); });
  return load();
}

} // namespace

// The one list that the look-ups, the messages and the loads go by. It is built at the first call
// and lives until the program ends, so the row pointers the look-ups return stay valid and may be
// compared with each other.
const std::vector<Mesh_format>& Mesh_formats::table()
{
  // The order counts: by_content takes the first certain row, else the first possible one. A null
  // writer marks a format that can be read but not written, as G is. Each opening error must hold
  // exactly one %s, since load uses it as the format string for the path.
  static const std::vector<Mesh_format> formats = {
      {"off",
       {"off"},
       "OFF",
       false,
       "ERROR loading %s in load_off_file in Point_set\n",
       by_head<Off_format::content>,
       read_off,
       write_text<Off_format::write_arrays>,
       {}},
      {"obj",
       {"obj"},
       "OBJ",
       false,
       "ERROR loading %s in load_obj_file in Point_set\n",
       by_head<Obj_format::content>,
       read_obj,
       write_obj,
       {}},
      {"g",
       {"g"},
       "G",
       false,
       "ERROR loading %s in load_g_file in Point_set\n",
       by_head<G_format::content>,
       read_g,
       nullptr,
       {}},
      {"ply",
       {"ply"},
       "PLY",
       true,
       "ERROR loading %s in load_mesh_file\n",
       by_head<Ply_format::content>,
       read_ply,
       write_ply,
       {"binary", "ascii"}},
      {"stl",
       {"stl"},
       "STL",
       true,
       "ERROR loading %s in load_mesh_file\n",
       Stl_format::content,
       read_stl,
       write_stl,
       {"binary", "ascii"}},
      {"gltf",
       {"gltf"},
       "glTF",
       true,
       "ERROR loading %s in load_mesh_file\n",
       Gltf_format::content,
       read_gltf,
       write_gltf<false>,
       {}},
      {"glb",
       {"glb"},
       "GLB",
       true,
       "ERROR loading %s in load_mesh_file\n",
       Gltf_format::content,
       read_gltf,
       write_gltf<true>,
       {}},
  };
  return formats;
}

// The name must match exactly, in lower case as in the table. Null when no row has it.
const Mesh_format* Mesh_formats::by_name(std::string_view name)
{
  for (const Mesh_format& format : table())
    if (name == format.name)
      return &format;
  return nullptr;
}

// Judged by the text of the path alone; the file need not exist. Null when there is no extension
// or no row knows it.
const Mesh_format* Mesh_formats::by_path(std::string_view path)
{
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: scans.v2/part has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return nullptr;
  // PART.OBJ is found as obj, and of several extensions the last one counts.
  const std::string extension = lower(path.substr(dot + 1));
  for (const Mesh_format& format : table())
    for (const char* known : format.extensions)
      if (extension == known)
        return &format;
  return nullptr;
}

// One certain row ends the search even if an earlier one was possible. Null means that no row
// accepts the content.
const Mesh_format* Mesh_formats::by_content(std::string_view head, std::uint64_t size)
{
  const Mesh_format* possible = nullptr;
  for (const Mesh_format& format : table()) {
    const Mesh_content content = format.content(head, size);
    if (content == Mesh_content::certain)
      return &format;
    if (content == Mesh_content::possible && possible == nullptr)
      possible = &format;
  }
  return possible;
}

// Gives the first extension of each row with its dot. With writable set the rows without a writer
// are left out, which drops .g.
std::vector<std::string> Mesh_formats::extensions(bool writable)
{
  std::vector<std::string> list;
  for (const Mesh_format& format : table())
    if (!writable || format.write != nullptr)
      list.push_back("." + std::string(format.extensions[0]));
  return list;
}

std::vector<std::string> Mesh_formats::names()
{
  std::vector<std::string> list;
  for (const Mesh_format& format : table())
    list.push_back(format.name);
  return list;
}

// Gives ".off .obj .g .ply .stl .gltf .glb", or the same without .g when writable is set.
std::string Mesh_formats::extension_list(bool writable)
{
  std::string list;
  for (const std::string& extension : extensions(writable))
    list += (list.empty() ? "" : " ") + extension;
  return list;
}

std::string Mesh_formats::name_list()
{
  return sentence(names());
}

// With a last_join of " or ", three words become "off, obj or g". The first word is tested for
// before the last, so a single word gets no join at all.
std::string Mesh_formats::sentence(const std::vector<std::string>& words, const char* last_join)
{
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? last_join : ", ") + words[i];
  return text;
}

// Skips blanks and whole comment lines: "# made by hand", a line end and "OFF 8" give OFF. The
// result is a view into the text and lives no longer than it; it is empty when no word is found.
std::string_view Mesh_formats::first_word(std::string_view text)
{
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && Text_scanner::is_space(text[i]))
      ++i;
    if (i == text.size())
      return {};
    // A # counts as a comment at the start of a word; inside one it is part of the word.
    if (text[i] != '#')
      break;
    const std::size_t end = text.find('\n', i);
    // The comment runs to the end of the text, so no word can follow.
    if (end == std::string_view::npos)
      return {};
    i = end + 1;
  }
  std::size_t end = i;
  while (end < text.size() && !Text_scanner::is_space(text[end]))
    ++end;
  return text.substr(i, end - i);
}

int Mesh_formats::utf_width(std::string_view text)
{
  // Past the end it gives 0x100, a value no byte has, so a short text fails the comparisons
  // without a separate length test.
  auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100u;
  };
  // The UTF-32 marks are tested first: the little-endian one, ff fe 00 00, begins with the UTF-16
  // mark ff fe and would be taken for it.
  if ((byte(0) == 0 && byte(1) == 0 && byte(2) == 0xfe && byte(3) == 0xff) ||
      (byte(0) == 0xff && byte(1) == 0xfe && byte(2) == 0 && byte(3) == 0))
    return 32;
  if ((byte(0) == 0xfe && byte(1) == 0xff) || (byte(0) == 0xff && byte(1) == 0xfe))
    return 16;
  // Zero bytes where the high bytes of ASCII characters stand: UTF-16 big- or little-endian,
  // UTF-32 big- or little-endian.
  const bool zero[4] = {byte(0) == 0, byte(1) == 0, byte(2) == 0, byte(3) == 0};
  // "OF" in little-endian UTF-16 is 4f 00 46 00: the zeros alternate, so bytes 0 and 2 agree, 1
  // and 3 agree, and the two pairs differ.
  if (text.size() >= 4 && zero[0] != zero[1] && zero[0] == zero[2] && zero[1] == zero[3])
    return 16;
  // "O" in little-endian UTF-32 is 4f 00 00 00: three zeros with the other byte at one end.
  // Requiring the two ends to differ rules out a lone byte in the middle.
  if (text.size() >= 4 && zero[0] + zero[1] + zero[2] + zero[3] == 3 && (zero[0] != zero[3]))
    return 32;
  return 0;
}

// The name's format is settled before the file is opened, as the opening error and the progress
// estimate both come from its row. The name returned is that of the format really read.
std::string Mesh_formats::load(const std::string& path, Mesh_object& mesh, Read_precision precision)
{
  return emptied_load(mesh, path, [&] {
    const Mesh_format* format = by_path(path);
    if (format == nullptr)
      quill_fail("ERROR in load_mesh_file, %s has none of the extensions %s\n", path.c_str(),
                 extension_list().c_str());
    Progress_task progress("loading", path, load_work(path, *format));
    Mesh_read read;
    {
      // The scanner lives in this block alone, so the text is gone before the finish step builds
      // its tables. A finish step must therefore hold no reference to the scanner and no view into
      // its bytes.
      Text_scanner in;
      if (!in.open(path))
        quill_fail(format->open_error, path.c_str());
      // Set before any number is read, since the readers parse through this scanner.
      in.set_precision(precision);
      read = read_with(in, path, format, mesh);
    }
    if (read.finish)
      read.finish(mesh);
    return read.display_name;
  });
}

// Here the format may be null, and then the content decides. The scanner belongs to the caller, so
// its text stays in memory during the finish step. The name takes the place of a path in the
// messages.
std::string Mesh_formats::load_text(Text_scanner& in, const std::string& name,
                                    const Mesh_format* format, Mesh_object& mesh,
                                    Read_precision precision)
{
  return emptied_load(mesh, name, [&] {
    in.set_precision(precision);
    Mesh_read read = read_with(in, name, format, mesh);
    if (read.finish)
      read.finish(mesh);
    return read.display_name;
  });
}

void Mesh_formats::keep_arrays(Mesh_arrays&& arrays, const std::string& path, Mesh_object& mesh)
{
  // Counted before the positions are moved out, as is has_polygons for the index below.
  const std::size_t vertices = arrays.positions.size() / 3;
  mesh.point_set.set_vertex(std::move(arrays.positions));
  const bool has_polygons = !arrays.index.empty();
  mesh.connectivity.set_index_polygon(std::move(arrays.index));
  // A file of points alone has no polygons to build tables for.
  if (has_polygons)
    mesh.connectivity.build_all_index();
  // Counted only where needed: the polygon tables may be left to their first use.
  auto polygons = [&mesh] { return static_cast<std::size_t>(mesh.polygon_number()); };

  // Values per vertex or per polygon into their slot, with the slot's type code.
  auto keep = [&](const std::vector<double>& values, int slot, int type, std::size_t n) {
    // The slot is sized to n while copy_values copies all of values, so a reader must hand over
    // exactly as many as its binding calls for: 8 vertices need 24 normal or 32 colour numbers.
    copy_values(values, typed_values(slot_of(mesh, slot), type, n, path));
  };
  if (arrays.normal_binding == Mesh_arrays::per_vertex)
    keep(arrays.normals, normal_slot, normals_per_vertex, 3 * vertices);
  else if (arrays.normal_binding == Mesh_arrays::per_polygon)
    keep(arrays.normals, normal_slot, normals_per_polygon, 3 * polygons());
  if (arrays.color_binding == Mesh_arrays::per_vertex)
    keep(arrays.colors, color_slot, colors_per_vertex, 4 * vertices);
  else if (arrays.color_binding == Mesh_arrays::per_polygon)
    keep(arrays.colors, color_slot, colors_per_polygon, 4 * polygons());
  // The pool and the pair numbers are stored in the slot's real list 0 and int list 2, where
  // arrays_of finds them again.
  if (!arrays.texture_corners.empty()) {
    mesh.set_intermediate_texture();
    Vector_parameter& slot = mesh.v_parameter[texture_slot];
    slot.resize_double(1);
    slot.get_double(0).resize(0);
    double_vector& pool = slot.get_double(0);
    if (arrays.texture_pairs.size() > INT_MAX)
      quill_fail("ERROR in load_mesh_file, %s holds more attribute values than a mesh holds\n",
                 path.c_str());
    pool.resize(static_cast<int>(arrays.texture_pairs.size()));
    // An empty pool has no element 0 whose address could be taken.
    if (pool.size() > 0)
      copy_values(arrays.texture_pairs, &pool[0]);
    slot.get_int(2).get_vector() = std::move(arrays.texture_corners);
  }
  mesh.materials = std::move(arrays.materials);
  mesh.polygon_materials = std::move(arrays.polygon_materials);
  // The empty test comes first, so a mesh without materials does not ask for its polygon count
  // here. A list of the wrong length is dropped whole, since there is no telling which polygon a
  // number belongs to.
  if (!mesh.polygon_materials.empty() && mesh.polygon_materials.size() != polygons())
    mesh.polygon_materials.clear();
  mesh.properties = std::move(arrays.properties);
}

// The way back from keep_arrays, for saving: it copies and leaves the mesh as it is. Normals and
// colours whose count does not fit are left out and their binding stays none, so a writer can
// trust the binding. The readers' precision is left at its default.
Mesh_arrays Mesh_formats::arrays_of(const Mesh_object& mesh)
{
  Mesh_arrays arrays;
  arrays.positions = mesh.point_set.get_vertex_vector();
  arrays.index.assign(mesh.get_index(), mesh.get_index() + mesh.size_index());
  arrays.polylines = mesh.get_polylines();
  const std::size_t vertices = static_cast<std::size_t>(mesh.get_vertex_number());
  // Counted from the -1 entries, so the count needs no polygon tables. For 0 1 2 -1 2 1 3 -1 there
  // are 2 polygons and 8 - 2 = 6 corners.
  const std::size_t polygons =
      static_cast<std::size_t>(std::count(arrays.index.begin(), arrays.index.end(), -1));
  const std::size_t corners = arrays.index.size() - polygons;
  const std::vector<Vector_parameter>& slots = mesh.v_parameter;
  // Copies real list 0 of a slot; a slot without real lists gives an empty result.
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
    // For 4 vertices, 2 polygons and 6 corners this is 12, 6 or 18 numbers.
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
    // Gathered anew in polygon order, so that the values follow the corners of the index without
    // gaps, however the slot arranges them.
    std::vector<double> colors;
    colors.reserve(4 * corners);
    const Vector_parameter& slot = slots[color_slot];
    // The slot must hold a first corner number for each polygon. As soon as something does not
    // fit, the loop stops and no colours are kept, not even those gathered so far.
    bool complete = slot.size_int() >= 2 && slot.size_int(1) == mesh.polygon_number();
    for (int p = 0; complete && p < mesh.polygon_number(); ++p) {
      const std::size_t first = static_cast<std::size_t>(slot.get_int(1, p));
      const std::size_t size = static_cast<std::size_t>(mesh.polygon_size(p));
      // Checked before the copy, which would otherwise run past the list: a quad whose first
      // corner is 3 needs 4 * (3 + 4) = 28 numbers.
      complete = 4 * (first + size) <= all.size();
      if (complete)
        colors.insert(colors.end(), all.begin() + 4 * first, all.begin() + 4 * (first + size));
    }
    if (complete) {
      arrays.colors = std::move(colors);
      arrays.color_binding = Mesh_arrays::per_corner;
    }
  }

  // Taken over without comparing them with the index; Mesh_arrays::texture_fits is the test for
  // that.
  if (mesh.texture_type() == texture_pairs_per_corner) {
    const Vector_parameter& slot = slots[texture_slot];
    arrays.texture_pairs = values_of(slot);
    if (slot.size_int() >= 3)
      arrays.texture_corners = slot.get_int(2).get_vector();
  }
  arrays.materials = mesh.materials;
  // Numbers that do not line up with the polygons are left out, while the material table itself is
  // still passed on.
  if (mesh.polygon_materials.size() == polygons)
    arrays.polygon_materials = mesh.polygon_materials;
  arrays.properties = mesh.properties;
  return arrays;
}

} // namespace quillmoor
