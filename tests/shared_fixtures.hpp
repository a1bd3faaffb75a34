// What the tests share: tiny named meshes (a quad, a split square, a cube, a fan), the helpers
// that build and list meshes and point sets, a point comparison, and a fresh temporary folder
// per test.
#pragma once

#include "algebra/V_3D.hpp"
#include "mesh/Connectivity.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/Point_set.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

using Polygons = std::vector<std::vector<int>>;

// A mesh over these vertices with these polygons, its polygon tables current.
inline Mesh_object mesh_of(const std::vector<V_3D>& vertices, const Polygons& polygons)
{
  Mesh_object mesh;
  for (const V_3D& v : vertices)
    mesh.add_vertex(v);
  for (const std::vector<int>& polygon : polygons)
    mesh.add_polygon(polygon);
  mesh.build_connectivity_index();
  return mesh;
}

// The corners (x, y), (x + side, y), (x + side, y + side), (x, y + side) of a square in the
// plane z = 0, counter-clockwise seen from +z.
inline std::vector<V_3D> square_corners(double x, double y, double side)
{
  return {V_3D(x, y, 0), V_3D(x + side, y, 0), V_3D(x + side, y + side, 0), V_3D(x, y + side, 0)};
}

// That square as one quad (0, 1, 2, 3).
inline Mesh_object square_quad(double x, double y, double side)
{
  return mesh_of(square_corners(x, y, side), {{0, 1, 2, 3}});
}

// The unit square, (0, 0, 0) to (1, 1, 0).
inline std::vector<V_3D> unit_square_corners()
{
  return square_corners(0, 0, 1);
}

inline Mesh_object unit_quad()
{
  return square_quad(0, 0, 1);
}

// The unit square as the triangles (0, 1, 2) and (0, 2, 3).
inline Mesh_object split_square()
{
  return mesh_of(unit_square_corners(), {{0, 1, 2}, {0, 2, 3}});
}

// The six quads of the unit cube, counter-clockwise seen from outside, over the square's
// corners at z = 0 as vertices 0 to 3 and the same at z = 1 as vertices 4 to 7.
inline Polygons unit_cube_quads()
{
  return {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
}

inline Mesh_object unit_cube()
{
  std::vector<V_3D> vertices = unit_square_corners();
  for (const V_3D& p : unit_square_corners())
    vertices.push_back(V_3D(p.x, p.y, 1));
  return mesh_of(vertices, unit_cube_quads());
}

// The triangles (0, i, i + 1) for i = 1 to n: a fan of n triangles around vertex 0.
inline Polygons fan_triangles(int n)
{
  Polygons fan;
  for (int i = 1; i <= n; ++i)
    fan.push_back({0, i, i + 1});
  return fan;
}

// A point set holding these points in order.
inline Point_set make_set(std::initializer_list<V_3D> points)
{
  Point_set s;
  for (const V_3D& p : points)
    s.add_vertex(p);
  return s;
}

// The whole polygon index, -1 after each polygon.
inline std::vector<int> index_of(const Connectivity& c)
{
  return std::vector<int>(c.get_index(), c.get_index() + c.size_index());
}

// A row of a table of point-set transforms: applied to a copy of start, transform answers 0
// and leaves expected.
struct Transform_case {
  const char* name;
  Point_set start;
  std::function<int(Point_set&)> transform;
  Point_set expected;
};

inline void expect_transforms(const std::vector<Transform_case>& cases)
{
  for (const Transform_case& c : cases) {
    SCOPED_TRACE(c.name);
    Point_set s = c.start;
    EXPECT_EQ(c.transform(s), 0);
    EXPECT_EQ(s, c.expected);
  }
}

// Two vertices and one polygon of their two corners, entered through add_index (add_polygon
// refuses fewer than three corners), tables current.
inline Mesh_object two_corner_mesh()
{
  Mesh_object mesh;
  mesh.add_vertex(0, 0, 0);
  mesh.add_vertex(1, 0, 0);
  mesh.add_index(0);
  mesh.add_index(1);
  mesh.add_index(-1);
  mesh.build_connectivity_index();
  return mesh;
}

// Builds the normals of type code kind (1 per polygon, 2 per vertex, 3 per corner with
// crease_angle); any other kind builds none.
inline void build_normals_of_kind(Mesh_object& mesh, int kind, double crease_angle)
{
  if (kind == 1)
    mesh.build_normal_per_polygon();
  else if (kind == 2)
    mesh.build_normal_per_vertex();
  else if (kind == 3)
    mesh.build_normal_intermediate(crease_angle);
}

// The polygons of the connectivity (its tables must be current), each as its corner list.
inline Polygons polygons_of(const Connectivity& c)
{
  Polygons all;
  for (int k = 0; k < c.polygon_number(); ++k)
    all.push_back(c.get_index_of_polygon(k));
  return all;
}

// Each coordinate of actual within tolerance of the same coordinate of expected.
inline void expect_near(const V_3D& actual, const V_3D& expected, double tolerance)
{
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A fresh temporary folder for each test, removed with its contents afterwards.
class Temporary_folder_test : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/quillmoor_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override
  {
    if (!folder.empty())
      std::filesystem::remove_all(folder);
  }

  std::string path(const std::string& name) const { return folder + "/" + name; }

  // Writes text to the file name in the folder and returns its path.
  std::string write(const std::string& name, const std::string& text) const
  {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  // The whole file, byte for byte.
  static std::string read(const std::string& file)
  {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder;
};
