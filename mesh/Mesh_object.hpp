/// \file
/// A polygon mesh: polygon index, vertex set, attribute slots (normals, colours, texture) and a
/// name.
#pragma once

#include "../algebra/Matrix.hpp"
#include "../algebra/V_3D.hpp"
#include "../containers/Vector_parameter.hpp"
#include "../containers/int_vector.hpp"
#include "../geometry/Polygon.hpp"
#include "Connectivity.hpp"
#include "Mesh_material.hpp"
#include "Mesh_property.hpp"
#include "Point_set.hpp"
#include "io/Read_precision.hpp"

#include <string>
#include <vector>

namespace quillmoor
{

// Where the members are defined:
//   Mesh_object.cpp            life cycle, name, attribute types and the forwarders to the
//                              vertex set and the polygon index (get_vertex, add_vertex,
//                              translate, rotate, get_index, add_polygon, get_one_ring,
//                              build_connectivity_index, triangulate, ...);
//   Mesh_object_builders.cpp   the standard shapes (build_cube, set_cube, build_icosahedron,
//                              build_parametric_sphere, build_torus);
//   Mesh_object_polygons.cpp   polygon editing (set_index, set_polygon, add_polygon_direct,
//                              add_unique_polygon, find_polygon, flip_polygon, get_polygon) and
//                              merging (operators + and +=);
//   Mesh_object_normals.cpp    normals, slot 0 (build_normal_*, get_*_normal, set_vertex_normal);
//   Mesh_object_color.cpp      colours, slot 1 (set_per_*_color, get_per_*_color, fill_color*,
//                              increase_alpha, decrease_alpha);
//   Mesh_object_texture.cpp    texture pairs, slot 2 (*_intermediate_texture,
//                              add_polygon_texture, get_texture_number, set_texture_number,
//                              get_texture_polygon_number);
//   Mesh_object_polylines.cpp  polylines, slot 3 (set_polylines, get_polylines, polyline_number);
//   Mesh_object_queries.cpp    spatial queries forwarded to the vertex set (distance_to_index,
//                              get_closest_vertex, get_closest_distance, get_further_distance,
//                              N_closest);
//   Mesh_object_files.cpp      the OFF, OBJ and G files (load_*_file, save_off_file,
//                              save_obj_file);
//   Mesh_object_mesh_file.cpp  every format through the format table (load_mesh_file,
//                              save_mesh_file).

/// A polygon mesh: the polygon index, the vertex set, the attribute slots (normals, colours,
/// texture coordinates) and a name.
///
/// V is the number of vertices, P the number of polygons. A corner is position k in polygon p's
/// vertex list; corners are numbered through the mesh in polygon order, so the first corner of p
/// has the number polygon_size(0) + ... + polygon_size(p - 1).
///
/// Attribute slots in v_parameter (created on first use, lower slots created empty on the way;
/// named, with their type codes, in mesh/Attribute_slots.hpp):
///   0 normals: int list 0 = [type], type 1 per polygon, 2 per vertex, 3 per corner;
///              type 3 also has int list 1 = first corner number of each polygon;
///              real list 0 = x, y, z per polygon, per vertex or per corner.
///   1 colours: int list 0 = [type], type 1 per vertex, 2 per polygon, 3 per corner (note: 1 and 2
///              are swapped with respect to normals); type 3 also has int list 1 as for normals;
///              real list 0 = r, g, b, a per vertex, per polygon, or for type 3 an array of 4*P*V
///              values where corner k of polygon p sits at 4 * (int list 1[p] + k).
///   2 texture: int list 0 = [0], int list 1 = [texture number, -1 for none], int list 2 = one
///              pair number per corner with -1 after each polygon (laid out like index_polygon);
///              real list 0 = u, v pairs, pair t at 2t and 2t + 1.
///   3 polylines: int list 0 = [0], int list 1 = the vertex numbers of each polyline (OBJ l
///              records, as load_mesh_file keeps them), -1 after each; no real list.
/// Attributes are a snapshot: editing vertices or polygons neither resizes nor updates them.
class Mesh_object
{
public:
  /// The polygon index: polygons as vertex numbers, with the derived tables.
  Connectivity connectivity;
  /// The vertex set: the coordinates of the V vertices.
  Point_set point_set;
  /// The attribute slots: 0 normals, 1 colours, 2 texture coordinates (see the class notes).
  std::vector<Vector_parameter> v_parameter;
  /// The mesh's name, "NO_NAME" unless set or read; the drawer's display lists are found by it.
  std::string name;
  /// The surface materials the file gave (OBJ/MTL, glTF), numbered by position.
  std::vector<Mesh_material> materials;
  /// One material number per polygon, in polygon order, -1 for a polygon without one; empty when
  /// no polygon has a material. A snapshot like the attribute slots: polygon edits leave it as
  /// it is, and the writers use it only while it has one number per polygon.
  std::vector<int> polygon_materials;
  /// The PLY properties no attribute slot takes (see Mesh_property), in file order; PLY saves
  /// write them back, other formats' saves leave them out with a warning. A snapshot like the
  /// attribute slots: a property is written only while it has one record per element record.
  std::vector<Mesh_property> properties;

  Mesh_object();
  /// Deep copies: vertices, polygons with their tables, attributes and name.
  ///@{
  Mesh_object(const Mesh_object&) = default;
  Mesh_object& operator=(const Mesh_object&) = default;
  ///@}
  ~Mesh_object();

  /// Empties polygons and vertices, drops every attribute slot, name back to "NO_NAME". Returns 0.
  int destroy();

  /// Polylines (attribute slot 3), apart from the polygons: the vertex numbers of each, one
  /// polyline after another with -1 after each; empty when the mesh has none.
  std::vector<int> get_polylines() const;
  /// The number of polylines (attribute slot 3).
  int polyline_number() const;
  /// Sets the polylines from the layout get_polylines gives (the numbers are kept as given); an
  /// empty list empties the slot, if any. Returns 0.
  int set_polylines(const std::vector<int>& vertices);

  /// Renames the mesh. Returns 0.
  ///@{
  int set_name(const std::string& new_name);
  int set_name(const char* new_name);
  ///@}
  /// The mesh's name.
  ///@{
  std::string& get_name();
  std::string get_name() const;
  ///@}

  /// The polygon index, the member connectivity.
  ///@{
  Connectivity& get_connectivity();
  const Connectivity& get_connectivity() const;
  ///@}

  /// Type codes of the three attribute kinds (see above); -1 when absent.
  ///@{
  int normal_type() const;
  int color_type() const;
  int texture_type() const;
  ///@}

  /// V, the size of the vertex set (not the highest index the polygons use).
  ///@{
  int get_vertex_number() const;
  int vertex_number() const;
  ///@}
  /// P, from the derived polygon tables.
  int polygon_number() const;

  // Vertex set forwarding.
  /// The extent of the bounding box along x, y and z (Point_set::get_size_set()).
  V_3D get_size_mesh() const;
  /// The maximum and minimum corners of the bounding box (Point_set::get_max_point() and
  /// get_min_point(), with their seeds for an empty set).
  ///@{
  V_3D get_max_point() const;
  V_3D get_min_point() const;
  ///@}
  /// The middle of the bounding box.
  V_3D get_middle_point() const;
  /// Uniform scaling about the origin that makes the largest extent 1. Returns 0.
  int unitize_size();
  /// Moves the middle of the bounding box to the origin. Returns 0.
  int center_mesh();
  /// Scaling about the middle of the bounding box, by one factor or by x, y and z factors. Returns
  /// 0.
  ///@{
  int scale_centered(double factor);
  int scale_centered(const V_3D& factors);
  int scale_centered(const double* factors);
  int scale_centered(double sx, double sy, double sz);
  ///@}
  /// Scaling about the origin, by one factor or by x, y and z factors; a factor below 1e-6 in
  /// absolute value warns and still flattens the mesh. Returns 0.
  ///@{
  int scale(double factor);
  int scale(const V_3D& factors);
  int scale(const double* factors);
  int scale(double sx, double sy, double sz);
  ///@}
  /// Moves every vertex by the offset. Returns 0.
  ///@{
  int translate(const V_3D& offset);
  int translate(const double* offset);
  int translate(double dx, double dy, double dz);
  ///@}
  /// Angles in radians; the axis passes through centre.
  ///@{
  int rotate(const double* axis, double angle, const V_3D& centre);
  int rotate(double ax, double ay, double az, double angle, const V_3D& centre);
  int rotate(const V_3D& axis, double angle, const V_3D& centre);
  ///@}
  /// Axis through the middle point of the bounding box.
  ///@{
  int rotate_centered(const double* axis, double angle);
  int rotate_centered(double ax, double ay, double az, double angle);
  int rotate_centered(const V_3D& axis, double angle);
  ///@}
  /// Axis through the origin.
  ///@{
  int rotate(const double* axis, double angle);
  int rotate(double ax, double ay, double az, double angle);
  int rotate(const V_3D& axis, double angle);
  ///@}
  /// Each vertex v becomes m * v (column vector, translation applied). Returns 0.
  int matrix_transform(const Matrix& m);
  /// Removes vertices from the vertex set as Point_set::eliminate() does: the first vertex within
  /// tolerance (0.00001 when not given) of a point, each point of a list of x, y, z triples, a list
  /// of vertex numbers, or one vertex number. Polygons are not renumbered. The forms by point
  /// return 0, or -1 when no vertex is found; the others return 0.
  ///@{
  int eliminate(const double* point);
  int eliminate(const double* point, double tolerance);
  int eliminate(const V_3D& point);
  int eliminate(const V_3D& point, double tolerance);
  int eliminate(double x, double y, double z, double tolerance);
  int eliminate(double x, double y, double z);
  int eliminate(const std::vector<double>& points);
  int eliminate(const std::vector<int>& k_indices);
  int eliminate(int k_index);
  ///@}
  /// The lowest vertex within tolerance (0.00001 when not given) of the point, or -1.
  ///@{
  int exist(double x, double y, double z, double tolerance) const;
  int exist(double x, double y, double z) const;
  int exist(const V_3D& point, double tolerance) const;
  int exist(const V_3D& point) const;
  ///@}
  /// Appends the point as a new vertex and returns 0 unless exist() finds one within tolerance;
  /// then returns -1.
  ///@{
  int add_unique(const double* point, double tolerance);
  int add_unique(const V_3D& point, double tolerance);
  int add_unique(double x, double y, double z, double tolerance);
  ///@}
  /// Appends vertices at the end, in the order given: another set's vertices, n points of 3n
  /// doubles, one point, a list of points or of x, y, z triples. Returns 0.
  ///@{
  int add_vertex(const Point_set& other);
  int add_vertex(int n, double* points);
  int add_vertex(const double* point);
  int add_vertex(const std::vector<V_3D>& points);
  int add_vertex(const std::vector<double>& points);
  int add_vertex(const V_3D& point);
  int add_vertex(double x, double y, double z);
  ///@}
  /// Writes vertices: the whole set from another one, n vertices from k_vertex on, one vertex, or
  /// coordinate k_dim of one vertex. Returns 0; a vertex number out of range is a failure.
  ///@{
  int set_vertex(const Point_set& other);
  int set_vertex(int k_vertex, int n, double* points);
  int set_vertex(int k_vertex, double* point);
  int set_vertex(int k_vertex, V_3D point);
  int set_vertex(int k_vertex, int k_dim, double value);
  int set_vertex(int k_vertex, double x, double y, double z);
  ///@}
  /// Vertex k_vertex; a number out of range is a failure.
  V_3D get_vertex_v3d(int k_vertex) const;
  /// Pointer to the x of vertex k_vertex; y and z follow.
  double* get_vertex_p(int k_vertex);
  /// Coordinate k_dim (0 to 2) of vertex k_vertex.
  ///@{
  double get_vertex(int k_vertex, int k_dim) const;
  double& get_vertex(int k_vertex, int k_dim);
  ///@}

  // Polygon index forwarding.
  /// Builds the polygon tables (Connectivity::build_all_index()) after polygons were added or
  /// changed. Returns 0.
  int build_connectivity_index();
  /// Replaces every polygon by its fan triangles and rebuilds the tables. Returns 0.
  int triangulate();
  /// Position in the polygon index of polygon k_polygon's first corner.
  int get_polygon_access(int k_polygon) const;
  /// The rings of a vertex of the mesh that no polygon uses are empty, also for one beyond the
  /// highest index the polygons use (which the ring tables do not cover).
  ///@{
  int_vector get_polygon_ring(int k_vertex) const;
  int_vector get_polygon_ring(int k_polygon, int k_index) const;
  ///@}
  /// The vertices that share an edge with the vertex (given by number, or by polygon and corner),
  /// in order of discovery; empty for a vertex no polygon uses.
  ///@{
  int_vector get_one_ring(int k_vertex) const;
  int_vector get_one_ring(int k_polygon, int k_index) const;
  ///@}
  /// Appends one raw entry (a vertex number or the terminator -1) to the polygon index, without any
  /// test. Returns 0.
  int add_index(int value);
  /// Appends a polygon of at least three vertex numbers (a repeated one is warned about and kept);
  /// the tables are not rebuilt. Returns 0.
  ///@{
  int add_polygon(int a, int b, int c);
  int add_polygon(int a, int b, int c, int d);
  int add_polygon(const int_vector& polygon);
  int add_polygon(const std::vector<int>& polygon);
  ///@}
  /// T, the number of fan triangles.
  int get_triangle_number() const;
  /// The fan triangulation: the whole table (three vertex numbers per triangle), corner k_corner of
  /// triangle k_triangle, or entry k_index.
  ///@{
  const int* get_index_triangulated() const;
  int get_index_triangulated(int k_triangle, int k_corner) const;
  int& get_index_triangulated(int k_triangle, int k_corner);
  int get_index_triangulated(int k_index) const;
  int& get_index_triangulated(int k_index);
  ///@}
  /// The corner count of polygon k_polygon.
  int polygon_size(int k_polygon) const;
  /// The length of the polygon index: every corner, and one terminator -1 after each polygon.
  int size_index() const;
  /// The polygon index: the whole list, the vertex at corner k_index of polygon k_polygon, or entry
  /// k_index.
  ///@{
  const int* get_index() const;
  int get_index(int k_polygon, int k_index) const;
  int& get_index(int k_polygon, int k_index);
  int get_index(int k_index) const;
  int& get_index(int k_index);
  ///@}
  /// The vertex numbers of polygon k_polygon's corners.
  std::vector<int> get_index_of_polygon(int k_polygon) const;

  /// Vertex at corner k_index of polygon k_polygon.
  ///@{
  V_3D get_vertex_v3d(int k_polygon, int k_index) const;
  double* get_vertex_p(int k_polygon, int k_index);
  double get_vertex(int k_polygon, int k_index, int k_dim) const;
  double& get_vertex(int k_polygon, int k_index, int k_dim);
  ///@}

  // Normals, slot 0. Each build replaces the slot as a whole and needs current polygon tables.
  /// Per polygon: (second - first) x (third - first) corner, normalised (right-hand rule).
  int build_normal_per_polygon();
  /// Per vertex: the normalised, equally weighted sum of the normals of the polygons around it;
  /// a vertex no polygon uses gets the zero normal.
  int build_normal_per_vertex();
  /// Per corner: a vertex whose surrounding polygon normals all lie within crease_angle of each
  /// other is smooth, otherwise each of its corners takes its own polygon's normal. An angle
  /// above 3.14159 is in degrees, otherwise in radians.
  int build_normal_intermediate(double crease_angle);
  /// The per-polygon normal of polygon k_polygon; a failure unless the mesh holds per-polygon
  /// normals.
  V_3D get_polygon_normal(int k_polygon) const;
  /// The per-vertex normal of the vertex (by number, or by polygon and corner); a failure unless
  /// the mesh holds per-vertex normals.
  ///@{
  V_3D get_vertex_normal(int k_vertex) const;
  V_3D get_vertex_normal(int k_polygon, int k_index) const;
  ///@}
  /// The per-corner normal of corner k_index of polygon k_polygon; a failure unless the mesh holds
  /// per-corner normals.
  V_3D get_polygon_and_vertex_normal(int k_polygon, int k_index) const;
  /// Stores the vector as given, not normalised; needs per-vertex normals.
  ///@{
  int set_vertex_normal(int k_vertex, const V_3D& normal);
  int set_vertex_normal(int k_polygon, int k_index, const V_3D& normal);
  ///@}

  /// Colours r, g, b, a, slot 1. The set-ups size the array for the current mesh, keeping stored
  /// values in place and giving new colours (0, 0, 0, 0).
  ///@{
  int set_per_vertex_color();
  int set_per_polygon_color();
  ///@}
  /// 4 * P * V values and the first corner number of every polygon.
  int set_per_polygon_and_vertex_color();
  /// The setters run the matching set-up first when the type or the array size does not match.
  ///@{
  int set_per_vertex_color(int k_vertex, double r, double g, double b, double a);
  int set_per_vertex_color(int k_polygon, int k_index, double r, double g, double b, double a);
  ///@}
  /// Sets the colour of polygon k_polygon, setting up per-polygon colours first when the type or
  /// size does not match. Returns 0.
  int set_per_polygon_color(int k_polygon, double r, double g, double b, double a);
  /// Sets the colour of corner k_index of polygon k_polygon, setting up per-corner colours first
  /// when needed. Returns 0.
  ///@{
  int set_per_polygon_and_vertex_color(int k_polygon, int k_index, double r, double g, double b,
                                       double a);
  ///@}
  /// Every vertex gets the colour.
  int fill_color(double r, double g, double b, double a);
  /// Each vertex coloured by its place in the bounding box: minimum corner black, maximum white.
  int fill_color_rgb_coordinates();
  /// The getters answer 0, or -1 and write nothing when the colours are of another type or do
  /// not match the mesh's size.
  ///@{
  int get_per_vertex_color(int k_vertex, double* r, double* g, double* b, double* a) const;
  int get_per_vertex_color(int k_polygon, int k_index, double* r, double* g, double* b,
                           double* a) const;
  int get_per_polygon_color(int k_polygon, double* r, double* g, double* b, double* a) const;
  ///@}
  /// Ends the process instead of answering -1.
  int get_per_polygon_and_vertex_color(int k_polygon, int k_index, double* r, double* g, double* b,
                                       double* a) const;
  /// Every fourth value of the array, clamped to [0, 1]; -1 when there are no colours.
  ///@{
  int increase_alpha(double amount);
  int decrease_alpha(double amount);
  ///@}

  // Texture coordinates, slot 2: a pool of (u, v) pairs and one pair number per corner, found
  // at get_polygon_access(p) + k, so the polygons must be given their pair numbers in polygon
  // order with their sizes. The add and set members below create an empty mapping first when
  // there is none.
  /// Empty mapping: no pairs, no corners, texture number -1. Returns 0.
  int set_intermediate_texture();
  /// The uploaded picture the mesh is drawn with; -1 when none or without a mapping.
  int set_texture_number(int texture_number);
  /// The texture number set by set_texture_number(); -1 when none or without a mapping.
  int get_texture_number() const;
  /// Pair numbers of the next polygon's corners, in corner order.
  int add_polygon_texture(const std::vector<int>& pair_numbers);
  /// Appends a pair to the pool; its number is the previous pool size / 2.
  int add_intermediate_texture(double u, double v);
  /// Overwrites the pair used by corner k_index of polygon k_polygon, for every corner using it.
  int set_intermediate_texture(int k_polygon, int k_index, double u, double v);
  /// 0, or -1 without writing when there is no mapping or k_index >= V or k_polygon >= P.
  int get_intermediate_texture(int k_polygon, int k_index, double* u, double* v) const;
  /// Polygons given pair numbers so far; -1 without a mapping.
  int get_texture_polygon_number() const;

  // Primitive builders: vertices and polygons only, name "NO_NAME", polygon tables built. The
  // vertex and corner orders are fixed; they decide the directions of per-polygon normals.
  /// Replaces this mesh by the unit cube [0, 1]^3; its six normals point into the cube.
  int set_cube();
  /// The unit cube with another vertex numbering; normals point into the cube as well.
  static Mesh_object build_cube();
  /// Torus around the z axis: centre-circle radius R, tube radius r, n steps around the tube and
  /// m around the axis (n, m >= 2); vertex u * m + j. Normals point away from the centre circle.
  static Mesh_object build_torus(double R, double r, int n, int m);
  /// Unit sphere of n latitude rings of m vertices (n >= 1, m >= 2) plus the north pole (vertex
  /// n * m) and the south pole (n * m + 1). Quad and south-pole normals point inwards,
  /// north-pole normals outwards.
  static Mesh_object build_parametric_sphere(int n, int m);
  /// Regular icosahedron on the unit sphere (single precision); normals point outwards.
  static Mesh_object build_icosahedron();

  /// Spatial queries on the vertex set (single-precision distances, see Point_set). The vertex
  /// index goes to *k_vertex, which is left as it was when no vertex qualifies.
  ///@{
  V_3D get_closest_vertex(const double* point) const;
  V_3D get_closest_vertex(double x, double y, double z) const;
  V_3D get_closest_vertex(const V_3D& point) const;
  ///@}
  /// The n nearest vertices at strictly increasing distances, as Point_set::N_closest().
  ///@{
  std::vector<int> N_closest(double* point, int n) const;
  std::vector<int> N_closest(double x, double y, double z, int n) const;
  std::vector<int> N_closest(const V_3D& point, int n) const;
  ///@}
  /// The distance from the point to vertex k_vertex.
  ///@{
  double distance_to_index(const V_3D& point, int k_vertex) const;
  double distance_to_index(const double* point, int k_vertex) const;
  double distance_to_index(double x, double y, double z, int k_vertex) const;
  ///@}
  /// The distance to the farthest vertex, whose number goes to *k_vertex (left as it was for an
  /// empty set).
  ///@{
  double get_further_distance(const V_3D& point, int* k_vertex) const;
  double get_further_distance(const double* point, int* k_vertex) const;
  double get_further_distance(double x, double y, double z, int* k_vertex) const;
  ///@}
  /// The distance to the nearest vertex, whose number goes to *k_vertex (left as it was for an
  /// empty set).
  ///@{
  double get_closest_distance(const V_3D& point, int* k_vertex) const;
  double get_closest_distance(const double* point, int* k_vertex) const;
  double get_closest_distance(double x, double y, double z, int* k_vertex) const;
  ///@}

  /// Polygon editing, on current polygon tables. flip_polygon and set_index leave the tables
  /// stale; set_polygon rebuilds them. find_polygon answers -1 when no polygon has the vertices.
  ///@{
  int flip_polygon();
  int flip_polygon(int k_polygon);
  ///@}
  /// Sets the vertex at corner k_index of polygon k_polygon; the tables stay stale. Returns 0.
  int set_index(int k_polygon, int k_index, int value);
  /// Replaces the corners of polygon k_polygon and rebuilds the tables. Returns 0.
  int set_polygon(int k_polygon, const std::vector<int>& polygon);
  /// The first polygon with these vertices, whatever its first corner and orientation, or -1.
  int find_polygon(const std::vector<int>& polygon) const;

  // Whole polygons and merging. Attributes are left alone and the polygon tables are not
  // rebuilt: polygon_number() still counts the old polygons until build_connectivity_index().
  /// Appends every point as a new vertex, then the polygon over them. Returns 0.
  int add_polygon_direct(const Polygon& polygon);
  /// Re-uses the lowest vertex within 0.00001 of each point; returns the vertex of each corner.
  std::vector<int> add_unique_polygon(const Polygon& polygon);
  /// The points of polygon k_polygon's corners; needs current polygon tables.
  Polygon get_polygon(int k_polygon) const;
  /// Appends the other mesh's vertices and its polygons, renumbered past this mesh's vertices;
  /// the name and attributes stay this mesh's.
  Mesh_object& operator+=(const Mesh_object& other);

  // Files
  /// Readers: destroy(), then one read of the file, over which the vertices are read as by
  /// Point_set and the polygons as by Connectivity, with their messages; the sum of the three
  /// results, 0. A polygon using a vertex the file does not have ends the process with a line
  /// naming the file, the polygon and the vertex. A file without polygons gives a mesh of 0
  /// polygons with empty tables.
  ///@{
  int load_off_file(const std::string& path);
  int load_off_file(const char* path);
  ///@}
  /// Reads an OBJ file as load_off_file() reads an OFF file (vertex numbers from 1). Returns 0.
  ///@{
  int load_obj_file(const std::string& path);
  int load_obj_file(const char* path);
  ///@}
  /// Reads a G file (an OFF file without keyword) as load_off_file() reads an OFF file. Returns 0.
  ///@{
  int load_g_file(const std::string& path);
  int load_g_file(const char* path);
  ///@}
  /// Writers of a whole file: a commented header (name, path, date, counts), the vertices in
  /// "%9.9f" and the polygons, then a trailer line. The file is written beside the target
  /// under a temporary name and renamed over it once complete, so a failed save leaves the
  /// earlier file as it was. No attribute is written.
  ///@{
  int save_off_file(const std::string& path) const;
  int save_off_file(const char* path) const;
  ///@}
  /// Writes a whole OBJ file as save_off_file() writes an OFF file: header, v lines, f lines with
  /// vertex numbers from 1, trailer. Returns 0.
  ///@{
  int save_obj_file(const std::string& path);
  int save_obj_file(const char* path);
  ///@}

  /// Any mesh file, the format chosen by the extension, in any case: .off (COFF files with
  /// their per-vertex colours), .obj (with the texture coordinates when every face has them,
  /// and the normals when every corner names one: per vertex, else per polygon, else per
  /// corner, as the corners share them), .g, .ply, .stl, .gltf and .glb (mesh/io/Ply_format.hpp,
  /// Stl_format.hpp and Gltf_format.hpp tell what these read; glTF gives the materials too). The
  /// mesh is emptied first; a PLY or STL file without faces gives vertices only, with empty
  /// polygon tables. An unknown extension ends the process with a line naming the known ones.
  /// The file is read once, through the format table (mesh/io/Mesh_formats.hpp, which also
  /// tells what content overrules the extension). A load that fails in the throwing mode leaves
  /// the mesh empty.
  ///@{
  int load_mesh_file(const std::string& path);
  int load_mesh_file(const char* path);
  ///@}
  /// The same, leaving the polygon tables of the file's polygons to the first member that reads
  /// them (Connectivity::build_tables_on_first_use for the load only): for a caller that wants
  /// the file's arrays as they are, the vertices and the polygon index. The mesh is the same as
  /// load_mesh_file(path, precision)'s once a member reads it. Returns 0.
  int load_mesh_file_tables_on_first_use(const std::string& path,
                                         Read_precision precision = Read_precision::single);
  /// The same, the decimal numbers of OFF, OBJ, G, ASCII PLY and ASCII STL files converted with
  /// precision: Read_precision::single is the formats' own rule (the nearest float, as
  /// load_mesh_file(path) reads), Read_precision::exact the nearest double, so that coordinates
  /// of many digits (4512345.678901) keep them (ASCII STL corners are then welded by their
  /// doubles). Binary values (binary PLY and STL, glTF) are read alike either way, and PLY
  /// properties no attribute takes keep their own type.
  ///@{
  int load_mesh_file(const std::string& path, Read_precision precision);
  int load_mesh_file(const char* path, Read_precision precision);
  ///@}
  /// Writes what the format of the extension can hold of the mesh, values with the fewest
  /// digits that read back exactly: .ply the vertices with per-vertex or per-polygon normals and
  /// colours and the texture coordinates, .stl the polygons as triangles, .off as COFF when
  /// the mesh has per-vertex colours, .obj with vt and vn lines and f v/t/n corners, .glb and
  /// .gltf (with a .bin beside it) the triangles with normals, texture coordinates, colours and
  /// materials (see Gltf_format.hpp). PLY and STL are binary unless ascii. The file is replaced
  /// whole, as by save_off_file.
  ///@{
  int save_mesh_file(const std::string& path, bool ascii = false) const;
  int save_mesh_file(const char* path, bool ascii = false) const;
  ///@}
  /// The same, the decimals written for readers of that precision: with Read_precision::exact
  /// every value of an OFF, OBJ, ASCII PLY or ASCII STL file gets the fewest digits that read
  /// back as the same double (a value that is a float too, as 0.1f, gets more digits than the
  /// single precision save gives it), so that load_mesh_file(path, Read_precision::exact) reads
  /// back every coordinate bit for bit. Binary PLY keeps doubles as double properties either way.
  /// Binary STL holds floats only: a coordinate that is no float does not come back from it.
  ///@{
  int save_mesh_file(const std::string& path, bool ascii, Read_precision readers) const;
  int save_mesh_file(const char* path, bool ascii, Read_precision readers) const;
  ///@}

private:
  /// Gives v_parameter at least slot + 1 slots (missing ones created empty) and returns that slot.
  Vector_parameter& attribute_slot(int slot);
  /// Empties slot 0: what a normal build that fails leaves, rather than a part of the normals.
  void drop_normals_after_failure();
  /// Whether k_vertex is a vertex of the mesh beyond the ring tables: one no polygon uses.
  bool in_no_ring_table(int k_vertex) const
  {
    return k_vertex >= connectivity.vertex_number() && k_vertex < point_set.size();
  }
};

/// Copy of a with b appended as by +=.
Mesh_object operator+(const Mesh_object& a, const Mesh_object& b);
/// Copy of the mesh with every vertex moved by offset.
Mesh_object operator+(const Mesh_object& mesh, const V_3D& offset);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Mesh_object;
#endif
