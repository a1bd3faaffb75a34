// `quillmoor info`: the statistics of each file, printed as text or JSON lines.
#include "cli/Info_report.hpp"
#include "cli/commands.hpp"
#include "mesh/io/Mesh_formats.hpp"
#include "mesh/processing/Mesh_statistics.hpp"

#include <chrono>
#include <cstdio>

namespace quillmoor
{
namespace cli
{

namespace
{

// Loads the named files one after another, computes their statistics and prints each report before
// the next file is opened. All options are read first, so an unknown one ends the command before
// any load. A file that cannot be read is skipped, and its status becomes the exit code unless a
// later failure replaces it.
const std::string usage_text =
    "Usage: quillmoor info [--json] FILE...\n"
    "For each mesh file (" +
    Mesh_formats::extension_list() +
    "; - for standard input): format, counts,\n"
    "polygon sizes, edges, boundary and non-manifold edges, components,\n"
    "unreferenced vertices, degenerate polygons, whether it is closed and\n"
    "consistently oriented, bounding box, attributes, area, volume (when\n"
    "closed) and the load time.\n"
    "  --json   one JSON object per file and line, with fixed keys\n"
    "  --exact  reads the decimals of text files as doubles (not as floats)\n"
    "  --       ends the options: the words after it are files\n";
// Points into usage_text's buffer, so it has to stay below that string: within one file, such
// variables are initialized from top to bottom.
const char* const usage = usage_text.c_str();

} // namespace

int info_command(const Arguments& arguments)
{
  bool json = false;
  Read_precision precision = Read_precision::single;
  bool options = true;
  Arguments files;
  for (const std::string& a : arguments) {
    if (!options || a == "--") {
      // Only the first -- is dropped. After it each word is a file, so "-- --json" reads a file
      // named --json.
      if (!options)
        files.push_back(a);
      options = false;
      continue;
    }
    if (a == "--help" || a == "-h") {
      fputs(usage, stdout);
      return 0;
    }
    // A lone - has size 1 and falls through to the files, where it means standard input; longer
    // words with a leading - must be known options.
    if (a == "--json")
      json = true;
    else if (a == "--exact")
      precision = Read_precision::exact;
    else if (a.size() > 1 && a[0] == '-')
      return usage_error("info: unknown option " + a, usage);
    else
      files.push_back(a);
  }
  if (files.empty())
    return usage_error("info: no file given", usage);

  bool first = true;
  int worst = 0;
  for (const std::string& file : files) {
    Info_report report;
    report.file = file;
    Mesh_object mesh;
    int status = 0;
    // The clock covers the load alone; the statistics are computed after it has stopped.
    const auto start = std::chrono::steady_clock::now();
    report.format = load_input(file, mesh, &status, precision);
    report.load_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
      worst = status;
      continue;
    }
    report.statistics = compute_statistics(mesh);
    for (const Mesh_property& property : mesh.properties)
      report.properties.push_back(
          {property.element, property.name,
           property.list ? std::string("list ") + Mesh_property::type_name(property.count_type) +
                               " " + Mesh_property::type_name(property.type)
                         : Mesh_property::type_name(property.type)});
    if (!json && !first)
      fputs("\n", stdout);
    // Cleared only once a file has loaded, so a failed first file puts no blank line ahead of the
    // first text report.
    first = false;
    fputs((json ? report.json() + "\n" : report.text()).c_str(), stdout);
    // Sends the report out before the next load, which may take long or print messages of its own.
    fflush(stdout);
  }
  return worst;
}

} // namespace cli
} // namespace quillmoor
