// Runs one file reader of the library on one input file, for the fuzzer and the corpus replay.
//
//   fuzz_target <reader> <file>
//
// A reader that rejects the file ends the process with status 255, as the library does on
// any bad input; an accepted file ends with status 0. Whatever the readers accept is then
// put through checks that must hold for every accepted file (a picture written out reads back
// the same, a mesh saved and reloaded has the same vertices and polygons); a failed check
// aborts, so that the fuzzer sees it as a crash.
#include "mesh/Mesh_object.hpp"
#include "mesh/Mesh_object_loader.hpp"
#include "render/Drawable_mesh.hpp"
#include "render/Texture.hpp"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

[[noreturn]] void check_failed(const char* what)
{
  fprintf(stderr, "fuzz_target: %s\n", what);
  fflush(stdout);
  abort();
}

// A private folder for the files a check writes; the files named through file() and the
// folder itself are removed on return.
class Scratch_folder
{
public:
  Scratch_folder()
  {
    const char* tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillmoor_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      check_failed("cannot create a scratch folder");
    path = pattern;
  }
  ~Scratch_folder()
  {
    for (const std::string& name : files)
      unlink(name.c_str());
    rmdir(path.c_str());
  }
  Scratch_folder(const Scratch_folder&) = delete;
  Scratch_folder& operator=(const Scratch_folder&) = delete;

  std::string file(const std::string& name)
  {
    files.push_back(path + "/" + name);
    return files.back();
  }

private:
  std::string path;
  std::vector<std::string> files;
};

// Runs body in a child process. With must_succeed the child has to end with status 0;
// otherwise 0 and the library's failure status 255 are both accepted. Anything else (a
// signal, a sanitizer's status) aborts this process too.
void run_stage(const std::function<void()>& body, bool must_succeed, const char* what)
{
  fflush(stdout);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0)
    check_failed("fork failed");
  if (pid == 0) {
    // A stage must not outlive this process when the fuzzer kills it for taking too long.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
      _exit(0);
    body();
    fflush(stdout);
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    check_failed("waitpid failed");
  bool ok = WIFEXITED(status) &&
            (WEXITSTATUS(status) == 0 || (!must_succeed && WEXITSTATUS(status) == 255));
  if (!ok)
    check_failed(what);
}

bool ends_with(const std::string& text, const std::string& end)
{
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// PPM picture: the reader, sampling at the edges, outside [0, 1) and at coordinates that are
// huge or not finite (which must still read inside the picture), and a write-out that must
// read back to the same pixels.
int fuzz_ppm(const std::string& file)
{
  // load_picture picks the reader by the extension; any other one would test nothing.
  if (!ends_with(file, ".ppm")) {
    fprintf(stderr, "fuzz_target: a picture file must end in .ppm\n");
    return 2;
  }
  Texture picture;
  if (picture.load_picture(file) != 0)
    check_failed("load_picture refused a .ppm name");
  const int nx = picture.get_Nx();
  const int ny = picture.get_Ny();
  if (nx <= 0 || ny <= 0 || picture.get_depth() != 4 || picture.get_data() == nullptr)
    check_failed("a loaded picture has no pixels");

  const float coordinates[] = {0.0f,  0.5f,  0.999999f, 1.0f,     -0.25f,    7.75f,
                               -3.5f, 3e38f, -1e30f,    INFINITY, -INFINITY, NAN};
  float rgb[3];
  for (float u : coordinates)
    for (float v : coordinates) {
      picture.get_nearest_texel(u, v, rgb);
      for (float value : rgb)
        if (!(value >= 0.0f && value < 1.0f))
          check_failed("nearest texel outside [0, 1)");
      picture.get_linear_texel(u, v, rgb);
      for (float value : rgb)
        if (!(value >= 0.0f && value <= 255.0f))
          check_failed("bilinear texel outside [0, 255]");
    }

  Scratch_folder scratch;
  const std::string copy_file = scratch.file("copy.ppm");
  run_stage(
      [&] {
        std::string name = copy_file.substr(0, copy_file.size() - 4);
        if (picture.export_ppm(name) != 0)
          check_failed("export_ppm failed");
        Texture copy;
        copy.load_picture(copy_file);
        if (copy.get_Nx() != nx || copy.get_Ny() != ny ||
            memcmp(copy.get_data(), picture.get_data(), static_cast<size_t>(nx) * ny * 4) != 0)
          check_failed("an exported picture reads back different");
      },
      true, "an exported picture does not read back");
  return 0;
}

// What every mesh a reader accepts must satisfy: at least one polygon, every polygon of three
// corners or more, every corner a vertex of the mesh, and the fan triangulation sized to match.
void check_loaded_mesh(const Mesh_object& mesh)
{
  const int vertices = mesh.get_vertex_number();
  const int polygons = mesh.polygon_number();
  if (polygons <= 0)
    check_failed("a loaded mesh has no polygon");
  long triangles = 0;
  for (int k = 0; k < polygons; ++k) {
    std::vector<int> corners = mesh.get_index_of_polygon(k);
    if (corners.size() < 3 || static_cast<int>(corners.size()) != mesh.polygon_size(k))
      check_failed("a loaded polygon has fewer than three corners");
    for (int v : corners)
      if (v < 0 || v >= vertices)
        check_failed("a loaded polygon uses a vertex the mesh does not have");
    triangles += static_cast<long>(corners.size()) - 2;
  }
  if (mesh.get_triangle_number() != triangles)
    check_failed("the fan triangulation does not match the polygons");
}

// Flattens the mesh and checks the array sizes against its corner count.
void check_drawable(const Mesh_object& mesh)
{
  Drawable_mesh drawable;
  drawable.build_drawable(mesh);
  size_t corners = 0;
  for (int k = 0; k < mesh.polygon_number(); ++k)
    corners += mesh.get_index_of_polygon(k).size();
  auto holds = [corners](const std::vector<double>& values, size_t per_corner, bool optional) {
    return values.size() == per_corner * corners || (optional && values.empty());
  };
  if (!holds(drawable.point_set, 3, false) || !holds(drawable.normal, 3, true) ||
      !holds(drawable.color, 4, true) || !holds(drawable.texture, 2, true))
    check_failed("drawable arrays do not hold one entry per corner");
  size_t indexed = 0;
  for (int size : drawable.connectivity_polygons_size)
    indexed += static_cast<size_t>(size);
  if (drawable.connectivity_triangles.size() % 3 != 0 ||
      drawable.connectivity_quads.size() % 4 != 0 ||
      indexed != drawable.connectivity_polygons.size())
    check_failed("drawable index lists are not whole polygons");
  for (const std::vector<int>* list :
       {&drawable.connectivity_triangles, &drawable.connectivity_quads,
        &drawable.connectivity_polygons})
    for (int c : *list)
      if (c < 0 || static_cast<size_t>(c) >= corners)
        check_failed("a drawable index is not a corner");
}

bool same_coordinate(double saved, double loaded)
{
  if (std::isnan(saved) || std::isnan(loaded))
    return std::isnan(saved) && std::isnan(loaded);
  return saved == loaded || std::fabs(saved - loaded) <= 1e-6 * std::fabs(saved) + 1e-9;
}

// OFF mesh: the reader only.
int fuzz_off(const std::string& file)
{
  Mesh_object mesh;
  mesh.load_off_file(file);
  check_loaded_mesh(mesh);
  return 0;
}

// OBJ mesh and its texture pairs, then flattened for drawing (which ends the process when
// the texture lists do not line up with the polygons).
int fuzz_obj(const std::string& file)
{
  Mesh_object mesh;
  mesh.load_obj_file(file);
  check_loaded_mesh(mesh);
  Mesh_object_loader loader;
  loader.load_obj_texture(file, &mesh);
  run_stage([&] { check_drawable(mesh); }, false, "drawing a textured mesh");
  return 0;
}

// G mesh: the reader only.
int fuzz_g(const std::string& file)
{
  Mesh_object mesh;
  mesh.load_g_file(file);
  check_loaded_mesh(mesh);
  return 0;
}

// COFF colours read after the OFF mesh of the same file, then flattened for drawing.
int fuzz_coff(const std::string& file)
{
  Mesh_object mesh;
  mesh.load_off_file(file);
  check_loaded_mesh(mesh);
  Mesh_object_loader loader;
  loader.load_color_per_vertex_coff(file, &mesh);
  if (mesh.color_type() != 1)
    check_failed("COFF colours are not per vertex");
  double r, g, b, a;
  for (int v = 0; v < mesh.get_vertex_number(); ++v)
    if (mesh.get_per_vertex_color(v, &r, &g, &b, &a) != 0)
      check_failed("a vertex of a COFF mesh has no colour");
  run_stage([&] { check_drawable(mesh); }, true, "drawing a coloured mesh");
  return 0;
}

// An OFF mesh through the processing chain: normals per vertex and per corner (each of which
// may end the process on a mesh they do not apply to, with the library's message), each
// flattened for drawing; then triangulation, a save and a reload that must give the same mesh.
int fuzz_mesh(const std::string& file)
{
  Mesh_object mesh;
  mesh.load_off_file(file);
  check_loaded_mesh(mesh);
  run_stage(
      [&] {
        mesh.build_normal_per_vertex();
        check_drawable(mesh);
      },
      false, "per-vertex normals");
  run_stage(
      [&] {
        mesh.build_normal_intermediate(0.5);
        check_drawable(mesh);
      },
      false, "per-corner normals");

  Scratch_folder scratch;
  const std::string saved_file = scratch.file("saved.off");
  run_stage(
      [&] {
        mesh.triangulate();
        check_loaded_mesh(mesh);
        for (int k = 0; k < mesh.polygon_number(); ++k)
          if (mesh.polygon_size(k) != 3)
            check_failed("triangulate left a polygon that is no triangle");
        check_drawable(mesh);
        mesh.save_off_file(saved_file);
        Mesh_object loaded;
        loaded.load_off_file(saved_file);
        if (loaded.get_vertex_number() != mesh.get_vertex_number() ||
            loaded.polygon_number() != mesh.polygon_number())
          check_failed("a saved mesh reads back with other counts");
        for (int k = 0; k < mesh.polygon_number(); ++k)
          if (loaded.get_index_of_polygon(k) != mesh.get_index_of_polygon(k))
            check_failed("a saved mesh reads back with other polygons");
        for (int v = 0; v < mesh.get_vertex_number(); ++v)
          for (int d = 0; d < 3; ++d)
            if (!same_coordinate(mesh.get_vertex(v, d), loaded.get_vertex(v, d)))
              check_failed("a saved mesh reads back with other coordinates");
      },
      true, "a triangulated mesh does not save and read back");
  return 0;
}

struct Reader {
  const char* name;
  int (*run)(const std::string& file);
};

const Reader readers[] = {
    {"off", fuzz_off},   {"obj", fuzz_obj},   {"g", fuzz_g},
    {"coff", fuzz_coff}, {"mesh", fuzz_mesh}, {"ppm", fuzz_ppm},
};

} // namespace

int main(int argc, char** argv)
{
  if (argc == 3)
    for (const Reader& reader : readers)
      if (strcmp(argv[1], reader.name) == 0)
        return reader.run(argv[2]);
  fprintf(stderr, "usage: fuzz_target <reader> <file>; readers:");
  for (const Reader& reader : readers)
    fprintf(stderr, " %s", reader.name);
  fprintf(stderr, "\n");
  return 2;
}
