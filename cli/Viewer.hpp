// The window of `quillmoor view`: one mesh, fitted and centred, turned, panned and zoomed with
// the mouse, with display modes on keys, an overlay of counts and frame rate, and screenshots.
#pragma once

#include "mesh/Mesh_object.hpp"
#include "render/Drawable_mesh.hpp"
#include "render/Navigator_tool.hpp"
#include "render/Offscreen_context.hpp"
#include "render/OpenGL_drawer.hpp"
#include "render/Vertex_buffers.hpp"

#include <memory>
#include <string>
#include <vector>

namespace quillmoor
{
namespace cli
{

// How a picture drawn without a window looks: its size in pixels, the view (see
// Viewer::set_view), filled or wireframe, and a texture picture (.ppm) for a mesh with texture
// coordinates ("" for none).
struct Picture_settings {
  int width = 800, height = 800;
  double azimuth = -30, elevation = 20;
  bool wireframe = false;
  std::string texture;
  std::string name = "the mesh"; // in messages about the mesh
};

// The navigator holds the camera in units of the mesh's bounding sphere (the half diagonal of
// its box, about the box centre): theta_2 turns the mesh about the vertical axis, theta_1 about
// the horizontal one (degrees), tr_x and tr_y pan, and dist_obs is minus the distance from the
// eye to the centre. A mesh of any size and place thus starts in the same view.
class Viewer
{
public:
  // The mesh needs current polygon tables; title names it in the window and overlay. Without
  // with_stand_in a large mesh gets no coarse stand-in (pictures that never move need none).
  Viewer(const Mesh_object& mesh, const std::string& title, bool with_stand_in = true);
  // The same on the caller's mesh itself, which must outlive the viewer (no copy: the viewer
  // builds its normals when it has none and sets its texture number).
  struct In_place {
  };
  Viewer(In_place, Mesh_object& mesh, const std::string& title, bool with_stand_in = true);
  ~Viewer();

  // Opens the 800 x 800 window, compiles the display lists and installs the callbacks. With a
  // texture picture, a mesh with texture coordinates is drawn with it; without one, each
  // material's picture (OBJ map_Kd, glTF base colour) is drawn on the material's polygons, and a
  // mesh without colours of its own shows its materials' base colours. With a screenshot path,
  // the first frame (without the overlay) is written there and the process ends with status 0,
  // or 1 when the file cannot be written.
  void open(int argc, char** argv, const std::string& texture, const std::string& screenshot);
  // Instead of open: a width x height framebuffer in an Offscreen_context (no window, no X
  // display), the same fixed state, texture and display lists.
  void open_offscreen(int width, int height, const std::string& texture);
  // Instead of open: draws 800 x 800 frames in the context current on this thread (another
  // viewer's window; the callbacks stay that viewer's).
  void open_in_current_context(const std::string& texture);
  // open, then GLUT's loop, which ends the process.
  [[noreturn]] void run(int argc, char** argv, const std::string& texture,
                        const std::string& screenshot);

  // Meshes of more triangles than this get a lighter level of detail of about proxy_triangles
  // (made in one place, light_level in Viewer.cpp, by the simplifier), drawn while the view moves
  // (a button held, or less than settle_ms since the last change); the mesh itself is drawn once
  // the view rests. Mesa's software renderer draws a frame of 1M lit triangles in some 130 ms
  // (bench_viewer, 15 cores): the threshold keeps a moving view near 30 frames a second on it.
  static constexpr int proxy_threshold = 250000;
  static constexpr int proxy_triangles = 60000;
  static constexpr int settle_ms = 300;
  // The view: the mesh turned azimuth degrees about the vertical axis and seen from elevation
  // degrees above (the start view is start_azimuth, start_elevation), fitted to the picture.
  static constexpr int start_azimuth = -30, start_elevation = 20;
  void set_view(double azimuth, double elevation);
  void set_wireframe(bool on) { wireframe = on; }
  // Draws a frame of the mesh at rest, without the overlay, and returns its pixels (three bytes
  // each, rows from the top); the picture of --screenshot. With moving, the frame of a moving
  // view: the lighter level of detail for a mesh that has one.
  std::vector<unsigned char> picture(bool moving = false);
  // The picture of a mesh (current polygon tables) drawn in an Offscreen_context of its own,
  // as picture() draws it; a texture that cannot be read fails as the library does.
  static std::vector<unsigned char> offscreen_picture(const Mesh_object& mesh,
                                                      const Picture_settings& settings);
  // The same drawn from the mesh itself (no copy; its normals may be built).
  static std::vector<unsigned char> offscreen_picture_in_place(Mesh_object& mesh,
                                                               const Picture_settings& settings);
  int picture_width() const { return navigator.get_X_screen(); }
  int picture_height() const { return navigator.get_Y_screen(); }

  // Marks the view as moving, as a drag or key does.
  void start_moving();
  int proxy_triangle_number() const { return has_proxy ? proxy.get_triangle_number() : 0; }

  // The GLUT callbacks' work.
  void display();
  // After a settle delay: draws the mesh itself if the view has come to rest.
  void settle();
  void reshape(int width, int height);
  void key(unsigned char key);
  void button(int button, int state, int x, int y);
  void motion(int x, int y);

  // The help line printed at start.
  static const char* const help;

private:
  // The constructors' common part: the fitting sphere, normals and the lighter level.
  void set_up(bool with_stand_in);
  void reset_view();
  // open's and open_offscreen's common part, in the new context.
  void prepare(const std::string& texture);
  // The frame without the overlay: the mesh (its stand-in when stand_in), grid and box.
  void draw_scene(bool stand_in);
  bool moving();
  // (Re)compiles the mesh's display list with the current normals and colour choice.
  void compile_mesh();
  // (Re)compiles points_list and lines_list.
  void compile_points_and_lines();
  // Diameter of a drawn point in pixels, from the picture's size.
  double point_size() const;
  // Loads the pictures of the materials the polygons use (a picture that fails is reported and
  // left out) and colours the polygons with their materials when the mesh has no colours.
  void use_materials();
  // The polygons of drawable split by picture into display lists from part_list_start on.
  void compile_parts(const Drawable_mesh& drawable);
  // The mesh's buffers or, with material pictures, its lists of parts; or the stand-in's.
  void draw_mesh(bool stand_in);
  void draw_box() const;
  void draw_overlay() const;
  // The pixels of the frame being drawn (the back buffer), rows from the top.
  std::vector<unsigned char> read_pixels() const;
  bool write_screenshot(const std::string& path) const;

  Mesh_object own_mesh; // the copy, unless the viewer draws the caller's mesh in place
  Mesh_object& mesh;
  Mesh_object proxy;
  bool has_proxy = false;
  std::string title;
  // Declared before the drawer and the buffers, which free their names in this context.
  std::unique_ptr<Offscreen_context> offscreen;
  OpenGL_drawer drawer;
  // The mesh and its lighter level of detail, drawn from vertex buffers.
  Vertex_buffers mesh_buffers, proxy_buffers;
  Navigator_tool navigator;
  V_3D centre;
  double radius = 1;
  V_3D box_low, box_high; // the mesh's bounding box, empty at the origin
  bool wireframe = false;
  bool grid = false;
  bool box = false;
  bool colors = true;
  bool polygon_normals = false;
  bool middle_button = false;
  int grid_list = 0; // display list of the polygon outlines, compiled on first use
  // Display lists of the vertices of a mesh without polygons, drawn as points, and of the
  // polylines; 0 for none.
  int points_list = 0;
  int lines_list = 0;
  std::string screenshot_path;
  int screenshots = 0;      // written with P
  bool picture_due = false; // P pressed: the next frame is written
  double frame_ms = 0;      // time of the last frame, glFinish included
  bool drew_proxy = false;  // in the last frame
  int moving_until = -1;    // GLUT time (ms) until which the view counts as moving
  // Drawn from one view only (offscreen_picture_in_place): the mesh's buffers keep only the
  // triangles that reach a pixel centre, once sampled_only.
  bool single_view = false, sampled_only = false;
  // The OpenGL texture of each material's picture, -1 for none; empty without materials.
  std::vector<int> material_textures;
  static const int part_list_start = 2; // lists 0 and 1 are the mesh and the stand-in
  int part_lists = 0;                   // lists of the mesh drawn by picture, 0 when one list
};

} // namespace cli
} // namespace quillmoor
