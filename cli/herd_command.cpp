// `quillmoor herd`: the herd demonstration on the user's mesh. Its eight levels of detail are
// made by the library's lod_chain into a temporary folder beside links to the demo's pictures
// (found from the program's own folder, installed or in its build tree),
// the demo's own code runs there in a child process, and the folder goes when it ends.
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"
#include "common/Failure.hpp"
#include "mesh/processing/Simplification.hpp"

#ifdef QUILLMOOR_HERD_DATA
#include "app/start_up.hpp"

#include <GL/glut.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillmoor
{
namespace cli
{

namespace
{

const char* const usage =
    "Usage: quillmoor herd FILE\n"
    "Shows the herd demonstration with the mesh FILE in place of the dragon: eight levels of\n"
    "detail are made from it (the finest of at most 10000 triangles) into a temporary folder,\n"
    "removed when the window closes. The demo's keys apply (Q ends it).\n";

// The levels of the demo: as many, and the finest of as many triangles, as the dragon's.
const int levels = 8;
const int finest_triangles = 10000;
// The dragon's length in its files: the demo scales what it loads by 11.
const double model_length = 0.344;

volatile sig_atomic_t child_pid = 0;

void pass_signal(int signal_number)
{
  if (child_pid > 0)
    kill(child_pid, signal_number);
}

// The folder of the running program (of /proc/self/exe, the links resolved), or "." when it
// cannot be read.
std::string program_folder()
{
  std::vector<char> path(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0)
      return ".";
    if (static_cast<std::size_t>(n) < path.size()) {
      const std::string file(path.data(), static_cast<std::size_t>(n));
      const std::size_t slash = file.rfind('/');
      return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    }
    path.resize(2 * path.size());
  }
}

// Removes what make_folder_with_levels wrote (files and links first, then the folders).
void remove_folder(const std::string& root)
{
  for (int level = 0; level < levels; ++level)
    unlink((root + "/data/meshes/dragon_" + std::to_string(level) + ".off").c_str());
  unlink((root + "/data/meshes/textured_quad.obj").c_str());
  unlink((root + "/data/textures").c_str());
  rmdir((root + "/data/meshes").c_str());
  rmdir((root + "/data").c_str());
  rmdir(root.c_str());
}

#ifdef QUILLMOOR_HERD_DATA
// The demo's data from the program's folder: installed, or in the build tree it was built in;
// empty, with the reason printed, when its pictures are in neither.
std::string demo_data_folder()
{
  const std::string program = program_folder();
  auto from_program = [&program](const char* place) {
    return place[0] == '/' ? std::string(place) : program + "/" + place;
  };
  auto has_pictures = [](const std::string& folder) {
    struct stat info;
    return stat((folder + "/textures/XN.ppm").c_str(), &info) == 0;
  };
  std::string demo_data = from_program(QUILLMOOR_HERD_DATA);
  if (!has_pictures(demo_data))
    demo_data = from_program(QUILLMOOR_HERD_DATA_BUILT);
  if (!has_pictures(demo_data)) {
    fprintf(stderr, "quillmoor: herd: the demo's pictures are missing in %s (make the data)\n",
            demo_data.c_str());
    return std::string();
  }
  return demo_data;
}

// Writes the mesh's levels of detail, as the demo's dragons, into root/data beside links to
// the demo's pictures and ground; returns the command's status (0 when all is written).
int write_herd_data(Mesh_object& mesh, const std::string& root, const std::string& demo_data,
                    const std::string& file)
{
  int failed = 0;
  try {
    mesh.center_mesh();
    mesh.unitize_size();
    mesh.scale(model_length);
    int triangles = 0;
    for (int p = 0; p < mesh.polygon_number(); ++p)
      triangles += std::max(0, mesh.polygon_size(p) - 2);
    const std::vector<Simplify_result> chain =
        lod_chain(mesh, level_budgets(triangles, finest_triangles, levels));
    if (mkdir((root + "/data").c_str(), 0777) != 0 ||
        mkdir((root + "/data/meshes").c_str(), 0777) != 0 ||
        symlink((demo_data + "/textures").c_str(), (root + "/data/textures").c_str()) != 0 ||
        symlink((demo_data + "/meshes/textured_quad.obj").c_str(),
                (root + "/data/meshes/textured_quad.obj").c_str()) != 0) {
      fprintf(stderr, "quillmoor: herd: cannot prepare %s: %s\n", root.c_str(), strerror(errno));
      failed = 1;
    }
    for (int level = 0; level < levels && failed == 0; ++level) {
      chain[level].mesh.save_off_file(root + "/data/meshes/dragon_" + std::to_string(level) +
                                      ".off");
      printf("level %d: %d triangles, error %.6g\n", level, chain[level].triangles,
             chain[level].error);
    }
  } catch (const Failure& failure) {
    failed = file_error(file, failure.what());
  }
  fflush(stdout);
  return failed;
}

// Runs the demo in a child process from root, passing this process's SIGINT and SIGTERM on,
// and returns its status.
int run_herd_in(const std::string& root)
{
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (chdir(root.c_str()) != 0)
      _exit(1);
    char name[] = "quillmoor herd";
    char* argv[] = {name, nullptr};
    start_herd(1, argv);
    print_key_help();
    fflush(stdout);
    glutMainLoop();
    _exit(0);
  }
  if (pid < 0) {
    fprintf(stderr, "quillmoor: herd: cannot start the demo: %s\n", strerror(errno));
    return 1;
  }
  // A signal to this process ends the demo, and the folder is removed all the same.
  child_pid = pid;
  signal(SIGINT, pass_signal);
  signal(SIGTERM, pass_signal);
  int child_status = 0;
  while (waitpid(pid, &child_status, 0) < 0 && errno == EINTR) {
  }
  child_pid = 0;
  return WIFEXITED(child_status) ? WEXITSTATUS(child_status) : 1;
}
#endif

} // namespace

int herd_command(const Arguments& arguments)
{
  for (const std::string& a : arguments)
    if (a == "--help" || a == "-h") {
      fputs(usage, stdout);
      return 0;
    }
  if (arguments.size() != 1 || (arguments[0].size() > 1 && arguments[0][0] == '-'))
    return usage_error("herd: needs one mesh file", usage);
#ifndef QUILLMOOR_HERD_DATA
  fprintf(stderr, "quillmoor: herd: this build has no demo\n");
  return 1;
#else
  const std::string demo_data = demo_data_folder();
  if (demo_data.empty())
    return 1;
  Mesh_object mesh;
  int status = 0;
  if (load_input(arguments[0], mesh, &status).empty())
    return status;

  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillmoor-herd-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    fprintf(stderr, "quillmoor: herd: cannot make a temporary folder: %s\n", strerror(errno));
    return 1;
  }
  const std::string root = pattern;
  const int failed = write_herd_data(mesh, root, demo_data, arguments[0]);
  const int result = failed != 0 ? failed : run_herd_in(root);
  remove_folder(root);
  return result;
#endif
}

} // namespace cli
} // namespace quillmoor
