// make_data OUTDIR: writes the demo's data, generated from code and the same on every run:
// OUTDIR/meshes/dragon_0.off .. dragon_7.off (one creature at eight levels of detail, level 0
// the finest), OUTDIR/meshes/textured_quad.obj (the unit square with texture coordinates) and
// the six skybox and ground pictures OUTDIR/textures/XN.ppm .. YP.ppm. The meshes and pictures
// are written by the library's own writers (Mesh_object::save_off_file, Texture::export_ppm),
// so they are what the library writes; only the date line of the mesh files changes between
// runs. Each mesh is checked to be closed, two-manifold and facing outwards before it is
// written; the program ends with status 1 if one is not.
#include "mesh/Mesh_object.hpp"
#include "mesh/processing/Simplification.hpp"
#include "render/Texture.hpp"
#include "tools/Dragon_shape.hpp"
#include "tools/Scenery_pictures.hpp"
#include "tools/Tetra_surface.hpp"
#include "tools/Triangle_mesh.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{

const int level_number = 8;
// Triangles of level 0; each further level has 1 / 1.82 as many, rounded to an even count as
// every closed triangulated surface has, down to 152 at level 7. Few enough that the start
// view, with the viewer amid the herd, draws about 76,000 triangles, which Mesa's software
// renderer draws at more than 50 frames per second.
const int finest_triangles = 10000;
const double level_ratio = 1.82;
// Cell of the grid the surface is extracted from, in model units (the creature is about 3.4
// long): about 700,000 triangles before simplification.
const double surface_cell = 0.01;
// Model units to file units: the creature is about 0.34 long in the files; the demo's loader
// scales it by 11.
const double file_scale = 0.1;
const int ground_size = 512;

// The unit square (0, 0, 0)-(1, 1, 0) with one texture pair per corner, counter-clockwise seen
// from +z. Written as text: the library's OBJ writer writes no texture pairs. Nothing in it but
// the face line may begin with f: an OBJ face reader starts a face at any such word.
const char* const quad_obj = "# Quillmoor textured quad: unit square in the plane z = 0\n"
                             "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                             "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                             "f 1/1 2/2 3/3 4/4\n";

[[noreturn]] void give_up(const std::string& what)
{
  fprintf(stderr, "make_data: %s\n", what.c_str());
  exit(1);
}

void make_folder(const std::string& path)
{
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    give_up("cannot create " + path + ": " + strerror(errno));
}

void write_text(const std::string& path, const std::string& text)
{
  FILE* file = fopen(path.c_str(), "wb");
  bool written = file != nullptr && fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file == nullptr || fclose(file) != 0 || !written)
    give_up("cannot write " + path);
}

// Saved by the library's OFF writer, under the name given.
void save_off(const Triangle_mesh& triangles, const std::string& name, const std::string& path)
{
  Mesh_object mesh;
  for (const Vec3& p : triangles.vertices)
    mesh.point_set.add_vertex(p.x, p.y, p.z);
  for (size_t t = 0; t < triangles.triangles.size(); t += 3)
    mesh.connectivity.add_polygon(triangles.triangles[t], triangles.triangles[t + 1],
                                  triangles.triangles[t + 2]);
  mesh.build_connectivity_index();
  mesh.set_name(name);
  mesh.save_off_file(path);
}

// Saved by the library's PPM writer as path_without_extension + ".ppm"; each colour in [0, 1]
// becomes the nearest of 0..255.
void save_ppm(const Picture& picture, const std::string& path_without_extension)
{
  std::vector<unsigned char> rgba;
  rgba.reserve(4 * picture.pixels.size());
  auto byte = [](double v) {
    return static_cast<unsigned char>(std::clamp(int(std::lround(v * 255)), 0, 255));
  };
  for (const Rgb& c : picture.pixels)
    rgba.insert(rgba.end(), {byte(c.r), byte(c.g), byte(c.b), 255});
  Texture texture;
  texture.set_picture(picture.width, picture.height, rgba);
  if (texture.export_ppm(path_without_extension) != 0)
    give_up("cannot write " + path_without_extension + ".ppm");
}

// The dragon's surface reduced step by step by the library's lod_chain: level i has
// finest_triangles / level_ratio^i triangles.
void write_dragons(const std::string& folder)
{
  Dragon_shape dragon;
  auto field = [&dragon](Vec3 p) { return dragon.distance(p); };
  const Triangle_mesh surface =
      extract_tetra_surface(field, dragon.box_min(), dragon.box_max(), surface_cell);
  Mesh_object finest;
  for (const Vec3& p : surface.vertices)
    finest.add_vertex(p.x, p.y, p.z);
  for (size_t t = 0; t < surface.triangles.size(); t += 3)
    finest.add_polygon(surface.triangles[t], surface.triangles[t + 1], surface.triangles[t + 2]);
  finest.build_connectivity_index();
  std::vector<int> budgets;
  for (int level = 0; level < level_number; ++level)
    budgets.push_back(
        2 * static_cast<int>(std::lround(finest_triangles / std::pow(level_ratio, level) / 2)));
  const std::vector<Simplify_result> levels = lod_chain(finest, budgets);
  for (int level = 0; level < level_number; ++level) {
    const Mesh_object& reduced = levels[level].mesh;
    if (levels[level].triangles != budgets[level])
      give_up("level " + std::to_string(level) + " stops at " +
              std::to_string(levels[level].triangles) + " triangles");
    Triangle_mesh mesh;
    for (int v = 0; v < reduced.get_vertex_number(); ++v)
      mesh.vertices.push_back(file_scale * Vec3{reduced.get_vertex(v, 0), reduced.get_vertex(v, 1),
                                                reduced.get_vertex(v, 2)});
    for (int t = 0; t < reduced.polygon_number(); ++t)
      for (int c = 0; c < 3; ++c)
        mesh.triangles.push_back(reduced.get_index(t, c));
    Mesh_report r = check_mesh(mesh);
    printf("dragon_%d.off: %d vertices, %d triangles, genus %d, box (%.3f %.3f %.3f) to (%.3f "
           "%.3f %.3f)\n",
           level, r.vertices, r.triangles, r.genus(), r.lo.x, r.lo.y, r.lo.z, r.hi.x, r.hi.y,
           r.hi.z);
    if (!r.sound())
      give_up("level " + std::to_string(level) + " is not a closed outward manifold: " +
              std::to_string(r.bad_indices) + " bad indices, " + std::to_string(r.open_edges) +
              " open edges, " + std::to_string(r.repeated_edges) + " repeated edges, " +
              std::to_string(r.pinched_vertices) + " pinched vertices, volume " +
              std::to_string(r.volume));
    save_off(mesh, "Quillmoor dragon, level of detail " + std::to_string(level),
             folder + "/dragon_" + std::to_string(level) + ".off");
  }
}

// The ground first: the sky's land below the horizon starts from its mean colour. The five sky
// faces are independent and are rendered side by side.
void write_pictures(const std::string& folder)
{
  Picture ground = meadow_picture(ground_size);
  save_ppm(ground, folder + "/YN");
  const Sky sky(ground.mean());
  std::vector<std::thread> workers;
  for (const Sky_face& face : skybox_faces())
    workers.emplace_back(
        [&sky, face, &folder] { save_ppm(sky_picture(sky, face), folder + "/" + face.name); });
  for (std::thread& w : workers)
    w.join();
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
    give_up("usage: make_data OUTDIR");
  const std::string out = argv[1];
  make_folder(out);
  make_folder(out + "/meshes");
  make_folder(out + "/textures");
  std::thread pictures(write_pictures, out + "/textures");
  write_dragons(out + "/meshes");
  write_text(out + "/meshes/textured_quad.obj", quad_obj);
  pictures.join();
  return 0;
}
