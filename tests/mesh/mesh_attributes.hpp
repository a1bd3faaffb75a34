// The attribute values of a mesh as plain lists, for comparing meshes in the file tests.
#pragma once

#include "mesh/Mesh_object.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

// The values the attribute getters give, per vertex, polygon or corner; empty for an
// attribute the mesh does not have.
struct Attributes {
  int normal_type, color_type, texture_type;
  std::vector<double> normals, colors, pairs;
};

inline bool operator==(const Attributes& a, const Attributes& b)
{
  return std::tie(a.normal_type, a.color_type, a.texture_type, a.normals, a.colors, a.pairs) ==
         std::tie(b.normal_type, b.color_type, b.texture_type, b.normals, b.colors, b.pairs);
}

// What a failed comparison shows.
inline void PrintTo(const Attributes& a, std::ostream* out)
{
  *out << "types " << a.normal_type << ' ' << a.color_type << ' ' << a.texture_type << ", normals "
       << ::testing::PrintToString(a.normals) << ", colours " << ::testing::PrintToString(a.colors)
       << ", pairs " << ::testing::PrintToString(a.pairs);
}

inline Attributes attributes_of(const Mesh_object& mesh)
{
  Attributes a{mesh.normal_type(), mesh.color_type(), mesh.texture_type(), {}, {}, {}};
  const int vertices = mesh.get_vertex_number();
  const int polygons = mesh.polygon_number();
  for (int k = 0; a.normal_type == 2 && k < vertices; ++k) {
    const V_3D n = mesh.get_vertex_normal(k);
    a.normals.insert(a.normals.end(), {n.x, n.y, n.z});
  }
  for (int k = 0; a.normal_type == 1 && k < polygons; ++k) {
    const V_3D n = mesh.get_polygon_normal(k);
    a.normals.insert(a.normals.end(), {n.x, n.y, n.z});
  }
  double r, g, b, alpha;
  for (int k = 0; a.color_type == 1 && k < vertices; ++k) {
    EXPECT_EQ(mesh.get_per_vertex_color(k, &r, &g, &b, &alpha), 0);
    a.colors.insert(a.colors.end(), {r, g, b, alpha});
  }
  for (int k = 0; a.color_type == 2 && k < polygons; ++k) {
    EXPECT_EQ(mesh.get_per_polygon_color(k, &r, &g, &b, &alpha), 0);
    a.colors.insert(a.colors.end(), {r, g, b, alpha});
  }
  for (int p = 0; a.texture_type == 0 && p < polygons; ++p)
    for (int k = 0; k < mesh.polygon_size(p); ++k) {
      double u, v;
      EXPECT_EQ(mesh.get_intermediate_texture(p, k, &u, &v), 0);
      a.pairs.insert(a.pairs.end(), {u, v});
    }
  return a;
}
