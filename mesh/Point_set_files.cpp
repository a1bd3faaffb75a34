#include "mesh/Point_set.hpp"

#include "mesh/Text_scanner.hpp"
#include "mesh/Text_writer.hpp"

#include <algorithm>

namespace quillmoor
{

namespace
{

// Room reserved for the count vertices a file announces: no more than the rest of its text
// can hold (each takes at least six characters, three numbers and their separators), and
// no more than 4 Mi up front; larger sets grow as they are read.
size_t coordinates_to_reserve(int count, size_t remaining)
{
  constexpr size_t most = size_t(1) << 22;
  return 3 * std::min({static_cast<size_t>(count), remaining / 6 + 1, most});
}

// Reads count vertices of three floats each, as "%f %f %f". A comment token between them
// discards its line; any other text, or the end of the file, fails with format_error. With
// skip_columns the line holds three more numbers (a normal or a colour), read past and
// dropped with the rest of the line.
void read_vertices(Text_scanner& in, Point_set& set, int count, bool skip_columns,
                   const char* format_error, const std::string& path)
{
  for (int stored = 0; stored < count;) {
    float x, y, z;
    if (in.read_float(x) && in.read_float(y) && in.read_float(z)) {
      set.add_vertex(x, y, z);
      ++stored;
      if (skip_columns) {
        float dropped;
        for (int k = 0; k < 3 && in.read_float(dropped); ++k) {
        }
        in.skip_line();
      }
      continue;
    }
    std::string_view token;
    if (!in.next_token(token) || !Text_scanner::is_comment(token))
      quill_fail(format_error, path.c_str());
    in.skip_line();
  }
}

int write_lines(const Point_set& set, const std::string& path, std::string_view prefix,
                const char* open_error, const char* close_error)
{
  Text_writer out;
  if (!out.open(path, "a"))
    quill_fail(open_error, path.c_str());
  out.vertex_lines(set, prefix);
  if (!out.close())
    quill_fail(close_error, path.c_str());
  return 0;
}

} // namespace

int Point_set::load_off_file(std::string const& path)
{
  destroy();
  Text_scanner in("ERROR loading %s in Point_set\n", path.c_str());
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_off_file in Point_set\n", path.c_str());
  std::string_view keyword;
  if (!in.find_keyword(Text_scanner::is_off_keyword, keyword))
    quill_fail("ERROR file %s is not off file (in Point_set)\n", path.c_str());
  const bool six_columns = keyword == "NOFF" || keyword == "COFF";
  const int count = std::max(0, in.read_count());
  in.skip_line();
  vertex.reserve(coordinates_to_reserve(count, in.remaining()));
  read_vertices(in, *this, count, six_columns, "ERROR loading %s in Point_set\n", path);
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_off_file in Point_set\n", path.c_str());
  return 0;
}

int Point_set::load_off_file(char const* path)
{
  return load_off_file(std::string(path));
}

int Point_set::load_g_file(std::string const& path)
{
  destroy();
  Text_scanner in("ERROR loading %s in Point_set\n", path.c_str());
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_g_file in Point_set\n", path.c_str());
  const int count = std::max(0, in.read_count());
  in.skip_line();
  vertex.reserve(coordinates_to_reserve(count, in.remaining()));
  read_vertices(in, *this, count, false, "ERROR loading %s in Point_set\n", path);
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_obj_file in Point_set\n", path.c_str());
  return 0;
}

int Point_set::load_g_file(char const* path)
{
  return load_g_file(std::string(path));
}

int Point_set::load_obj_file(std::string const& path)
{
  destroy();
  Text_scanner in("Error reading vertices in load_obj_file in Point_set\n");
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_obj_file in Point_set\n", path.c_str());
  std::string_view token;
  while (in.next_token(token)) {
    if (token != "v") {
      in.skip_line();
      continue;
    }
    float x, y, z;
    if (!(in.read_float(x) && in.read_float(y) && in.read_float(z)))
      quill_fail("Error reading vertices in load_obj_file in Point_set\n");
    add_vertex(x, y, z);
  }
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_obj_file in Point_set\n", path.c_str());
  return 0;
}

int Point_set::load_obj_file(char const* path)
{
  return load_obj_file(std::string(path));
}

int Point_set::write_off_type(std::string const& path) const
{
  return write_lines(*this, path, "", "ERROR loading %s in write_off_type in Point_set\n",
                     "ERROR closing %s in write_off_type in Point_set\n");
}

int Point_set::write_off_type(char const* path) const
{
  return write_off_type(std::string(path));
}

int Point_set::write_g_type(std::string const& path) const
{
  return write_off_type(path);
}

int Point_set::write_g_type(char const* path) const
{
  return write_g_type(std::string(path));
}

int Point_set::write_obj_type(std::string const& path) const
{
  return write_lines(*this, path, "v ", "ERROR loading %s in write_obj_type in Point_set\n",
                     "ERROR closing %s in write_obj_type in Point_set\n");
}

int Point_set::write_obj_type(char const* path) const
{
  return write_obj_type(std::string(path));
}

int Point_set::export_visible_off(std::string const& path, double divisor) const
{
  const double h = get_size_set().get_max_of_coeff() / divisor;
  const long long n = size();

  Text_writer out;
  if (!out.open(path, "w"))
    quill_fail("ERROR loading %s in export_visible_off in Point_set\n", path.c_str());
  out.text("#VISIBLE OFF SCENE ");
  out.text(path);
  out.text("\n#N_vertex=");
  out.integer(n);
  out.text("\nOFF\n");
  out.integer(8 * n);
  out.text(" ");
  out.integer(6 * n);
  out.text(" 0\n");

  // Corner c of a cube sits at -h or +h along x (bit 0 of the pattern), y and z.
  static const int corner_signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const double* xyz = get_vertex();
  for (long long i = 0; i < n; ++i, xyz += 3)
    for (const int* signs : corner_signs) {
      out.fixed9(xyz[0] + signs[0] * h);
      out.text(" ");
      out.fixed9(xyz[1] + signs[1] * h);
      out.text(" ");
      out.fixed9(xyz[2] + signs[2] * h);
      out.text("\n");
    }
  // Clockwise seen from outside: the sides z-h, x+h, z+h, x-h, y+h, y-h.
  static const int faces[6][4] = {{0, 1, 2, 3}, {1, 5, 6, 2}, {5, 4, 7, 6},
                                  {4, 0, 3, 7}, {2, 6, 7, 3}, {0, 4, 5, 1}};
  for (long long i = 0; i < n; ++i)
    for (const int* face : faces) {
      out.text("4");
      for (int k = 0; k < 4; ++k) {
        out.text(" ");
        out.integer(8 * i + face[k]);
      }
      out.text("\n");
    }
  out.text("#EOF [OK] ");
  out.text(path);
  out.text("\n");
  if (!out.close())
    quill_fail("ERROR closing %s in export_visible_off in Point_set\n", path.c_str());
  return 0;
}

int Point_set::export_visible_off(char const* path, double divisor) const
{
  return export_visible_off(std::string(path), divisor);
}

} // namespace quillmoor
