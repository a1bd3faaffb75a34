/// \file
/// The one OpenGL drawer of a program: rendering-context set-up, the frame-rate overlay, a
/// registry of display lists compiled from meshes, immediate-mode drawing and texture upload.
#pragma once

#include "../geometry/Polygon.hpp"
#include "../geometry/Segment.hpp"
#include "../geometry/Triangle.hpp"
#include "../mesh/Mesh_object.hpp"
#include "Drawable_mesh.hpp"
#include "Navigator_tool.hpp"

#include <string>
#include <vector>

namespace quillmoor
{

/// The OpenGL drawer of a program: context set-up, the frame-rate overlay, a registry of display
/// lists compiled from meshes, immediate-mode drawing and texture upload.
///
/// Everything here needs a current rendering context, except constructing and destroying a
/// drawer whose registry is empty.
class OpenGL_drawer
{
public:
  /// Display-list registry (OpenGL_drawer_lists.cpp). Entry i pairs draw_list[i], an OpenGL
  /// display-list name, with draw_list_name[i], the name of the mesh compiled into it; a gap
  /// holds 0 and an empty name. Names need not be unique: lookups take the first match. The
  /// drawer owns the lists and deletes them on replacement and destruction.
  ///@{
  std::vector<int> draw_list;
  std::vector<std::string> draw_list_name;
  ///@}

  OpenGL_drawer();
  OpenGL_drawer(const OpenGL_drawer&) = delete;
  OpenGL_drawer& operator=(const OpenGL_drawer&) = delete;
  ~OpenGL_drawer();

  /// Compiles the mesh into a new display list and stores it with name at index: -1 appends,
  /// an index past the end first fills the entries before it with gaps. Returns the list id.
  /// Calling the list leaves lighting, polygon offset, texturing and blending disabled.
  ///@{
  int set_draw_list(int index, Drawable_mesh& mesh, const std::string& name);
  int add_draw_list(Drawable_mesh& mesh, const std::string& name);
  ///@}
  /// The same from a mesh with current polygon tables, under the mesh's name.
  ///@{
  int set_draw_list(int index, const Mesh_object& mesh);
  int add_draw_list(const Mesh_object& mesh);
  ///@}
  /// Replaces the first entry named like the mesh, or appends. Returns the new list id.
  int update_draw_list(const Mesh_object& mesh);
  /// Calls the list at index; -1 (with a message) when the entry holds no list.
  int draw_in_list(int index) const;
  /// Calls every list of the registry in order. Returns 0.
  int draw_stored_list() const;

  // Context set-up and overlays (OpenGL_drawer.cpp).

  /// Initialises GLUT with a copy of argc (the caller's count is left as it was), opens the
  /// double-buffered RGB window "win_1" with a depth buffer at (0, 0), sized from the tool's
  /// screen size, and sets the fixed state: white background, one positional light fixed to
  /// the eye, two-sided lighting, colour material, depth test. Returns 0.
  int init_opengl(int argc, char** argv, const Navigator_tool& tool);
  /// Sets that fixed state in the current context alone (init_opengl's last step; a context
  /// without a window, such as an Offscreen_context, starts with it). Returns 0.
  int init_state();
  /// Draws "%4.1f fps" with the tool's frame rate at the top left of the window, in the current
  /// colour, through the current projection; returns the frame rate drawn.
  double draw_fps(const Navigator_tool& tool) const;

  // Immediate-mode drawing (OpenGL_drawer_immediate.cpp). Both return 0.

  /// Every polygon with its normals, colours (default (0.5, 0, 0.2, 1)) and texture, texture v
  /// flipped to 1 - v; leaves blending and texturing disabled and lighting as it was.
  int draw_mesh_slow(const Mesh_object& mesh) const;
  /// The closed outline of every polygon in the current colour and line width; leaves lighting
  /// enabled and blending disabled.
  int draw_mesh_grid(const Mesh_object& mesh) const;

  // Texture upload (OpenGL_drawer_texture.cpp).

  /// Reads the picture and uploads it as a mipmapped 2D texture, clamped and linearly
  /// filtered, and leaves it bound. Returns its texture name, which holds no image when the
  /// name has no known picture extension.
  ///@{
  int load_texture(const std::string& name);
  int load_texture(const char* name);
  ///@}

  // Geometric primitives in immediate mode (OpenGL_drawer_primitives.cpp), in the current
  // colour and state. Each returns 0.

  /// A filled polygon or triangle with its own normal, sent once before the first vertex.
  ///@{
  int draw_polygon(const Polygon& polygon) const;
  int draw_triangle(const Triangle& triangle) const;
  ///@}
  /// A line from the start to the last point.
  int draw_segment(const Segment& segment) const;
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::OpenGL_drawer;
#endif
