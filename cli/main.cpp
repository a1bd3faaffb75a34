// quillmoor: inspect, convert and view mesh files.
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
                          "  simplify IN OUT  reduces a mesh to fewer triangles\n"
                          "  lod IN OUTDIR    writes levels of detail of a mesh\n"
                          "  herd FILE        the herd demonstration with the mesh\n"
                          "\n"
                          "quillmoor COMMAND --help shows the command's options; quillmoor "
                          "--version the version.\n";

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
  const Arguments rest(argv + 2, argv + argc);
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
  if (command == "simplify")
    return simplify_command(rest);
  if (command == "lod")
    return lod_command(rest);
  if (command == "herd")
    return herd_command(rest);
  return usage_error("unknown command '" + command + "'", usage);
}
