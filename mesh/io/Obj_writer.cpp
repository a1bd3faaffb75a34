// The OBJ writers: the saved-mesh layout and the arrays with their attributes and materials.
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Mesh_arrays.hpp"
#include "mesh/io/Mtl_format.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Saved_file_lines.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <vector>

namespace quillmoor
{

// Turns meshes held as flat arrays into OBJ text. Polygons arrive as one run of vertex numbers
// with -1 closing each, so the writers walk that run and derive line breaks and polygon numbers
// from the terminators. write_mesh sends point set and connectivity through write_polygon_lines,
// while write_arrays does its own walk because its corners may also name pairs and normals.
void Obj_format::write_polygon_lines(Text_writer& out, const Connectivity& connectivity)
{
  const int* index = connectivity.get_index();
  const int* stop = index + connectivity.size_index();
  while (index < stop) {
    out.text("f ");
    for (; index < stop && *index != -1; ++index) {
      // The 1LL makes the addition long long, so the largest int does not overflow.
      out.integer(*index + 1LL);
      out.text(" ");
    }
    out.text("\n");
    ++index;
  }
}

void Obj_format::write_mesh(Text_writer& out, const Mesh_object& mesh, const std::string& path)
{
  Saved_file_lines::write_header(out, mesh, path);
  Saved_file_lines::write_vertex_lines(out, mesh.point_set, "v ");
  write_polygon_lines(out, mesh.connectivity);
  Saved_file_lines::write_trailer(out, path);
}

// Each optional attribute is tested once up front, and the same flag governs both its value lines
// and the corners or usemtl lines that refer to it, so the two must stay in step.
void Obj_format::write_arrays(Text_writer& out, const Mesh_arrays& mesh,
                              const std::string& material_library)
{
  const bool colored = mesh.color_binding == Mesh_arrays::per_vertex &&
                       mesh.colors.size() == 4 * static_cast<std::size_t>(mesh.vertex_count());
  const bool with_materials = !material_library.empty() && !mesh.materials.empty();
  if (with_materials) {
    out.text("mtllib ");
    out.text(material_library);
    out.text("\n");
  }
  auto lines = [&out](const char* keyword, const std::vector<double>& values, std::size_t width) {
    // An incomplete group at the end of values is left out rather than read past the end.
    for (std::size_t i = 0; i + width <= values.size(); i += width) {
      out.text(keyword);
      for (std::size_t k = 0; k < width; ++k) {
        out.text(" ");
        out.exact(values[i + k]);
      }
      out.text("\n");
    }
  };
  if (colored) {
    for (std::size_t v = 0; 3 * v + 2 < mesh.positions.size(); ++v) {
      out.text("v");
      for (std::size_t k = 0; k < 6; ++k) {
        out.text(" ");
        // Colours have stride 4 against 3 for positions: for v = 2, k = 3 to 5 reads colors[8] to
        // colors[10] and passes over alpha at 11.
        out.exact(k < 3 ? mesh.positions[3 * v + k] : mesh.colors[4 * v + k - 3]);
      }
      out.text("\n");
    }
  } else {
    lines("v", mesh.positions, 3);
  }
  const bool texture = mesh.texture_fits();
  if (texture)
    lines("vt", mesh.texture_pairs, 2);
  const std::size_t polygons =
      static_cast<std::size_t>(std::count(mesh.index.begin(), mesh.index.end(), -1));
  // Indexed by normal_binding, so the entries must follow the order of its enumerators. For the
  // index 0 1 2 -1 2 1 3 -1 there are 2 polygons and 8 - 2 = 6 corners.
  const std::size_t wanted[] = {0, static_cast<std::size_t>(mesh.vertex_count()), polygons,
                                mesh.index.size() - polygons};
  const bool normals = mesh.normal_binding != Mesh_arrays::none &&
                       mesh.normals.size() == 3 * wanted[mesh.normal_binding];
  if (normals)
    lines("vn", mesh.normals, 3);
  const bool by_material = with_materials && mesh.polygon_materials.size() == polygons;
  int material = -1;
  std::size_t polygon = 0, corner = 0;
  for (std::size_t i = 0; i < mesh.index.size(); ++i) {
    if (mesh.index[i] == -1) {
      out.text("\n");
      ++polygon;
      continue;
    }
    const bool starts = i == 0 || mesh.index[i - 1] == -1;
    // The range tests keep name_of within materials. Polygon materials 0, 0, 1 give a usemtl
    // before the first and third faces.
    if (starts && by_material && mesh.polygon_materials[polygon] != material &&
        mesh.polygon_materials[polygon] >= 0 &&
        static_cast<std::size_t>(mesh.polygon_materials[polygon]) < mesh.materials.size()) {
      material = mesh.polygon_materials[polygon];
      out.text("usemtl ");
      out.text(Mtl_format::name_of(mesh.materials, static_cast<std::size_t>(material)));
      out.text("\n");
    }
    out.text(starts ? "f " : " ");
    out.integer(mesh.index[i] + 1LL);
    if (texture || normals)
      out.text("/");
    // texture_corners is read at i, so it has a slot for each terminator too, unlike per-corner
    // normals, which are counted by corner without them.
    if (texture)
      out.integer(mesh.texture_corners[i] + 1LL);
    if (normals) {
      const std::size_t n = mesh.normal_binding == Mesh_arrays::per_vertex    ? mesh.index[i]
                            : mesh.normal_binding == Mesh_arrays::per_polygon ? polygon
                                                                              : corner;
      // This second slash follows directly on the first when there are no pairs: vertex 4 with
      // normal 2 becomes 5//3.
      out.text("/");
      out.integer(static_cast<long long>(n) + 1);
    }
    ++corner;
  }
  // The polylines, one l record each, after the faces.
  for (std::size_t i = 0; i < mesh.polylines.size(); ++i) {
    if (mesh.polylines[i] == -1) {
      out.text("\n");
      continue;
    }
    out.text(i == 0 || mesh.polylines[i - 1] == -1 ? "l " : " ");
    out.integer(mesh.polylines[i] + 1LL);
  }
}

} // namespace quillmoor
