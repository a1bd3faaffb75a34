/*
 * Reduces a mesh to fewer triangles while carrying its normals, colours and texture pairs along.
 * Polygons are cut into triangles, and the corners of each vertex are grouped into wedges, sets of
 * corners with equal attribute values, which go to a Quadric_simplifier. The engine does the
 * collapses; a result is then built from its remaining triangles, with attributes read back from
 * the input mesh through the wedges rather than from the engine's scaled copies. Setup happens
 * once, in the constructor, so one engine can be reduced repeatedly and a result taken after each
 * step, which is how the chain of levels is made.
 */
#include "mesh/processing/Simplification.hpp"

#include "common/fail.hpp"
#include "common/progress.hpp"
#include "mesh/Attribute_slots.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"
#include "mesh/processing/Quadric_simplifier.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quillmoor
{

namespace
{

// An attribute difference of 1 (a unit of texture coordinates or colour, a unit normal turned
// by about a radian) weighs as much as this share of the bounding-box diagonal.
constexpr double attribute_scale = 0.02;

// Where an attribute's values are attached. Values per vertex or per corner take part in the
// collapse error; values per polygon do not, since they add nothing to the dimension.
enum class Per { nothing, vertex, corner, polygon };

// The mesh cut into triangles (fans, concave polygons cut to cover them), with where each
// corner's attributes are found.
struct Fan_mesh {
  // Three vertex numbers per triangle: triangle t owns corners 3t to 3t + 2, and the per-corner
  // lists below run parallel to this one. Emptied into the engine when there are no attributes to
  // read.
  std::vector<int> corners;
  // Per triangle: the polygon it comes from.
  std::vector<int> polygon_of;
  // Per corner: its position in the polygon index (texture pairs), and its corner number
  // (per-corner normals and colours); kept only when the mesh has attributes.
  std::vector<int> index_position;
  std::vector<int> corner_number;
  // Polygons closed by a -1 so far, those that give no triangle included, so it numbers them as
  // the per-polygon tables do.
  int polygons = 0;
};

// Which attributes the mesh holds in tables that fit it.
struct Attribute_layout {
  Per normals = Per::nothing;
  Per colors = Per::nothing;
  bool texture = false;
  // Stays -1 when the texture slot has no number stored.
  int texture_number = -1;

  // The widths fix how a corner's values are laid out: normal, then colour, then texture pair.
  // Corner normals, vertex colours and texture give 3 + 4 + 2 = 9 values, with the colour at 0 + 3
  // = 3 and the pair at 3 + 4 = 7. Per-polygon attributes count as 0.
  int normal_dimension() const { return normals == Per::vertex || normals == Per::corner ? 3 : 0; }
  int color_dimension() const { return colors == Per::vertex || colors == Per::corner ? 4 : 0; }
  int dimension() const { return normal_dimension() + color_dimension() + (texture ? 2 : 0); }
};

// Walks the index once, collecting a polygon until its -1 and then emitting its triangles. For the
// index 0 1 2 3 -1 4 5 6 -1 a convex quad gives the triangles 0 1 2 and 0 2 3, and the second
// polygon gives 4 5 6. The corner places are stored only on request, because a mesh without
// attributes has no use for them.
Fan_mesh fan_triangles(const Mesh_object& mesh, bool with_corner_places)
{
  Fan_mesh fan;
  const int* index = mesh.get_index();
  const int size = mesh.size_index();
  const int vertices = mesh.get_vertex_number();
  const double* xyz = mesh.point_set.get_vertex();
  std::vector<int> places;
  // Two running positions that drift apart by one per polygon: start counts the terminators,
  // corner does not. In the example above the second polygon has start 5 but corner 4, so its
  // middle vertex is index position 6 and corner number 5.
  int start = 0, corner = 0;
  for (int i = 0; i < size; ++i) {
    if (index[i] >= 0) {
      // Checked before any coordinate of the polygon is read, since the triangulation and the
      // bounding box both use these numbers to address the points.
      if (index[i] >= vertices)
        quill_fail("Error in simplify, polygon %d uses vertex %d of a mesh of %d vertices\n",
                   fan.polygons, index[i], vertices);
      continue;
    }
    if (index[i] != -1)
      quill_fail("Error in simplify, polygon %d uses vertex %d\n", fan.polygons, index[i]);
    const int n = i - start;
    // Triangles first and convex polygons as fans; a concave polygon cut so that its
    // triangles cover it (Polygon_triangulation).
    places.clear();
    // A triangle needs no test. The places are positions inside the polygon, not vertex numbers,
    // so one place finds the vertex, the texture entry and the corner number alike.
    if (n > 3 && !Polygon_triangulation::fan_covers(xyz, index + start, n))
      Polygon_triangulation::triangulate(xyz, index + start, n, places);
    else
      for (int k = 1; k + 1 < n; ++k)
        places.insert(places.end(), {0, k, k + 1});
    for (std::size_t t = 0; t + 2 < places.size(); t += 3) {
      for (std::size_t c = t; c < t + 3; ++c) {
        const int place = places[c];
        fan.corners.push_back(index[start + place]);
        if (with_corner_places) {
          fan.index_position.push_back(start + place);
          fan.corner_number.push_back(corner + place);
        }
      }
      fan.polygon_of.push_back(fan.polygons);
    }
    corner += n;
    // Counted even when fewer than three corners gave no triangle; otherwise the colours of all
    // later polygons would shift.
    ++fan.polygons;
    start = i + 1;
  }
  return fan;
}

// Decides from table sizes which attributes are read at all, so that the later reads by vertex,
// corner or polygon stay within the lists. A table that fails its test leaves its attribute at
// nothing, and the mesh is simplified without it.
Attribute_layout attribute_layout(const Mesh_object& mesh, int polygons, int corners,
                                  int index_size)
{
  Attribute_layout layout;
  const long long vertices = mesh.get_vertex_number();
  // The sizes are compared as long long, so three or four values per vertex cannot overflow int on
  // a large mesh. A negative list size is refused.
  auto fits = [](const Vector_parameter& slot, long long values) {
    return real_list_size(slot) >= 0 && real_list_size(slot) == values;
  };
  auto first_corners_fit = [polygons](const Vector_parameter& slot) {
    return slot.size_int() >= 2 && slot.size_int(1) >= polygons;
  };
  // Per-vertex tables must match exactly, while per-corner tables may be longer than needed.
  // Per-polygon normals need no size test: they are computed anew for the result and the input's
  // values are not read.
  if (mesh.normal_type() == normals_per_vertex && fits(mesh.v_parameter[normal_slot], 3 * vertices))
    layout.normals = Per::vertex;
  else if (mesh.normal_type() == normals_per_corner &&
           first_corners_fit(mesh.v_parameter[normal_slot]) &&
           real_list_size(mesh.v_parameter[normal_slot]) >= 3LL * corners)
    layout.normals = Per::corner;
  else if (mesh.normal_type() == normals_per_polygon)
    layout.normals = Per::polygon;
  if (mesh.color_type() == colors_per_vertex && fits(mesh.v_parameter[color_slot], 4 * vertices))
    layout.colors = Per::vertex;
  else if (mesh.color_type() == colors_per_polygon &&
           fits(mesh.v_parameter[color_slot], 4LL * polygons))
    layout.colors = Per::polygon;
  else if (mesh.color_type() == colors_per_corner &&
           first_corners_fit(mesh.v_parameter[color_slot]) &&
           real_list_size(mesh.v_parameter[color_slot]) >= 4LL * corners)
    layout.colors = Per::corner;
  if (mesh.texture_type() == texture_pairs_per_corner) {
    const Vector_parameter& slot = mesh.v_parameter[texture_slot];
    // The pair numbers are stored in step with the whole index, terminators included, which is why
    // their count is compared with the index size and not with the corner count. The pair numbers
    // themselves are checked later, in corner_values.
    layout.texture =
        slot.size_int() >= 3 && slot.size_int(2) == index_size && real_list_size(slot) >= 0;
    if (layout.texture && slot.size_int(1) >= 1)
      layout.texture_number = slot.get_int(1)[0];
  }
  return layout;
}

// The unscaled attribute values of one fan corner: normal, colour, texture pair, as the layout
// has them. Returns false when a texture pair number is outside the pool.
bool corner_values(const Mesh_object& mesh, const Attribute_layout& layout, const Fan_mesh& fan,
                   std::size_t corner, double* values)
{
  // The values are written one after another in the order the dimensions assume, so the caller
  // must provide room for layout.dimension() doubles.
  int d = 0;
  const int vertex = fan.corners[corner];
  if (layout.normals == Per::vertex || layout.normals == Per::corner) {
    const double_vector& list = mesh.v_parameter[normal_slot].get_double(0);
    const int at = layout.normals == Per::vertex ? vertex : fan.corner_number[corner];
    for (int k = 0; k < 3; ++k)
      values[d++] = list[3 * at + k];
  }
  if (layout.colors == Per::vertex || layout.colors == Per::corner) {
    const double_vector& list = mesh.v_parameter[color_slot].get_double(0);
    const int at = layout.colors == Per::vertex ? vertex : fan.corner_number[corner];
    for (int k = 0; k < 4; ++k)
      values[d++] = list[4 * at + k];
  }
  if (layout.texture) {
    const Vector_parameter& slot = mesh.v_parameter[texture_slot];
    const int pair = slot.get_int(2)[fan.index_position[corner]];
    const double_vector& pool = slot.get_double(0);
    // Pair p occupies pool entries 2p and 2p + 1, so the second one is tested; with 10 entries,
    // pair 4 is the last accepted. The test is done in long long so doubling a large number does
    // not overflow.
    if (pair < 0 || 2LL * pair + 1 >= pool.size())
      return false;
    values[d++] = pool[2 * pair];
    values[d++] = pool[2 * pair + 1];
  }
  return true;
}

// One simplification set up: the fan triangles, their wedges and the engine.
struct Simplification {
  // Held by reference and read again by each result(), so the caller's mesh must outlive this
  // object and stay unchanged.
  const Mesh_object& mesh;
  Fan_mesh fan;
  Attribute_layout layout;
  // Per wedge: a fan corner holding its values.
  std::vector<int> wedge_corner;
  // Length that turns the relative errors of the options into distances and the engine's distances
  // back into shares. It is 0 when there are no triangles or all their corners coincide.
  double diagonal = 0;
  // Optional because the engine can be built only once the fan and the wedges exist, late in the
  // constructor body.
  std::optional<Quadric_simplifier> engine;

  // The order matters: the layout gives the dimension, which decides whether the fan keeps its
  // corner places, and the diagonal must be known before find_wedges scales by it.
  Simplification(const Mesh_object& input, bool lock_boundary) : mesh(input)
  {
    int polygons = 0;
    for (int i = 0; i < mesh.size_index(); ++i)
      polygons += mesh.get_index()[i] == -1;
    if (polygons == 0)
      quill_fail("Error in simplify, the mesh has no polygons\n");
    // The corner count, known from the index alone: entries less terminators.
    const int corner_total = mesh.size_index() - polygons;
    layout = attribute_layout(mesh, polygons, corner_total, mesh.size_index());
    const int dimension = layout.dimension();
    fan = fan_triangles(mesh, dimension > 0);

    const double* points = mesh.point_set.get_vertex();
    const int vertices = mesh.get_vertex_number();
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    // Only vertices used by triangles are measured, so stray points do not enlarge the diagonal
    // and loosen the error limit. The first corner sets both bounds, replacing the zeros.
    for (std::size_t c = 0; c < fan.corners.size(); ++c)
      for (int k = 0; k < 3; ++k) {
        const double x = points[3 * static_cast<std::size_t>(fan.corners[c]) + k];
        lo[k] = c == 0 ? x : std::min(lo[k], x);
        hi[k] = c == 0 ? x : std::max(hi[k], x);
      }
    if (!fan.corners.empty())
      diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                           (hi[2] - lo[2]) * (hi[2] - lo[2]));

    std::vector<int> corner_wedges;
    std::vector<double> wedge_values;
    if (dimension > 0)
      find_wedges(vertices, dimension, corner_wedges, wedge_values);
    // The engine keeps its own triangles: the fan's are needed only to read attributes.
    engine.emplace(points, vertices, dimension == 0 ? std::move(fan.corners) : fan.corners,
                   std::move(corner_wedges), std::move(wedge_values), dimension, lock_boundary);
    if (dimension == 0)
      std::vector<int>().swap(fan.corners);
    // Only per-polygon colours look up a triangle's polygon from here on. The list cannot go
    // earlier, as find_wedges uses it in its error message.
    if (layout.colors != Per::polygon)
      std::vector<int>().swap(fan.polygon_of);
  }

  // Groups each vertex's corners by equal values; the values scaled to distances.
  void find_wedges(int vertices, int dimension, std::vector<int>& corner_wedges,
                   std::vector<double>& wedge_values)
  {
    const std::size_t corner_count = fan.corners.size();
    // All corners are read and checked here, so later reads of the same corners cannot meet a
    // texture pair outside the pool.
    std::vector<double> values(corner_count * dimension);
    for (std::size_t c = 0; c < corner_count; ++c)
      if (!corner_values(mesh, layout, fan, c, &values[c * dimension]))
        quill_fail("Error in simplify, polygon %d has a texture pair beyond the %d pairs\n",
                   fan.polygon_of[c / 3], real_list_size(mesh.v_parameter[texture_slot]) / 2);
    // A counting sort of corners by vertex. For the triangles 0 1 2 and 0 2 3 the counts become
    // the starts 0 2 3 5 6, so the corners of vertex 2 stand at places 3 and 4 of by_vertex. The
    // extra entry gives the last vertex an end.
    std::vector<int> start(static_cast<std::size_t>(vertices) + 1, 0);
    for (int v : fan.corners)
      ++start[v + 1];
    for (int v = 0; v < vertices; ++v)
      start[v + 1] += start[v];
    std::vector<int> by_vertex(corner_count);
    // A copy that advances as corners are placed, leaving start intact for the loop over vertices
    // below.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (std::size_t c = 0; c < corner_count; ++c)
      by_vertex[fill[fan.corners[c]]++] = static_cast<int>(c);
    corner_wedges.assign(corner_count, -1);
    const double scale = attribute_scale * diagonal;
    for (int v = 0; v < vertices; ++v) {
      const std::size_t first_wedge = wedge_corner.size();
      for (int k = start[v]; k < start[v + 1]; ++k) {
        const int c = by_vertex[k];
        const double* x = &values[static_cast<std::size_t>(c) * dimension];
        int wedge = -1;
        // Searches only the wedges this vertex has made so far, so equal values at different
        // vertices stay separate wedges. The comparison is exact and on unscaled values: the
        // slightest difference makes a seam, and a zero diagonal does not merge distinct values. A
        // NaN equals nothing, so its corner gets a wedge of its own.
        for (std::size_t w = first_wedge; w < wedge_corner.size() && wedge < 0; ++w)
          if (std::equal(x, x + dimension,
                         &values[static_cast<std::size_t>(wedge_corner[w]) * dimension]))
            wedge = static_cast<int>(w);
        if (wedge < 0) {
          wedge = static_cast<int>(wedge_corner.size());
          wedge_corner.push_back(c);
          for (int d = 0; d < dimension; ++d)
            wedge_values.push_back(scale * x[d]);
        }
        corner_wedges[c] = wedge;
      }
    }
  }

  // The triangles left as a mesh with its attributes.
  Simplify_result result() const
  {
    const Quadric_simplifier& e = *engine;
    const std::vector<int>& corners = e.triangle_corners();
    const std::vector<int>& wedges = e.triangle_wedges();
    const std::vector<int>& sources = e.triangle_sources();
    const int vertices = mesh.get_vertex_number();
    const double* points = e.vertex_positions().data();
    std::vector<int> renumber(static_cast<std::size_t>(vertices), -1);
    // Marks the used vertices with 0 and leaves the rest at -1; the next loop replaces each mark
    // with a new number. If triangles use vertices 2, 5 and 7, these become 0, 1 and 2. Each
    // vertex is visited once, so a new number 0 is not mistaken for a mark.
    for (int v : corners)
      renumber[v] = 0;
    std::vector<int> kept_vertices;
    std::vector<double> kept_points;
    for (int v = 0; v < vertices; ++v)
      if (renumber[v] == 0) {
        renumber[v] = static_cast<int>(kept_vertices.size());
        kept_vertices.push_back(v);
        kept_points.insert(kept_points.end(), points + 3 * static_cast<std::size_t>(v),
                           points + 3 * static_cast<std::size_t>(v) + 3);
      }

    Simplify_result r;
    Mesh_object& out = r.mesh;
    out.point_set.add_vertex(kept_points);
    const int triangles = e.triangle_number();
    for (int t = 0; t < triangles; ++t)
      out.connectivity.add_polygon(renumber[corners[3 * t]], renumber[corners[3 * t + 1]],
                                   renumber[corners[3 * t + 2]]);
    out.build_connectivity_index();
    out.set_name(mesh.get_name());
    r.triangles = triangles;
    // With a zero diagonal the share would be a division by zero, so it is reported as 0.
    r.error = diagonal > 0 ? e.largest_error() / diagonal : 0;
    carry_attributes(out, kept_vertices, wedges, sources);
    return r;
  }

  // Fills the attribute tables of out. wedges holds one entry per output corner and sources one
  // per output triangle, in the order in which result() added the triangles; kept_vertices maps
  // new vertex numbers to input ones.
  void carry_attributes(Mesh_object& out, const std::vector<int>& kept_vertices,
                        const std::vector<int>& wedges, const std::vector<int>& sources) const
  {
    const int triangles = static_cast<int>(sources.size());
    const int dimension = layout.dimension();
    // Each wedge's values (unscaled), read from the corner that stands for it.
    auto wedge_value = [&](int corner_of_out, double* values) {
      // The return value can be ignored because find_wedges has already ended the process on a bad
      // pair number. Reading the input again also avoids dividing by a scale that may be 0.
      corner_values(mesh, layout, fan,
                    static_cast<std::size_t>(wedge_corner[wedges[corner_of_out]]), values);
    };
    std::vector<double> values(static_cast<std::size_t>(std::max(dimension, 1)));
    // Offsets into values. Per-vertex normals also take up three places, so colours start at 3
    // even when the normals are written by the separate branch below.
    const int normal_at = 0, color_at = layout.normal_dimension(),
              texture_at = color_at + layout.color_dimension();

    if (layout.normals == Per::polygon)
      out.build_normal_per_polygon();
    if (layout.normals == Per::vertex) {
      out.build_normal_per_vertex();
      const double_vector& list = mesh.v_parameter[normal_slot].get_double(0);
      for (std::size_t v = 0; v < kept_vertices.size(); ++v) {
        // The value is the one the input holds for the vertex that was kept, also when a collapse
        // has moved its position.
        const int from = kept_vertices[v];
        out.set_vertex_normal(static_cast<int>(v),
                              V_3D(list[3 * from], list[3 * from + 1], list[3 * from + 2]));
      }
    }
    if (layout.normals == Per::corner || layout.colors == Per::corner) {
      // Per-corner tables: the type, each triangle's first corner 3t, the values per corner.
      auto corner_slot = [&](int slot_number, int type, int width, int offset) {
        // The slot list may be shorter than the slot number, so it is extended first, and any
        // earlier contents of the slot are dropped before it is filled.
        if (out.v_parameter.size() <= static_cast<std::size_t>(slot_number))
          out.v_parameter.resize(static_cast<std::size_t>(slot_number) + 1);
        Vector_parameter& slot = out.v_parameter[static_cast<std::size_t>(slot_number)];
        slot.destroy();
        slot.resize_int(2);
        slot.get_int(0).add(type);
        for (int t = 0; t < triangles; ++t)
          slot.get_int(1).add(3 * t);
        slot.resize_double(1);
        double_vector& list = slot.get_double(0);
        for (int c = 0; c < 3 * triangles; ++c) {
          wedge_value(c, values.data());
          for (int k = 0; k < width; ++k)
            list.add(values[offset + k]);
        }
      };
      if (layout.normals == Per::corner)
        corner_slot(normal_slot, normals_per_corner, 3, normal_at);
      if (layout.colors == Per::corner)
        corner_slot(color_slot, colors_per_corner, 4, color_at);
    }
    if (layout.colors == Per::vertex) {
      const double_vector& list = mesh.v_parameter[color_slot].get_double(0);
      for (std::size_t v = 0; v < kept_vertices.size(); ++v) {
        const int from = kept_vertices[v];
        out.set_per_vertex_color(static_cast<int>(v), list[4 * from], list[4 * from + 1],
                                 list[4 * from + 2], list[4 * from + 3]);
      }
    }
    if (layout.colors == Per::polygon) {
      const double_vector& list = mesh.v_parameter[color_slot].get_double(0);
      for (int t = 0; t < triangles; ++t) {
        // Two steps back: from the output triangle to its fan triangle, then to the input polygon
        // that holds the colour.
        const int from = fan.polygon_of[sources[t]];
        out.set_per_polygon_color(t, list[4 * from], list[4 * from + 1], list[4 * from + 2],
                                  list[4 * from + 3]);
      }
    }
    if (layout.texture) {
      // One pair per wedge left, in wedge order.
      out.set_intermediate_texture();
      out.set_texture_number(layout.texture_number);
      // As with the vertices, -1 means unused and 0 marks a used wedge until its pair number
      // replaces it. If only wedges 4 and 9 are left, they get pairs 0 and 1.
      std::vector<int> pair_of(wedge_corner.size(), -1);
      int pairs = 0;
      for (int c = 0; c < 3 * triangles; ++c)
        pair_of[wedges[c]] = 0;
      // wedge_value takes an output corner, not a wedge, so one corner is remembered for each
      // wedge in use.
      std::vector<int> first_corner(wedge_corner.size(), -1);
      for (int c = 0; c < 3 * triangles; ++c)
        if (first_corner[wedges[c]] < 0)
          first_corner[wedges[c]] = c;
      for (std::size_t w = 0; w < wedge_corner.size(); ++w)
        if (pair_of[w] == 0) {
          pair_of[w] = pairs++;
          wedge_value(first_corner[w], values.data());
          out.add_intermediate_texture(values[texture_at], values[texture_at + 1]);
        }
      for (int t = 0; t < triangles; ++t)
        out.add_polygon_texture(
            {pair_of[wedges[3 * t]], pair_of[wedges[3 * t + 1]], pair_of[wedges[3 * t + 2]]});
    }
  }
};

// The triangle count the options aim at.
int target_of(const Simplify_options& options, int triangles)
{
  // Takes the smallest of the given limits: for 1000 triangles, a count of 300 and a ratio of 0.25
  // give min(300, 250) = 250. The floor keeps the share an upper limit, so 0.3 of 7 triangles is
  // 2. With only an error limit the target is 0, and the error decides where to stop.
  int target = triangles;
  if (options.target_triangles)
    target = std::min(target, *options.target_triangles);
  if (options.ratio)
    target = std::min(target, static_cast<int>(std::floor(*options.ratio * triangles)));
  if (!options.target_triangles && !options.ratio)
    target = 0;
  return target;
}

void check_options(const Simplify_options& options)
{
  // The conditions are written as negated acceptances so that a NaN, which fails every comparison,
  // is refused as well.
  if (options.ratio && !(*options.ratio > 0 && *options.ratio <= 1))
    quill_fail("Error in simplify, the ratio %g is not in (0, 1]\n", *options.ratio);
  if (options.target_triangles && *options.target_triangles < 0)
    quill_fail("Error in simplify, the triangle count %d is negative\n", *options.target_triangles);
  if (options.max_error && !(*options.max_error >= 0))
    quill_fail("Error in simplify, the error %g is negative\n", *options.max_error);
  if (!options.ratio && !options.target_triangles && !options.max_error)
    quill_fail("Error in simplify, no stop given: a triangle count, a ratio or an error\n");
}

} // namespace

Simplify_result simplify(const Mesh_object& mesh, const Simplify_options& options)
{
  // Must come first: target_of relies on a valid ratio and would read a missing stop as a target
  // of 0.
  check_options(options);
  const int triangles = mesh.get_triangle_number();
  Progress_task progress("simplifying", mesh.get_name(), triangles - target_of(options, triangles),
                         false);
  Simplification s(mesh, options.lock_boundary);
  // Computed again from the engine's own triangle count, which is what reduce works on; the mesh's
  // count above only sizes the progress report.
  const int target = target_of(options, s.engine->triangle_number());
  const double max_error =
      options.max_error ? *options.max_error * s.diagonal : std::numeric_limits<double>::infinity();
  s.engine->reduce(target, max_error);
  return s.result();
}

std::vector<Simplify_result> lod_chain(const Mesh_object& mesh,
                                       const std::vector<int>& triangle_budgets)
{
  // All budgets are checked before any work starts. They may repeat but not grow, because the
  // levels come from one engine that only removes triangles.
  for (std::size_t i = 0; i < triangle_budgets.size(); ++i) {
    if (triangle_budgets[i] < 0)
      quill_fail("Error in lod_chain, the triangle count %d is negative\n", triangle_budgets[i]);
    if (i > 0 && triangle_budgets[i] > triangle_budgets[i - 1])
      quill_fail("Error in lod_chain, level %d's budget %d is above the level before's %d\n",
                 static_cast<int>(i), triangle_budgets[i], triangle_budgets[i - 1]);
  }
  std::vector<Simplify_result> levels;
  // Returns before back() is called on an empty list and before the mesh is examined.
  if (triangle_budgets.empty())
    return levels;
  Progress_task progress("simplifying", mesh.get_name(),
                         mesh.get_triangle_number() - triangle_budgets.back(), false);
  Simplification s(mesh, false);
  for (int budget : triangle_budgets) {
    // Continues from the previous level's state: budgets 1000, 400, 100 cost one reduction down to
    // 100 with two stops on the way. No error limit applies, only the budget.
    s.engine->reduce(budget, std::numeric_limits<double>::infinity());
    levels.push_back(s.result());
  }
  return levels;
}

} // namespace quillmoor
