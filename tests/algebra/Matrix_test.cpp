/*
 * Pins down the observable behaviour of Matrix with small hand-checkable numbers: index order,
 * products, rotations, determinant, inverse and the exact failure texts. The tests share no state,
 * since each builds its own matrices, often from reference_a, so they can run in any order.
 * Expected matrices are written as sixteen row-major numbers and go through expect_rows, which
 * reads elements by row and column. Comparisons that use the == of Matrix instead accept
 * differences up to 1e-6, so they are weaker than expect_rows with tolerance 0.
 */
#include "algebra/Matrix.hpp"

#include "failure.hpp"
#include "printed.hpp"

#include <cmath>
#include <functional>

namespace
{

// Rows (1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16).
Matrix reference_a()
{
  // Row r, column c holds 4r + c + 1, so every element differs and a transposed or shifted index
  // shows up as a wrong number.
  Matrix a;
  a.set_value(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  return a;
}

Matrix from_rows(std::initializer_list<double> rows)
{
  // Starts as the identity, so a list shorter than 16 would leave identity elements at the end; a
  // longer one would index row 4, which Matrix rejects.
  Matrix m;
  int i = 0;
  for (double value : rows) {
    m(i / 4, i % 4) = value;
    ++i;
  }
  return m;
}

// Compares all 16 elements, row-major, within tolerance (0 asks for exact equality).
void expect_rows(const Matrix& m, std::initializer_list<double> rows, double tolerance = 0)
{
  int i = 0;
  for (double expected : rows) {
    SCOPED_TRACE("row " + std::to_string(i / 4) + " column " + std::to_string(i % 4));
    if (tolerance == 0)
      EXPECT_EQ(m(i / 4, i % 4), expected);
    else
      EXPECT_NEAR(m(i / 4, i % 4), expected, tolerance);
    ++i;
  }
  // The loop runs over the list, not the matrix, so without this count a list that is too short
  // would pass with elements unchecked.
  EXPECT_EQ(i, 16);
}

// With the default tolerance of 0, EXPECT_NEAR demands a difference of exactly 0.
void expect_v3(const V_3D& v, double x, double y, double z, double tolerance = 0)
{
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST(Matrix, ConstructionAndOutput)
{
  Matrix m;
  EXPECT_EQ(printed(m), "(1,0,0,0)\n(0,1,0,0)\n(0,0,1,0)\n(0,0,0,1)\n");
  EXPECT_EQ(m.set_zero(), 0);
  expect_rows(m, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(m.set_identity(), 0);
  EXPECT_EQ(m, Matrix());
  // The first index is the row: this value is printed in the third line, second place. The next
  // one lands in the last column, where translations are kept.
  m(2, 1) = 0.25;
  m(0, 3) = -1.5;
  EXPECT_EQ(printed(m), "(1,0,0,-1.5)\n(0,1,0,0)\n(0,0.25,1,0)\n(0,0,0,1)\n");

  Matrix a = reference_a();
  double* p = a.get_pointer();
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(p[i], i + 1);
  // The copy must own its elements; if it shared storage with the source, a(0, 0) would become 100
  // too.
  Matrix copy = a;
  copy(0, 0) = 100;
  EXPECT_EQ(a(0, 0), 1);
}

TEST(Matrix, ElementAccessIndexOrder)
{
  Matrix a = reference_a();
  const Matrix& ca = a;
  // v and value take column, then row, while operator() takes row, then column. For (1, 2) the
  // former read row 2, column 1, which is 4*2 + 1 + 1 = 10, and the latter row 1, column 2, which
  // is 4*1 + 2 + 1 = 7.
  EXPECT_EQ(a.v(1, 2), 10);
  EXPECT_EQ(a.value(1, 2), 10);
  EXPECT_EQ(a(1, 2), 7);
  EXPECT_EQ(ca.v(1, 2), 10);
  EXPECT_EQ(ca.value(1, 2), 10);
  EXPECT_EQ(ca(1, 2), 7);
  EXPECT_EQ(ca.v(3, 0), 4);
  EXPECT_EQ(ca(3, 0), 13);

  // This overload takes the value first, then column and row as v does, so the write appears at
  // a(2, 1) and leaves a(1, 2) alone.
  EXPECT_EQ(a.set_value(-7, 1, 2), 0);
  EXPECT_EQ(a(2, 1), -7);
  EXPECT_EQ(a(1, 2), 7);
  a.v(0, 3) = 20;
  a.value(3, 3) = 21;
  EXPECT_EQ(a(3, 0), 20);
  EXPECT_EQ(a(3, 3), 21);

  EXPECT_EQ(ca[0], 1);
  EXPECT_EQ(ca[3], 4);
  // The flat index is row-major: 9 = 4*2 + 1 is row 2, column 1, the element set to -7 above.
  EXPECT_EQ(a[9], -7);
  a[9] = 99;
  EXPECT_EQ(a(2, 1), 99);
}

TEST(Matrix, AccessFailures)
{
  Matrix a = reference_a();
  const Matrix& ca = a;
  // Messages name the column first, whichever accessor was called. For operator() the pair
  // therefore comes out swapped: a(1, -1) reports (-1,1).
  expect_failures({
      {"a.v(4, 2) = 0", [&] { a.v(4, 2) = 0; },
       "Error (4,2) is not correct in v(k_x,k_y) in Matrix\n"},
      {"ca.v(2, 4)", [&] { (void)ca.v(2, 4); },
       "Error (2,4) is not correct in v(k_x,k_y) in Matrix\n"},
      {"a.value(-1, 0) = 0", [&] { a.value(-1, 0) = 0; },
       "Error (-1,0) is not correct in v(k_x,k_y) in Matrix\n"},
      {"ca.value(0, -1)", [&] { (void)ca.value(0, -1); },
       "Error (0,-1) is not correct in v(k_x,k_y) in Matrix\n"},
      {"a(1, -1) = 0", [&] { a(1, -1) = 0; },
       "Error (-1,1) is not correct in v(k_x,k_y) in Matrix\n"},
      {"ca(4, 0)", [&] { (void)ca(4, 0); }, "Error (0,4) is not correct in v(k_x,k_y) in Matrix\n"},
      {"ca(-1, 2)", [&] { (void)ca(-1, 2); },
       "Error (2,-1) is not correct in v(k_x,k_y) in Matrix\n"},
      {"ca[4]", [&] { (void)ca[4]; }, "Error k_dim too large [4] in operator [] in matrix\n"},
      {"ca[-1]", [&] { (void)ca[-1]; }, "Error k_dim too large [-1] in operator [] in matrix\n"},
      {"a[10] = 0", [&] { a[10] = 0; }, "Error k_dim too large [10] in operator [] in matrix\n"},
      {"a[-1] = 0", [&] { a[-1] = 0; }, "Error k_dim too large [-1] in operator [] in matrix\n"},
  });
}

TEST(Matrix, TranslationAndParts)
{
  Matrix m;
  double t[3] = {1, 2, 3};
  EXPECT_EQ(m.set_translation(t), 0);
  expect_rows(m, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
  // set_translation replaces the position, and the three add_translation overloads accumulate on
  // it: x becomes 4 + 1 + 10 + 0.5 = 15.5.
  EXPECT_EQ(m.set_translation(4, 5, 6), 0);
  EXPECT_EQ(m.add_translation(t), 0);
  EXPECT_EQ(m.add_translation(V_3D(10, 20, 30)), 0);
  EXPECT_EQ(m.add_translation(0.5, 0.5, 0.5), 0);
  expect_v3(m.get_position(), 15.5, 27.5, 39.5);
  double out[3];
  EXPECT_EQ(m.get_position(out), 0);
  EXPECT_EQ(out[0], 15.5);
  EXPECT_EQ(out[1], 27.5);
  EXPECT_EQ(out[2], 39.5);
  EXPECT_EQ(m.set_translation(V_3D(-1, -2, -3)), 0);
  expect_rows(m, {1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1});

  Matrix a = reference_a();
  Matrix i1, i2;
  // Both part setters read their argument transposed: the new position is the argument's bottom
  // row (13, 14, 15), and the rotation block's first row becomes its first column (1, 5, 9).
  // Everything else in the target stays. get_rotation_part, in contrast, copies the block
  // untransposed.
  EXPECT_EQ(i1.set_translation_part(a), 0);
  expect_rows(i1, {1, 0, 0, 13, 0, 1, 0, 14, 0, 0, 1, 15, 0, 0, 0, 1});
  EXPECT_EQ(i2.set_rotation_part(a), 0);
  expect_rows(i2, {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 0, 0, 0, 1});
  expect_rows(a.get_rotation_part(), {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1});
  // A matrix handed to its own setters: the argument is read as it was before the call.
  Matrix self = reference_a();
  EXPECT_EQ(self.set_rotation_part(self), 0);
  expect_rows(self, {1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12, 13, 14, 15, 16});
  // The bottom row survived the previous call, so 13, 14, 15 now replace 4, 8, 12 in the last
  // column.
  EXPECT_EQ(self.set_translation_part(self), 0);
  expect_rows(self, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 13, 14, 15, 16});

  double s[3] = {2, 3, 4};
  // Row i is multiplied by s[i], translation included: row 1 becomes 3 * (5, 6, 7, 8) = (15, 18,
  // 21, 24). The bottom row is untouched.
  EXPECT_EQ(a.scale(s), 0);
  expect_rows(a, {2, 4, 6, 8, 15, 18, 21, 24, 36, 40, 44, 48, 13, 14, 15, 16});
}

TEST(Matrix, PointProducts)
{
  const Matrix a = reference_a();
  // With the matrix on the left the point counts as (x, y, z, 1), so the first result is 1 + 2 + 3
  // + 4 = 10, with no division by the fourth coordinate. With the vector on the left only the 3x3
  // block takes part: 1 + 5 + 9 = 15, without the 13 of the bottom row.
  expect_v3(a * V_3D(1, 1, 1), 10, 26, 42);
  expect_v3(V_3D(1, 1, 1) * a, 15, 18, 21);
  expect_v3(a * V_3D(1, -1, 2), 1 - 2 + 6 + 4, 5 - 6 + 14 + 8, 9 - 10 + 22 + 12);
  expect_v3(V_3D(1, -1, 2) * a, 1 - 5 + 18, 2 - 6 + 20, 3 - 7 + 22);

  double p[3] = {1, 1, 1};
  // multiply leaves p alone and returns a new array that the caller owns and must free with
  // delete[].
  double* q = a.multiply(p);
  EXPECT_EQ(q[0], 10);
  EXPECT_EQ(q[1], 26);
  EXPECT_EQ(q[2], 42);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 1);
  EXPECT_EQ(p[2], 1);
  delete[] q;

  // Here the result overwrites p, so the rotation check below needs a fresh array.
  EXPECT_EQ(a.multiply_internally(p), 0);
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(p[1], 26);
  EXPECT_EQ(p[2], 42);
  double r[3] = {1, 1, 1};
  // The last column is left out: 1 + 2 + 3 = 6, against 10 for the full product.
  EXPECT_EQ(a.multiply_rotation_internally(r), 0);
  EXPECT_EQ(r[0], 6);
  EXPECT_EQ(r[1], 18);
  EXPECT_EQ(r[2], 30);
}

TEST(Matrix, FourVectorProducts)
{
  const Matrix a = reference_a();
  std::vector<double> v = {1, 0, 0, 1};
  // With four components nothing is implied: a * v adds columns 0 and 3 (1 + 4 = 5), and v * a
  // adds rows 0 and 3 (1 + 13 = 14).
  EXPECT_EQ(a * v, (std::vector<double>{5, 13, 21, 29}));
  EXPECT_EQ(v * a, (std::vector<double>{14, 16, 18, 20}));
  std::vector<double> w = {1, -1, 2, 0.5};
  EXPECT_EQ(a * w, (std::vector<double>{7, 17, 27, 37}));
  EXPECT_EQ(w * a, (std::vector<double>{20.5, 23, 25.5, 28}));

  const char* message = "Error in operator* in Matrix, vector size must be 4\n";
  for (size_t n : {0, 3, 5}) {
    SCOPED_TRACE(n);
    std::vector<double> bad(n, 1.0);
    EXPECT_FAILS_WITH(a * bad, message);
    EXPECT_FAILS_WITH(bad * a, message);
  }
}

TEST(Matrix, MatrixArithmetic)
{
  const Matrix a = reference_a();
  Matrix t;
  t.set_translation(1, 2, 3);
  // The two orders differ visibly. a * t changes only the last column (1*1 + 2*2 + 3*3 + 4 = 18),
  // while t * a adds multiples of the bottom row to the rows above (1 + 1*13 = 14, 5 + 2*13 = 31).
  expect_rows(a * t, {1, 2, 3, 18, 5, 6, 7, 46, 9, 10, 11, 74, 13, 14, 15, 102});
  expect_rows(t * a, {14, 16, 18, 20, 31, 34, 37, 40, 48, 52, 56, 60, 13, 14, 15, 16});

  Matrix m = t;
  // multiply puts its argument on the right, storing t * a in m, and also returns the result.
  Matrix returned = m.multiply(a);
  expect_rows(m, {14, 16, 18, 20, 31, 34, 37, 40, 48, 52, 56, 60, 13, 14, 15, 16});
  EXPECT_EQ(returned, m);

  expect_rows(a * 0.5, {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8});
  expect_rows(2.0 * a, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32});
  expect_rows(a + t, {2, 2, 3, 5, 5, 7, 7, 10, 9, 10, 12, 15, 13, 14, 15, 17});
  expect_rows(a - t, {0, 2, 3, 3, 5, 5, 7, 6, 9, 10, 10, 9, 13, 14, 15, 15});

  Matrix s = a;
  Matrix& sum = (s += t);
  EXPECT_EQ(&sum, &s);
  expect_rows(s, {2, 2, 3, 5, 5, 7, 7, 10, 9, 10, 12, 15, 13, 14, 15, 17});
  Matrix& quotient = (s /= 4.0);
  EXPECT_EQ(&quotient, &s);
  expect_rows(
      s, {0.5, 0.5, 0.75, 1.25, 1.25, 1.75, 1.75, 2.5, 2.25, 2.5, 3, 3.75, 3.25, 3.5, 3.75, 4.25});

  expect_rows(a.transpose(), {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});
  Matrix placed;
  placed.set_translation(7, 8, 9);
  // OpenGL reads matrices column by column, with the translation in elements 12 to 14. Matrix
  // stores rows, so it has to be transposed before its pointer is handed over.
  Matrix for_opengl = placed.transpose();
  double* gl = for_opengl.get_pointer();
  EXPECT_EQ(gl[12], 7);
  EXPECT_EQ(gl[13], 8);
  EXPECT_EQ(gl[14], 9);
  EXPECT_EQ(gl[3], 0);
}

TEST(Matrix, EqualityToleranceIsInclusive)
{
  Matrix zero;
  zero.set_zero();
  // Against a zero matrix the difference is the value itself. The expected results of == and !=
  // are separate fields because one cannot be derived from the other when a NaN is involved.
  struct Case {
    int row, column;
    double value;
    bool equal, unequal;
  } cases[] = {
      {1, 2, 1e-6, true, false},
      {1, 2, 2e-6, false, true},
      {3, 3, -1e-6, true, false},
      {0, 0, 1.1e-6, false, true},
      {2, 1, 5e-7, true, false},
      {0, 3, NAN, false, false}, // a NaN difference is neither within nor beyond the tolerance
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Matrix m = zero;
    m(c.row, c.column) = c.value;
    EXPECT_EQ(m == zero, c.equal);
    EXPECT_EQ(m != zero, c.unequal);
  }

  const Matrix a = reference_a();
  Matrix b = a;
  b(0, 0) += 1e-6;
  EXPECT_TRUE(a == b);
  b(0, 0) += 1e-6;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
}

TEST(Matrix, AxisRotations)
{
  Matrix m = reference_a();
  double axis[3] = {0, 0, 2};
  // The top three rows are rewritten, translation column included, while the bottom row keeps 13
  // to 16. The caller's axis array is normalised in place, from length 2 to 1.
  EXPECT_EQ(m.set_rotation_matrix(axis, M_PI / 2), 0);
  expect_rows(m, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 13, 14, 15, 16}, 1e-12);
  EXPECT_EQ(axis[0], 0);
  EXPECT_EQ(axis[1], 0);
  EXPECT_EQ(axis[2], 1);
  expect_v3(m * V_3D(1, 0, 0), 0, 1, 0, 1e-12);

  Matrix byvalues = reference_a();
  EXPECT_EQ(byvalues.set_rotation_matrix(0, 0, 2, M_PI / 2), 0);
  EXPECT_EQ(byvalues, m);

  Matrix w;
  w.set_translation(4, 5, 6);
  w(3, 0) = 7;
  double diagonal[3] = {1, 1, 1};
  // Unlike set_rotation_matrix, this keeps the translation and the 7 in the bottom row, replacing
  // just the 3x3 block. A third of a turn about (1, 1, 1) maps x to y, y to z and z to x, hence
  // the zeros and ones.
  EXPECT_EQ(w.set_vector_rotation(diagonal, 2 * M_PI / 3), 0);
  expect_rows(w, {0, 0, 1, 4, 1, 0, 0, 5, 0, 1, 0, 6, 7, 0, 0, 1}, 1e-6);
  for (double d : diagonal)
    EXPECT_NEAR(d, 1 / std::sqrt(3.0), 1e-7);
  Matrix w3;
  w3.set_translation(4, 5, 6);
  w3(3, 0) = 7;
  EXPECT_EQ(w3.set_vector_rotation(1, 1, 1, 2 * M_PI / 3), 0);
  EXPECT_EQ(w3, w);

  // A zero axis is not caught.
  Matrix z;
  z.set_rotation_matrix(0, 0, 0, 1.0);
  // Tested with isnan because a NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(z(0, 0)));
}

TEST(Matrix, MultiplyRotationAppliesRotationFirst)
{
  Matrix t;
  t.set_translation(1, 2, 3);
  // The extra 0.5 makes the order of the factors visible. Row 0 of t times the rotation is (0.5,
  // -1, 0, 1) and the translation stays (1, 2, 3); with the factors swapped the translation would
  // turn as well.
  t(0, 1) = 0.5;
  std::initializer_list<double> expected = {0.5, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};

  Matrix m1 = t;
  double axis[3] = {0, 0, 5};
  Matrix returned = m1.multiply_rotation(axis, M_PI / 2);
  expect_rows(m1, expected, 1e-12);
  EXPECT_EQ(returned, m1);
  EXPECT_EQ(axis[2], 1);

  Matrix m2 = t;
  expect_rows(m2.multiply_rotation(0, 0, 1, M_PI / 2), expected, 1e-12);

  Matrix m3 = t;
  double axis3[3] = {0, 0, -3};
  // Reversing both axis and angle gives the same turn, so the expected rows are unchanged.
  // Normalising keeps the sign of the axis, -3 becoming -1.
  EXPECT_EQ(m3.multiply_vector_rotation(axis3, -M_PI / 2), 0);
  expect_rows(m3, expected, 1e-12);
  EXPECT_EQ(axis3[2], -1);
}

TEST(Matrix, EulerAngles)
{
  // The turns are about z, x and z again: the element at (2, 2) is cos 0.5 = 0.877583, and the one
  // at (0, 2) is sin 0.3 * sin 0.5 = 0.141680. Six decimals are listed, which is why the tolerance
  // is half a unit of the sixth.
  std::initializer_list<double> expected = {
      0.563608, 0.813801,  0.141680, 0, -0.766130, 0.450854, 0.458013, 0,
      0.308854, -0.366685, 0.877583, 0, 0,         0,        0,        1};
  Matrix m;
  double angles[3] = {0.3, 0.5, 0.7};
  EXPECT_EQ(m.set_euler_angle(angles), 0);
  expect_rows(m, expected, 5e-7);
  EXPECT_EQ(angles[0], 0.3);
  EXPECT_EQ(angles[1], 0.5);
  EXPECT_EQ(angles[2], 0.7);

  Matrix e;
  EXPECT_EQ(e.set_euler_angle(0.3, 0.5, 0.7), 0);
  EXPECT_EQ(e, m);

  // Not a reset: a placed matrix is multiplied on the right.
  Matrix placed;
  placed.set_translation(1, 2, 3);
  placed(0, 1) = 2;
  // The copy has to be taken first, since set_euler_angle overwrites placed with the product.
  // Calling it twice on one matrix therefore combines both rotations.
  Matrix before = placed;
  placed.set_euler_angle(0.3, 0.5, 0.7);
  EXPECT_EQ(placed, before * m);
}

TEST(Matrix, RotationToVector)
{
  struct Case {
    V_3D from, to;
    std::initializer_list<double> rows;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {{2, 0, 0}, {0, 3, 0}, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {{1, 0, 0}, {1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {{1, 0, 0}, {-1, 0, 0}, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(i);
    Matrix m = reference_a(); // every element is overwritten
    EXPECT_EQ(m.build_rotation_matrix_to_vector(cases[i].from, cases[i].to), 0);
    expect_rows(m, cases[i].rows, 1e-12);
  }

  Matrix toward_zero = reference_a();
  // A zero target normalises to (0, 0, 1), as the V_3D tests show, so x is turned onto z.
  toward_zero.build_rotation_matrix_to_vector(V_3D(1, 0, 0), V_3D(0, 0, 0));
  expect_v3(toward_zero * V_3D(1, 0, 0), 0, 0, 1, 1e-12);
  expect_v3(toward_zero.get_position(), 0, 0, 0);

  V_3D from(1, 2, 3), to(-2, 0.5, 1);
  Matrix m;
  m.build_rotation_matrix_to_vector(from, to);
  // A rotation keeps lengths, so the vectors are compared after normalising. The product with the
  // transpose then confirms that the matrix is orthogonal.
  V_3D turned = m * from.normalized();
  V_3D target = to.normalized();
  expect_v3(turned, target.x, target.y, target.z, 1e-6);
  EXPECT_EQ(m * m.transpose(), Matrix());
}

TEST(Matrix, Determinant)
{
  Matrix diag;
  diag.set_value(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5);
  struct Case {
    Matrix m;
    double det;
  } cases[] = {
      {Matrix(), 1},
      {diag, 120},
      {reference_a(), 0},
      {from_rows({2, 0, 1, 3, 1, -1, 0, 2, 0, 4, 1, 1, 3, 1, 2, 0}), -8},
      {from_rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), -1},
      {from_rows({0, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0}), 6},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].m.det(), cases[i].det);
  }
}

TEST(Matrix, Inverse)
{
  const Matrix identity;
  EXPECT_EQ(identity.invert(), identity);

  Matrix diag;
  diag.set_value(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5);
  expect_rows(diag.invert(), {0.5, 0, 0, 0, 0, 1.0 / 3, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.2}, 1e-15);

  const Matrix affine = from_rows({2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 8, 3, 0, 0, 0, 1});
  // The inverse translation is the negated one divided by the scale: -1/2, -2/4, -3/8. The check
  // after it shows that invert returns a new matrix and leaves its operand unchanged.
  expect_rows(affine.invert(),
              {0.5, 0, 0, -0.5, 0, 0.25, 0, -0.5, 0, 0, 0.125, -0.375, 0, 0, 0, 1});
  expect_rows(affine, {2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 8, 3, 0, 0, 0, 1});

  const Matrix general = from_rows({2, 0, 1, 3, 1, -1, 0, 2, 0, 4, 1, 1, 3, 1, 2, 0});
  EXPECT_EQ(general * general.invert(), identity);
  EXPECT_EQ(general.invert() * general, identity);
  Matrix turned;
  turned.set_euler_angle(0.3, 0.5, 0.7);
  turned.set_translation(1, -2, 3);
  EXPECT_EQ(turned.invert() * turned, identity);
}

TEST(Matrix, SingularInverseIsNotFinite)
{
  // A singular matrix is not reported as an error; callers have to check for it. All 3x3 minors of
  // this one are zero, so cofactor over determinant is 0/0, a NaN, everywhere.
  const Matrix singular = reference_a().invert();
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(std::isnan(singular(i / 4, i % 4)));
  }

  Matrix flat;
  flat(2, 2) = 0;
  const Matrix inverse = flat.invert();
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    double e = inverse(i / 4, i % 4);
    // Element 10 is row 2, column 2, whose cofactor is 1, giving 1/0; the other cofactors are 0
    // and give NaN.
    if (i == 10)
      EXPECT_EQ(e, INFINITY);
    else
      EXPECT_TRUE(std::isnan(e));
  }
}
