// The OBJ format rules: vertex and face records, texture pairs, the saved layout.
#include "mesh/io/Obj_format.hpp"

#include "common/fail.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/io/Mesh_arrays.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <vector>

namespace quillmoor
{

namespace
{

// One corner v/t/n, v/t or v read from the file as "%d/%*d/%*d": the vertex number, with
// the rest of the pattern matched as far as it goes.
bool read_slash_corner(Text_scanner& in, int& v)
{
  if (!in.read_int(v))
    return false;
  int dropped;
  if (in.accept('/') && in.read_int(dropped) && in.accept('/'))
    in.read_int(dropped);
  return true;
}

// One corner v//n read from the file as "%d//%*d".
bool read_double_slash_corner(Text_scanner& in, int& v)
{
  if (!in.read_int(v))
    return false;
  int dropped;
  if (in.accept('/') && in.accept('/'))
    in.read_int(dropped);
  return true;
}

// The pair number of a corner v/t or v/t/n read from the file as "%*d/%d/%*d".
bool read_texture_corner(Text_scanner& in, int& t)
{
  int dropped;
  if (!in.read_int(dropped) || !in.accept('/') || !in.read_int(t))
    return false;
  if (in.accept('/'))
    in.read_int(dropped);
  return true;
}

// The pair number of the first corner of a face, from its token as "%*d/%d/%*d" would.
bool first_texture_corner(std::string_view token, int& t)
{
  const char* p = token.data();
  const char* end = p + token.size();
  int dropped;
  const char* after = Text_scanner::parse_int(p, end, dropped);
  if (after == p || after == end || *after != '/')
    return false;
  return Text_scanner::parse_int(after + 1, end, t) != after + 1;
}

// Both face passes see the text as lines: a line whose first token is f is a face, read by
// read_face from the token after it on (which may stand on a later line when the f line
// holds nothing else), and each line whose first token is counted is one more record for the
// relative numbers. A face's corners may run on over line ends; where they end, the next
// token is taken up as the first of a line only when it is one.
template <typename Read_face>
void for_each_face(Text_scanner& in, std::string_view counted, int& records, Read_face read_face)
{
  std::string_view token;
  while (in.next_token(token)) {
    const bool first_on_line = in.begins_line(token);
    if (first_on_line && token == "f") {
      read_face();
      continue;
    }
    if (first_on_line && token == counted)
      ++records;
    in.skip_line();
  }
}

// A number n of the file counted from 1, or from the end of the records read so far when
// negative (-1 the last); 0 when it names none of them.
int absolute_number(int n, int records)
{
  if (n >= 0)
    return n;
  return n < -records ? 0 : records + n + 1;
}

} // namespace

void Obj_format::read_vertices(Text_scanner& in, Point_set& set, const std::string& path)
{
  in.rewind();
  in.set_message("Error reading vertices in load_obj_file in Point_set\n");
  std::string_view token;
  while (in.next_token(token)) {
    if (token == "v") {
      float x, y, z;
      if (!(in.read_float(x) && in.read_float(y) && in.read_float(z)))
        in.fail();
      set.add_vertex(x, y, z);
    }
    in.skip_line();
  }
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_obj_file in Point_set\n", path.c_str());
}

void Obj_format::read_polygons(Text_scanner& in, Connectivity& connectivity, int vertex_number,
                               const std::string& path)
{
  in.rewind();
  in.set_message("Error reading connectivity in %s\n", path.c_str());
  std::vector<int> corners;
  int added = 0;
  int vertices = 0;
  for_each_face(in, "v", vertices, [&] {
    std::string_view first;
    if (!in.peek_token(first))
      return;
    int v;
    const bool has_number =
        Text_scanner::parse_int(first.data(), first.data() + first.size(), v) != first.data();
    const bool double_slash = first.find("//") != std::string_view::npos;
    if (double_slash && !has_number)
      in.fail();
    if (!has_number)
      return;
    bool (*read_corner)(Text_scanner&, int&) =
        double_slash ? read_double_slash_corner : read_slash_corner;
    corners.clear();
    while (read_corner(in, v)) {
      const int number = absolute_number(v, vertices);
      if (number < 1)
        in.fail();
      if (number > vertex_number)
        quill_fail("ERROR in load_obj_file %s in Connectivity, polygon %d uses vertex %d but the "
                   "file has %d vertices\n",
                   path.c_str(), added, number, vertex_number);
      corners.push_back(number - 1);
    }
    connectivity.add_polygon(corners);
    ++added;
  });
}

void Obj_format::read_texture(Text_scanner& in, Mesh_object& mesh, const std::string& path)
{
  in.rewind();
  in.set_message("Error reading texture in load_obj_texture in Mesh_object_loader\n");
  std::string_view token;
  while (in.next_token(token)) {
    if (token == "vt") {
      float u, v;
      if (!(in.read_float(u) && in.read_float(v)))
        in.fail();
      mesh.add_intermediate_texture(u, v);
    }
    in.skip_line();
  }

  in.rewind();
  std::vector<int> pairs;
  int pairs_read = 0;
  for_each_face(in, "vt", pairs_read, [&] {
    std::string_view first;
    int t;
    if (!in.peek_token(first) || !first_texture_corner(first, t))
      return;
    pairs.clear();
    while (read_texture_corner(in, t)) {
      // Pair numbers count from 1; a 0 would store the list terminator -1.
      const int number = absolute_number(t, pairs_read);
      if (number < 1)
        in.fail();
      pairs.push_back(number - 1);
    }
    mesh.add_polygon_texture(pairs);
  });
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_obj_texture in Mesh_object_loader\n", path.c_str());
}

void Obj_format::write_polygon_lines(Text_writer& out, const Connectivity& connectivity)
{
  const int* index = connectivity.get_index();
  const int* stop = index + connectivity.size_index();
  while (index < stop) {
    out.text("f ");
    for (; index < stop && *index != -1; ++index) {
      out.integer(*index + 1LL);
      out.text(" ");
    }
    out.text("\n");
    ++index;
  }
}

void Obj_format::write_mesh(Text_writer& out, const Mesh_object& mesh, const std::string& path)
{
  Off_format::write_saved_header(out, mesh, path);
  Off_format::write_vertex_lines(out, mesh.point_set, "v ");
  write_polygon_lines(out, mesh.connectivity);
  Off_format::write_saved_trailer(out, path);
}

void Obj_format::write_arrays(Text_writer& out, const Mesh_arrays& mesh)
{
  auto lines = [&out](const char* keyword, const std::vector<double>& values, std::size_t width) {
    for (std::size_t i = 0; i + width <= values.size(); i += width) {
      out.text(keyword);
      for (std::size_t k = 0; k < width; ++k) {
        out.text(" ");
        out.exact(values[i + k]);
      }
      out.text("\n");
    }
  };
  lines("v", mesh.positions, 3);
  const bool texture = mesh.texture_fits();
  if (texture)
    lines("vt", mesh.texture_pairs, 2);
  const std::size_t polygons =
      static_cast<std::size_t>(std::count(mesh.index.begin(), mesh.index.end(), -1));
  const std::size_t wanted[] = {0, static_cast<std::size_t>(mesh.vertex_count()), polygons,
                                mesh.index.size() - polygons};
  const bool normals = mesh.normal_binding != Mesh_arrays::none &&
                       mesh.normals.size() == 3 * wanted[mesh.normal_binding];
  if (normals)
    lines("vn", mesh.normals, 3);
  std::size_t polygon = 0, corner = 0;
  for (std::size_t i = 0; i < mesh.index.size(); ++i) {
    if (mesh.index[i] == -1) {
      out.text("\n");
      ++polygon;
      continue;
    }
    out.text(i == 0 || mesh.index[i - 1] == -1 ? "f " : " ");
    out.integer(mesh.index[i] + 1LL);
    if (texture || normals)
      out.text("/");
    if (texture)
      out.integer(mesh.texture_corners[i] + 1LL);
    if (normals) {
      const std::size_t n = mesh.normal_binding == Mesh_arrays::per_vertex    ? mesh.index[i]
                            : mesh.normal_binding == Mesh_arrays::per_polygon ? polygon
                                                                              : corner;
      out.text("/");
      out.integer(static_cast<long long>(n) + 1);
    }
    ++corner;
  }
}

} // namespace quillmoor
