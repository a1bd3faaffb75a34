/*
 * Checks rotations of a point set and its transformation by a matrix, including the product of a
 * matrix and a set. The rotation cases cover the origin, a given centre and the set's own middle,
 * with the axis passed as values, array or vector. Each case names a start set, an edit and the
 * expected points, and empty sets must pass through unharmed.
 */
#include "mesh/Point_set.hpp"

#include "algebra/Matrix.hpp"

#include "shared_fixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace
{

// Angles are in radians; this is a quarter turn, which about +z takes +x to +y.
const double quarter = 1.5707963267948966;
const double third = 2.0943951023931953; // about (1, 1, 1) this maps (x, y, z) to (z, x, y)

} // namespace

TEST(PointSetMatrix, RotationsAndMatrixTransform)
{
  const Point_set x_pair = make_set({V_3D(0, 0, 0), V_3D(2, 0, 0)});
  const Point_set corner = make_set({V_3D(2, 2, 2), V_3D(1, 2, 3)});
  // The length of 2 is deliberate: only the direction may affect the result, and the array is
  // compared again at the end.
  double z_axis[3] = {0, 0, 2};
  Matrix shift;
  shift.set_translation(1, 2, 3);
  // With a centre, the offset from it is turned and added back: (0, 0, 0) about (2, 0, 0) has
  // offset (-2, 0, 0), which turns to (0, -2, 0) and lands on (2, -2, 0).
  expect_transforms({
      {"matrix", x_pair, [&](Point_set& s) { return s.matrix_transform(shift); },
       make_set({V_3D(1, 2, 3), V_3D(3, 2, 3)})},
      {"about the origin, axis of any length", x_pair,
       [&](Point_set& s) { return s.rotate(0, 0, 5, quarter); },
       make_set({V_3D(0, 0, 0), V_3D(0, 2, 0)})},
      {"about the origin, axis array", x_pair,
       [&](Point_set& s) { return s.rotate(z_axis, -quarter); },
       make_set({V_3D(0, 0, 0), V_3D(0, -2, 0)})},
      {"about the origin, axis vector", corner,
       [&](Point_set& s) { return s.rotate(V_3D(1, 1, 1), third); },
       make_set({V_3D(2, 2, 2), V_3D(3, 1, 2)})},
      {"about a centre", x_pair,
       [&](Point_set& s) { return s.rotate(V_3D(0, 0, 1), quarter, V_3D(2, 0, 0)); },
       make_set({V_3D(2, -2, 0), V_3D(2, 0, 0)})},
      {"about a centre off the axis", corner,
       [&](Point_set& s) { return s.rotate(1, 1, 1, third, V_3D(1, 2, 3)); },
       make_set({V_3D(0, 3, 3), V_3D(1, 2, 3)})},
      {"about a centre, axis array", x_pair,
       [&](Point_set& s) { return s.rotate(z_axis, quarter, V_3D(1, 0, 0)); },
       make_set({V_3D(1, -1, 0), V_3D(1, 1, 0)})},
      {"about the middle", x_pair, [&](Point_set& s) { return s.rotate_centered(z_axis, quarter); },
       make_set({V_3D(1, -1, 0), V_3D(1, 1, 0)})},
      {"about the middle, axis vector", make_set({V_3D(0, 0, 0), V_3D(0, 2, 4)}),
       [&](Point_set& s) { return s.rotate_centered(V_3D(1, 0, 0), quarter); },
       make_set({V_3D(0, 3, 1), V_3D(0, -1, 3)})},
      {"about the middle, three values", x_pair,
       [&](Point_set& s) { return s.rotate_centered(0, 1, 0, quarter); },
       make_set({V_3D(1, 0, 1), V_3D(1, 0, -1)})},
      {"nothing to move", Point_set(),
       [&](Point_set& s) {
         s.rotate_centered(0, 0, 1, quarter);
         s.rotate(0, 0, 1, quarter, V_3D(1, 1, 1));
         return s.matrix_transform(shift);
       },
       Point_set()},
  });
  // The caller's axis array is read, never normalised in place.
  EXPECT_EQ(V_3D(z_axis[0], z_axis[1], z_axis[2]), V_3D(0, 0, 2));
}

TEST(PointSetMatrix, MatrixTimesPointSet)
{
  // The product rotates before it translates: (1, 2, 3) turns to (-2, 1, 3) and is then lifted to
  // (-2, 1, 4). Setting the translation second must leave the rotation in place.
  Matrix m;
  m.set_rotation_matrix(0, 0, 1, quarter);
  m.set_translation(0, 0, 1);
  const Point_set s = make_set({V_3D(1, 2, 3), V_3D(-1, 0, 1)});
  EXPECT_EQ(m * s, make_set({V_3D(-2, 1, 4), V_3D(0, -1, 2)}));
  // The product is a new set; its operand keeps the old coordinates.
  EXPECT_EQ(s, make_set({V_3D(1, 2, 3), V_3D(-1, 0, 1)}));
  EXPECT_EQ((m * Point_set()).size(), 0);
}
