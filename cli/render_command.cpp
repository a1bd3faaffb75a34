// `quillmoor render`: pictures of meshes without a window (EGL, no X display needed), one file
// to one picture or several files to a contact sheet.
#include "cli/Contact_sheet.hpp"
#include "cli/Viewer.hpp"
#include "cli/commands.hpp"
#include "cli/picture_files.hpp"
#include "common/Failure.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace quillmoor
{
namespace cli
{

namespace
{

// Draws meshes off screen and writes one picture, either of a single mesh or of several in the
// cells of a contact sheet. The arguments are checked in full before the first load, so a wrong
// output name costs no drawing time. One settings object serves all the drawings, with its name
// set anew for each file. On a sheet, a file that cannot be loaded keeps a labelled cell and the
// others are still drawn, whereas a failed drawing ends the command without a picture.
const char* const usage =
    "Usage: quillmoor render FILE OUT.png [OPTIONS]\n"
    "       quillmoor render FILE... --sheet OUT.png [OPTIONS]\n"
    "Draws the mesh (.off .obj .g .ply .stl; - for standard input) fitted and centred, lit as\n"
    "in the viewer, into a picture (PNG, or binary PPM for .ppm), with or without a display.\n"
    "A file without polygons is drawn as points, an OBJ file's l records as lines.\n"
    "  --size WxH              picture size in pixels (800x800; a sheet's cells 320x320)\n"
    "  --azimuth A             degrees the mesh turns about the vertical axis (-30)\n"
    "  --elevation E           degrees the view looks from above (20)\n"
    "  --wireframe             polygon outlines only\n"
    "  --texture PICTURE       draws a mesh with texture coordinates with the picture (PPM, PNG\n"
    "                          or JPEG)\n"
    "  --sheet OUT             one picture of all the files side by side, each labelled with\n"
    "                          its file name and counts\n";

// A whole decimal number within [low, high].
bool parse_int(const std::string& text, int low, int high, int* value)
{
  // Nine digits at most keep the value below 2^31, so neither strtol nor the cast to int can
  // overflow. Signs, spaces and fractions fail the digit test.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < low || v > high)
    return false;
  *value = static_cast<int>(v);
  return true;
}

// Reads a number of degrees between -36000 and 36000, a hundred turns either way, and leaves
// *value alone on failure.
bool parse_angle(const std::string& text, double* value)
{
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The range is tested in negated form because NaN, which strtod accepts, fails every comparison
  // and is thus refused. The end pointer refuses trailing text such as "30deg".
  if (errno != 0 || end != text.c_str() + text.size() || !(v >= -36000 && v <= 36000))
    return false;
  *value = v;
  return true;
}

// "WxH" (or "W×H") with sides of 1 to 16384 pixels.
bool parse_size(const std::string& text, int* width, int* height)
{
  std::string::size_type at = text.find('x');
  std::string::size_type skip = 1;
  if (at == std::string::npos) {
    // The multiplication sign takes two bytes in UTF-8, hence the skip of 2; it is looked for only
    // when there is no x.
    at = text.find("\xc3\x97");
    skip = 2;
  }
  if (at == std::string::npos)
    return false;
  // For "800x600" at is 3, which gives "800" and "600". The width may already be stored when the
  // height fails, so a caller must not use either after false.
  return parse_int(text.substr(0, at), 1, 16384, width) &&
         parse_int(text.substr(at + skip), 1, 16384, height);
}

std::string shown_name(const std::string& file)
{
  return file == "-" ? "standard input" : file;
}

// The file's name without its folders, for a label.
std::string base_name(const std::string& file)
{
  // A path ending in a slash gives an empty label.
  const std::string::size_type slash = file.find_last_of('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Returns the exit status: 0 when the whole picture is written, 1 after a message on standard
// error.
int write_or_report(const std::string& path, int width, int height,
                    const std::vector<unsigned char>& rgb)
{
  if (write_picture(path, width, height, rgb))
    return 0;
  fprintf(stderr, "quillmoor: cannot write %s\n", path.c_str());
  return 1;
}

} // namespace

int render_command(const Arguments& arguments)
{
  std::vector<std::string> files;
  std::string sheet;
  Picture_settings settings;
  bool sized = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h") {
      fputs(usage, stdout);
      return 0;
    }
    if (a == "--wireframe") {
      settings.wireframe = true;
    } else if (a == "--size" || a == "--azimuth" || a == "--elevation" || a == "--texture" ||
               a == "--sheet") {
      if (i + 1 >= arguments.size())
        return usage_error("render: " + a + " needs a value", usage);
      // The next word is taken whatever it looks like, so that "--azimuth -30" reads a negative
      // angle and not an option.
      const std::string& value = arguments[++i];
      if (a == "--size") {
        if (!parse_size(value, &settings.width, &settings.height))
          return usage_error("render: --size takes WxH, 1 to 16384 pixels a side, not " + value,
                             usage);
        sized = true;
      } else if (a == "--azimuth" || a == "--elevation") {
        if (!parse_angle(value, a == "--azimuth" ? &settings.azimuth : &settings.elevation))
          return usage_error("render: " + a + " takes degrees, not " + value, usage);
      } else {
        (a == "--texture" ? settings.texture : sheet) = value;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("render: unknown option " + a, usage);
    } else {
      files.push_back(a);
    }
  }
  if (!settings.texture.empty() && !is_texture_path(settings.texture))
    return usage_error("render: the texture must be a .ppm, .png or .jpg picture", usage);
  std::string out;
  // Without a sheet the last word is the picture: "a.off b.png" draws a.off into b.png. An empty
  // --sheet value counts as no sheet.
  if (sheet.empty()) {
    if (files.size() < 2)
      return usage_error(files.empty() ? "render: no file given"
                                       : "render: no picture file given (OUT.png)",
                         usage);
    if (files.size() > 2)
      return usage_error("render: one file and its picture, or several files with --sheet", usage);
    out = files.back();
    files.pop_back();
  } else {
    if (files.empty())
      return usage_error("render: no file given", usage);
    out = sheet;
  }
  if (!is_written_picture_path(out))
    return usage_error("render: the picture must be a .png or .ppm file", usage);

  if (sheet.empty()) {
    Mesh_object mesh;
    int status = 0;
    // An empty format name marks a failed load, and status then holds the exit code.
    if (load_input(files[0], mesh, &status).empty())
      return status;
    std::vector<unsigned char> picture;
    settings.name = shown_name(files[0]);
    try {
      picture = Viewer::offscreen_picture_in_place(mesh, settings);
    } catch (const Failure& failure) {
      // With a texture given, the failure is reported under the texture's name, otherwise under
      // the mesh's.
      return file_error(settings.texture.empty() ? shown_name(files[0]) : settings.texture,
                        failure.what());
    }
    return write_or_report(out, settings.width, settings.height, picture);
  }

  // Smaller default for cells, applied only when --size was not given; a single picture has
  // returned before this point.
  if (!sized)
    settings.width = settings.height = 320;
  int status = 0;
  Contact_sheet page(static_cast<int>(files.size()), settings.width, settings.height);
  // The mesh lives inside the loop, so only one is held in memory at a time.
  for (size_t k = 0; k < files.size(); ++k) {
    Mesh_object mesh;
    int file_status = 0;
    if (load_input(files[k], mesh, &file_status).empty()) {
      status = file_status;
      // Cell k belongs to file k even when it could not be read, so the other pictures keep their
      // places.
      page.place(static_cast<int>(k), {}, base_name(shown_name(files[k])), "not read");
      continue;
    }
    // Counted before the mesh is handed over for drawing, so the label tells what was loaded.
    const std::string counts = Contact_sheet::counts(mesh);
    settings.name = shown_name(files[k]);
    try {
      page.place(static_cast<int>(k), Viewer::offscreen_picture_in_place(mesh, settings),
                 base_name(shown_name(files[k])), counts);
    } catch (const Failure& failure) {
      // Leaves before the sheet is written, so the pictures already placed are dropped.
      return file_error(settings.texture.empty() ? shown_name(files[k]) : settings.texture,
                        failure.what());
    }
  }
  const int written = write_or_report(out, page.width(), page.height(), page.pixels());
  // A failed write takes precedence; otherwise the status of the last unread file is returned,
  // although the sheet itself was written.
  return written != 0 ? written : status;
}

} // namespace cli
} // namespace quillmoor
