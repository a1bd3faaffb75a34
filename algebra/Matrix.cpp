// Matrix: element access, products, determinant, inverse, rotations and translations.
#include "algebra/Matrix.hpp"

#include "common/fail.hpp"

#include <cmath>
#include <ostream>

namespace quillmoor
{

namespace
{

// Flat position of row k_y, column k_x; any index outside 0..3 ends the program.
int checked_position(int k_x, int k_y)
{
  // The cast to unsigned turns a negative index into a huge value, so one comparison rejects both
  // ends: -1 becomes 4294967295, which is above 3.
  if (static_cast<unsigned>(k_x) > 3 || static_cast<unsigned>(k_y) > 3)
    quill_fail("Error (%d,%d) is not correct in v(k_x,k_y) in Matrix\n", k_x, k_y);
  // Column 3 of row 1 gives 4 · 1 + 3 = 7, the slot of the y translation.
  return 4 * k_y + k_x;
}

// Guards the products with std::vector, whose loops read v[0] to v[3] without checking the length
// themselves.
void check_size(const std::vector<Coordinate>& v)
{
  if (v.size() != 4)
    quill_fail("Error in operator* in Matrix, vector size must be 4\n");
}

// Writes the rotation about the unit axis k with cosine c and sine s into the 3 × 3 part of
// the row-major array e.
void write_rotation_block(Coordinate* e, const Coordinate* k, Coordinate c, Coordinate s)
{
  // Axis-angle formula c·I + (1 − c)·k·kᵀ + s·[k]×, so k must have length 1 or the block is no
  // rotation. Positions 3, 7, 11 and row 3 are not written; the callers depend on that to keep a
  // translation or to fill those places themselves. With k = (0, 0, 1), c = 0, s = 1 the rows are
  // (0, −1, 0), (1, 0, 0), (0, 0, 1), which carries the x axis to the y axis.
  Coordinate x = k[0], y = k[1], z = k[2], t = 1.0 - c;
  e[0] = c + x * x * t;
  e[1] = x * y * t - z * s;
  e[2] = x * z * t + y * s;
  e[4] = x * y * t + z * s;
  e[5] = c + y * y * t;
  e[6] = y * z * t - x * s;
  e[8] = x * z * t - y * s;
  e[9] = y * z * t + x * s;
  e[10] = c + z * z * t;
}

void normalize_axis(Coordinate* axis)
{
  // The length is taken before the loop overwrites the components it depends on. The division
  // happens in the caller's array.
  Coordinate length = V_3D(axis[0], axis[1], axis[2]).norm();
  for (int i = 0; i < 3; ++i)
    axis[i] = axis[i] / length;
}

// Determinant of the 3 × 3 block of m left after deleting one row and one column, expanded
// along its first column.
Coordinate minor_3x3(const Matrix& m, int skip_row, int skip_column)
{
  // Lists of the rows and columns that remain, in ascending order: skip_row 1 gives r = {0, 2, 3}.
  // The order matters, since swapping two entries would flip the sign of the result.
  int r[3], c[3];
  for (int i = 0, n = 0; i < 4; ++i)
    if (i != skip_row)
      r[n++] = i;
  for (int j = 0, n = 0; j < 4; ++j)
    if (j != skip_column)
      c[n++] = j;
  auto e = [&](int i, int j) { return m(r[i], c[j]); };
  return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
         e(1, 0) * (e(0, 1) * e(2, 2) - e(0, 2) * e(2, 1)) +
         e(2, 0) * (e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1));
}

} // namespace

Matrix::Matrix()
{
  set_identity();
}

int Matrix::set_identity()
{
  // In row-major order the diagonal lies at 0, 5, 10 and 15, exactly the multiples of 5 below 16.
  for (int i = 0; i < 16; ++i)
    element[i] = i % 5 == 0 ? 1.0 : 0.0;
  return 0;
}

int Matrix::set_zero()
{
  for (Coordinate& e : element)
    e = 0.0;
  return 0;
}

// The column comes before the row: set_value(5, 3, 0) stores 5 in element[3], the x translation.
// An index outside 0..3 is not caught here, unlike in v().
int Matrix::set_value(Coordinate value, int k_x, int k_y)
{
  element[4 * k_y + k_x] = value;
  return 0;
}

int Matrix::set_value(Coordinate a00, Coordinate a01, Coordinate a02, Coordinate a03,
                      Coordinate a10, Coordinate a11, Coordinate a12, Coordinate a13,
                      Coordinate a20, Coordinate a21, Coordinate a22, Coordinate a23,
                      Coordinate a30, Coordinate a31, Coordinate a32, Coordinate a33)
{
  const Coordinate values[16] = {a00, a01, a02, a03, a10, a11, a12, a13,
                                 a20, a21, a22, a23, a30, a31, a32, a33};
  for (int i = 0; i < 16; ++i)
    element[i] = values[i];
  return 0;
}

// The pointer refers to the matrix's own storage, so writes through it change the matrix, and it
// is valid only as long as the matrix exists.
Coordinate* Matrix::get_pointer()
{
  return element;
}

Coordinate& Matrix::v(int k_x, int k_y)
{
  return element[checked_position(k_x, k_y)];
}

Coordinate Matrix::v(int k_x, int k_y) const
{
  return element[checked_position(k_x, k_y)];
}

Coordinate& Matrix::value(int k_x, int k_y)
{
  return v(k_x, k_y);
}

Coordinate Matrix::value(int k_x, int k_y) const
{
  return v(k_x, k_y);
}

// Swaps the arguments, because v() expects the column first: (0, 3) becomes v(3, 0), flat position
// 3.
Coordinate& Matrix::operator()(int row, int column)
{
  return v(column, row);
}

Coordinate Matrix::operator()(int row, int column) const
{
  return v(column, row);
}

Coordinate Matrix::operator[](int k_dim) const
{
  if (static_cast<unsigned>(k_dim) > 3)
    quill_fail("Error k_dim too large [%d] in operator [] in matrix\n", k_dim);
  return element[k_dim];
}

Coordinate& Matrix::operator[](int k_dim)
{
  if (static_cast<unsigned>(k_dim) > 9)
    quill_fail("Error k_dim too large [%d] in operator [] in matrix\n", k_dim);
  return element[k_dim];
}

int Matrix::set_translation(Coordinate* t)
{
  return set_translation(t[0], t[1], t[2]);
}

int Matrix::set_translation(Coordinate tx, Coordinate ty, Coordinate tz)
{
  element[3] = tx;
  element[7] = ty;
  element[11] = tz;
  return 0;
}

int Matrix::set_translation(const V_3D& t)
{
  return set_translation(t.x, t.y, t.z);
}

int Matrix::add_translation(Coordinate* t)
{
  return add_translation(t[0], t[1], t[2]);
}

int Matrix::add_translation(Coordinate tx, Coordinate ty, Coordinate tz)
{
  element[3] += tx;
  element[7] += ty;
  element[11] += tz;
  return 0;
}

int Matrix::add_translation(const V_3D& t)
{
  return add_translation(t.x, t.y, t.z);
}

int Matrix::get_position(Coordinate* t) const
{
  t[0] = element[3];
  t[1] = element[7];
  t[2] = element[11];
  return 0;
}

V_3D Matrix::get_position() const
{
  return V_3D(element[3], element[7], element[11]);
}

Matrix Matrix::get_rotation_part() const
{
  // Starts as the identity, so only nine elements need copying; column 3 and row 3 already hold
  // their final values.
  Matrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.element[4 * i + j] = element[4 * i + j];
  return r;
}

// Reads m with its indices exchanged, so m.element[1] lands in element[4]. For a pure rotation
// this stores the inverse rotation. Column 3 and row 3 of this matrix stay as they were.
int Matrix::set_rotation_part(Matrix m)
{
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      element[4 * i + j] = m.element[4 * j + i];
  return 0;
}

int Matrix::set_translation_part(Matrix m)
{
  // Flat 12, 13 and 14 are the first three entries of row 3, where the translation sits once a
  // matrix of this class has been transposed.
  return set_translation(m.element[12], m.element[13], m.element[14]);
}

int Matrix::scale(Coordinate* s)
{
  // The inner loop runs over four columns so that the translation is scaled with the rest: with
  // s[0] = 2 an x translation of 5 becomes 10. Row 3 is left alone.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      element[4 * i + j] *= s[i];
  return 0;
}

// The product is built in a separate matrix and then assigned, so no element is overwritten while
// it is still needed. Multiplying on the right means m acts on a point before the previous
// transform does.
Matrix Matrix::multiply(Matrix m)
{
  *this = *this * m;
  return *this;
}

Coordinate* Matrix::multiply(Coordinate* p) const
{
  Coordinate* result = new Coordinate[3];
  for (int i = 0; i < 3; ++i)
    result[i] = element[4 * i] * p[0] + element[4 * i + 1] * p[1] + element[4 * i + 2] * p[2] +
                element[4 * i + 3];
  return result;
}

int Matrix::multiply_internally(Coordinate* p) const
{
  // The product is held in q before p is written, since each output coordinate needs all three
  // inputs.
  V_3D q = *this * V_3D(p[0], p[1], p[2]);
  return q.get(p);
}

int Matrix::multiply_rotation_internally(Coordinate* p) const
{
  // Temporary result: writing p[0] straight away would feed the new value into the sums for p[1]
  // and p[2].
  Coordinate q[3];
  for (int i = 0; i < 3; ++i)
    q[i] = element[4 * i] * p[0] + element[4 * i + 1] * p[1] + element[4 * i + 2] * p[2];
  for (int i = 0; i < 3; ++i)
    p[i] = q[i];
  return 0;
}

Matrix& Matrix::operator+=(const Matrix& m)
{
  for (int i = 0; i < 16; ++i)
    element[i] += m.element[i];
  return *this;
}

// Divides row 3 as well. Products with V_3D ignore that row, so dividing by 2 halves the
// transformed points instead of leaving them unchanged as homogeneous scaling would.
Matrix& Matrix::operator/=(const Coordinate& s)
{
  for (Coordinate& e : element)
    e /= s;
  return *this;
}

Matrix Matrix::transpose() const
{
  Matrix t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      t.element[4 * i + j] = element[4 * j + i];
  return t;
}

// The rotation leaves column 3 untouched, so the translation is cleared in a separate step.
int Matrix::set_rotation_matrix(Coordinate* axis, Coordinate angle)
{
  set_vector_rotation(axis, angle);
  return set_translation(0.0, 0.0, 0.0);
}

int Matrix::set_rotation_matrix(Coordinate ax, Coordinate ay, Coordinate az, Coordinate angle)
{
  Coordinate axis[3] = {ax, ay, az};
  return set_rotation_matrix(axis, angle);
}

int Matrix::set_vector_rotation(Coordinate* axis, Coordinate angle)
{
  normalize_axis(axis);
  write_rotation_block(element, axis, std::cos(angle), std::sin(angle));
  return 0;
}

int Matrix::set_vector_rotation(Coordinate ax, Coordinate ay, Coordinate az, Coordinate angle)
{
  Coordinate axis[3] = {ax, ay, az};
  return set_vector_rotation(axis, angle);
}

Matrix Matrix::multiply_rotation(Coordinate* axis, Coordinate angle)
{
  multiply_vector_rotation(axis, angle);
  return *this;
}

Matrix Matrix::multiply_rotation(Coordinate ax, Coordinate ay, Coordinate az, Coordinate angle)
{
  Coordinate axis[3] = {ax, ay, az};
  return multiply_rotation(axis, angle);
}

int Matrix::multiply_vector_rotation(Coordinate* axis, Coordinate angle)
{
  // Begins as the identity, so its translation is zero and its row 3 is (0, 0, 0, 1) once the 3 ×
  // 3 block is replaced. The product then turns this matrix's 3 × 3 part and leaves its
  // translation as it was.
  Matrix rotation;
  rotation.set_vector_rotation(axis, angle);
  multiply(rotation);
  return 0;
}

int Matrix::set_euler_angle(Coordinate* angles)
{
  return set_euler_angle(angles[0], angles[1], angles[2]);
}

// Each factor has +sin above the diagonal, hence the negative angles. Since every multiply()
// appends on the right, a point meets rz2 first, then rx1, rz0 and finally the earlier content of
// this matrix. From the identity, a0 = π/2 with the other angles zero takes (1, 0, 0) to (0, −1,
// 0).
int Matrix::set_euler_angle(Coordinate a0, Coordinate a1, Coordinate a2)
{
  Matrix rz0, rx1, rz2;
  rz0.set_value(std::cos(a0), std::sin(a0), 0, 0, -std::sin(a0), std::cos(a0), 0, 0, 0, 0, 1, 0, 0,
                0, 0, 1);
  rx1.set_value(1, 0, 0, 0, 0, std::cos(a1), std::sin(a1), 0, 0, -std::sin(a1), std::cos(a1), 0, 0,
                0, 0, 1);
  rz2.set_value(std::cos(a2), std::sin(a2), 0, 0, -std::sin(a2), std::cos(a2), 0, 0, 0, 0, 1, 0, 0,
                0, 0, 1);
  multiply(rz0);
  multiply(rx1);
  multiply(rz2);
  return 0;
}

int Matrix::build_rotation_matrix_to_vector(V_3D from, V_3D to)
{
  V_3D p = from.normalized();
  V_3D q = to.normalized();
  // The cross product gives an axis about which the turn from p to q lies between 0 and π, so its
  // sine is never negative and the positive root below suffices. For x to y the axis is (0, 0, 1),
  // with c = 0 and s = 1.
  V_3D k = p.vector_prod(q).normalized();
  Coordinate c = p.dot(q);
  // Lengths rounded to single precision can push c slightly past 1, making 1 − c² negative; fabs
  // keeps the root from returning NaN.
  Coordinate s = static_cast<Coordinate>(powf(std::fabs(static_cast<float>(1.0 - c * c)), 0.5f));
  // Needed because the block writer skips column 3 and row 3, which would otherwise keep old
  // values.
  set_identity();
  write_rotation_block(element, k.get_pointer(), c, s);
  return 0;
}

// Expands along column 0 with alternating signs. When row 3 is (0, 0, 0, 1), the result is the
// determinant of the 3 × 3 part.
Coordinate Matrix::det() const
{
  Coordinate d = 0.0;
  for (int i = 0; i < 4; ++i)
    d += (i % 2 == 0 ? 1.0 : -1.0) * element[4 * i] * minor_3x3(*this, i, 0);
  return d;
}

Matrix Matrix::invert() const
{
  Coordinate d = det();
  Matrix inverse;
  // The minor is taken with j and i exchanged, which transposes the cofactor matrix into the
  // adjugate. Entry (0, 1) of the inverse therefore deletes row 1 and column 0 and carries a minus
  // sign.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      inverse.element[4 * i + j] = ((i + j) % 2 == 0 ? 1.0 : -1.0) * minor_3x3(*this, j, i) / d;
  return inverse;
}

// The products below index the row-major elements directly: every index is a constant in 0..3.

Matrix operator*(const Matrix& a, const Matrix& b)
{
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      Coordinate sum = 0.0;
      for (int k = 0; k < 4; ++k)
        sum += a.element[4 * i + k] * b.element[4 * k + j];
      r.element[4 * i + j] = sum;
    }
  return r;
}

V_3D operator*(const Matrix& m, const V_3D& p)
{
  const Coordinate* e = m.element;
  return V_3D(e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3],
              e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
              e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]);
}

// Uses the columns of m where the other product uses its rows, so for a pure rotation it applies
// the inverse turn.
V_3D operator*(const V_3D& p, const Matrix& m)
{
  const Coordinate* e = m.element;
  return V_3D(p.x * e[0] + p.y * e[4] + p.z * e[8], p.x * e[1] + p.y * e[5] + p.z * e[9],
              p.x * e[2] + p.y * e[6] + p.z * e[10]);
}

// Unlike the V_3D products, this one uses all 16 elements: v[3] weights the translation and row 3
// yields the fourth result.
std::vector<Coordinate> operator*(const Matrix& m, const std::vector<Coordinate>& v)
{
  check_size(v);
  std::vector<Coordinate> r(4, 0.0);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k)
      r[static_cast<size_t>(i)] += m.element[4 * i + k] * v[static_cast<size_t>(k)];
  return r;
}

std::vector<Coordinate> operator*(const std::vector<Coordinate>& v, const Matrix& m)
{
  check_size(v);
  // Relies on v · M having the same components as Mᵀ · v.
  return m.transpose() * v;
}

Matrix operator*(const Matrix& m, const Coordinate& s)
{
  Matrix r;
  for (int i = 0; i < 16; ++i)
    r.element[i] = m.element[i] * s;
  return r;
}

Matrix operator*(const Coordinate& s, const Matrix& m)
{
  return m * s;
}

Matrix operator+(const Matrix& a, const Matrix& b)
{
  Matrix r = a;
  return r += b;
}

Matrix operator-(const Matrix& a, const Matrix& b)
{
  Matrix r;
  for (int i = 0; i < 16; ++i)
    r.element[i] = a.element[i] - b.element[i];
  return r;
}

bool operator==(const Matrix& a, const Matrix& b)
{
  // The negated <= makes a NaN difference count as unequal, as comparisons with NaN are false. In
  // operator!= the plain > skips NaN instead, so neither operator can be replaced by the negation
  // of the other.
  for (int i = 0; i < 16; ++i)
    if (!(std::fabs(a.element[i] - b.element[i]) <= 1e-6))
      return false;
  return true;
}

bool operator!=(const Matrix& a, const Matrix& b)
{
  for (int i = 0; i < 16; ++i)
    if (std::fabs(a.element[i] - b.element[i]) > 1e-6)
      return true;
  return false;
}

std::ostream& operator<<(std::ostream& out, Matrix m)
{
  for (int i = 0; i < 4; ++i)
    out << "(" << m(i, 0) << "," << m(i, 1) << "," << m(i, 2) << "," << m(i, 3) << ")\n";
  return out;
}

} // namespace quillmoor
