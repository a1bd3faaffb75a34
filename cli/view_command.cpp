// `quillmoor view`: its options and their file-extension checks, the load, and the Viewer.
#include "cli/Viewer.hpp"
#include "cli/commands.hpp"
#include "cli/mesh_files.hpp"
#include "cli/picture_files.hpp"
#include "common/Failure.hpp"
#include "mesh/io/Mesh_formats.hpp"

#include <cstdio>
#include <cstdlib>

namespace quillmoor
{
namespace cli
{

namespace
{

// Turns the command's words into a mesh file, an optional texture and an optional screenshot path,
// and refuses bad combinations before anything is loaded. The loaded mesh then goes one of two
// ways: drawn off-screen into a byte buffer that is written as a picture, or handed to a window
// whose loop keeps control.
const std::string usage_text =
    "Usage: quillmoor view FILE [--texture PICTURE] [--screenshot OUT.ppm|OUT.png]\n"
    "                           [--offscreen]\n"
    "Shows the mesh (" +
    Mesh_formats::extension_list() +
    "; - for standard input) in a window, fitted and\n"
    "centred.\n"
    "  --texture PICTURE       draws a mesh with texture coordinates with the picture (PPM, PNG\n"
    "                          or JPEG) in place of its materials' pictures\n"
    "  --screenshot OUT        writes the first frame to OUT (PNG or binary PPM) and ends;\n"
    "                          without a display (DISPLAY unset) it is drawn off-screen\n"
    "  --offscreen             with --screenshot: draws off-screen even with a display\n"
    "  --                      ends the options: the word after it is the file\n"
    "Mouse: left drag turns, middle drag pans, right drag zooms. Keys: z/s zoom, W wireframe,\n"
    "F filled, N per-vertex/per-polygon normals, D polygon grid, B bounding box, C colours from\n"
    "the file on/off, R reset view, P writes quillmoor_screenshot_N.png, Q quits.\n";
// Must stay below usage_text: objects at namespace scope in one file are initialised in order of
// definition, and this pointer is taken from the finished string.
const char* const usage = usage_text.c_str();

} // namespace

// Words are handled from left to right and the first one that settles the outcome returns, so
// "--bad --help" reports the unknown option while "--help --bad" prints the usage and gives 0.
int view_command(const Arguments& arguments)
{
  std::string file, texture, screenshot;
  bool options = true;
  bool offscreen = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      fputs(usage, stdout);
      return 0;
    } else if (options && a == "--offscreen") {
      offscreen = true;
    } else if (options && (a == "--texture" || a == "--screenshot")) {
      // The next word is taken as the value whatever it looks like: in "--texture --offscreen" the
      // picture is named "--offscreen" and fails the extension check below. A repeated option
      // keeps its last value.
      if (i + 1 >= arguments.size())
        return usage_error("view: " + a + " needs a file", usage);
      (a == "--texture" ? texture : screenshot) = arguments[++i];
    } else if (options && a.size() > 1 && a[0] == '-') {
      return usage_error("view: unknown option " + a, usage);
    } else if (!file.empty()) {
      return usage_error("view: one file at a time", usage);
    } else {
      // A lone "-" gets here because the option test asks for more than one character; after "--",
      // so does a name such as "-part.ply".
      file = a;
    }
  }
  if (file.empty())
    return usage_error("view: no file given", usage);
  if (!texture.empty() && !is_texture_path(texture))
    return usage_error("view: the texture must be a .ppm, .png or .jpg picture", usage);
  if (!screenshot.empty() && !is_written_picture_path(screenshot))
    return usage_error("view: the screenshot must be a .ppm or .png file", usage);
  // A DISPLAY that is set but empty counts as no display.
  const char* display = getenv("DISPLAY");
  const bool windowless = display == nullptr || display[0] == '\0';
  if (offscreen && screenshot.empty())
    return usage_error("view: --offscreen needs --screenshot", usage);
  if (windowless && screenshot.empty()) {
    fprintf(stderr, "quillmoor: view: no display (DISPLAY is not set); quillmoor render FILE "
                    "OUT.png draws a picture without one\n");
    return 1;
  }

  Mesh_object mesh;
  int status = 0;
  if (load_input(file, mesh, &status).empty())
    return status;
  // The checks above leave screenshot non-empty on this branch, whichever of the two conditions
  // led here.
  if (offscreen || windowless) {
    // Width and height keep their defaults, and write_picture is given the same two values to
    // interpret the bytes.
    Picture_settings settings;
    settings.texture = texture;
    settings.name = file == "-" ? "standard input" : file;
    std::vector<unsigned char> picture;
    try {
      picture = Viewer::offscreen_picture_in_place(mesh, settings);
    } catch (const Failure& failure) {
      return file_error(texture.empty() ? file : texture, failure.what());
    }
    if (write_picture(screenshot, settings.width, settings.height, picture))
      return 0;
    fprintf(stderr, "quillmoor: cannot write %s\n", screenshot.c_str());
    return 1;
  }
  // Lives until the process ends inside GLUT's loop.
  Viewer* viewer = new Viewer(Viewer::In_place(), mesh, file == "-" ? "standard input" : file);
  // Laid out like main's arguments: one name, then a null pointer that the count of 1 leaves out.
  static const char* argv[] = {"quillmoor", nullptr};
  try {
    viewer->run(1, const_cast<char**>(argv), texture, screenshot);
  } catch (const Failure& failure) {
    // Only the picture can fail before the loop.
    return file_error(texture, failure.what());
  }
}

} // namespace cli
} // namespace quillmoor
