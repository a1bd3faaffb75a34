// Runs one file reader of the library on one input file, for the fuzzer and the corpus replay.
//
//   fuzz_target [--threads N] <reader> <file>
//   fuzz_target [--threads N] --throw <reader> <file>...
//
// A reader that rejects the file ends the process with status 255, as the library does on
// any bad input; an accepted file ends with status 0. Whatever the readers accept is then
// put through checks that must hold for every accepted file (a picture written out reads back
// the same, a mesh saved and reloaded has the same vertices and polygons); a failed check
// aborts, so that the fuzzer sees it as a crash.
//
// With --throw the library throws its failures instead, and every file is run in this one
// process, the stages included. For each file one line is printed: the status the default
// mode ends with (0 or 255), then the length and the FNV-1a hash of the text the default mode
// prints (the warnings and failure lines, rebuilt from the warning handler and the exceptions)
// and the file. A load that throws must leave its object empty and usable.
//
// With --threads N the library's parallel steps run on N threads and cut even the smallest
// file into N parts, as the tests do; the results must not change.
//
//   fuzz_target --compare N <reader> <file>
//
// loads the file twice in this process, with the library throwing its failures: on one thread,
// then on N threads with the file cut into N parts. The outcomes must be the same, or the
// process aborts: the same mesh (positions bit for bit, polygons, attributes, triangulation and
// both rings of every vertex), or the same failure after the same warnings. Status 0 either way.
#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/Mesh_object_loader.hpp"
#include "mesh/io/Mesh_formats.hpp"
#include "mesh/io/Mtl_format.hpp"
#include "render/Drawable_mesh.hpp"
#include "render/Texture.hpp"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Set by --throw.
bool throw_mode = false;
// In throw mode: what the default mode would have printed so far for the current file.
std::string transcript;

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
// In throw mode the body runs in this process, and a Failure counts as the child's status 255.
void run_stage(const std::function<void()>& body, bool must_succeed, const char* what)
{
  if (throw_mode) {
    try {
      body();
    } catch (const quillmoor::Failure& failure) {
      transcript += failure.what();
      transcript += '\n';
      if (must_succeed)
        check_failed(what);
    }
    return;
  }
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

// Runs load; in throw mode a load that throws must leave the mesh empty, as after destroy(),
// and able to take a triangle, before the Failure goes on.
void load_mesh(Mesh_object& mesh, const std::function<void()>& load)
{
  if (!throw_mode) {
    load();
    return;
  }
  try {
    load();
  } catch (const quillmoor::Failure&) {
    if (mesh.get_vertex_number() != 0 || mesh.size_index() != 0 || mesh.polygon_number() != 0 ||
        !mesh.v_parameter.empty() || mesh.get_name() != "NO_NAME" || !mesh.materials.empty() ||
        !mesh.polygon_materials.empty())
      check_failed("a failed load left part of a mesh");
    mesh.add_vertex(0, 0, 0);
    mesh.add_vertex(1, 0, 0);
    mesh.add_vertex(0, 1, 0);
    mesh.add_polygon(0, 1, 2);
    mesh.build_connectivity_index();
    if (mesh.polygon_number() != 1 || mesh.get_triangle_number() != 1)
      check_failed("a mesh is not usable after a failed load");
    throw;
  }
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
  int loaded = -1;
  try {
    loaded = picture.load_picture(file);
  } catch (const quillmoor::Failure&) {
    if (picture.get_data() != nullptr || picture.get_Nx() != -1 || picture.get_Ny() != -1 ||
        picture.get_depth() != 0)
      check_failed("a failed load left part of a picture");
    throw;
  }
  if (loaded != 0)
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

// What every mesh a reader accepts must satisfy: every polygon of three corners or more, every
// corner a vertex of the mesh, and the fan triangulation sized to match (a file without
// polygons gives none, and no triangles).
void check_loaded_mesh(const Mesh_object& mesh)
{
  const int vertices = mesh.get_vertex_number();
  const int polygons = mesh.polygon_number();
  if (polygons < 0)
    check_failed("a loaded mesh has a negative polygon count");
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

// The mesh that read (a text reader of Mesh_object) makes of file, loaded as load_mesh does and
// checked as check_loaded_mesh does.
Mesh_object read_mesh(int (Mesh_object::*read)(const std::string&), const std::string& file)
{
  Mesh_object mesh;
  load_mesh(mesh, [&] { (mesh.*read)(file); });
  check_loaded_mesh(mesh);
  return mesh;
}

// OFF or G mesh (load_off_file, load_g_file): the reader only.
template <int (Mesh_object::*read)(const std::string&)> int fuzz_reader(const std::string& file)
{
  read_mesh(read, file);
  return 0;
}

std::string file_text(const std::string& file)
{
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one load in the throwing mode gives: its failure line, or the polygons and the texture
// slot (dropped, as load_mesh_file drops it, when its lists do not line up with the polygons).
struct Obj_outcome {
  std::string failure;
  std::vector<int> index, pair_numbers;
  std::vector<double> pairs;
  bool operator!=(const Obj_outcome& o) const
  {
    return failure != o.failure || index != o.index || pair_numbers != o.pair_numbers ||
           pairs.size() != o.pairs.size() ||
           (!pairs.empty() &&
            std::memcmp(pairs.data(), o.pairs.data(), pairs.size() * sizeof(double)) != 0);
  }
};

Obj_outcome obj_outcome(const std::function<void(Mesh_object&)>& load)
{
  const quillmoor::Failure_handler previous = quillmoor::throw_on_failure();
  Obj_outcome outcome;
  Mesh_object mesh;
  try {
    load(mesh);
  } catch (const quillmoor::Failure& failure) {
    outcome.failure = failure.what();
  }
  quillmoor::set_failure_handler(previous);
  if (!outcome.failure.empty())
    return outcome;
  outcome.index.assign(mesh.get_index(), mesh.get_index() + mesh.size_index());
  if (mesh.texture_type() == 0) {
    outcome.pair_numbers = mesh.v_parameter[2].get_int(2).get_vector();
    const double_vector& pool = mesh.v_parameter[2].get_double(0);
    for (int i = 0; i < pool.size(); ++i)
      outcome.pairs.push_back(pool[i]);
  }
  auto polygons = [](const std::vector<int>& list) {
    return std::count(list.begin(), list.end(), -1);
  };
  if (polygons(outcome.pair_numbers) != polygons(outcome.index) || outcome.pairs.empty()) {
    outcome.pair_numbers.clear();
    outcome.pairs.clear();
  }
  return outcome;
}

void check_exact_round_trip(const std::string& file, const std::string& extension);

// load_mesh_file reads the text (as an .obj file) into the polygons and texture that
// load_obj_file and load_obj_texture give, or fails with the same line.
void check_obj_mesh_file(const std::string& file)
{
  run_stage(
      [&] {
        Scratch_folder scratch;
        const std::string copy = scratch.file("text.obj");
        {
          std::ofstream out(copy, std::ios::binary);
          out << file_text(file);
        }
        const Obj_outcome members = obj_outcome([&](Mesh_object& mesh) {
          mesh.load_obj_file(copy);
          Mesh_object_loader().load_obj_texture(copy, &mesh);
        });
        // The entry's warnings name the scratch copy, whose folder differs from run to run:
        // they are left out of the output (the members' warnings stand for the text's).
        Warning_handler earlier = set_warning_handler([](const std::string&) {});
        const Obj_outcome entry =
            obj_outcome([&](Mesh_object& mesh) { mesh.load_mesh_file(copy); });
        set_warning_handler(earlier);
        // Text that is another format, and the normals, which the members do not read.
        const std::string text = file_text(copy);
        const std::string_view head =
            std::string_view(text).substr(0, quillmoor::Mesh_formats::content_head_bytes);
        const quillmoor::Mesh_format* content =
            quillmoor::Mesh_formats::by_content(head, text.size());
        if ((content != nullptr && std::string(content->name) != "obj" &&
             content->content(head, text.size()) == quillmoor::Mesh_content::certain) ||
            quillmoor::Mesh_formats::utf_width(head) != 0 ||
            (members.failure.empty() && entry.failure.find("load_mesh_file") != std::string::npos))
          return;
        if (members != entry)
          check_failed("load_mesh_file reads an OBJ file otherwise than the OBJ members");
      },
      true, "load_mesh_file reads an OBJ file otherwise than the OBJ members");
}

// OBJ mesh and its texture pairs, then flattened for drawing (which ends the process when
// the texture lists do not line up with the polygons); and the same text through
// load_mesh_file.
int fuzz_obj(const std::string& file)
{
  check_obj_mesh_file(file);
  check_exact_round_trip(file, ".obj");
  Mesh_object mesh = read_mesh(&Mesh_object::load_obj_file, file);
  Mesh_object_loader loader;
  load_mesh(mesh, [&] { loader.load_obj_texture(file, &mesh); });
  run_stage([&] { check_drawable(mesh); }, false, "drawing a textured mesh");
  return 0;
}

// COFF colours read after the OFF mesh of the same file, then flattened for drawing.
int fuzz_coff(const std::string& file)
{
  Mesh_object mesh = read_mesh(&Mesh_object::load_off_file, file);
  Mesh_object_loader loader;
  load_mesh(mesh, [&] { loader.load_color_per_vertex_coff(file, &mesh); });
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
// flattened for drawing; then triangulation (of a mesh with polygons), a save and a reload
// that must give the same mesh. Each stage works on its own copy of the loaded mesh, as its
// child process does.
int fuzz_mesh(const std::string& file)
{
  const Mesh_object loaded_mesh = read_mesh(&Mesh_object::load_off_file, file);
  check_exact_round_trip(file, ".off");
  run_stage(
      [&] {
        Mesh_object mesh = loaded_mesh;
        mesh.build_normal_per_vertex();
        check_drawable(mesh);
      },
      false, "per-vertex normals");
  run_stage(
      [&] {
        Mesh_object mesh = loaded_mesh;
        mesh.build_normal_intermediate(0.5);
        check_drawable(mesh);
      },
      false, "per-corner normals");

  Scratch_folder scratch;
  const std::string saved_file = scratch.file("saved.off");
  run_stage(
      [&] {
        Mesh_object mesh = loaded_mesh;
        if (mesh.polygon_number() > 0)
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

// Two values the same, bit for bit except that any NaN matches any NaN.
bool identical(double a, double b)
{
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

bool identical(const std::vector<double>& a, const std::vector<double>& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!identical(a[i], b[i]))
      return false;
  return true;
}

// Positions, polygons and the values of every attribute, per vertex, polygon or corner.
struct Mesh_values {
  std::vector<double> positions;
  std::vector<std::vector<int>> polygons;
  int normal_type, color_type, texture_type;
  std::vector<double> attributes;
};

Mesh_values values_of(const Mesh_object& mesh)
{
  Mesh_values m{mesh.point_set.get_vertex_vector(),
                {},
                mesh.normal_type(),
                mesh.color_type(),
                mesh.texture_type(),
                {}};
  for (int k = 0; k < mesh.polygon_number(); ++k)
    m.polygons.push_back(mesh.get_index_of_polygon(k));
  const int vertices = mesh.get_vertex_number();
  std::vector<double>& a = m.attributes;
  for (int k = 0; m.normal_type == 2 && k < vertices; ++k) {
    const V_3D n = mesh.get_vertex_normal(k);
    a.insert(a.end(), {n.x, n.y, n.z});
  }
  for (int k = 0; m.normal_type == 1 && k < mesh.polygon_number(); ++k) {
    const V_3D n = mesh.get_polygon_normal(k);
    a.insert(a.end(), {n.x, n.y, n.z});
  }
  double r, g, b, alpha;
  for (int k = 0; m.color_type == 1 && k < vertices; ++k) {
    if (mesh.get_per_vertex_color(k, &r, &g, &b, &alpha) != 0)
      check_failed("a vertex has no colour");
    a.insert(a.end(), {r, g, b, alpha});
  }
  for (int k = 0; m.color_type == 2 && k < mesh.polygon_number(); ++k) {
    if (mesh.get_per_polygon_color(k, &r, &g, &b, &alpha) != 0)
      check_failed("a polygon has no colour");
    a.insert(a.end(), {r, g, b, alpha});
  }
  if (m.texture_type == 0) {
    // Read from the slot directly: get_intermediate_texture refuses corners numbered beyond
    // the vertex count.
    const Vector_parameter& slot = mesh.v_parameter[2];
    const std::vector<int>& corners = slot.get_int(2).get_vector();
    const double_vector& pool = slot.get_double(0);
    if (corners.size() != static_cast<size_t>(mesh.size_index()))
      check_failed("texture corners do not line up with the polygons");
    for (size_t i = 0; i < corners.size(); ++i) {
      if ((corners[i] == -1) != (mesh.get_index(static_cast<int>(i)) == -1))
        check_failed("texture corners do not line up with the polygons");
      if (corners[i] == -1)
        continue;
      if (corners[i] < 0 || 2LL * corners[i] + 1 >= pool.size())
        check_failed("a texture corner names no pair");
      a.insert(a.end(), {pool[2 * corners[i]], pool[2 * corners[i] + 1]});
    }
  }
  return m;
}

void check_same(const Mesh_values& saved, const Mesh_values& loaded, bool attributes)
{
  if (!identical(saved.positions, loaded.positions))
    check_failed("a saved mesh reads back with other positions");
  if (saved.polygons != loaded.polygons)
    check_failed("a saved mesh reads back with other polygons");
  if (attributes &&
      (saved.normal_type != loaded.normal_type || saved.color_type != loaded.color_type ||
       saved.texture_type != loaded.texture_type ||
       !identical(saved.attributes, loaded.attributes)))
    check_failed("a saved mesh reads back with other attributes");
}

// The text (as a file of the extension) read as doubles by load_mesh_file, which may refuse it,
// then saved for exact readers: the saved file reads back with the same doubles, polygons and
// attributes. Run in the throwing mode, without output (the copy's name differs from run to
// run).
void check_exact_round_trip(const std::string& file, const std::string& extension)
{
  Scratch_folder scratch;
  const std::string copy = scratch.file("text" + extension);
  const std::string saved = scratch.file("exact" + extension);
  scratch.file("exact.mtl");
  {
    std::ofstream out(copy, std::ios::binary);
    out << file_text(file);
  }
  const quillmoor::Failure_handler previous = quillmoor::throw_on_failure();
  const Warning_handler earlier = set_warning_handler([](const std::string&) {});
  Mesh_object mesh, again;
  bool written = false;
  try {
    mesh.load_mesh_file(copy, Read_precision::exact);
    mesh.save_mesh_file(saved, false, Read_precision::exact);
    written = true;
    again.load_mesh_file(saved, Read_precision::exact);
  } catch (const quillmoor::Failure&) {
    if (written)
      check_failed("a mesh saved for exact readers cannot be read");
  }
  set_warning_handler(earlier);
  quillmoor::set_failure_handler(previous);
  if (written)
    check_same(values_of(mesh), values_of(again), true);
}

// Every polygon of three corners or more, every corner a vertex; no polygon at all is allowed.
void check_polygons(const Mesh_object& mesh)
{
  for (int k = 0; k < mesh.polygon_number(); ++k) {
    std::vector<int> corners = mesh.get_index_of_polygon(k);
    if (corners.size() < 3)
      check_failed("a loaded polygon has fewer than three corners");
    for (int v : corners)
      if (v < 0 || v >= mesh.get_vertex_number())
        check_failed("a loaded polygon uses a vertex the mesh does not have");
  }
}

// A mesh file through load_mesh_file (whose extension, that of the format table's row of that
// name, the file must have), then saved in binary and in ASCII, each of which must read back the
// same.
int fuzz_mesh_file(const std::string& file, const char* format, bool attributes)
{
  const std::string extension =
      std::string(".") + quillmoor::Mesh_formats::by_name(format)->extensions[0];
  if (!ends_with(file, extension)) {
    fprintf(stderr, "fuzz_target: the file must end in %s\n", extension.c_str());
    return 2;
  }
  // STL holds triangles only: the fan of each polygon from its first corner.
  auto values_to_compare = [attributes](const Mesh_object& mesh) {
    Mesh_values values = values_of(mesh);
    if (!attributes) {
      std::vector<std::vector<int>> triangles;
      for (const std::vector<int>& polygon : values.polygons)
        for (size_t j = 2; j < polygon.size(); ++j)
          triangles.push_back({polygon[0], polygon[j - 1], polygon[j]});
      values.polygons = triangles;
    }
    return values;
  };
  Mesh_object mesh;
  load_mesh(mesh, [&] { mesh.load_mesh_file(file); });
  check_polygons(mesh);
  const Mesh_values loaded = values_to_compare(mesh);
  if (mesh.polygon_number() > 0)
    run_stage([&] { check_drawable(mesh); }, false, "drawing a loaded mesh");
  Scratch_folder scratch;
  for (bool ascii : {false, true}) {
    const std::string saved_file = scratch.file(ascii ? "ascii" + extension : "binary" + extension);
    run_stage(
        [&] {
          mesh.save_mesh_file(saved_file, ascii);
          Mesh_object again;
          again.load_mesh_file(saved_file);
          check_same(loaded, values_of(again), attributes);
        },
        true, "a saved mesh does not read back");
  }
  // Read as doubles, saved for exact readers and read so again, the same doubles (binary STL
  // holds floats: STL as text only).
  Mesh_object exact;
  load_mesh(exact, [&] { exact.load_mesh_file(file, Read_precision::exact); });
  check_polygons(exact);
  const Mesh_values exact_loaded = values_to_compare(exact);
  for (bool ascii : {false, true}) {
    if (!attributes && !ascii)
      continue;
    const std::string saved_file =
        scratch.file(ascii ? "exact" + extension : "exact_binary" + extension);
    run_stage(
        [&] {
          exact.save_mesh_file(saved_file, ascii, Read_precision::exact);
          Mesh_object again;
          again.load_mesh_file(saved_file, Read_precision::exact);
          check_same(exact_loaded, values_of(again), attributes);
        },
        true, "a mesh saved for exact readers does not read back");
  }
  return 0;
}

// PLY mesh with its attributes.
int fuzz_ply(const std::string& file)
{
  return fuzz_mesh_file(file, "ply", true);
}

// STL mesh: welded triangles (or polygons) of floats; no attributes.
int fuzz_stl(const std::string& file)
{
  return fuzz_mesh_file(file, "stl", false);
}

// glTF mesh (JSON or GLB by content, either extension): the mesh and its materials, drawn,
// then saved as GLB and read back with the same counts, materials and positions (in single
// precision, as glTF holds them).
int fuzz_gltf(const std::string& file)
{
  if (!ends_with(file, ".gltf") && !ends_with(file, ".glb")) {
    fprintf(stderr, "fuzz_target: the file must end in .gltf or .glb\n");
    return 2;
  }
  Mesh_object mesh;
  load_mesh(mesh, [&] { mesh.load_mesh_file(file); });
  check_polygons(mesh);
  if (!mesh.polygon_materials.empty() &&
      mesh.polygon_materials.size() != static_cast<size_t>(mesh.polygon_number()))
    check_failed("the material numbers do not line up with the polygons");
  for (int m : mesh.polygon_materials)
    if (m < -1 || m >= static_cast<int>(mesh.materials.size()))
      check_failed("a polygon names a material the mesh does not have");
  if (mesh.polygon_number() > 0)
    run_stage([&] { check_drawable(mesh); }, false, "drawing a loaded mesh");
  // The pictures lie outside the scratch folder, whose name changes from run to run: the save
  // would warn with that name.
  for (Mesh_material& m : mesh.materials)
    m.texture_path.clear();
  Scratch_folder scratch;
  const std::string saved_file = scratch.file("saved.glb");
  run_stage(
      [&] {
        mesh.save_mesh_file(saved_file);
        Mesh_object again;
        again.load_mesh_file(saved_file);
        if (again.polygon_number() != mesh.polygon_number() ||
            again.materials.size() != mesh.materials.size())
          check_failed("a saved glTF mesh reads back with other counts");
        if (mesh.polygon_number() > 0)
          for (int k = 0; k < mesh.polygon_number(); ++k)
            for (int j = 0; j < mesh.polygon_size(k); ++j)
              for (int d = 0; d < 3; ++d) {
                const double a = static_cast<float>(mesh.get_vertex(mesh.get_index(k, j), d));
                const double b = again.get_vertex(again.get_index(k, j), d);
                if (!identical(a, b))
                  check_failed("a saved glTF mesh reads back with other positions");
              }
      },
      true, "a saved glTF mesh does not read back");
  return 0;
}

// MTL material library: the materials, written out and read back the same.
int fuzz_mtl(const std::string& file)
{
  std::vector<Mesh_material> materials;
  if (!Mtl_format::read(file, materials)) {
    fprintf(stderr, "fuzz_target: %s cannot be opened\n", file.c_str());
    return 2;
  }
  Scratch_folder scratch;
  const std::string saved_file = scratch.file("saved.mtl");
  run_stage(
      [&] {
        if (!Mtl_format::write(saved_file, materials))
          check_failed("a material library cannot be written");
        std::vector<Mesh_material> again;
        if (!Mtl_format::read(saved_file, again) || again.size() != materials.size())
          check_failed("a written material library reads back with another count");
        for (size_t k = 0; k < materials.size(); ++k) {
          if (again[k].name != Mtl_format::name_of(materials, k))
            check_failed("a written material reads back with another name");
          for (int c = 0; c < 4; ++c)
            if (!identical(again[k].base_color[c], materials[k].base_color[c]))
              check_failed("a written material reads back with another colour");
          if (again[k].texture_path.empty() != materials[k].texture_path.empty())
            check_failed("a written material reads back with another picture");
        }
      },
      true, "a written material library does not read back");
  return 0;
}

struct Reader {
  const char* name;
  int (*run)(const std::string& file);
};

const Reader readers[] = {
    {"off", fuzz_reader<&Mesh_object::load_off_file>},
    {"obj", fuzz_obj},
    {"g", fuzz_reader<&Mesh_object::load_g_file>},
    {"coff", fuzz_coff},
    {"mesh", fuzz_mesh},
    {"ppm", fuzz_ppm},
    {"ply", fuzz_ply},
    {"stl", fuzz_stl},
    {"gltf", fuzz_gltf},
    {"mtl", fuzz_mtl},
};

// --compare: what one load gives, mesh or failure.
struct Load_outcome {
  std::string transcript;
  std::vector<double> positions;
  std::vector<std::vector<int>> polygons;
  // Every list of every attribute slot, as stored.
  std::vector<std::vector<int>> slot_ints;
  std::vector<std::vector<double>> slot_doubles;
  std::vector<int> triangles;
  std::vector<std::vector<int>> polygon_rings, one_rings;
};

// The loads of each mesh reader, as the readers above run them; the empty function for a reader
// that has no parallel step.
std::function<void(Mesh_object&, const std::string&)> load_of(const std::string& reader)
{
  if (reader == "off" || reader == "mesh")
    return [](Mesh_object& mesh, const std::string& file) { mesh.load_off_file(file); };
  if (reader == "g")
    return [](Mesh_object& mesh, const std::string& file) { mesh.load_g_file(file); };
  if (reader == "obj")
    return [](Mesh_object& mesh, const std::string& file) {
      mesh.load_obj_file(file);
      Mesh_object_loader().load_obj_texture(file, &mesh);
    };
  if (reader == "coff")
    return [](Mesh_object& mesh, const std::string& file) {
      mesh.load_off_file(file);
      Mesh_object_loader().load_color_per_vertex_coff(file, &mesh);
    };
  if (reader == "ply" || reader == "stl" || reader == "gltf")
    return [](Mesh_object& mesh, const std::string& file) { mesh.load_mesh_file(file); };
  return {};
}

Load_outcome load_outcome(const std::function<void(Mesh_object&, const std::string&)>& load,
                          const std::string& file)
{
  Load_outcome outcome;
  transcript.clear();
  Mesh_object mesh;
  try {
    load(mesh, file);
  } catch (const quillmoor::Failure& failure) {
    outcome.transcript = transcript + failure.what();
    return outcome;
  }
  outcome.transcript = transcript;
  outcome.positions = mesh.point_set.get_vertex_vector();
  for (int k = 0; k < mesh.polygon_number(); ++k)
    outcome.polygons.push_back(mesh.get_index_of_polygon(k));
  for (const Vector_parameter& slot : mesh.v_parameter) {
    for (int k = 0; k < slot.size_int(); ++k)
      outcome.slot_ints.push_back(slot.get_int(k).get_vector());
    for (int k = 0; k < slot.size_double(); ++k) {
      const double_vector& values = slot.get_double(k);
      std::vector<double>& list = outcome.slot_doubles.emplace_back();
      for (int i = 0; i < values.size(); ++i)
        list.push_back(values[i]);
    }
  }
  const int vertices = mesh.get_vertex_number();
  if (mesh.polygon_number() > 0) {
    const int* triangles = mesh.get_index_triangulated();
    outcome.triangles.assign(triangles, triangles + 3 * mesh.get_triangle_number());
    for (int v = 0; v < vertices; ++v) {
      outcome.polygon_rings.push_back(mesh.get_polygon_ring(v).get_vector());
      outcome.one_rings.push_back(mesh.get_one_ring(v).get_vector());
    }
  }
  return outcome;
}

int run_compare(int threads, const std::string& reader, const std::string& file)
{
  const auto load = load_of(reader);
  if (!load) {
    fprintf(stderr, "fuzz_target: --compare knows the mesh readers only\n");
    return 2;
  }
  quillmoor::throw_on_failure();
  quillmoor::set_warning_handler([](const std::string& line) { transcript += line; });
  Thread_pool::set_threads(1);
  Thread_pool::set_split_small_work(false);
  const Load_outcome one = load_outcome(load, file);
  Thread_pool::set_threads(threads);
  Thread_pool::set_split_small_work(true);
  const Load_outcome many = load_outcome(load, file);
  if (one.transcript != many.transcript)
    check_failed("threads change the failure or the warnings of a load");
  if (!identical(one.positions, many.positions) || one.polygons != many.polygons ||
      one.slot_ints != many.slot_ints || one.slot_doubles.size() != many.slot_doubles.size() ||
      !std::equal(one.slot_doubles.begin(), one.slot_doubles.end(), many.slot_doubles.begin(),
                  [](const std::vector<double>& a, const std::vector<double>& b) {
                    return identical(a, b);
                  }))
    check_failed("threads change the loaded mesh");
  if (one.triangles != many.triangles || one.polygon_rings != many.polygon_rings ||
      one.one_rings != many.one_rings)
    check_failed("threads change the derived tables");
  return 0;
}

unsigned long long fnv1a(const std::string& text)
{
  unsigned long long hash = 14695981039346656037ull;
  for (unsigned char c : text)
    hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// --throw: every file through the reader in this process, one line of results per file.
int run_throwing(const Reader& reader, int count, char** files)
{
  quillmoor::throw_on_failure();
  quillmoor::set_warning_handler([](const std::string& line) { transcript += line; });
  for (int i = 0; i < count; ++i) {
    transcript.clear();
    int status = 0;
    try {
      status = reader.run(files[i]);
    } catch (const quillmoor::Failure& failure) {
      transcript += failure.what();
      transcript += '\n';
      status = 255;
    }
    printf("%d %zu %016llx %s\n", status, transcript.size(), fnv1a(transcript), files[i]);
  }
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 5 && strcmp(argv[1], "--compare") == 0)
    return run_compare(atoi(argv[2]), argv[3], argv[4]);
  if (argc >= 3 && strcmp(argv[1], "--threads") == 0) {
    Thread_pool::set_threads(atoi(argv[2]));
    Thread_pool::set_split_small_work(true);
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  throw_mode = argc >= 3 && strcmp(argv[1], "--throw") == 0;
  for (const Reader& reader : readers) {
    if (throw_mode && strcmp(argv[2], reader.name) == 0)
      return run_throwing(reader, argc - 3, argv + 3);
    if (!throw_mode && argc == 3 && strcmp(argv[1], reader.name) == 0)
      return reader.run(argv[2]);
  }
  fprintf(stderr, "usage: fuzz_target [--threads N] [--throw] <reader> <file>...\n"
                  "       fuzz_target --compare N <reader> <file>; readers:");
  for (const Reader& reader : readers)
    fprintf(stderr, " %s", reader.name);
  fprintf(stderr, "\n");
  return 2;
}
