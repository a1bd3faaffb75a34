// Pictures of meshes in Python: Mesh.render as a numpy array, Mesh._repr_png_ for notebooks,
// and render_sheet, all drawn off-screen (no display needed) by the viewer of `quillmoor view`.
// Built when the module links the command's library (QUILLMOOR_PYTHON_RENDER); otherwise the
// module has none of these names.
#include "python/bindings.hpp"

#ifdef QUILLMOOR_PYTHON_RENDER
#include "cli/Contact_sheet.hpp"
#include "cli/Viewer.hpp"
#include "cli/picture_files.hpp"
#include "common/fail.hpp"
#include "mesh/Mesh_object.hpp"

#include <cstring>
#include <string>
#include <vector>
#endif

namespace quillmoor
{
namespace python
{

#ifdef QUILLMOOR_PYTHON_RENDER
namespace
{

namespace py = pybind11;

// The one place where picture sizes are checked, shared by render, _repr_png_ and render_sheet.
// The angles pass through unchecked.
cli::Picture_settings settings_of(int width, int height, double azimuth, double elevation,
                                  bool wireframe)
{
  // Both ends are allowed. At the upper limit an RGB picture takes 16384 * 16384 * 3 = 805306368
  // bytes, which still fits a 32-bit int.
  if (width < 1 || height < 1 || width > 16384 || height > 16384)
    throw py::value_error("width and height must be 1 to 16384 pixels");
  cli::Picture_settings settings;
  settings.width = width;
  settings.height = height;
  settings.azimuth = azimuth;
  settings.elevation = elevation;
  settings.wireframe = wireframe;
  return settings;
}

// Draws into a byte vector, then copies that into an array that owns its memory, so the result
// depends neither on the mesh nor on the viewer afterwards.
py::array_t<unsigned char> render(const Mesh_object& mesh, int width, int height, double azimuth,
                                  double elevation, bool wireframe)
{
  const cli::Picture_settings settings = settings_of(width, height, azimuth, elevation, wireframe);
  const std::vector<unsigned char> rgb = cli::Viewer::offscreen_picture(mesh, settings);
  // Rows come first, then columns, then the three colour bytes, matching a picture stored row by
  // row. The default 640 x 480 gives shape (480, 640, 3).
  py::array_t<unsigned char> picture({py::ssize_t(height), py::ssize_t(width), py::ssize_t(3)});
  // The length comes from the picture, so the viewer must return exactly width * height * 3 bytes:
  // 921600 for the default size.
  std::memcpy(picture.mutable_data(), rgb.data(), rgb.size());
  return picture;
}

// Takes no arguments, because notebooks call it with none; the angles are the defaults of render.
py::bytes png_of(const Mesh_object& mesh)
{
  const cli::Picture_settings settings = settings_of(400, 400, -30, 20, false);
  const std::vector<unsigned char> png = cli::png_bytes(
      settings.width, settings.height, cli::Viewer::offscreen_picture(mesh, settings));
  // PNG data contains zero bytes, so the length is passed explicitly. The bytes object takes its
  // own copy.
  return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
}

// Makes two passes over the meshes: the first settles all labels, the second draws. An entry that
// is not a Mesh therefore fails before any picture is drawn, and the file is written last.
void render_sheet(const py::sequence& meshes, const std::string& path, int cell_width,
                  int cell_height, const py::object& names)
{
  if (meshes.size() == 0)
    throw py::value_error("render_sheet needs at least one mesh");
  // The labels are looked up by position, so the lengths must agree. None skips the test.
  if (!names.is_none() && py::len(names) != meshes.size())
    throw py::value_error("render_sheet needs one name for each mesh");
  std::vector<std::string> labels;
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    const std::string name = meshes[k].cast<const Mesh_object&>().get_name();
    // A given name wins and goes through str(), so the number 7 becomes "7". Otherwise the mesh's
    // own name is used, unless it is the placeholder NO_NAME: the second mesh is then labelled
    // "mesh 2", counting from 1.
    labels.push_back(!names.is_none()    ? py::str(names[py::int_(k)]).cast<std::string>()
                     : name != "NO_NAME" ? name
                                         : "mesh " + std::to_string(k + 1));
  }
  // Checks the cell size before the sheet is made, and the same settings serve every cell, so each
  // picture has the size the sheet was told.
  const cli::Picture_settings settings = settings_of(cell_width, cell_height, -30, 20, false);
  cli::Contact_sheet sheet(static_cast<int>(meshes.size()), cell_width, cell_height);
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    const Mesh_object& mesh = meshes[k].cast<const Mesh_object&>();
    sheet.place(static_cast<int>(k), cli::Viewer::offscreen_picture(mesh, settings), labels[k],
                cli::Contact_sheet::counts(mesh));
  }
  if (!cli::write_picture(path, sheet.width(), sheet.height(), sheet.pixels()))
    throw py::value_error("cannot write " + path);
}

} // namespace
#endif

void bind_render(pybind11::module_& module)
{
#ifdef QUILLMOOR_PYTHON_RENDER
  // Picks up the class already registered under the name Mesh, so bind_mesh must have run before;
  // the module's init function calls them in that order.
  auto mesh = py::reinterpret_borrow<py::class_<Mesh_object>>(module.attr("Mesh"));
  mesh.def("render", &render, py::arg("width") = 640, py::arg("height") = 480,
           py::arg("azimuth") = -30.0, py::arg("elevation") = 20.0, py::arg("wireframe") = false,
           "A picture of the mesh as `quillmoor render` draws it, without a display: an\n"
           "(height, width, 3) uint8 array, rows from the top. The mesh is fitted and centred,\n"
           "turned azimuth degrees about the vertical axis and seen from elevation degrees\n"
           "above; a mesh without polygons is drawn as points. Needs current polygon tables.")
      .def("_repr_png_", &png_of, "A 400 x 400 picture of the mesh as PNG bytes (notebooks).");
  module.def("render_sheet", &render_sheet, py::arg("meshes"), py::arg("path"),
             py::arg("cell_width") = 320, py::arg("cell_height") = 320,
             py::arg("names") = py::none(),
             "Writes a contact sheet of the meshes to path (.png, or binary PPM otherwise):\n"
             "a picture of each in a grid, labelled with names[k] (else the mesh's name, or\n"
             "\"mesh K\" for one without) and its counts.");
#else
  (void)module;
#endif
}

} // namespace python
} // namespace quillmoor
