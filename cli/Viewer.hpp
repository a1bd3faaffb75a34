// The window of `quillmoor view`: one mesh, fitted and centred, turned, panned and zoomed with
// the mouse, with display modes on keys, an overlay of counts and frame rate, and screenshots.
#pragma once

#include "mesh/Mesh_object.hpp"
#include "render/Drawable_mesh.hpp"
#include "render/Navigator_tool.hpp"
#include "render/OpenGL_drawer.hpp"

#include <string>
#include <vector>

namespace quillmoor
{
namespace cli
{

// The navigator holds the camera in units of the mesh's bounding sphere (the half diagonal of
// its box, about the box centre): theta_2 turns the mesh about the vertical axis, theta_1 about
// the horizontal one (degrees), tr_x and tr_y pan, and dist_obs is minus the distance from the
// eye to the centre. A mesh of any size and place thus starts in the same view.
class Viewer
{
public:
  // The mesh needs current polygon tables; title names it in the window and overlay.
  Viewer(const Mesh_object& mesh, const std::string& title);

  // Opens the 800 x 800 window, compiles the display lists and installs the callbacks. With a
  // texture picture, a mesh with texture coordinates is drawn with it; without one, each
  // material's picture (OBJ map_Kd, glTF base colour) is drawn on the material's polygons, and a
  // mesh without colours of its own shows its materials' base colours. With a screenshot path,
  // the first frame (without the overlay) is written there and the process ends with status 0,
  // or 1 when the file cannot be written.
  void open(int argc, char** argv, const std::string& texture, const std::string& screenshot);
  // open, then GLUT's loop, which ends the process.
  [[noreturn]] void run(int argc, char** argv, const std::string& texture,
                        const std::string& screenshot);

  // Meshes of more triangles than this get a coarse stand-in of about proxy_triangles, drawn
  // while the view moves (a button held, or less than settle_ms since the last change); the
  // mesh itself is drawn once the view rests.
  static const int proxy_threshold = 400000;
  static const int proxy_triangles = 60000;
  static const int settle_ms = 300;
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
  void reset_view();
  bool moving();
  // (Re)compiles the mesh's display list with the current normals and colour choice.
  void compile_mesh();
  // Loads the pictures of the materials the polygons use (a picture that fails is reported and
  // left out) and colours the polygons with their materials when the mesh has no colours.
  void use_materials();
  // The polygons of drawable split by picture into display lists from part_list_start on.
  void compile_parts(const Drawable_mesh& drawable);
  // The mesh's lists (the parts, or the one list), or the stand-in's.
  void draw_mesh(bool stand_in) const;
  void draw_box() const;
  void draw_overlay() const;
  // The pixels of the frame being drawn (the back buffer), rows from the top.
  std::vector<unsigned char> read_pixels() const;
  bool write_screenshot(const std::string& path) const;

  Mesh_object mesh;
  Mesh_object proxy;
  bool has_proxy = false;
  std::string title;
  OpenGL_drawer drawer;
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
  std::string screenshot_path;
  int screenshots = 0;      // written with P
  bool picture_due = false; // P pressed: the next frame is written
  double frame_ms = 0;      // time of the last frame, glFinish included
  bool drew_proxy = false;  // in the last frame
  int moving_until = -1;    // GLUT time (ms) until which the view counts as moving
  // The OpenGL texture of each material's picture, -1 for none; empty without materials.
  std::vector<int> material_textures;
  static const int part_list_start = 2; // lists 0 and 1 are the mesh and the stand-in
  int part_lists = 0;                   // lists of the mesh drawn by picture, 0 when one list
};

} // namespace cli
} // namespace quillmoor
