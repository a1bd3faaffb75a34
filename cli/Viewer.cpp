// Viewer: the window, callbacks, display list, overlay and screenshots of `quillmoor view`.
#include "cli/Viewer.hpp"

#include "cli/commands.hpp"
#include "cli/picture_files.hpp"
#include "common/Failure.hpp"
#include "common/progress.hpp"
#include "geometry/Segment.hpp"
#include "mesh/Attribute_slots.hpp"
#include "mesh/processing/Mesh_statistics.hpp"
#include "mesh/processing/Simplification.hpp"
#include "mesh/processing/Vertex_clustering.hpp"

#include <GL/glu.h>
#include <GL/glut.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace quillmoor
{
namespace cli
{

namespace
{

Viewer* active = nullptr;

const double fitted_distance = 2.75; // the unit sphere fills a 45-degree view with a margin
const double field_of_view = 45;     // degrees, vertical
// The view at start and after R: from the front, a little from the left and above.

// A library failure inside a callback cannot unwind through GLUT: it ends the process.
template <typename Work> void guarded(Work work)
{
  try {
    work();
  } catch (const Failure& failure) {
    file_error("view", failure.what());
    exit(1);
  }
}

void display_callback()
{
  guarded([] { active->display(); });
}
void reshape_callback(int width, int height)
{
  active->reshape(width, height);
}
void keyboard_callback(unsigned char key, int, int)
{
  guarded([key] { active->key(key); });
}
void mouse_callback(int button, int state, int x, int y)
{
  active->button(button, state, x, y);
}
void motion_callback(int x, int y)
{
  active->motion(x, y);
}
void settle_callback(int)
{
  active->settle();
}

void text_at(int x, int y, const std::string& text)
{
  // The current matrices transform this position, so the caller must have set a projection in
  // pixels. The colour is latched here too: a glColor call has to come before it.
  glRasterPos2i(x, y);
  for (char c : text)
    glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, c);
}

// Colours read from a file may be bytes (0 to 255): the drawing wants 0 to 1.
void scale_byte_colors(std::vector<double>& color)
{
  // One component above 1 makes the whole array count as bytes: {255, 51, 0, 255} becomes {1, 0.2,
  // 0, 1}, while {1, 0, 0, 1} stays as it is.
  if (std::any_of(color.begin(), color.end(), [](double c) { return c > 1; }))
    for (double& c : color)
      c /= 255;
}

// The lighter level of detail a large mesh is drawn with while the view moves: about
// Viewer::proxy_triangles triangles with current polygon tables, made by the simplifier. The
// simplifier alone takes some 1 s a million triangles (10 s on 10M, against 0.7 s for vertex
// clustering): the mesh is first clustered to four times the budget, which costs about what a
// clustering to the budget does, and the simplifier makes the last three quarters of the
// reduction, where the clustering's errors would show.
Mesh_object light_level(const Mesh_object& mesh)
{
  Mesh_object clustered = Vertex_clustering::reduce(mesh, 4 * Viewer::proxy_triangles);
  // Clustering can land at or under the final budget by itself; the simplifier then has nothing
  // left to remove and is skipped.
  if (clustered.get_triangle_number() <= Viewer::proxy_triangles)
    return clustered;
  Simplify_options options;
  options.target_triangles = Viewer::proxy_triangles;
  return simplify(clustered, options).mesh;
}

} // namespace

const char* const Viewer::help =
    "quillmoor view: left drag turns, middle drag pans, right drag or z/s zooms; W wireframe, "
    "F filled, N vertex/polygon normals, D polygon grid, B bounding box, C colours, R reset, "
    "P screenshot, Q quit";

// The viewer works on its own copy, so the normals, colours and texture number it sets do not
// reach the caller's mesh.
Viewer::Viewer(const Mesh_object& mesh, const std::string& title, bool with_stand_in)
    : own_mesh(mesh), mesh(own_mesh), title(title)
{
  set_up(with_stand_in);
}

// No copy is made: the caller's mesh must outlive the viewer, and it is changed by the normals,
// material colours and texture number set here and in prepare.
Viewer::Viewer(In_place, Mesh_object& mesh, const std::string& title, bool with_stand_in)
    : mesh(mesh), title(title)
{
  set_up(with_stand_in);
}

void Viewer::set_up(bool with_stand_in)
{
  if (bounding_box(this->mesh, box_low, box_high)) {
    centre = (box_low + box_high) * 0.5;
    const V_3D size = box_high - box_low;
    // Half the box diagonal, so the sphere around the centre holds every vertex: a box of 2 x 2 x
    // 1 has diagonal 3 and radius 1.5.
    radius = std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z) / 2;
  }
  // Written as a negation so that NaN is caught along with the 0 of a single point; draw_scene
  // divides by the radius.
  if (!(radius > 0))
    radius = 1;
  // Normals from the file are kept; otherwise the mesh is shaded smoothly.
  if (this->mesh.normal_type() == -1 && this->mesh.polygon_number() > 0)
    this->mesh.build_normal_per_vertex();
  polygon_normals = this->mesh.normal_type() == normals_per_polygon;
  if (with_stand_in && this->mesh.get_triangle_number() > proxy_threshold) {
    proxy = light_level(this->mesh);
    has_proxy = proxy.polygon_number() > 0;
  }
  reset_view();
}

Viewer::~Viewer()
{
  // Another viewer may have been opened since and own the pointer; it is cleared only when it
  // still points here.
  if (active == this)
    active = nullptr;
  // 0 marks a list that was never compiled. The members are destroyed after this body, so an
  // offscreen context still exists while the lists are deleted.
  for (int list : {points_list, lines_list, grid_list})
    if (list != 0)
      glDeleteLists(static_cast<GLuint>(list), 1);
}

void Viewer::reset_view()
{
  set_view(start_azimuth, start_elevation);
}

void Viewer::set_view(double azimuth, double elevation)
{
  navigator.set_theta_1(elevation);
  navigator.set_theta_2(azimuth);
  navigator.set_tr_x(0);
  navigator.set_tr_y(0);
  // The field of view is vertical: a picture narrower than it is high moves back to keep the
  // sphere inside its width.
  const double ratio = navigator.get_screen_ratio();
  // The navigator holds the distance as a negative number. For a picture 400 wide and 800 high the
  // ratio is 0.5, and the eye moves back from 2.75 to 5.5. The screen size must therefore be set
  // before this call.
  navigator.set_dist_obs(-fitted_distance / (ratio > 0 && ratio < 1 ? ratio : 1));
}

std::vector<unsigned char> Viewer::offscreen_picture(const Mesh_object& mesh,
                                                     const Picture_settings& settings)
{
  // The in-place version may build normals and recolour polygons, which this const mesh must not
  // show.
  Mesh_object copy = mesh;
  return offscreen_picture_in_place(copy, settings);
}

std::vector<unsigned char> Viewer::offscreen_picture_in_place(Mesh_object& mesh,
                                                              const Picture_settings& settings)
{
  // Progress in steps: normals, vertex buffers, the frame.
  Progress_task progress("rendering", settings.name, 3, false);
  const bool reported = Progress_task::reports_here();
  Viewer viewer(In_place(), mesh, settings.name, false);
  if (reported)
    Progress_task::advance(1);
  viewer.open_offscreen(settings.width, settings.height, settings.texture);
  if (reported)
    Progress_task::advance(1);
  // The view is set after opening because set_view reads the screen ratio that open_offscreen
  // stores.
  viewer.set_view(settings.azimuth, settings.elevation);
  viewer.set_wireframe(settings.wireframe);
  // Lets draw_mesh discard triangles that this view does not need. That holds only because this
  // viewer draws a single view and is then destroyed.
  viewer.single_view = true;
  return viewer.picture();
}

void Viewer::run(int argc, char** argv, const std::string& texture, const std::string& screenshot)
{
  open(argc, argv, texture, screenshot);
  if (screenshot_path.empty()) {
    puts(help);
    fflush(stdout);
  }
  // With a screenshot path, the first display call writes the picture and ends the process from
  // inside this loop.
  glutMainLoop();
  exit(0);
}

void Viewer::open(int argc, char** argv, const std::string& texture, const std::string& screenshot)
{
  active = this;
  screenshot_path = screenshot;
  // The size goes in before init_opengl, which is handed the navigator. The textures and buffers
  // in prepare need the context, so they come after it.
  navigator.set_screen_size(800, 800);
  drawer.init_opengl(argc, argv, navigator);
  glutSetWindowTitle(("quillmoor: " + title).c_str());
  prepare(texture);
  glutDisplayFunc(display_callback);
  glutReshapeFunc(reshape_callback);
  glutKeyboardFunc(keyboard_callback);
  glutMouseFunc(mouse_callback);
  glutMotionFunc(motion_callback);
}

void Viewer::open_offscreen(int width, int height, const std::string& texture)
{
  // The context has to exist before init_state and prepare, which set OpenGL state and load data
  // into it.
  offscreen.reset(new Offscreen_context(width, height));
  navigator.set_screen_size(width, height);
  drawer.init_state();
  prepare(texture);
}

// The caller must already have made a context current; unlike the other two ways of opening, this
// one neither creates a context nor calls init_state.
void Viewer::open_in_current_context(const std::string& texture)
{
  navigator.set_screen_size(800, 800);
  prepare(texture);
}

void Viewer::prepare(const std::string& texture)
{
  // The model is scaled to the unit sphere: normals need rescaling for the lighting.
  glEnable(GL_NORMALIZE);
  // A picture given by the caller takes the place of the material pictures: use_materials is not
  // run, so material_textures stays empty and no part lists are made.
  if (!texture.empty()) {
    const int name = drawer.load_texture(texture);
    if (mesh.texture_type() == -1)
      fprintf(stderr, "quillmoor: %s has no texture coordinates; the picture is not shown\n",
              title.c_str());
    else
      mesh.set_texture_number(name);
  } else {
    use_materials();
  }
  // Comes last because use_materials may have changed the polygon colours that are compiled here.
  compile_mesh();
}

void Viewer::use_materials()
{
  const int polygons = mesh.polygon_number();
  // Materials apply only when there is exactly one material index per polygon; otherwise the mesh
  // is drawn without them.
  if (mesh.materials.empty() || mesh.polygon_materials.size() != static_cast<std::size_t>(polygons))
    return;
  std::vector<bool> used(mesh.materials.size(), false);
  for (int m : mesh.polygon_materials)
    if (m >= 0 && static_cast<std::size_t>(m) < used.size())
      used[static_cast<std::size_t>(m)] = true;
  // One entry per material, with -1 for "no picture", so a material index can be used directly as
  // a position here.
  material_textures.assign(mesh.materials.size(), -1);
  std::vector<std::pair<std::string, int>> loaded; // each picture once
  for (std::size_t m = 0; m < used.size(); ++m) {
    const std::string& picture = mesh.materials[m].texture_path;
    if (!used[m] || picture.empty() || mesh.texture_type() == -1)
      continue;
    const auto found = std::find_if(loaded.begin(), loaded.end(),
                                    [&](const auto& entry) { return entry.first == picture; });
    if (found != loaded.end()) {
      material_textures[m] = found->second;
      continue;
    }
    int name = -1;
    // Opened only to see whether it can be read, so that the message can name the material; a
    // picture that opens but fails to load is reported by the catch below.
    if (FILE* file = fopen(picture.c_str(), "rb")) {
      fclose(file);
      try {
        name = drawer.load_texture(picture);
      } catch (const Failure& failure) {
        fprintf(stderr, "quillmoor: %s; the picture is not shown\n", failure.what());
      }
    } else {
      fprintf(stderr,
              "quillmoor: the picture %s of material %s cannot be opened; it is not shown\n",
              picture.c_str(), mesh.materials[m].name.c_str());
    }
    // Failures are stored as well, with -1: a picture shared by five materials is tried once and
    // reported once.
    loaded.emplace_back(picture, name);
    material_textures[m] = name;
  }
  // Colours that came with the mesh win over those of the materials.
  if (mesh.color_type() != -1)
    return;
  // Pictures are shown as they are; other polygons take their material's colour.
  for (int p = 0; p < polygons; ++p) {
    const int m = mesh.polygon_materials[static_cast<std::size_t>(p)];
    // An index outside the materials gets the same blue-grey that draw_scene uses for a mesh
    // without colours.
    if (m < 0 || static_cast<std::size_t>(m) >= mesh.materials.size())
      mesh.set_per_polygon_color(p, 0.55, 0.62, 0.78, 1);
    else if (material_textures[static_cast<std::size_t>(m)] >= 0)
      mesh.set_per_polygon_color(p, 1, 1, 1, 1);
    else {
      const double* c = mesh.materials[static_cast<std::size_t>(m)].base_color;
      mesh.set_per_polygon_color(p, c[0], c[1], c[2], c[3]);
    }
  }
}

void Viewer::compile_parts(const Drawable_mesh& drawable)
{
  // Part lists are numbered from part_list_start again at each compile, and draw_mesh calls
  // exactly this many of them.
  part_lists = 0;
  if (std::none_of(material_textures.begin(), material_textures.end(),
                   [](int name) { return name >= 0; }))
    return;
  // The polygon of each corner, and the picture of each polygon.
  const int polygons = mesh.polygon_number();
  // The drawable's connectivity is looked up here by corner number, counted through the polygons
  // in order. Polygons of 3 and 4 corners give {0, 0, 0, 1, 1, 1, 1}, so corner 4 belongs to
  // polygon 1.
  std::vector<int> polygon_of_corner;
  std::vector<int> picture_of(static_cast<std::size_t>(polygons), -1);
  for (int p = 0; p < polygons; ++p) {
    polygon_of_corner.insert(polygon_of_corner.end(),
                             static_cast<std::size_t>(mesh.polygon_size(p)), p);
    const int m = mesh.polygon_materials[static_cast<std::size_t>(p)];
    if (m >= 0 && static_cast<std::size_t>(m) < material_textures.size())
      picture_of[static_cast<std::size_t>(p)] = material_textures[static_cast<std::size_t>(m)];
  }
  // The distinct pictures in ascending order: {7, -1, 7} becomes {-1, 7}. The polygons without a
  // picture thus form a part of their own.
  std::vector<int> pictures = picture_of;
  std::sort(pictures.begin(), pictures.end());
  pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
  for (int picture : pictures) {
    // Each part keeps the full vertex arrays and has only its connectivity filtered, so the corner
    // numbers stay valid.
    Drawable_mesh part = drawable;
    part.connectivity_triangles.clear();
    part.connectivity_quads.clear();
    part.connectivity_polygons_size.clear();
    part.connectivity_polygons.clear();
    auto mine = [&](int corner) {
      return picture_of[static_cast<std::size_t>(
                 polygon_of_corner[static_cast<std::size_t>(corner)])] == picture;
    };
    // Testing the first corner is enough, since all corners of a triangle or quad come from one
    // polygon.
    auto keep = [&](const std::vector<int>& from, std::size_t size, std::vector<int>& to) {
      for (std::size_t i = 0; i + size <= from.size(); i += size)
        if (mine(from[i]))
          to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(i),
                    from.begin() + static_cast<std::ptrdiff_t>(i + size));
    };
    keep(drawable.connectivity_triangles, 3, part.connectivity_triangles);
    keep(drawable.connectivity_quads, 4, part.connectivity_quads);
    // Larger polygons lie back to back: sizes {5, 6} start at 0 and 5. The position must advance
    // past skipped polygons too, or every later one would be read from the wrong place.
    for (std::size_t k = 0, at = 0; k < drawable.connectivity_polygons_size.size(); ++k) {
      const std::size_t size = static_cast<std::size_t>(drawable.connectivity_polygons_size[k]);
      if (mine(drawable.connectivity_polygons[at])) {
        part.connectivity_polygons_size.push_back(static_cast<int>(size));
        part.connectivity_polygons.insert(
            part.connectivity_polygons.end(),
            drawable.connectivity_polygons.begin() + static_cast<std::ptrdiff_t>(at),
            drawable.connectivity_polygons.begin() + static_cast<std::ptrdiff_t>(at + size));
      }
      at += size;
    }
    part.set_texture_number(picture);
    // The part without a picture drops its texture coordinates.
    if (picture < 0)
      part.texture.clear();
    drawer.set_draw_list(part_list_start + part_lists++, part, mesh.get_name());
  }
}

void Viewer::draw_mesh(bool stand_in)
{
  Vertex_buffers& buffers = stand_in ? proxy_buffers : mesh_buffers;
  if (wireframe) {
    // The polygons' own edges, not the diagonals of the triangles they are drawn with.
    glLineWidth(2);
    buffers.draw_outlines(stand_in ? proxy : mesh);
  } else if (stand_in || part_lists == 0) {
    // A single picture draws only the triangles that reach a pixel centre.
    if (single_view && !stand_in && !sampled_only) {
      // Done once, with the matrices that draw_scene has just set. The triangles dropped here
      // would be missing from another view, hence the single_view condition.
      mesh_buffers.keep_sampled_triangles(navigator.get_X_screen(), navigator.get_Y_screen());
      sampled_only = true;
    }
    buffers.draw();
  } else {
    for (int k = 0; k < part_lists; ++k)
      drawer.draw_in_list(part_list_start + k);
  }
}

void Viewer::compile_mesh()
{
  // The buffers hold a snapshot of the mesh's normals and colours, so the N and C keys come back
  // through here.
  mesh_buffers.upload(mesh, colors);
  compile_points_and_lines();
  // Polygons with material pictures are drawn from display lists, one per picture.
  if (std::any_of(material_textures.begin(), material_textures.end(),
                  [](int name) { return name >= 0; })) {
    Drawable_mesh drawable;
    drawable.build_drawable(mesh);
    if (!colors)
      drawable.color.clear();
    scale_byte_colors(drawable.color);
    compile_parts(drawable);
  }
  if (!has_proxy)
    return;
  if (polygon_normals)
    proxy.build_normal_per_polygon();
  else
    proxy.build_normal_per_vertex();
  proxy_buffers.upload(proxy, colors);
}

void Viewer::compile_points_and_lines()
{
  // The old lists hold the previous colours. Resetting them to 0 also makes draw_scene skip a list
  // that is not recorded again below.
  for (int* list : {&points_list, &lines_list})
    if (*list != 0) {
      glDeleteLists(static_cast<GLuint>(*list), 1);
      *list = 0;
    }
  const int vertices = mesh.get_vertex_number();
  const std::vector<int> polylines = mesh.get_polylines();
  // A mesh of vertices alone (no polygons, no polylines) shows them as points.
  const bool points = mesh.polygon_number() == 0 && polylines.empty() && vertices > 0;
  if (!points && polylines.empty())
    return;
  // Colours of the file per vertex, when shown; else the current colour.
  std::vector<double> color;
  if (colors && mesh.color_type() == colors_per_vertex) {
    color.resize(4 * static_cast<std::size_t>(vertices));
    for (int v = 0; v < vertices; ++v) {
      double* c = &color[4 * static_cast<std::size_t>(v)];
      mesh.get_per_vertex_color(v, c, c + 1, c + 2, c + 3);
    }
    scale_byte_colors(color);
  }
  auto record = [&](int* list, const std::function<void()>& draw) {
    *list = static_cast<int>(glGenLists(1));
    // The draw calls copy the array data into the list as it is compiled, so the local colour
    // array may go away afterwards. The client-state calls are not recorded but run at once; the
    // lighting switch is recorded, so lighting is off after the list is called.
    glNewList(static_cast<GLuint>(*list), GL_COMPILE);
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, mesh.point_set.get_vertex());
    if (!color.empty()) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_DOUBLE, 0, color.data());
    }
    draw();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEndList();
  };
  if (points)
    record(&points_list, [&] { glDrawArrays(GL_POINTS, 0, vertices); });
  if (!polylines.empty())
    record(&lines_list, [&] {
      // Each polyline runs up to the -1 after it.
      for (std::size_t start = 0, end = 0; end < polylines.size(); ++end)
        if (polylines[end] == -1) {
          // For {4, 7, 9, -1, 2, 5, -1} this draws 3 entries from position 0, then 2 from position
          // 4. The -1 itself is never passed, as it would be read as a huge unsigned index.
          glDrawElements(GL_LINE_STRIP, static_cast<GLsizei>(end - start), GL_UNSIGNED_INT,
                         polylines.data() + start);
          start = end + 1;
        }
    });
}

double Viewer::point_size() const
{
  const int side = std::min(navigator.get_X_screen(), navigator.get_Y_screen());
  // Scales with the shorter side within 3 to 10 pixels: 800 gives about 6.7, 240 gives 3 and 1500
  // gives 10.
  return std::min(std::max(side / 120.0, 3.0), 10.0);
}

bool Viewer::moving()
{
  // A held button counts as movement even when the pointer rests; the deadline covers key zooms
  // and the moment after a release.
  return navigator.get_left_b() == 1 || navigator.get_right_b() == 1 || middle_button ||
         glutGet(GLUT_ELAPSED_TIME) < moving_until;
}

void Viewer::start_moving()
{
  // Each call pushes the deadline back. The timer fires 20 ms after its own deadline, so timers
  // left from earlier key presses find the view still moving and do nothing, and the last one
  // brings the full mesh back.
  moving_until = glutGet(GLUT_ELAPSED_TIME) + settle_ms;
  if (has_proxy)
    glutTimerFunc(settle_ms + 20, settle_callback, 0);
}

void Viewer::settle()
{
  // No redraw is needed when the last frame already showed the mesh itself.
  if (drew_proxy && !moving())
    glutPostRedisplay();
}

void Viewer::draw_scene(bool stand_in)
{
  const int width = navigator.get_X_screen(), height = navigator.get_Y_screen();
  glViewport(0, 0, width, height);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const double distance = -navigator.get_dist_obs();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The model fills a unit sphere around its centre, so the planes sit just outside it: distance
  // 2.75 gives 1.65 and 3.85. Close up the first term turns negative, and 1 % of the distance
  // keeps the near plane positive.
  gluPerspective(field_of_view, navigator.get_screen_ratio(),
                 std::max(distance - 1.1, distance * 0.01), distance + 1.1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // These apply to a vertex in reverse order: centre to the origin, scale to the unit sphere, turn
  // about the vertical axis, tilt, then shift and move away from the eye. Panning is thus measured
  // in screen directions, whatever the rotation.
  glTranslated(navigator.get_tr_x(), navigator.get_tr_y(), -distance);
  glRotated(navigator.get_theta_1(), 1, 0, 0);
  glRotated(navigator.get_theta_2(), 0, 1, 0);
  glScaled(1 / radius, 1 / radius, 1 / radius);
  glTranslated(-centre.x, -centre.y, -centre.z);

  // The current colour shows where the mesh has no colours of its own; white under a texture.
  if (mesh.get_texture_number() >= 0)
    glColor4f(1, 1, 1, 1);
  else
    glColor4f(0.55f, 0.62f, 0.78f, 1);
  draw_mesh(stand_in);
  if (points_list != 0) {
    glPointSize(static_cast<GLfloat>(point_size()));
    glCallList(static_cast<GLuint>(points_list));
  }
  if (lines_list != 0) {
    glLineWidth(static_cast<GLfloat>(std::max(1.0, point_size() / 2)));
    if (mesh.color_type() != colors_per_vertex || !colors)
      glColor4f(0.15f, 0.2f, 0.45f, 1);
    glCallList(static_cast<GLuint>(lines_list));
  }

  if (grid) {
    // Compiled the first time the grid is shown and reused in later frames.
    if (grid_list == 0) {
      grid_list = static_cast<int>(glGenLists(1));
      glNewList(static_cast<GLuint>(grid_list), GL_COMPILE);
      drawer.draw_mesh_grid(mesh);
      glEndList();
    }
    glDisable(GL_LIGHTING);
    glLineWidth(1);
    glColor4f(0.1f, 0.1f, 0.8f, 1);
    glCallList(static_cast<GLuint>(grid_list));
  }
  if (box)
    draw_box();
}

std::vector<unsigned char> Viewer::picture(bool moving)
{
  draw_scene(moving && has_proxy);
  return offscreen ? offscreen->read_pixels() : read_pixels();
}

void Viewer::display()
{
  const auto start = std::chrono::steady_clock::now();
  drew_proxy = has_proxy && screenshot_path.empty() && moving();
  draw_scene(drew_proxy);
  if (!screenshot_path.empty()) {
    const bool written = write_screenshot(screenshot_path);
    if (!written)
      fprintf(stderr, "quillmoor: cannot write %s\n", screenshot_path.c_str());
    exit(written ? 0 : 1);
  }
  draw_overlay();
  // Waits until the drawing is done, so that frame_ms measures the rendering and not just the
  // queuing of commands.
  glFinish();
  if (picture_due) {
    picture_due = false;
    char path[64];
    snprintf(path, sizeof path, "quillmoor_screenshot_%d.png", ++screenshots);
    if (write_screenshot(path))
      printf("wrote %s\n", path);
    else
      fprintf(stderr, "quillmoor: cannot write %s\n", path);
    fflush(stdout);
  }
  // The overlay is already drawn by now, so the rate it shows is that of the frame before; the
  // first frame shows 0.0.
  frame_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  navigator.set_current_time(static_cast<unsigned int>(glutGet(GLUT_ELAPSED_TIME)));
  navigator.increase_frame();
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    fprintf(stderr, "quillmoor: OpenGL error: %s\n", gluErrorString(error));
    exit(1);
  }
  glutSwapBuffers();
}

void Viewer::draw_box() const
{
  const V_3D &low = box_low, &high = box_high;
  auto corner = [&](int k) {
    // Bits 0, 1 and 2 of k pick the high x, y and z: k = 5 is (high.x, low.y, high.z). Starting
    // edges only where the bit is clear draws each one once.
    return V_3D(k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z);
  };
  glDisable(GL_LIGHTING);
  glLineWidth(2);
  glColor4f(0.8f, 0.2f, 0.1f, 1);
  // The 12 edges join corners that differ in one coordinate bit.
  for (int k = 0; k < 8; ++k)
    for (int bit = 1; bit < 8; bit <<= 1)
      if ((k & bit) == 0)
        drawer.draw_segment(Segment(corner(k), corner(k | bit)));
}

void Viewer::draw_overlay() const
{
  // Replaces both matrices without saving them, which works because draw_scene loads them anew for
  // each frame. In this projection y grows upwards, so height - 24 is near the top.
  const int width = navigator.get_X_screen(), height = navigator.get_Y_screen();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, width, 0, height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  // Keeps the text from being hidden by the mesh; the test is switched on again at the end for the
  // next frame.
  glDisable(GL_DEPTH_TEST);
  glColor4f(0, 0, 0, 1);
  char counts[160];
  snprintf(counts, sizeof counts, "%d vertices, %d polygons, %d triangles",
           mesh.get_vertex_number(), mesh.polygon_number(), mesh.get_triangle_number());
  char rate[80];
  snprintf(rate, sizeof rate, "%.1f fps (%.1f ms a frame)", frame_ms > 0 ? 1000 / frame_ms : 0.0,
           frame_ms);
  text_at(10, height - 24, title);
  text_at(10, height - 46, counts);
  text_at(10, height - 68, rate);
  if (drew_proxy) {
    char stand_in[80];
    snprintf(stand_in, sizeof stand_in, "moving: %d triangles drawn", proxy.get_triangle_number());
    text_at(10, height - 90, stand_in);
  }
  glEnable(GL_DEPTH_TEST);
}

std::vector<unsigned char> Viewer::read_pixels() const
{
  const int width = navigator.get_X_screen(), height = navigator.get_Y_screen();
  const size_t row = 3 * static_cast<size_t>(width);
  std::vector<unsigned char> bottom_up(row * static_cast<size_t>(height));
  // Rows are packed without padding. The default alignment of 4 would extend a 5-pixel row from 15
  // to 16 bytes and write past the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<unsigned char> rgb(bottom_up.size());
  // OpenGL returns the bottom row first, and pictures start at the top: row 0 goes to row height -
  // 1.
  for (int y = 0; y < height; ++y)
    std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)), row,
                rgb.begin() +
                    static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)));
  return rgb;
}

bool Viewer::write_screenshot(const std::string& path) const
{
  return write_picture(path, navigator.get_X_screen(), navigator.get_Y_screen(), read_pixels());
}

void Viewer::reshape(int width, int height)
{
  // A height of at least 1 keeps the width-to-height ratio finite when the window is squeezed
  // flat.
  navigator.set_screen_size(width, std::max(height, 1));
}

void Viewer::key(unsigned char key)
{
  switch (key) {
  case 'W':
  case 'w':
    wireframe = true;
    break;
  case 'F':
  case 'f':
    wireframe = false;
    break;
  case 'N':
  case 'n':
    polygon_normals = !polygon_normals;
    // The computed normals replace those in the mesh, including any read from the file.
    if (polygon_normals)
      mesh.build_normal_per_polygon();
    else
      mesh.build_normal_per_vertex();
    compile_mesh();
    break;
  case 'D':
  case 'd':
    grid = !grid;
    break;
  case 'B':
  case 'b':
    box = !box;
    break;
  case 'C':
  case 'c':
    colors = !colors;
    compile_mesh();
    break;
  case 'R':
  case 'r':
    reset_view();
    break;
  case 'z':
  case 'Z':
    navigator.increase_dist_obs(0.05);
    break;
  case 's':
  case 'S':
    navigator.increase_dist_obs(-0.05);
    break;
  case 'P':
  case 'p':
    // The next frame, overlay included, is read back before it is shown: the front buffer
    // need not keep its pixels after a swap.
    picture_due = true;
    break;
  case 'Q':
  case 'q':
    exit(0);
  default:
    return;
  }
  // Zooming in stops short of the centre, so the near plane stays in front of the eye.
  if (navigator.get_dist_obs() > -0.05)
    navigator.set_dist_obs(-0.05);
  if (key == 'z' || key == 'Z' || key == 's' || key == 'S')
    start_moving();
  glutPostRedisplay();
}

void Viewer::button(int button, int state, int x, int y)
{
  const int down = state == GLUT_DOWN ? 1 : 0;
  if (button == GLUT_LEFT_BUTTON)
    navigator.set_left_b(down);
  else if (button == GLUT_RIGHT_BUTTON)
    navigator.set_right_b(down);
  else if (button == GLUT_MIDDLE_BUTTON)
    middle_button = down == 1;
  // Motion is measured from the last recorded position; without this the view would jump by the
  // distance the pointer travelled between two drags.
  navigator.set_x_prec(x);
  navigator.set_y_prec(y);
  // Releasing a button: the mesh itself once the view has rested a moment.
  if (down == 0)
    start_moving();
}

void Viewer::motion(int x, int y)
{
  const int dx = x - navigator.get_x_prec(), dy = y - navigator.get_y_prec();
  navigator.set_x_prec(x);
  navigator.set_y_prec(y);
  if (navigator.get_left_b() == 1) {
    // Half a degree per pixel: a drag of 100 pixels turns the mesh by 50 degrees.
    navigator.increase_theta_2(0.5 * dx);
    navigator.increase_theta_1(0.5 * dy);
  } else if (middle_button) {
    // One pixel moves the centre by one pixel's width at its distance.
    const double pixel = 2 * -navigator.get_dist_obs() * std::tan(field_of_view / 2 * M_PI / 180) /
                         navigator.get_Y_screen();
    // In a window 800 high at distance 2.75, a pixel is 2 * 2.75 * tan(22.5°) / 800, about 0.0028
    // units. The y shift is subtracted because window coordinates grow downwards.
    navigator.set_tr_x(navigator.get_tr_x() + dx * pixel);
    navigator.set_tr_y(navigator.get_tr_y() - dy * pixel);
  } else if (navigator.get_right_b() == 1) {
    // Dragging up brings the mesh closer: 100 pixels up change -2.75 to -2.25. The limit below is
    // the one the zoom keys have.
    navigator.increase_dist_obs(-0.005 * dy);
    if (navigator.get_dist_obs() > -0.05)
      navigator.set_dist_obs(-0.05);
  } else {
    return;
  }
  glutPostRedisplay();
}

} // namespace cli
} // namespace quillmoor
