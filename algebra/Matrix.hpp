/// \file
/// A 4 × 4 matrix of doubles carrying affine transforms of points.
#pragma once

#include "V_3D.hpp"

#include <iosfwd>
#include <vector>

namespace quillmoor
{

/// A 4 × 4 matrix of doubles carrying affine transforms of points.
///
/// Row-major storage: element (row r, column c) sits at flat position 4r + c. Points are column
/// vectors, transformed as M · (x, y, z, 1) without division by the fourth coordinate; the
/// translation is column 3 of rows 0–2 (flat 3, 7, 11). OpenGL takes transpose().get_pointer().
/// Rotation angles are in radians. A default-constructed matrix is the identity.
class Matrix
{
public:
  Matrix();

  /// All 16 elements become those of the identity. Returns 0.
  int set_identity();
  /// All 16 elements become 0. Returns 0.
  int set_zero();
  int set_value(Coordinate value, int k_x, int k_y); ///< row k_y, column k_x; not checked
  /// The sixteen elements in row-major order: the first four are row 0.
  int set_value(Coordinate a00, Coordinate a01, Coordinate a02, Coordinate a03, Coordinate a10,
                Coordinate a11, Coordinate a12, Coordinate a13, Coordinate a20, Coordinate a21,
                Coordinate a22, Coordinate a23, Coordinate a30, Coordinate a31, Coordinate a32,
                Coordinate a33);
  Coordinate* get_pointer(); ///< 16 doubles, row-major

  /// Checked access to row k_y, column k_x (column first).
  ///@{
  Coordinate& v(int k_x, int k_y);
  Coordinate v(int k_x, int k_y) const;
  ///@}
  /// The same as v(k_x, k_y): row k_y, column k_x, checked.
  ///@{
  Coordinate& value(int k_x, int k_y);
  Coordinate value(int k_x, int k_y) const;
  ///@}
  /// Checked access to (row, column) (row first).
  ///@{
  Coordinate& operator()(int row, int column);
  Coordinate operator()(int row, int column) const;
  ///@}
  /// Checked flat access: the const form accepts 0..3 (row 0 only), the other 0..9.
  ///@{
  Coordinate operator[](int k_dim) const;
  Coordinate& operator[](int k_dim);
  ///@}

  int set_translation(Coordinate* t); ///< reads t[0..2]
  /// The translation (column 3 of rows 0 to 2) becomes t; the rest is kept. Returns 0.
  ///@{
  int set_translation(Coordinate tx, Coordinate ty, Coordinate tz);
  int set_translation(const V_3D& t);
  ///@}
  /// Adds t to the translation. Returns 0.
  ///@{
  int add_translation(Coordinate* t);
  int add_translation(Coordinate tx, Coordinate ty, Coordinate tz);
  int add_translation(const V_3D& t);
  ///@}
  int get_position(Coordinate* t) const; ///< writes the translation to t[0..2]
  /// The translation, column 3 of rows 0 to 2.
  V_3D get_position() const;

  /// The upper-left 3 × 3 of this matrix, the rest that of the identity.
  Matrix get_rotation_part() const;
  /// Both setters read their argument transposed: the 3 × 3 as this(i, j) = m(j, i), the
  /// translation from its bottom row, this(i, 3) = m(3, i). The argument is a copy, so a matrix
  /// may be passed to its own setter.
  ///@{
  int set_rotation_part(Matrix m);
  int set_translation_part(Matrix m);
  ///@}
  /// Rows 0, 1, 2 (translation included) times s[0], s[1], s[2]: diag(s0, s1, s2, 1) · this.
  int scale(Coordinate* s);

  Matrix multiply(Matrix m); ///< this becomes this · m; returns the new value
  /// M · (p0, p1, p2, 1), first three components, in a new double[3] the caller releases with
  /// delete[]. p is unchanged.
  Coordinate* multiply(Coordinate* p) const;
  int multiply_internally(Coordinate* p) const;          ///< p becomes M · (p0, p1, p2, 1)
  int multiply_rotation_internally(Coordinate* p) const; ///< p becomes the 3 × 3 part times p

  /// Adds m element by element.
  Matrix& operator+=(const Matrix& m);
  Matrix& operator/=(const Coordinate& s); ///< no check for s = 0
  /// The transposed matrix.
  Matrix transpose() const;

  // Rotation about the axis by angle (radians, right-handed). The overloads taking an array
  // normalise it in place, with the single-precision length of V_3D; those taking three values
  // work on a copy. A zero axis gives NaN elements.

  /// Rows 0–2 become the rotation with zero translation; row 3 is kept.
  ///@{
  int set_rotation_matrix(Coordinate* axis, Coordinate angle);
  int set_rotation_matrix(Coordinate ax, Coordinate ay, Coordinate az, Coordinate angle);
  ///@}
  /// Only the 3 × 3 part becomes the rotation; translation and row 3 are kept.
  ///@{
  int set_vector_rotation(Coordinate* axis, Coordinate angle);
  int set_vector_rotation(Coordinate ax, Coordinate ay, Coordinate az, Coordinate angle);
  ///@}
  /// This becomes this · R (the rotation is applied first); returns the new value.
  ///@{
  Matrix multiply_rotation(Coordinate* axis, Coordinate angle);
  Matrix multiply_rotation(Coordinate ax, Coordinate ay, Coordinate az, Coordinate angle);
  ///@}
  int multiply_vector_rotation(Coordinate* axis,
                               Coordinate angle); ///< as multiply_rotation; returns 0
  /// This becomes this · Rz(−a0) · Rx(−a1) · Rz(−a2) (radians); it does not reset the matrix
  /// first. The array is not changed.
  ///@{
  int set_euler_angle(Coordinate* angles);
  int set_euler_angle(Coordinate a0, Coordinate a1, Coordinate a2);
  ///@}
  /// All 16 elements become the rotation that turns direction from into direction to. A zero
  /// direction stands for (0, 0, 1); opposite directions give the half turn about z.
  int build_rotation_matrix_to_vector(V_3D from, V_3D to);

  /// By cofactors over all 16 elements. invert() divides the adjugate by det() without a guard:
  /// a singular matrix gives infinite and NaN elements.
  ///@{
  Coordinate det() const;
  Matrix invert() const;
  ///@}

private:
  friend Matrix operator*(const Matrix& a, const Matrix& b);
  friend V_3D operator*(const Matrix& m, const V_3D& p);
  friend V_3D operator*(const V_3D& p, const Matrix& m);
  friend std::vector<Coordinate> operator*(const Matrix& m, const std::vector<Coordinate>& v);
  friend Matrix operator*(const Matrix& m, const Coordinate& s);
  friend Matrix operator-(const Matrix& a, const Matrix& b);
  friend bool operator==(const Matrix& a, const Matrix& b);
  friend bool operator!=(const Matrix& a, const Matrix& b);

  Coordinate element[16];
};

/// The matrix product a · b.
Matrix operator*(const Matrix& a, const Matrix& b);
/// M · (x, y, z, 1): translation applied, row 3 ignored.
V_3D operator*(const Matrix& m, const V_3D& p);
/// Row vector times the 3 × 3 part: no translation.
V_3D operator*(const V_3D& p, const Matrix& m);
/// The vector must have exactly 4 elements.
///@{
std::vector<Coordinate> operator*(const Matrix& m, const std::vector<Coordinate>& v);
std::vector<Coordinate> operator*(const std::vector<Coordinate>& v, const Matrix& m);
Matrix operator*(const Matrix& m, const Coordinate& s);
Matrix operator*(const Coordinate& s, const Matrix& m);
///@}
/// Element-by-element sum and difference.
///@{
Matrix operator+(const Matrix& a, const Matrix& b);
Matrix operator-(const Matrix& a, const Matrix& b);
///@}

/// == when every element differs by at most 1e-6; != when some element differs by more. A NaN
/// difference satisfies neither.
///@{
bool operator==(const Matrix& a, const Matrix& b);
bool operator!=(const Matrix& a, const Matrix& b);
///@}

/// Four lines "(a,b,c,d)\n", one per row, with the stream's formatting.
std::ostream& operator<<(std::ostream& out, Matrix m);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Matrix;
#endif
