// Loading of the level-of-detail meshes into the scene and the drawer's lists.
#include "app/model_loading.hpp"

#include "app/scene_state.hpp"
#include "common/rounded_pi.hpp"

std::string level_file_name(int level)
{
  return "data/meshes/dragon_" + std::to_string(level) + ".off";
}

int load_level_mesh(const std::string& file_name, Mesh_object& target)
{
  target.load_off_file(file_name);
  target.scale(11.0);
  target.rotate(V_3D(0, 1, 0), rounded_pi);
  // Normals after the turn, placement from the bounds after it.
  target.build_normal_per_vertex();
  target.fill_color(0.1, 0.4, 0.2, 1.0);
  const V_3D low = target.get_min_point();
  target.translate(-1.0 * low);
  target.set_name(file_name);
  return 0;
}

int load_model()
{
  for (int i = 0; i < N_subdiv; ++i) {
    load_level_mesh(level_file_name(i), mesh);
    v_mesh.push_back(mesh);
    openGL_drawer.set_draw_list(i, mesh);
  }
  return 0;
}
