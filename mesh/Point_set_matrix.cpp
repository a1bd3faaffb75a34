// The Point_set transforms that go through a Matrix.
#include "mesh/Point_set.hpp"

#include "algebra/Matrix.hpp"

namespace quillmoor
{

// Applies matrices to vertices, in place or, through operator*, into a new set. The rotate
// overloads build one matrix and end in matrix_transform, whereas rotate_centered shifts the
// points themselves around that call.
int Point_set::matrix_transform(const Matrix& m)
{
  int n = size();
  for (int i = 0; i < n; ++i) {
    V_3D moved = m * at(i);
    // Coordinates lie flat, three per vertex, so vertex 2 starts at element 6.
    double* p = vertex.data() + 3 * static_cast<size_t>(i);
    p[0] = moved.x;
    p[1] = moved.y;
    p[2] = moved.z;
  }
  return 0;
}

int Point_set::rotate(double ax, double ay, double az, double angle)
{
  Matrix rotation;
  rotation.set_rotation_matrix(ax, ay, az, angle);
  return matrix_transform(rotation);
}

int Point_set::rotate(double ax, double ay, double az, double angle, const V_3D& center)
{
  Matrix rotation;
  rotation.set_rotation_matrix(ax, ay, az, angle);
  Matrix to_center;
  to_center.set_translation(center);
  Matrix from_center;
  from_center.set_translation(-1.0 * center);
  // The rightmost factor acts first. With center (1,0,0), a half turn about z takes (2,0,0) to
  // (1,0,0), then (-1,0,0), then (0,0,0).
  return matrix_transform(to_center * rotation * from_center);
}

int Point_set::rotate_centered(double ax, double ay, double az, double angle)
{
  // Taken before any point moves, because the last step must add back the same vector.
  V_3D middle = get_middle_point();
  Matrix rotation;
  rotation.set_rotation_matrix(ax, ay, az, angle);
  translate(-1.0 * middle);
  matrix_transform(rotation);
  translate(middle);
  return 0;
}

Point_set operator*(const Matrix& m, const Point_set& s)
{
  Point_set result;
  int n = s.size();
  result.resize(n);
  for (int i = 0; i < n; ++i)
    result.set_vertex(i, m * s(i));
  return result;
}

} // namespace quillmoor
