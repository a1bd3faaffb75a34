/// \file
/// The vertex store of a mesh: an ordered list of 3D points kept in one flat array of doubles.
#pragma once

#include "../algebra/V_3D.hpp"
#include "../common/fail.hpp"

#include <iosfwd>
#include <string>
#include <vector>

namespace quillmoor
{

class Matrix;

// Where the members are defined:
//   Point_set.cpp          storage, access, bounds and editing (resize, destroy, add_vertex,
//                          add_unique, set_vertex, exist, eliminate, delete_index, keep_index,
//                          get_min_point, get_max_point, get_middle_point, get_size_set), the
//                          transforms without a Matrix (translate, scale, scale_centered,
//                          center_point_set, unitize_size) and the operators +, -, ==, != and <<;
//   Point_set_matrix.cpp   the transforms through a Matrix (matrix_transform, rotate,
//                          rotate_centered, operator*);
//   Point_set_queries.cpp  distances, closest vertices and the selections (distance_to_index,
//                          get_closest_vertex, get_closest_distance, get_further_distance,
//                          N_closest, other_index, inside_* and outside_*, in_half_space);
//   Point_set_files.cpp    the OFF, OBJ and G files (load_*, write_*, export_visible_off);
//   this header            the members defined in the class (size, get_vertex_number, ...).

/// The vertex store of a mesh: an ordered list of 3D points in one flat array of doubles.
///
/// Vertex i occupies the flat positions 3i, 3i+1, 3i+2 (x, y, z). Every accessor is range
/// checked: a bad index prints one line and ends the process with status 255. Nothing is
/// cached; the bounding box is recomputed on each call. Distances are V_3D::norm, taken in
/// single precision. A plain value: copies are deep.
class Point_set
{
public:
  /// Number of vertices; ends the process if the array length is not a multiple of 3.
  int size() const
  {
    if (vertex.size() % 3 != 0)
      quill_fail("Error vertex size is not correct in Point_set (not divisible by 3) [%d]\n",
                 count());
    return count() / 3;
  }
  /// The number of vertices, as size().
  int get_vertex_number() const { return size(); }
  /// Array length becomes 3n (n >= 0); new coordinates are 0.0, surplus vertices are dropped.
  int resize(int n);
  /// Removes every vertex. Returns 0.
  int destroy();

  /// Flat access: p = 3 * vertex index + coordinate.
  ///@{
  double& operator[](int p)
  {
    check_flat(p);
    return vertex[static_cast<size_t>(p)];
  }
  double operator[](int p) const
  {
    check_flat_const(p);
    return vertex[static_cast<size_t>(p)];
  }
  ///@}
  /// Coordinate k of vertex v, tested only as the flat position 3v+k (k is not tested
  /// against 0..2, so (0, 4) is the y of vertex 1).
  ///@{
  double& get_vertex(int v, int k)
  {
    long long p = 3LL * v + k;
    check_flat(p);
    return vertex[static_cast<size_t>(p)];
  }
  double get_vertex(int v, int k) const
  {
    long long p = 3LL * v + k;
    check_flat_const(p);
    return vertex[static_cast<size_t>(p)];
  }
  ///@}
  /// Coordinate k of vertex v, as get_vertex(v, k): only the flat position 3v+k is tested.
  ///@{
  double& operator()(int v, int k)
  {
    long long p = 3LL * v + k;
    if (p < 0 || p >= count())
      quill_fail("Error in operator(index,k_dim) is not correct in operator() in Point_set -> "
                 "(%d,%d) with size=%d\n",
                 v, k, count());
    return vertex[static_cast<size_t>(p)];
  }
  double operator()(int v, int k) const
  {
    long long p = 3LL * v + k;
    if (p < 0 || p >= count())
      quill_fail("Error int const operator(index,k_dim) is not correct in operator() in "
                 "Point_set -> (%d,%d) with size=%d\n",
                 v, k, count());
    return vertex[static_cast<size_t>(p)];
  }
  ///@}
  /// Vertex v; a vertex number out of range is a failure.
  ///@{
  V_3D operator()(int v) const
  {
    if (v < 0 || 3LL * v + 2 >= count())
      quill_fail("Error in operator() in Point_set index(%d) is not correct in size(%d)\n", v,
                 count());
    return at(v);
  }
  ///@}
  /// Vertex v; the range test is made on its z (flat position 3v+2), which is read first.
  ///@{
  V_3D get_vertex(int v) const
  {
    check_flat_const(3LL * v + 2);
    return at(v);
  }
  V_3D get_vertex_v3d(int v) const { return get_vertex(v); }
  ///@}
  /// Pointer to the x of vertex v; y and z follow.
  double* get_vertex_p(int v)
  {
    if (v < 0)
      quill_fail("Error index<0 (%d) in get_vertex_p in Point_set\n", v);
    if (3LL * v + 2 >= count())
      quill_fail("Error in get_vertex_p, index too large compared to size in Point_set (%d/%d)\n",
                 v, count());
    return vertex.data() + 3 * static_cast<size_t>(v);
  }
  /// The whole flat array, x of vertex 0 first; invalidated when the set grows or shrinks.
  ///@{
  const double* get_vertex() const { return vertex.data(); }
  std::vector<double> get_vertex_vector() const { return vertex; }
  ///@}

  /// Whole-vertex writes test the x position 3v first; all return 0.
  ///@{
  int set_vertex(int v, double x, double y, double z)
  {
    double* p = writable_vertex(v);
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return 0;
  }
  int set_vertex(int v, double* xyz) { return set_vertex(v, xyz[0], xyz[1], xyz[2]); }
  int set_vertex(int v, V_3D point) { return set_vertex(v, point.x, point.y, point.z); }
  ///@}
  /// Vertices v to v+n-1 from n consecutive triples of xyz.
  int set_vertex(int v, int n, double* xyz);
  /// Coordinate k (0, 1 or 2) of vertex v; the other two stay.
  int set_vertex(int v, int k, double value)
  {
    long long p = 3LL * v + k;
    check_flat(p);
    vertex[static_cast<size_t>(p)] = value;
    return 0;
  }
  /// Replaces the whole set by a copy of the other one. Returns 0.
  int set_vertex(const Point_set& other);
  /// Replaces the whole set by the x, y, z triples of xyz (a length not a multiple of 3 ends the
  /// process), taken over without a copy.
  int set_vertex(std::vector<double>&& xyz);

  /// Appending at the end, in the order given; all return 0.
  ///@{
  int add_vertex(double x, double y, double z)
  {
    vertex.push_back(x);
    vertex.push_back(y);
    vertex.push_back(z);
    return 0;
  }
  int add_vertex(const double* xyz) { return add_vertex(xyz[0], xyz[1], xyz[2]); }
  int add_vertex(const V_3D& point) { return add_vertex(point.x, point.y, point.z); }
  ///@}
  /// n vertices from 3n consecutive doubles.
  int add_vertex(int n, double* xyz);
  /// to_add holds x, y, z triples; its length must be a multiple of 3.
  ///@{
  int add_vertex(const std::vector<double>& to_add);
  int add_vertex(const std::vector<V_3D>& to_add);
  ///@}
  /// The other set is copied first, so adding a set to itself doubles it.
  int add_vertex(const Point_set& other);

  /// Lowest vertex index within Euclidean distance tolerance (inclusive) of the point, or -1.
  ///@{
  int exist(const V_3D& point, double tolerance) const;
  int exist(double x, double y, double z, double tolerance) const
  {
    return exist(V_3D(x, y, z), tolerance);
  }
  int exist(const V_3D& point) const { return exist(point, snap_tolerance); }
  int exist(double x, double y, double z) const { return exist(V_3D(x, y, z), snap_tolerance); }
  ///@}
  /// Appends the point and returns 0 unless exist() finds it; then returns -1.
  ///@{
  int add_unique(const V_3D& point, double tolerance);
  int add_unique(const double* xyz, double tolerance)
  {
    return add_unique(V_3D(xyz[0], xyz[1], xyz[2]), tolerance);
  }
  int add_unique(double x, double y, double z, double tolerance)
  {
    return add_unique(V_3D(x, y, z), tolerance);
  }
  ///@}

  /// Removal; later vertices move down in order.
  int eliminate(int k_index);
  /// Each entry is taken against the set as already shrunk by the entries before it.
  int eliminate(const std::vector<int>& k_index);
  /// Removes the first vertex that exist() finds and returns 0, or returns -1.
  ///@{
  int eliminate(const V_3D& point, double tolerance);
  int eliminate(const double* xyz, double tolerance)
  {
    return eliminate(V_3D(xyz[0], xyz[1], xyz[2]), tolerance);
  }
  int eliminate(double x, double y, double z, double tolerance)
  {
    return eliminate(V_3D(x, y, z), tolerance);
  }
  int eliminate(const V_3D& point) { return eliminate(point, snap_tolerance); }
  int eliminate(const double* xyz) { return eliminate(xyz, snap_tolerance); }
  int eliminate(double x, double y, double z) { return eliminate(x, y, z, snap_tolerance); }
  ///@}
  /// points holds x, y, z triples (length a multiple of 3); each point is removed as by
  /// eliminate(const V_3D&), in list order; points not found are skipped. Returns 0.
  int eliminate(const std::vector<double>& points);
  /// Keep / remove vertices k_start to k_end, both included; 0 <= k_start <= k_end < size().
  ///@{
  int keep_index(int k_start, int k_end);
  int delete_index(int k_start, int k_end);
  ///@}

  /// Whole-set transforms, in place; all return 0. Angles in radians.
  ///@{
  int translate(double dx, double dy, double dz);
  int translate(const double* d) { return translate(d[0], d[1], d[2]); }
  int translate(const V_3D& d) { return translate(d.x, d.y, d.z); }
  ///@}
  /// Scaling about the origin; a factor below 1e-6 in absolute value prints a warning and
  /// still flattens the set.
  ///@{
  int scale(double sx, double sy, double sz);
  int scale(const double* s) { return scale(s[0], s[1], s[2]); }
  int scale(const V_3D& s) { return scale(s.x, s.y, s.z); }
  int scale(double s) { return scale(s, s, s); }
  ///@}
  /// Scaling about the middle of the bounding box.
  ///@{
  int scale_centered(double sx, double sy, double sz);
  int scale_centered(const double* s) { return scale_centered(s[0], s[1], s[2]); }
  int scale_centered(const V_3D& s) { return scale_centered(s.x, s.y, s.z); }
  int scale_centered(double s) { return scale_centered(s, s, s); }
  ///@}
  /// Each vertex v becomes m * v (column vector, translation applied).
  int matrix_transform(const Matrix& m);
  /// Rotation about the axis through the origin.
  ///@{
  int rotate(double ax, double ay, double az, double angle);
  int rotate(const double* axis, double angle) { return rotate(axis[0], axis[1], axis[2], angle); }
  int rotate(const V_3D& axis, double angle) { return rotate(axis.x, axis.y, axis.z, angle); }
  ///@}
  /// Rotation about the axis through center.
  ///@{
  int rotate(double ax, double ay, double az, double angle, const V_3D& center);
  int rotate(const double* axis, double angle, const V_3D& center)
  {
    return rotate(axis[0], axis[1], axis[2], angle, center);
  }
  int rotate(const V_3D& axis, double angle, const V_3D& center)
  {
    return rotate(axis.x, axis.y, axis.z, angle, center);
  }
  ///@}
  /// Rotation about the axis through the middle of the bounding box.
  ///@{
  int rotate_centered(double ax, double ay, double az, double angle);
  int rotate_centered(const V_3D& axis, double angle)
  {
    return rotate_centered(axis.x, axis.y, axis.z, angle);
  }
  int rotate_centered(const double* axis, double angle)
  {
    return rotate_centered(axis[0], axis[1], axis[2], angle);
  }
  ///@}
  /// Moves the middle of the bounding box to the origin.
  int center_point_set();
  /// Uniform scaling about the origin that makes the largest extent 1.
  int unitize_size();

  /// Bounding box. The maximum starts from (-9999, -9999, -9999) and the minimum from
  /// (9999, 9999, 9999): an empty set reports the seeds, coordinates beyond them are clipped.
  ///@{
  V_3D get_max_point() const;
  V_3D get_min_point() const;
  V_3D get_size_set() const;
  V_3D get_middle_point() const;
  ///@}

  /// Nearest / farthest vertex to the point; the distance is returned and the vertex index
  /// written to *index, lowest index on ties. With no vertex nearer than 9999999 (closest)
  /// or farther than 0 (further), *index is left as it was.
  ///@{
  double get_closest_distance(const V_3D& point, int* index) const;
  double get_closest_distance(double x, double y, double z, int* index) const
  {
    return get_closest_distance(V_3D(x, y, z), index);
  }
  double get_closest_distance(const double* xyz, int* index) const
  {
    return get_closest_distance(V_3D(xyz[0], xyz[1], xyz[2]), index);
  }
  double get_further_distance(const V_3D& point, int* index) const;
  double get_further_distance(double x, double y, double z, int* index) const
  {
    return get_further_distance(V_3D(x, y, z), index);
  }
  double get_further_distance(const double* xyz, int* index) const
  {
    return get_further_distance(V_3D(xyz[0], xyz[1], xyz[2]), index);
  }
  ///@}
  /// n vertex indices at strictly increasing distances: entry 0 is the nearest vertex, each
  /// later one the nearest strictly farther than the one before. Of equal distances only the
  /// lowest index appears, distances of 9999.9 or more never do, and entries left when the
  /// candidates run out are 0. n must be at least 1.
  ///@{
  std::vector<int> N_closest(const V_3D& point, int n) const;
  std::vector<int> N_closest(double x, double y, double z, int n) const
  {
    return N_closest(V_3D(x, y, z), n);
  }
  std::vector<int> N_closest(const double* xyz, int n) const
  {
    return N_closest(V_3D(xyz[0], xyz[1], xyz[2]), n);
  }
  ///@}
  /// The vertex of N_closest(point, 1).
  ///@{
  V_3D get_closest_vertex(const V_3D& point) const;
  V_3D get_closest_vertex(const double* xyz) const
  {
    return get_closest_vertex(V_3D(xyz[0], xyz[1], xyz[2]));
  }
  V_3D get_closest_vertex(double x, double y, double z) const
  {
    return get_closest_vertex(V_3D(x, y, z));
  }
  ///@}
  /// The distance (single precision) from the point to vertex k; a vertex number out of range is a
  /// failure.
  ///@{
  double distance_to_index(const V_3D& point, int k) const;
  double distance_to_index(const double* xyz, int k) const
  {
    return distance_to_index(V_3D(xyz[0], xyz[1], xyz[2]), k);
  }
  double distance_to_index(double x, double y, double z, int k) const
  {
    return distance_to_index(V_3D(x, y, z), k);
  }
  ///@}

  // Selections: vertex indices in increasing order.
  /// Distance to center at most r (inside) or greater than r (outside).
  ///@{
  std::vector<int> inside_circle(const V_3D& center, double r) const;
  std::vector<int> inside_circle(double x, double y, double z, double r) const
  {
    return inside_circle(V_3D(x, y, z), r);
  }
  std::vector<int> outside_circle(const V_3D& center, double r) const;
  std::vector<int> outside_circle(double x, double y, double z, double r) const
  {
    return outside_circle(V_3D(x, y, z), r);
  }
  ///@}
  /// Axis-aligned box given by two opposite corners in any order, boundary included.
  ///@{
  std::vector<int> inside_box(const V_3D& corner_a, const V_3D& corner_b) const;
  std::vector<int> outside_box(const V_3D& corner_a, const V_3D& corner_b) const;
  ///@}
  /// Strictly inside the tetrahedron (inside) or outside or on its boundary (outside).
  ///@{
  std::vector<int> inside_tetrahedra(const V_3D& a, const V_3D& b, const V_3D& c,
                                     const V_3D& d) const;
  std::vector<int> outside_tetrahedra(const V_3D& a, const V_3D& b, const V_3D& c,
                                      const V_3D& d) const;
  ///@}
  /// Strictly on the side normal points to, of the plane through plane_point.
  std::vector<int> in_half_space(const V_3D& normal, const V_3D& plane_point) const;
  /// Indices 0 to size()-1 absent from the list.
  std::vector<int> other_index(const std::vector<int>& k_index) const;

  // Files
  /// Readers empty the set, then append the file's vertices in file order; coordinates are
  /// read in single precision and stored as doubles. They return 0; a file that cannot be
  /// opened or read as the format prints the reader's line and ends the process (status 255).
  ///@{
  int load_off_file(const std::string& path);
  int load_off_file(const char* path);
  ///@}
  /// Reads the vertices of an OBJ file (its v lines), as load_off_file() reads an OFF file. Returns
  /// 0.
  ///@{
  int load_obj_file(const std::string& path);
  int load_obj_file(const char* path);
  ///@}
  /// Reads the vertices of a G file, as load_off_file() reads an OFF file. Returns 0.
  ///@{
  int load_g_file(const std::string& path);
  int load_g_file(const char* path);
  ///@}
  /// Writers append one "%9.9f %9.9f %9.9f" line per vertex ("v " first for OBJ) to the file,
  /// without keyword or counts; write_g_type writes what write_off_type writes.
  ///@{
  int write_off_type(const std::string& path) const;
  int write_off_type(const char* path) const;
  ///@}
  /// Appends the vertices to the file as "v x y z" lines, as write_off_type() does without the "v
  /// ". Returns 0.
  ///@{
  int write_obj_type(const std::string& path) const;
  int write_obj_type(const char* path) const;
  ///@}
  /// Appends what write_off_type() appends. Returns 0.
  ///@{
  int write_g_type(const std::string& path) const;
  int write_g_type(const char* path) const;
  ///@}
  /// Writes a whole OFF file in which every vertex is an axis-aligned cube of 8 vertices and
  /// 6 faces centred on it, with half edge (largest extent of the bounding box) / divisor. As
  /// the saves of Mesh_object, it is written under a temporary name and renamed over the
  /// target once complete.
  ///@{
  int export_visible_off(const std::string& path, double divisor) const;
  int export_visible_off(const char* path, double divisor) const;
  ///@}

private:
  /// The OFF reader reserves room for the vertices a file announces; the OBJ reader reads into
  /// the room an emptied set kept.
  ///@{
  friend class Off_format;
  friend class Obj_format;
  ///@}

  static constexpr double snap_tolerance = 0.00001;

  int count() const { return static_cast<int>(vertex.size()); }
  V_3D at(int v) const
  {
    const double* p = vertex.data() + 3 * static_cast<size_t>(v);
    V_3D point;
    point.x = p[0];
    point.y = p[1];
    point.z = p[2];
    return point;
  }
  void check_flat(long long p) const
  {
    if (p < 0)
      quill_fail("Error index<0 (%lld) in operator[] in Point_set\n", p);
    if (p >= count())
      quill_fail("Error in operator[], index too large compared to size in Point_set (%lld/%d)\n",
                 p, count());
  }
  void check_flat_const(long long p) const
  {
    if (p < 0)
      quill_fail("Error index<0 (%lld) in operator[] {const} in Point_set\n", p);
    if (p >= count())
      quill_fail("Error in operator[] {const}, index too large compared to size in Point_set "
                 "(%lld/%d)\n",
                 p, count());
  }
  double* writable_vertex(int v)
  {
    check_flat(3LL * v);
    return vertex.data() + 3 * static_cast<size_t>(v);
  }

  std::vector<double> vertex; ///< x, y, z of vertex 0, then vertex 1, ...
};

/// A copy with every vertex moved by v, or by -v (s - v), or every vertex p replaced by v - p (v -
/// s).
///@{
Point_set operator+(const Point_set& s, V_3D v);
Point_set operator+(V_3D v, const Point_set& s);
Point_set operator-(const Point_set& s, V_3D v);
Point_set operator-(V_3D v, const Point_set& s);
///@}
/// A copy with every vertex transformed by m (column vector, translation applied).
Point_set operator*(const Matrix& m, const Point_set& s);
/// Same size and every pair of vertices equal within 0.0001 per coordinate.
///@{
bool operator==(const Point_set& a, const Point_set& b);
bool operator!=(const Point_set& a, const Point_set& b);
///@}
/// One "(x,y,z)" line per vertex, in the stream's current formatting.
std::ostream& operator<<(std::ostream& out, const Point_set& s);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Point_set;
#endif
