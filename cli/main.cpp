// quillmoor: inspect, convert and view mesh files.
#include "cli/Progress_line.hpp"
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"
#include "common/fail.hpp"
#include "mesh/io/Mesh_formats.hpp"
#include "mesh/io/Text_writer.hpp"
#include <quillmoor/version.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

using namespace quillmoor::cli;

namespace
{

const std::string usage_text =
    "Usage: quillmoor COMMAND [ARGUMENTS]\n"
    "Inspect, convert and view mesh files (" +
    quillmoor::Mesh_formats::extension_list() +
    ").\n"
    "\n"
    "Commands:\n"
    "  info FILE...     counts, topology, geometry and attributes\n"
    "  convert IN OUT   rewrites a mesh in the format of OUT's extension\n"
    "  view FILE        shows the mesh in a window\n"
    "  render FILE OUT  draws the mesh into a picture, without a display\n"
    "  simplify IN OUT  reduces a mesh to fewer triangles\n"
    "  lod IN OUTDIR    writes levels of detail of a mesh\n"
    "  herd FILE        the herd demonstration with the mesh\n"
    "\n"
    "quillmoor COMMAND --help shows the command's options; quillmoor "
    "--version the version.\n"
    "Long work (a load, a save, a simplification, a picture) shows its progress on\n"
    "standard error when that is a terminal; --quiet (anywhere after the command)\n"
    "leaves it out.\n";
const char* const usage = usage_text.c_str();

// An interrupted save leaves no temporary file: it is removed before the signal ends the
// process as it would have.
void end_on_signal(int signal)
{
  quillmoor::Text_writer::remove_temporaries();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

int run(int argc, char** argv)
{
  // A bad file is reported and the next one read; warnings go to standard error, so that
  // standard output carries only reports and converted meshes.
  quillmoor::throw_on_failure();
  quillmoor::set_warning_handler(record_warning);
  if (argc < 2)
    return usage_error("no command given", usage);
  const std::string command = argv[1];
  Arguments rest;
  bool quiet = false;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--quiet")
      quiet = true;
    else
      rest.push_back(argv[i]);
  }
  if (!quiet)
    Progress_line::install();
  if (command == "--help" || command == "-h" || command == "help") {
    fputs(usage, stdout);
    return 0;
  }
  if (command == "--version") {
    printf("quillmoor %s\n", QUILLMOOR_VERSION_STRING);
    return 0;
  }
  if (command == "info")
    return info_command(rest);
  if (command == "convert")
    return convert_command(rest);
  if (command == "view")
    return view_command(rest);
  if (command == "render")
    return render_command(rest);
  if (command == "simplify")
    return simplify_command(rest);
  if (command == "lod")
    return lod_command(rest);
  if (command == "herd")
    return herd_command(rest);
  return usage_error("unknown command '" + command + "'", usage);
}

} // namespace

int main(int argc, char** argv)
{
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {
    };
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    // A signal ignored when the command started (nohup) stays ignored.
    struct sigaction earlier;
    if (sigaction(signal, nullptr, &earlier) == 0 && earlier.sa_handler != SIG_IGN)
      sigaction(signal, &action, nullptr);
  }
  int status = run(argc, argv);
  // Reports and help go to standard output: a write that failed there fails the command.
  errno = 0;
  if ((fflush(stdout) != 0 || ferror(stdout)) && status == 0) {
    fprintf(stderr, "quillmoor: cannot write standard output%s%s\n", errno != 0 ? ": " : "",
            errno != 0 ? strerror(errno) : "");
    status = 1;
  }
  return status;
}
