/// \file
/// The polygons of a mesh as one flat vertex-index list, with the tables derived from it.
#pragma once

#include "../common/Table_allocator.hpp"
#include "../containers/int_vector.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

namespace quillmoor
{

// Where the members are defined:
//   Connectivity.cpp          access to the index and its derived tables (get_index and its
//                             operators, polygon_size, get_polygon_access, get_index_of_polygon,
//                             get_index_triangulated, get_one_ring, get_polygon_ring,
//                             get_triangle_number), appending (add_polygon, add_index,
//                             set_index_polygon) and destroy;
//   Connectivity_tables.cpp   the polygon sizes and starts, the fan triangles and max_index
//                             (build_size_and_polygon_access, build_triangulated_index,
//                             find_max_index, build_all_index) and triangulate;
//   Connectivity_rings.cpp    the one-rings and polygon rings (build_one_ring, their build at the
//                             first query, Rings' copies and moves);
//   Connectivity_editing.cpp  changing polygons (set_index, set_polygon, delete_polygon,
//                             find_polygon, delete_given_polygon, flip_polygon) and the operators
//                             +, -, ==, != and <<;
//   Connectivity_files.cpp    the OFF, OBJ and G files.

/// The polygons of a mesh as one flat vertex-index list, with the tables derived from it.
///
/// index_polygon holds every polygon's corner vertex indices in order, each polygon followed
/// by the terminator -1: a square and a triangle read 0 1 2 3 -1 4 5 6 -1. Vertex indices count
/// from 0; -1 is only ever a terminator.
///
/// The derived tables (polygon sizes and starts, fan triangulation, rings, max_index) are
/// current only after build_all_index(); appending polygons leaves them stale. Accessors by
/// polygon, triangle or vertex read those tables. build_all_index leaves the two rings to the
/// first query that reads them, which builds them from the index and tables as build_all_index
/// left them (every member that could change those builds them first): the rings are the same
/// as if built at once, and const queries may run on several threads at the same time.
///
/// With build_tables_on_first_use(true), build_all_index leaves the polygon tables too to the
/// first member that reads them (polygon_number() included) or changes the index, which builds
/// them as build_all_index would have then: for a mesh file whose arrays are wanted as they
/// are. build_all_index still reads the index once for the faults a build reports, and builds
/// at once when it finds one, so that the fault is reported as always. The default builds them
/// at once.
///
/// Naming: k a polygon number, j a corner within a polygon, i a position in index_polygon,
/// t a triangle number, c a corner of a triangle (0..2), v a vertex index.
class Connectivity
{
public:
  /// build_one_ring refuses a largest vertex index that would make the ring tables hold
  /// more than this many vertices.
  static constexpr int max_ring_vertices = 1 << 27;

  /// Whole tables and counts (no range tests).
  ///@{
  const int* get_index() const { return index_polygon.data(); }
  const int* get_index_triangulated() const
  {
    build_due_tables();
    return triangulated_index.data();
  }
  int size_index() const { return static_cast<int>(index_polygon.size()); }
  int polygon_number() const
  {
    build_due_tables();
    return static_cast<int>(polygon_sizes.size());
  }
  ///@}
  /// max_index + 1: the vertices the index refers to, possibly fewer than the vertex set's.
  int vertex_number() const
  {
    build_due_tables();
    return max_index + 1;
  }
  /// T, the number of fan triangles of the last built triangulation.
  int get_triangle_number() const;

  /// Entry i of index_polygon. A reference these give builds the rings first if they are due;
  /// one kept across a later build_all_index and written after it changes the index the rings
  /// are yet to be built from: take it anew after each build.
  ///@{
  int& operator[](int i);
  int operator[](int i) const;
  ///@}
  /// Entry i of index_polygon, as operator[] (the same reference rule).
  ///@{
  int& operator()(int i);
  int operator()(int i) const;
  int& get_index(int i);
  int get_index(int i) const;
  ///@}

  /// Corner j of polygon k.
  ///@{
  int& get_index(int k, int j);
  int get_index(int k, int j) const;
  ///@}
  /// Corner j of polygon k, as get_index(k, j).
  ///@{
  int& operator()(int k, int j);
  int operator()(int k, int j) const;
  ///@}

  /// The corner count of polygon k.
  int polygon_size(int k) const;
  /// Position in index_polygon of the first corner of polygon k.
  int get_polygon_access(int k) const;
  /// The vertex indices of polygon k's corners, in order.
  std::vector<int> get_index_of_polygon(int k) const;

  /// Entry i of the triangle table, or corner c of triangle t (entry 3t + c).
  ///@{
  int& get_index_triangulated(int i);
  int get_index_triangulated(int i) const;
  int& get_index_triangulated(int t, int c);
  int get_index_triangulated(int t, int c) const;
  ///@}

  /// Edge neighbours of vertex v in order of discovery; polygons around v in increasing order.
  ///@{
  int_vector get_one_ring(int v) const;
  int_vector get_polygon_ring(int v) const;
  ///@}
  /// The same for the vertex at corner j of polygon k.
  ///@{
  int_vector get_one_ring(int k, int j) const;
  int_vector get_polygon_ring(int k, int j) const;
  ///@}

  /// Appending (returns 0; the tables are not rebuilt). add_polygon needs at least 3 corners
  /// and warns about, but keeps, a polygon with a repeated vertex index.
  ///@{
  int add_polygon(const std::vector<int>& corners);
  int add_polygon(const int_vector& corners);
  int add_polygon(int c0, int c1, int c2);
  int add_polygon(int c0, int c1, int c2, int c3);
  ///@}
  /// Appends one raw entry (a corner or -1) without any test.
  int add_index(int entry);
  /// Replaces the whole polygon index by entries, laid out as index_polygon is, taken over
  /// without a copy and without any test; the tables are not rebuilt.
  int set_index_polygon(std::vector<int>&& entries);

  /// Table builders, each returning 0. build_triangulated_index needs current polygon sizes
  /// and starts; build_one_ring needs those and a current max_index. When a Failure is thrown
  /// out of build_size_and_polygon_access, the sizes and starts are left empty; out of
  /// build_all_index (or an edit that rebuilds), every derived table is left empty, as before
  /// the first build, and index_polygon holds the polygons.
  ///@{
  int build_size_and_polygon_access();
  int build_triangulated_index();
  ///@}
  /// max_index := the largest entry of index_polygon, terminators included (-2 when empty).
  int find_max_index();
  /// Builds the vertex and polygon rings from the polygon tables and max_index, which must be
  /// built (not left to their first use: read polygon_number() before). Returns 0.
  int build_one_ring();
  /// All of the above in that order. On a large index the work is shared among the library's
  /// threads (Thread_pool); the tables are the same whatever their number.
  int build_all_index();
  /// Whether build_all_index leaves the polygon tables to their first use (see the class). The
  /// setting belongs to the object: destroy and assignments keep it, a copy or a move made
  /// from it starts with false.
  void build_tables_on_first_use(bool later) { tables_on_first_use = later; }
  /// Whether the polygon tables are left to their first use now.
  bool tables_due() const { return due_tables.load(std::memory_order_acquire); }
  /// Whether they are, over an index of triangles only (found by the read of build_all_index):
  /// then the index without its terminators is the triangle table the build will give.
  bool tables_due_over_triangles() const { return tables_due() && due_triangles; }

  /// Replaces every polygon by the triangles of the last built triangulation, then rebuilds.
  int triangulate();
  /// Empties every table; max_index becomes -1.
  int destroy();

  /// A copy builds the source's tables first if they are due; a move takes them as they are.
  ///@{
  Connectivity() = default;
  Connectivity(const Connectivity& other);
  Connectivity(Connectivity&& other) noexcept;
  Connectivity& operator=(const Connectivity& other);
  Connectivity& operator=(Connectivity&& other) noexcept;
  ///@}

  /// Editing; all of it needs current polygon sizes and starts. set_index and flip_polygon
  /// change entries in place and leave the other tables stale; set_polygon, delete_polygon
  /// and delete_given_polygon rebuild everything.
  ///@{
  int set_index(int k, int j, int value);
  int set_polygon(int k, const std::vector<int>& corners);
  int delete_polygon(int k);
  ///@}
  /// Number of the first polygon with the same vertices as corners, whatever the starting
  /// corner and orientation; -1 when none. corners must not repeat a vertex index.
  int find_polygon(const std::vector<int>& corners) const;
  /// Removes the polygon find_polygon finds: 0, or -1 when there is none.
  int delete_given_polygon(std::vector<int> corners);
  /// Reverses the orientation of polygon k, keeping its first corner first.
  ///@{
  int flip_polygon(int k);
  int flip_polygon();
  ///@}

  // Files
  /// Readers empty the connectivity, append the file's polygons in file order with add_polygon
  /// and then build all tables (a file without polygons leaves them empty); they return 0. A
  /// file that cannot be opened or read as the format prints the reader's line and ends the
  /// process (status 255). The rules of each format are those of mesh/io. OFF and G files:
  /// vertex indices count from 0, the vertex lines are passed over without being read, anything
  /// after a face's last index on its line is ignored, and an index the file's vertex count
  /// does not cover ends the process. OBJ files: a face is a line whose first token is f;
  /// vertex numbers count from 1 (stored minus 1), negative ones back from the v lines before.
  ///@{
  int load_off_file(const std::string& path);
  int load_off_file(const char* path);
  ///@}
  /// Reads the polygons of an OBJ file, by the rules above. Returns 0.
  ///@{
  int load_obj_file(const std::string& path);
  int load_obj_file(const char* path);
  ///@}
  /// The same for a file of vertex_number vertices: a vertex number above it ends the process
  /// with a line naming the file, the polygon and the number, before any table is built.
  ///@{
  int load_obj_file(const std::string& path, int vertex_number);
  int load_obj_file(const char* path, int vertex_number);
  ///@}
  /// Reads the polygons of a G file, by the rules above. Returns 0.
  ///@{
  int load_g_file(const std::string& path);
  int load_g_file(const char* path);
  ///@}
  /// Writers append one line per polygon to the file: OFF "m i1 … im", OBJ "f" and the
  /// vertex numbers counted from 1, each number followed by a blank.
  ///@{
  int write_off_type(const std::string& path) const;
  int write_off_type(const char* path) const;
  ///@}
  /// Appends one "f i1 … im" line per polygon, vertex numbers counted from 1. Returns 0.
  ///@{
  int write_obj_type(const std::string& path) const;
  int write_obj_type(const char* path) const;
  ///@}

private:
  /// The OFF reader reserves room for the faces a file announces and fills the index.
  friend class Off_format;
  friend class Face_parts;
  friend struct Mesh_stream_checks;

  /// index_polygon for a reader to fill in place (due rings built first).
  std::vector<int>& index_to_fill();

  int append_polygon(const int* corners, int n);
  /// The tests of add_polygon on a polygon's corners: fewer than 3 fail, a repeated vertex
  /// index is warned about. A reader gives the number of the polygon (counted from 0) it read
  /// them for, which the failure's or warning's place names (Failure_place::polygon).
  static void check_corners(const int* corners, int n, long long polygon = -1);
  /// The same for each polygon appended (with its terminator) from entry first on, in order.
  void check_appended_polygons(std::size_t first);
  /// The polygon sizes and starts (with the failures of build_size_and_polygon_access), and
  /// with whole the triangulation and max_index too, on one team of the library's threads.
  /// Returns the smallest entry of the index (0 when empty).
  int build_polygon_tables(bool whole);
  /// The rings of the index from the current polygon tables and max_index, with the failures of
  /// build_one_ring, into the ring tables (which are no longer due).
  void build_rings() const;
  /// Builds the rings if they are due; any thread may call it at any time.
  void build_due_rings() const;
  /// The body of build_all_index, at once; with clear_due, the polygon tables are no longer due
  /// once built and the rings built or due.
  void build_tables_now(bool clear_due);
  /// Builds the polygon tables if they are due; any thread may call it at any time.
  void build_due_tables() const
  {
    if (due_tables.load(std::memory_order_acquire))
      build_tables_when_due();
  }
  void build_tables_when_due() const;
  /// Empties the ring tables; they are not due.
  void drop_rings();
  /// Position of entry i, or of corner j of polygon k; name is the operation the failure
  /// message names.
  std::size_t entry_position(int i, const char* name) const;
  std::size_t corner_position(int k, int j, const char* name) const;
  /// Entry i for the caller to change (due rings built first).
  int& entry_to_change(std::size_t i);
  void check_polygon(int k, const char* name) const;
  std::size_t triangle_entry_position(int i) const;
  std::size_t triangle_corner_position(int t, int c) const;
  /// Vertices the ring tables cover (due rings built first).
  int ring_vertices() const;

  /// Tables sized first and then filled entry by entry.
  ///@{
  template <typename T> using Table = std::vector<T, Table_allocator<T>>;
  std::vector<int> index_polygon;
  ///@}
  /// Largest entry of index_polygon; -1 when new or destroyed, -2 once found on an empty index.
  ///@{
  int max_index = -1;
  Table<int> polygon_sizes;      ///< corner count of polygon k
  Table<int> polygon_access;     ///< position in index_polygon of the first corner of k
  Table<int> triangulated_index; ///< three vertex indices per fan triangle
  ///@}
  /// The rings of all vertices, one after the other: those of vertex v are the entries
  /// [start[v], start[v + 1]) of the data. Once built, each start table holds max_index + 2
  /// entries; never built, due or destroyed, none. A ring entry stands for a corner, or for one
  /// of the two neighbours of a corner, and the index holds fewer than 2^31 entries (its
  /// positions are ints): every start fits in 32 bits.
  ///@{
  using Ring_start = std::uint32_t;
  struct Rings {
    Table<Ring_start> one_ring_start;
    Table<int> one_ring_data;
    Table<Ring_start> polygon_ring_start;
    Table<int> polygon_ring_data;
    /// Set (release) by build_all_index when it leaves the tables to be built, cleared
    /// (release) once they are; whoever builds them holds building. A copy takes the source's
    /// tables and due state while holding the source's building, so never half-built tables;
    /// the mutex itself is never copied.
    ///@{
    std::atomic<bool> due{false};
    mutable std::mutex building;
    ///@}

    Rings() = default;
    Rings(const Rings& other);
    Rings(Rings&& other) noexcept;
    Rings& operator=(const Rings& other);
    Rings& operator=(Rings&& other) noexcept;
  };
  mutable Rings rings;
  ///@}
  /// The polygon tables left to their first use (see build_tables_on_first_use): set by
  /// build_all_index, cleared (release) once built by whoever holds building_tables. The copy
  /// and move members name every member of the class: a new member goes there too.
  ///@{
  bool tables_on_first_use = false;
  mutable std::atomic<bool> due_tables{false};
  bool due_triangles = false;
  mutable std::mutex building_tables;
  ///@}
};

/// The polygons of a, then those of b (or the list as one more polygon, last in either order);
/// tables built.
///@{
Connectivity operator+(const Connectivity& a, const std::vector<int>& polygon);
Connectivity operator+(const std::vector<int>& polygon, const Connectivity& a);
Connectivity operator+(const Connectivity& a, const Connectivity& b);
///@}
/// A copy of a without the first polygon find_polygon matches (for each polygon of b in order).
///@{
Connectivity operator-(const Connectivity& a, const std::vector<int>& polygon);
Connectivity operator-(const Connectivity& a, const Connectivity& b);
///@}
/// Same polygons with the same corners in the same order; the derived tables are not compared.
///@{
bool operator==(const Connectivity& a, const Connectivity& b);
bool operator!=(const Connectivity& a, const Connectivity& b);
///@}
/// One line per polygon: the polygon 0 1 2 prints as 3 [0,1,2].
std::ostream& operator<<(std::ostream& out, const Connectivity& c);

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Connectivity;
#endif
