// `quillmoor convert`: its options, the transforms they ask for and the save of the output.
#include "cli/Progress_line.hpp"
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"
#include "common/Failure.hpp"
#include "common/progress.hpp"
#include "common/rounded_pi.hpp"
#include "mesh/Attribute_slots.hpp"
#include "mesh/io/Mesh_formats.hpp"
#include "mesh/io/Mesh_stream.hpp"
#include "mesh/io/Text_writer.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace quillmoor
{
namespace cli
{

namespace
{

// The titles of the formats that have encodings: "PLY and STL".
std::string encoded_titles()
{
  std::vector<std::string> titles;
  // Both the usage text and the refusal of --ascii and --binary take their list from this table,
  // so a format that gains encodings there is named in both.
  for (const Mesh_format& format : Mesh_formats::table())
    if (!format.encodings.empty())
      titles.push_back(format.title);
  return Mesh_formats::sentence(titles, " and ");
}

// Put together during static initialization, so the Mesh_formats calls in it run before main does.
const std::string usage_text =
    "Usage: quillmoor convert IN OUT [OPTIONS]\n"
    "       quillmoor convert --merge IN1 IN2... OUT [OPTIONS]\n"
    "Reads IN (" +
    Mesh_formats::extension_list() +
    ", by extension; - for standard input, told by content)\n"
    "and writes OUT in the format of its extension (- for standard output, OFF unless --to\n"
    "says), with every attribute the format holds (G: positions and polygons only).\n"
    "  --triangulate          split every polygon into triangles (a fan when it is convex)\n"
    "  --normals KIND         computes normals before saving: vertex, polygon, or\n"
    "                         corner[=ANGLE] (crease angle in degrees, 30 by default)\n"
    "  --unitize              centres the mesh on the origin and scales its largest side to 1\n"
    "  --merge                all inputs but the last argument, one mesh (no attributes kept)\n"
    "  --to FORMAT            format for standard output: " +
    Mesh_formats::name_list() +
    "\n"
    "  --ascii, --binary      encoding of " +
    encoded_titles() +
    " output (binary by default)\n"
    "  --exact                reads the decimals of OFF, OBJ, G and ASCII PLY and STL input as\n"
    "                         doubles (not as floats) and writes them with every digit they need\n"
    "  --stream               passes positions, polygons and vertex colours and normals\n"
    "                         through in blocks, for files larger than memory (.off .obj\n"
    "                         .ply .stl, no transform; taken by itself for an input larger\n"
    "                         than half the memory)\n"
    "  --                     ends the options: the words after it are files\n";
// Points into usage_text, so it has to be defined after it in this file, and the string must not
// change.
const char* const usage = usage_text.c_str();

// What parse fills in. files keeps the order of the command line: the last word is the output,
// those before it are inputs. Of --ascii and --binary the later one wins.
struct Options {
  Arguments files;
  bool merge = false;
  bool triangulate = false;
  bool unitize = false;
  std::string normals; // "", "vertex", "polygon" or "corner"
  double crease_degrees = 30;
  std::string to;       // "" for OFF
  std::string encoding; // "", "ascii" or "binary"
  bool stream = false;
  bool exact = false;
};

// Parses the options; returns 0 or the usage error's status.
int parse(const Arguments& arguments, Options& o)
{
  // Goes false at the first "--" and stays so; from there each word is a file, even a second "--"
  // or a name such as -a.off.
  bool options = true;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (!options || a == "--") {
      if (!options)
        o.files.push_back(a);
      options = false;
      continue;
    }
    // Takes the next word whatever it looks like and moves i past it, so the loop does not meet it
    // again as a file or option. False when the option was the last word.
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size())
        return false;
      into = arguments[++i];
      return true;
    };
    if (a == "--merge") {
      o.merge = true;
    } else if (a == "--triangulate") {
      o.triangulate = true;
    } else if (a == "--unitize") {
      o.unitize = true;
    } else if (a == "--stream") {
      o.stream = true;
    } else if (a == "--exact") {
      o.exact = true;
    } else if (a == "--ascii" || a == "--binary") {
      o.encoding = a.substr(2);
    } else if (a == "--to") {
      // The word is tried as the extension of a made-up file name and must come back unchanged, so
      // a spelling that format_of_path turns into another name is refused too.
      if (!value(o.to) || format_of_path("standard_output." + o.to) != o.to)
        return usage_error("convert: --to needs " + Mesh_formats::name_list(), usage);
    } else if (a == "--normals") {
      std::string kind;
      if (!value(kind))
        return usage_error("convert: --normals needs vertex, polygon or corner[=ANGLE]", usage);
      if (kind.compare(0, 7, "corner=") == 0) {
        char* end = nullptr;
        o.crease_degrees = strtod(kind.c_str() + 7, &end);
        // Refused are a value with no number at its start (end has not moved), one with text after
        // it ("45x"), and one out of range. The negated comparison also catches NaN, which a plain
        // "< 0" would let through.
        if (end == kind.c_str() + 7 || *end != '\0' || !(o.crease_degrees >= 0) ||
            o.crease_degrees > 180)
          return usage_error("convert: the crease angle must be 0 to 180 degrees", usage);
        kind = "corner";
      }
      if (kind != "vertex" && kind != "polygon" && kind != "corner")
        return usage_error("convert: --normals needs vertex, polygon or corner[=ANGLE]", usage);
      o.normals = kind;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("convert: unknown option " + a, usage);
    } else {
      // A lone "-" gets here as well, since the option test asks for more than one character; it
      // stands for standard input or output.
      o.files.push_back(a);
    }
  }
  // Without --merge exactly two files pass, so a count above two later on means a merge. With
  // --merge a single input is enough.
  if (o.files.size() < 2 || (!o.merge && o.files.size() != 2))
    return usage_error(o.merge ? "convert: --merge needs inputs and an output"
                               : "convert: needs one input and one output",
                       usage);
  if (!o.to.empty() && o.files.back() != "-")
    return usage_error("convert: --to is for standard output; " + o.files.back() +
                           " is written in the format of its extension",
                       usage);
  return 0;
}

// Drops the attributes that no longer match the polygons after a triangulation: everything
// but per-vertex normals and colours.
void keep_vertex_attributes(Mesh_object& mesh)
{
  auto has = [&](int slot) { return mesh.v_parameter.size() > static_cast<std::size_t>(slot); };
  // Slots are positions in v_parameter, so a dropped attribute is replaced by an empty one;
  // erasing it would shift those behind it.
  if (mesh.normal_type() != normals_per_vertex && has(normal_slot))
    mesh.v_parameter[normal_slot] = Vector_parameter();
  if (mesh.color_type() != colors_per_vertex && has(color_slot))
    mesh.v_parameter[color_slot] = Vector_parameter();
  // Cuts off the texture slot and whatever slots follow it.
  if (has(texture_slot))
    mesh.v_parameter.resize(texture_slot);
}

// Every polygon replaced by its triangles (Polygon_triangulation), each added as
// Mesh_object::triangulate adds the fan's.
void triangulate(Mesh_object& mesh)
{
  const int vertices = mesh.get_vertex_number();
  const int* index = mesh.get_index();
  const std::size_t entries = static_cast<std::size_t>(mesh.size_index());
  // -1 is let through because it ends a polygon in the index. Any other number outside the vertex
  // set must be caught here, before it is used to look up a position.
  if (std::any_of(index, index + entries, [&](int v) { return v < -1 || v >= vertices; })) {
    // Corners the vertex set lacks: the fan table, which the library checks, says so.
    mesh.triangulate();
    return;
  }
  std::vector<int> triangles;
  Polygon_triangulation::triangulate_index(mesh.point_set.get_vertex(), index, entries, triangles);
  // The triangles come as a flat list, three corners each, so a convex quad gives six entries and
  // two polygons here. They are collected aside and indexed first; the mesh keeps its old polygons
  // until the new tables are complete.
  Connectivity cut;
  for (std::size_t t = 0; t < triangles.size(); t += 3)
    cut.add_polygon(triangles[t], triangles[t + 1], triangles[t + 2]);
  cut.build_all_index();
  mesh.connectivity = std::move(cut);
}

// The options' changes, in this order: merge tables, triangulation, unitizing, normals.
void transform(Mesh_object& mesh, const Options& o)
{
  if (o.files.size() > 2) {
    mesh.v_parameter.clear();
    mesh.build_connectivity_index();
  }
  // Has to come before the normals: keep_vertex_attributes would throw away polygon or corner
  // normals made earlier, and these must be computed for the triangles anyway.
  if (o.triangulate) {
    triangulate(mesh);
    keep_vertex_attributes(mesh);
  }
  if (o.unitize) {
    mesh.center_mesh();
    mesh.unitize_size();
  }
  // For corner normals, 30 degrees is passed as it is, while 2 degrees goes as 0.0349 radians;
  // passed unchanged, it would be read as 2 radians, about 115 degrees.
  if (o.normals == "vertex")
    mesh.build_normal_per_vertex();
  else if (o.normals == "polygon")
    mesh.build_normal_per_polygon();
  else if (o.normals == "corner")
    // The library takes an angle above rounded_pi as degrees and any other as radians.
    mesh.build_normal_intermediate(o.crease_degrees > rounded_pi
                                       ? o.crease_degrees
                                       : o.crease_degrees * 3.14159265358979323846 / 180);
}

// About the bytes a save writes, the measure of its progress line: the shortest decimals of a
// coordinate take some 20 characters, a corner number some 8.
double save_bytes(const Mesh_object& mesh, const std::string& format, bool ascii)
{
  const double vertices = mesh.get_vertex_number(), polygons = mesh.polygon_number();
  // The index holds one closing entry per polygon besides the corners. A cube of 6 quads has 30
  // entries, hence 24 corners.
  const double corners = std::max(0.0, mesh.size_index() - polygons);
  // Numbers written per vertex: three coordinates, then three for a normal and four for a colour.
  double values = 3;
  if (mesh.normal_type() == normals_per_vertex)
    values += 3;
  if (mesh.color_type() == colors_per_vertex)
    values += 4;
  // Binary STL has a fixed size: an 84-byte start and 50 bytes a triangle, so 684 for a cube's 12.
  if (format == "stl" && !ascii)
    return 84 + 50.0 * mesh.get_triangle_number();
  // OBJ, OFF and G are text even though ascii is false for them. The cube without attributes comes
  // to 480 + 192 + 18 = 690.
  if (ascii || format == "obj" || format == "off" || format == "g")
    return 20 * values * vertices + 8 * corners + 3 * polygons;
  // Binary takes four bytes a number and one more a polygon: 96 + 96 + 6 = 198 for the cube.
  return 4 * values * vertices + 4 * corners + polygons;
}

// path is where the mesh is written, name what messages call it; they differ for standard output.
// Returns the exit status.
int save_output(const Mesh_object& mesh, const std::string& path, const std::string& format,
                bool ascii, const std::string& name, Read_precision readers)
{
  try {
    Progress_line::set_name(name);
    Progress_task progress("saving", path, save_bytes(mesh, format, ascii));
    save_mesh(mesh, path, format, ascii, readers);
    report_warnings(name);
    return 0;
  } catch (const Failure& failure) {
    // Zero means no system error is known; otherwise its text is added after the library's line.
    const int reason = Text_writer::last_error();
    return file_error(name, std::string(failure.what()) +
                                (reason != 0 ? std::string(": ") + strerror(reason) : ""));
  }
}

// The conversion in blocks of --stream, which takes one named input and output of the formats
// the stream reads and writes, and no transform; an input larger than half the memory takes it
// too when it can.
bool streamable(const Options& o, const std::string& format)
{
  auto known = [](const std::string& f) {
    return f == "off" || f == "obj" || f == "ply" || f == "stl";
  };
  // --exact is ruled out here too, so an exact conversion is loaded whole however large its input
  // is.
  return o.files.size() == 2 && !o.merge && !o.triangulate && !o.unitize && o.normals.empty() &&
         !o.exact && o.files[0] != "-" && o.files[1] != "-" && known(format_of_path(o.files[0])) &&
         known(format);
}

bool larger_than_half_memory(const std::string& path)
{
  // sysconf gives -1 for a value it cannot tell, which counts as "not larger". With 4194304 pages
  // of 4096 bytes (16 GiB) the limit is 8 GiB.
  const long long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page > 0 && file_size(path) > pages / 2 * page;
}

int stream_convert(const Options& o)
{
  try {
    convert_mesh_stream(o.files[0], o.files[1], o.encoding == "ascii");
  } catch (const Failure& failure) {
    const std::string line = failure.what();
    report_warnings(o.files[0]);
    // One call both reads and writes, so the start of the message decides which file is blamed.
    // This depends on the library's wording: a save failure that begins otherwise is reported
    // against the input.
    return failure_error(line.compare(0, 12, "ERROR saving") == 0 ? o.files[1] : o.files[0],
                         failure);
  }
  report_warnings(o.files[0]);
  return 0;
}

} // namespace

int convert_command(const Arguments& arguments)
{
  // Looked for ahead of parsing, so help is printed even beside faulty options. After "--" the
  // word -h is a file name.
  for (const std::string& a : arguments) {
    if (a == "--")
      break;
    if (a == "--help" || a == "-h") {
      fputs(usage, stdout);
      return 0;
    }
  }
  Options o;
  if (const int status = parse(arguments, o))
    return status;
  const std::string output = o.files.back();
  const std::string format = output != "-" ? format_of_path(output) : o.to.empty() ? "off" : o.to;
  // Only a named output can fail here, as parse has already checked --to.
  if (format.empty())
    return usage_error(output + ": unknown format (known: " + known_extensions + ")", usage);
  // Relies on the check above: by_name's result is used at once, so format must be a known name by
  // now.
  if (!o.encoding.empty() && Mesh_formats::by_name(format)->encodings.empty())
    return usage_error(
        "convert: --" + o.encoding + " applies to " + encoded_titles() + " output only", usage);
  // Comes before the general --stream check, which would refuse --exact as well but without naming
  // it.
  if (o.stream && o.exact)
    return usage_error("convert: --exact does not apply to --stream", usage);
  if (o.stream && !streamable(o, format))
    return usage_error("convert: --stream takes one input and one output file (.off .obj .ply "
                       ".stl) and no transform",
                       usage);
  // The input's size is asked for only when the conversion could be streamed; one that cannot be
  // goes through memory at any size.
  if (o.stream || (streamable(o, format) && larger_than_half_memory(o.files[0])))
    return stream_convert(o);

  const Read_precision precision = o.exact ? Read_precision::exact : Read_precision::single;
  Mesh_object mesh;
  int status = 0;
  for (size_t k = 0; k + 1 < o.files.size(); ++k) {
    Mesh_object part;
    // The output is not touched until every input has loaded, so a bad input leaves an existing
    // output file as it was.
    if (load_input(o.files[k], part, &status, precision).empty())
      return status;
    if (k == 0)
      mesh = part;
    else
      mesh += part;
  }
  try {
    transform(mesh, o);
  } catch (const Failure& failure) {
    return file_error(o.files.size() > 2 ? "the merged mesh" : o.files[0], failure.what());
  }
  // load_input has already printed and cleared the warnings of loading; these are the ones the
  // transforms raised, put under the first input even for a merge.
  report_warnings(o.files[0]);

  if (output != "-")
    return save_output(mesh, output, format, o.encoding == "ascii", output, precision);
  // Written straight to standard output, as it goes.
  const Text_writer::Stand_in standard_output("standard output." + format, STDOUT_FILENO);
  // standard_output must live until this call returns, since its name is the path being written
  // to.
  return save_output(mesh, standard_output.name(), format, o.encoding == "ascii", "standard output",
                     precision);
}

} // namespace cli
} // namespace quillmoor
