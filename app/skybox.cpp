// The skybox faces: built from the textured quad, given their pictures, drawn.
#include "app/skybox.hpp"

#include "app/scene_state.hpp"
#include "common/rounded_pi.hpp"
#include "mesh/Mesh_object_loader.hpp"

#include <GL/gl.h>

namespace
{

const double quarter_turn = rounded_pi / 2;
const double half_turn = rounded_pi;

// The quad with its texture pairs, in the faces' common grey.
void load_face(Mesh_object& face, const char* quad_file, const Mesh_object_loader& loader)
{
  face.load_obj_file(quad_file);
  loader.load_obj_texture(quad_file, &face);
  face.fill_color(0.8, 0.8, 0.8, 1.0);
}

} // namespace

int build_skybox_faces(const char* quad_file)
{
  const Mesh_object_loader loader;
  const V_3D y_axis(0, 1, 0);
  const V_3D x_axis(1, 0, 0);

  load_face(skybox_forward, quad_file, loader);

  load_face(skybox_left, quad_file, loader);
  // The half turn about the quad's own centre leaves it in place but swaps its left and right
  // edges, so the picture runs the other way than on the right wall.
  skybox_left.rotate_centered(y_axis, half_turn);
  skybox_left.rotate(y_axis, quarter_turn);

  load_face(skybox_right, quad_file, loader);
  skybox_right.rotate(y_axis, quarter_turn);
  skybox_right.translate(V_3D(1, 0, 0));

  load_face(skybox_backward, quad_file, loader);
  skybox_backward.translate(V_3D(0, 0, -1));

  load_face(skybox_down, quad_file, loader);
  skybox_down.rotate(x_axis, quarter_turn);

  load_face(skybox_up, quad_file, loader);
  skybox_up.rotate(x_axis, quarter_turn);

  // After their turns the four walls enclose the box 0 <= x <= 1, -1 <= z <= 0, so one shift
  // centres them all. It must precede the scaling, which works from the origin: the right wall
  // goes from x = 1 to 0.5, then to 115 with Lx = 230.
  for (Mesh_object* wall : {&skybox_forward, &skybox_backward, &skybox_right, &skybox_left})
    wall->translate(-0.5, -0.01, 0.5);
  for (Mesh_object* wall : {&skybox_forward, &skybox_backward, &skybox_right, &skybox_left})
    wall->scale(Lx, Ly, Lx);

  skybox_down.translate(-0.5, 0, -0.5);
  skybox_down.scale(Lx, 1.0, Lx);
  // The height is set after scaling because y is scaled by 1 here. With Ly = 12 the tile lies at
  // -0.12, level with the walls' lower edge, and the ceiling below at 11.88, level with their
  // upper edge.
  skybox_down.translate(0, -0.01 * Ly, 0);

  skybox_up.translate(-0.5, 0, -0.5);
  skybox_up.scale(Lx, 1.0, Lx);
  skybox_up.translate(0, 0.99 * Ly, 0);
  return 0;
}

int load_skybox()
{
  const char quad_file[500] = "data/meshes/textured_quad.obj";
  build_skybox_faces(quad_file);
  const struct {
    Mesh_object* face;
    const char* picture;
  } pictures[] = {
      {&skybox_forward, "data/textures/XN.ppm"}, {&skybox_left, "data/textures/ZP.ppm"},
      {&skybox_right, "data/textures/ZN.ppm"},   {&skybox_backward, "data/textures/XP.ppm"},
      {&skybox_down, "data/textures/YN.ppm"},    {&skybox_up, "data/textures/YP.ppm"},
  };
  for (const auto& p : pictures)
    p.face->set_texture_number(openGL_drawer.load_texture(p.picture));
  return 0;
}

int draw_skybox()
{
  glDisable(GL_LIGHTING);
  glPushMatrix();
  // Cancels the translation that display_callback put on the modelview matrix, leaving only the
  // heading, so walking never brings a wall nearer.
  glTranslated(-navigator.get_tr_x(), -navigator.get_tr_y(), -navigator.get_tr_z());
  for (Mesh_object* face :
       {&skybox_forward, &skybox_left, &skybox_backward, &skybox_right, &skybox_up})
    openGL_drawer.draw_mesh_slow(*face);
  glPopMatrix();

  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j) {
      glPushMatrix();
      // The step equals the tile width, so the edges meet: centres run from -460 to 460 and the
      // ground covers -575 to 575 in x and z.
      glTranslated(i * Lx, 0, j * Lx);
      openGL_drawer.draw_mesh_slow(skybox_down);
      glPopMatrix();
    }
  glEnable(GL_LIGHTING);
  return 0;
}
