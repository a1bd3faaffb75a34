// Mesh_object: life cycle, name, attribute types, forwarders to its vertex set and polygon index.
#include "mesh/Mesh_object.hpp"

#include "mesh/Attribute_slots.hpp"

namespace quillmoor
{

// Holds a mesh as a point set, a polygon index and a table of attribute slots, and passes most
// calls straight to the part concerned. Vertex calls go to point_set and polygon calls to
// connectivity, whose results come back unchanged. The two parts meet in the accessors that take a
// polygon and a corner: connectivity gives the vertex number, and point_set is then read at that
// number. Attribute slots are read without growing the table, and grown on demand when one is
// asked for by reference. A new mesh bears the name NO_NAME, the same one destroy() puts back.
Mesh_object::Mesh_object() : name("NO_NAME") {}

Mesh_object::~Mesh_object()
{
  destroy();
}

// Empties each part in turn and restores the constructor's name. The destructor runs it too, so a
// member added to this reset is also handled at the end of the object's life.
int Mesh_object::destroy()
{
  connectivity.destroy();
  point_set.destroy();
  v_parameter.clear();
  materials.clear();
  polygon_materials.clear();
  properties.clear();
  name = "NO_NAME";
  return 0;
}

int Mesh_object::set_name(const std::string& new_name)
{
  name = new_name;
  return 0;
}
int Mesh_object::set_name(const char* new_name)
{
  // The explicit std::string selects the other overload; passing new_name on as it is would call
  // this function again without end. The pointer must lead to a terminated string, since its
  // length is found by reading up to the terminator.
  return set_name(std::string(new_name));
}
// Hands out the member itself, so writing through the reference renames the mesh, and a later
// set_name() or destroy() shows through a reference still held. The const overload returns a copy,
// which stays as it was.
std::string& Mesh_object::get_name()
{
  return name;
}
std::string Mesh_object::get_name() const
{
  return name;
}

// Changes made through this reference reach the mesh's own polygon index directly, without passing
// through the forwarders below.
Connectivity& Mesh_object::get_connectivity()
{
  return connectivity;
}
const Connectivity& Mesh_object::get_connectivity() const
{
  return connectivity;
}

// Element 0 of integer list 0 of the slot, or -1 when the slot, the list or its element is missing.
static int slot_type(const std::vector<Vector_parameter>& slots, size_t slot)
{
  // The slot number must be below the table's size: with 2 slots, slot 2 gives 2 <= 2 and so -1.
  // Reading leaves the table as it is, whereas attribute_slot() would extend it.
  if (slots.size() <= slot)
    return -1;
  const Vector_parameter& parameter = slots[slot];
  // The number of lists is tested first, so list 0 is asked for its length only when it exists.
  if (parameter.size_int() < 1 || parameter.size_int(0) < 1)
    return -1;
  // A stored -1 reads the same as a missing type, so callers cannot tell the two apart.
  return parameter.get_int(0, 0);
}

int Mesh_object::normal_type() const
{
  return slot_type(v_parameter, normal_slot);
}
int Mesh_object::color_type() const
{
  return slot_type(v_parameter, color_slot);
}
int Mesh_object::texture_type() const
{
  return slot_type(v_parameter, texture_slot);
}

int Mesh_object::get_vertex_number() const
{
  return point_set.size();
}
int Mesh_object::vertex_number() const
{
  return point_set.size();
}
int Mesh_object::polygon_number() const
{
  return connectivity.polygon_number();
}

V_3D Mesh_object::get_size_mesh() const
{
  return point_set.get_size_set();
}
V_3D Mesh_object::get_max_point() const
{
  return point_set.get_max_point();
}
V_3D Mesh_object::get_min_point() const
{
  return point_set.get_min_point();
}
V_3D Mesh_object::get_middle_point() const
{
  return point_set.get_middle_point();
}
int Mesh_object::unitize_size()
{
  return point_set.unitize_size();
}
int Mesh_object::center_mesh()
{
  return point_set.center_point_set();
}
int Mesh_object::scale_centered(double factor)
{
  return point_set.scale_centered(factor);
}
int Mesh_object::scale_centered(const V_3D& factors)
{
  return point_set.scale_centered(factors);
}
int Mesh_object::scale_centered(const double* factors)
{
  return point_set.scale_centered(factors);
}
int Mesh_object::scale_centered(double sx, double sy, double sz)
{
  return point_set.scale_centered(sx, sy, sz);
}
int Mesh_object::scale(double factor)
{
  return point_set.scale(factor);
}
int Mesh_object::scale(const V_3D& factors)
{
  return point_set.scale(factors);
}
int Mesh_object::scale(const double* factors)
{
  return point_set.scale(factors);
}
int Mesh_object::scale(double sx, double sy, double sz)
{
  return point_set.scale(sx, sy, sz);
}
int Mesh_object::translate(const V_3D& offset)
{
  return point_set.translate(offset);
}
int Mesh_object::translate(const double* offset)
{
  return point_set.translate(offset);
}
int Mesh_object::translate(double dx, double dy, double dz)
{
  return point_set.translate(dx, dy, dz);
}
int Mesh_object::rotate(const double* axis, double angle, const V_3D& centre)
{
  return point_set.rotate(axis, angle, centre);
}
int Mesh_object::rotate(double ax, double ay, double az, double angle, const V_3D& centre)
{
  return point_set.rotate(ax, ay, az, angle, centre);
}
int Mesh_object::rotate(const V_3D& axis, double angle, const V_3D& centre)
{
  return point_set.rotate(axis, angle, centre);
}
int Mesh_object::rotate_centered(const double* axis, double angle)
{
  return point_set.rotate_centered(axis, angle);
}
int Mesh_object::rotate_centered(double ax, double ay, double az, double angle)
{
  return point_set.rotate_centered(ax, ay, az, angle);
}
int Mesh_object::rotate_centered(const V_3D& axis, double angle)
{
  return point_set.rotate_centered(axis, angle);
}
int Mesh_object::rotate(const double* axis, double angle)
{
  return point_set.rotate(axis, angle);
}
int Mesh_object::rotate(double ax, double ay, double az, double angle)
{
  return point_set.rotate(ax, ay, az, angle);
}
int Mesh_object::rotate(const V_3D& axis, double angle)
{
  return point_set.rotate(axis, angle);
}
// Only point_set receives the matrix, as with the scalings, moves and rotations above; the polygon
// index and the attribute slots are not passed to it.
int Mesh_object::matrix_transform(const Matrix& m)
{
  return point_set.matrix_transform(m);
}
int Mesh_object::eliminate(const double* point)
{
  return point_set.eliminate(point);
}
int Mesh_object::eliminate(const double* point, double tolerance)
{
  return point_set.eliminate(point, tolerance);
}
int Mesh_object::eliminate(const V_3D& point)
{
  return point_set.eliminate(point);
}
int Mesh_object::eliminate(const V_3D& point, double tolerance)
{
  return point_set.eliminate(point, tolerance);
}
int Mesh_object::eliminate(double x, double y, double z, double tolerance)
{
  return point_set.eliminate(x, y, z, tolerance);
}
int Mesh_object::eliminate(double x, double y, double z)
{
  return point_set.eliminate(x, y, z);
}
int Mesh_object::eliminate(const std::vector<double>& points)
{
  return point_set.eliminate(points);
}
int Mesh_object::eliminate(const std::vector<int>& k_indices)
{
  return point_set.eliminate(k_indices);
}
// A lone int picks this overload and is taken as a vertex number, while three doubles are taken as
// coordinates. The polygon index is not renumbered here, so a caller that relies on it must check
// that its entries still name the intended vertices.
int Mesh_object::eliminate(int k_index)
{
  return point_set.eliminate(k_index);
}
int Mesh_object::exist(double x, double y, double z, double tolerance) const
{
  return point_set.exist(x, y, z, tolerance);
}
int Mesh_object::exist(double x, double y, double z) const
{
  return point_set.exist(x, y, z);
}
int Mesh_object::exist(const V_3D& point, double tolerance) const
{
  return point_set.exist(point, tolerance);
}
int Mesh_object::exist(const V_3D& point) const
{
  return point_set.exist(point);
}
int Mesh_object::add_unique(const double* point, double tolerance)
{
  return point_set.add_unique(point, tolerance);
}
int Mesh_object::add_unique(const V_3D& point, double tolerance)
{
  return point_set.add_unique(point, tolerance);
}
int Mesh_object::add_unique(double x, double y, double z, double tolerance)
{
  return point_set.add_unique(x, y, z, tolerance);
}
int Mesh_object::add_vertex(const Point_set& other)
{
  return point_set.add_vertex(other);
}
int Mesh_object::add_vertex(int n, double* points)
{
  return point_set.add_vertex(n, points);
}
int Mesh_object::add_vertex(const double* point)
{
  return point_set.add_vertex(point);
}
int Mesh_object::add_vertex(const std::vector<V_3D>& points)
{
  return point_set.add_vertex(points);
}
int Mesh_object::add_vertex(const std::vector<double>& points)
{
  return point_set.add_vertex(points);
}
int Mesh_object::add_vertex(const V_3D& point)
{
  return point_set.add_vertex(point);
}
int Mesh_object::add_vertex(double x, double y, double z)
{
  return point_set.add_vertex(x, y, z);
}
int Mesh_object::set_vertex(const Point_set& other)
{
  return point_set.set_vertex(other);
}
int Mesh_object::set_vertex(int k_vertex, int n, double* points)
{
  return point_set.set_vertex(k_vertex, n, points);
}
int Mesh_object::set_vertex(int k_vertex, double* point)
{
  return point_set.set_vertex(k_vertex, point);
}
int Mesh_object::set_vertex(int k_vertex, V_3D point)
{
  return point_set.set_vertex(k_vertex, point);
}
// Two ints and a double mean vertex, coordinate and value; an int and three doubles replace the
// whole point instead.
int Mesh_object::set_vertex(int k_vertex, int k_dim, double value)
{
  return point_set.set_vertex(k_vertex, k_dim, value);
}
int Mesh_object::set_vertex(int k_vertex, double x, double y, double z)
{
  return point_set.set_vertex(k_vertex, x, y, z);
}
V_3D Mesh_object::get_vertex_v3d(int k_vertex) const
{
  return point_set(k_vertex);
}
double* Mesh_object::get_vertex_p(int k_vertex)
{
  return point_set.get_vertex_p(k_vertex);
}
double Mesh_object::get_vertex(int k_vertex, int k_dim) const
{
  return point_set(k_vertex, k_dim);
}
double& Mesh_object::get_vertex(int k_vertex, int k_dim)
{
  return point_set(k_vertex, k_dim);
}

// To be run after the polygon index has changed, since sizes, starts and fan triangles are derived
// from it. With tables_on_first_use set, a non-empty index without faults is only marked as due
// and its tables wait for their first use; a faulty one is built at once, so the error surfaces in
// this call.
int Mesh_object::build_connectivity_index()
{
  return connectivity.build_all_index();
}
// Replaces the index by its fan triangles and builds again: the quad 0 1 2 3 -1 becomes 0 1 2 -1 0
// 2 3 -1. Polygon numbers shift with it, as one quad now counts as two polygons, so numbers kept
// from before the call do not carry over. A polygon of 2 corners yields no triangle and drops out.
int Mesh_object::triangulate()
{
  return connectivity.triangulate();
}
int Mesh_object::get_polygon_access(int k_polygon) const
{
  return connectivity.get_polygon_access(k_polygon);
}
int_vector Mesh_object::get_polygon_ring(int k_vertex) const
{
  // Such a vertex gets an empty ring here, before connectivity is asked. The overload taking a
  // polygon and a corner has no such test and goes straight to connectivity.
  if (in_no_ring_table(k_vertex))
    return int_vector();
  return connectivity.get_polygon_ring(k_vertex);
}
int_vector Mesh_object::get_polygon_ring(int k_polygon, int k_index) const
{
  return connectivity.get_polygon_ring(k_polygon, k_index);
}
int_vector Mesh_object::get_one_ring(int k_vertex) const
{
  if (in_no_ring_table(k_vertex))
    return int_vector();
  return connectivity.get_one_ring(k_vertex);
}
int_vector Mesh_object::get_one_ring(int k_polygon, int k_index) const
{
  return connectivity.get_one_ring(k_polygon, k_index);
}
int Mesh_object::add_index(int value)
{
  return connectivity.add_index(value);
}
int Mesh_object::add_polygon(int a, int b, int c)
{
  return connectivity.add_polygon(a, b, c);
}
int Mesh_object::add_polygon(int a, int b, int c, int d)
{
  return connectivity.add_polygon(a, b, c, d);
}
int Mesh_object::add_polygon(const int_vector& polygon)
{
  return connectivity.add_polygon(polygon);
}
int Mesh_object::add_polygon(const std::vector<int>& polygon)
{
  return connectivity.add_polygon(polygon);
}
// A polygon of n corners contributes n - 2 triangles, so a triangle and a quad together give 1 + 2
// = 3.
int Mesh_object::get_triangle_number() const
{
  return connectivity.get_triangle_number();
}
const int* Mesh_object::get_index_triangulated() const
{
  return connectivity.get_index_triangulated();
}
int Mesh_object::get_index_triangulated(int k_triangle, int k_corner) const
{
  return connectivity.get_index_triangulated(k_triangle, k_corner);
}
// The triangles are derived data: the next build writes them anew from the polygon index, so an
// edit made through this reference does not survive it.
int& Mesh_object::get_index_triangulated(int k_triangle, int k_corner)
{
  return connectivity.get_index_triangulated(k_triangle, k_corner);
}
int Mesh_object::get_index_triangulated(int k_index) const
{
  return connectivity.get_index_triangulated(k_index);
}
int& Mesh_object::get_index_triangulated(int k_index)
{
  return connectivity.get_index_triangulated(k_index);
}
int Mesh_object::polygon_size(int k_polygon) const
{
  return connectivity.polygon_size(k_polygon);
}
// Counts the -1 that ends each polygon as well as the corners: a triangle and a quad take 4 + 5 =
// 9 entries.
int Mesh_object::size_index() const
{
  return connectivity.size_index();
}
const int* Mesh_object::get_index() const
{
  return connectivity.get_index();
}
int Mesh_object::get_index(int k_polygon, int k_index) const
{
  return connectivity.get_index(k_polygon, k_index);
}
// A write through this reference changes the index from which the tables are derived, so
// build_connectivity_index() has to follow before sizes, triangles or the largest vertex number
// are relied on.
int& Mesh_object::get_index(int k_polygon, int k_index)
{
  return connectivity.get_index(k_polygon, k_index);
}
int Mesh_object::get_index(int k_index) const
{
  return connectivity.get_index(k_index);
}
int& Mesh_object::get_index(int k_index)
{
  return connectivity.get_index(k_index);
}
std::vector<int> Mesh_object::get_index_of_polygon(int k_polygon) const
{
  return connectivity.get_index_of_polygon(k_polygon);
}

V_3D Mesh_object::get_vertex_v3d(int k_polygon, int k_index) const
{
  // Two lookups: if corner 1 of the polygon holds vertex 7, the result is point 7. The corner must
  // hold a vertex number that point_set has.
  return point_set(connectivity(k_polygon, k_index));
}
double* Mesh_object::get_vertex_p(int k_polygon, int k_index)
{
  return point_set.get_vertex_p(connectivity(k_polygon, k_index));
}
double Mesh_object::get_vertex(int k_polygon, int k_index, int k_dim) const
{
  return point_set(connectivity(k_polygon, k_index), k_dim);
}
// Three ints mean polygon, corner and coordinate, while the overload with two means vertex and
// coordinate. Polygons that share the vertex share its point, so writing here moves that corner in
// all of them.
double& Mesh_object::get_vertex(int k_polygon, int k_index, int k_dim)
{
  return point_set(connectivity(k_polygon, k_index), k_dim);
}

Vector_parameter& Mesh_object::attribute_slot(int slot)
{
  // Grows the table just far enough and never shrinks it: slot 2 of an empty table resizes it to
  // 3, with slots 0 and 1 default-made. The size is cast to int so that both sides compare as
  // signed numbers. The slot must be 0 or more, as a negative one passes this test and would then
  // index far outside the table.
  if (static_cast<int>(v_parameter.size()) <= slot)
    v_parameter.resize(static_cast<size_t>(slot) + 1);
  // The reference holds only until the table next grows, because resizing a vector may move its
  // elements; fetch it again after asking for a higher slot.
  return v_parameter[static_cast<size_t>(slot)];
}

} // namespace quillmoor
