// quillmoor: inspect, convert and view mesh files.
#include "cli/Progress_line.hpp"
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"
#include "common/fail.hpp"
#include <quillmoor/version.hpp>

#include <cstdio>
#include <string>

using namespace quillmoor::cli;

namespace
{

const char* const usage = "Usage: quillmoor COMMAND [ARGUMENTS]\n"
                          "Inspect, convert and view mesh files (.off .obj .g .ply .stl).\n"
                          "\n"
                          "Commands:\n"
                          "  info FILE...     counts, topology, geometry and attributes\n"
                          "  convert IN OUT   rewrites a mesh in the format of OUT's extension\n"
                          "  view FILE        shows the mesh in a window\n"
                          "  render FILE OUT  draws the mesh into a picture, without a display\n"
                          "\n"
                          "quillmoor COMMAND --help shows the command's options; quillmoor "
                          "--version the version.\n"
                          "A long load shows its progress on standard error when that is a "
                          "terminal;\n--quiet (anywhere) leaves it out.\n";

} // namespace

int main(int argc, char** argv)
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
  return usage_error("unknown command '" + command + "'", usage);
}
