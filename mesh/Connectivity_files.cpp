#include "mesh/Connectivity.hpp"

#include "common/fail.hpp"
#include "mesh/Text_scanner.hpp"
#include "mesh/Text_writer.hpp"

#include <algorithm>
#include <climits>

namespace quillmoor
{

namespace
{

// The count line V F and the faces of an OFF or G file, from just after the keyword (if
// any), appended to connectivity through add_polygon (index is its polygon index, grown here
// only in capacity). The V vertex lines are passed over by counting lines that hold data. A face
// line is m i1 ... im with all m indices on it, each in 0 .. V-1; the rest of the line is ignored.
void read_faces(Text_scanner& in, Connectivity& connectivity, std::vector<int>& index,
                const std::string& path, const char* format_error, const char* reader)
{
  const int vertices = std::max(0, in.read_count());
  int faces = 0;
  if (!in.read_int(faces))
    faces = 0;
  in.skip_line();
  if (!in.skip_data_lines(vertices))
    quill_fail(format_error, path.c_str());
  // Room for the faces as triangles, no more than the rest of the text can hold (every entry
  // of the index takes at least two characters) and no more than 16 Mi entries up front.
  constexpr size_t most = size_t(1) << 24;
  index.reserve(
      std::min({4 * static_cast<size_t>(std::max(0, faces)), in.remaining() / 2 + 1, most}));

  std::vector<int> corners;
  for (int added = 0; added < faces;) {
    int m;
    if (in.read_int(m)) {
      corners.clear();
      for (int j = 0; j < m; ++j) {
        int v;
        if (!in.read_int_on_line(v))
          quill_fail(format_error, path.c_str());
        if (v < 0 || v >= vertices)
          quill_fail("ERROR in %s %s in Connectivity, polygon %d uses vertex %d but the file has "
                     "%d vertices\n",
                     reader, path.c_str(), added, v, vertices);
        corners.push_back(v);
      }
      in.skip_line();
      connectivity.add_polygon(corners);
      ++added;
      continue;
    }
    std::string_view token;
    if (!in.next_token(token) || !Text_scanner::is_comment(token))
      quill_fail(format_error, path.c_str());
    in.skip_line();
  }
}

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

int write_lines(const Connectivity& connectivity, const std::string& path, bool obj,
                const char* open_error, const char* close_error)
{
  Text_writer out;
  if (!out.open(path, "a"))
    quill_fail(open_error, path.c_str());
  if (obj)
    out.obj_polygon_lines(connectivity);
  else
    out.off_polygon_lines(connectivity);
  if (!out.close())
    quill_fail(close_error, path.c_str());
  return 0;
}

} // namespace

int Connectivity::load_off_file(const std::string& path)
{
  destroy();
  const char* format_error = "ERROR loading polygons in load_off_file %s in Connectivity\n";
  Text_scanner in(format_error, path.c_str());
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_off_file in Connectivity\n", path.c_str());
  std::string_view keyword;
  if (!in.find_keyword(Text_scanner::is_off_keyword, keyword))
    quill_fail("ERROR file %s is not off file (in Connectivity)\n", path.c_str());
  read_faces(in, *this, index_polygon, path, format_error, "load_off_file");
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_off_file in Connectivity\n", path.c_str());
  build_all_index();
  return 0;
}

int Connectivity::load_off_file(const char* path)
{
  return load_off_file(std::string(path));
}

int Connectivity::load_g_file(const std::string& path)
{
  destroy();
  const char* format_error = "ERROR loading polygons in load_g_file %s in Connectivity\n";
  Text_scanner in(format_error, path.c_str());
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_g_file in Connectivity\n", path.c_str());
  read_faces(in, *this, index_polygon, path, format_error, "load_g_file");
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_g_file in Connectivity\n", path.c_str());
  build_all_index();
  return 0;
}

int Connectivity::load_g_file(const char* path)
{
  return load_g_file(std::string(path));
}

int Connectivity::load_obj_file(const std::string& path)
{
  return load_obj_file(path, INT_MAX);
}

int Connectivity::load_obj_file(const char* path)
{
  return load_obj_file(std::string(path));
}

int Connectivity::load_obj_file(const std::string& path, int vertex_number)
{
  destroy();
  Text_scanner in("Error reading connectivity in %s\n", path.c_str());
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_obj_file in Connectivity\n", path.c_str());
  std::vector<int> corners;
  int added = 0;
  std::string_view first;
  while (in.next_token_starting_with('f', first)) {
    // A word beginning with f where the first corner is due starts the face itself (a group
    // or material name such as "front" at the end of the line before an f line).
    bool more;
    while ((more = in.next_token(first)) && first[0] == 'f') {
    }
    if (!more)
      break;
    int v;
    const char* first_end = first.data() + first.size();
    const bool has_number = Text_scanner::parse_int(first.data(), first_end, v) != first.data();
    bool (*read_corner)(Text_scanner&, int&);
    if (first.find("//") != std::string_view::npos) {
      if (!has_number)
        quill_fail("Error reading connectivity in %s\n", path.c_str());
      read_corner = read_double_slash_corner;
    } else if (has_number) {
      read_corner = read_slash_corner;
    } else {
      in.skip_line();
      continue;
    }
    corners.clear();
    do {
      if (v < 1)
        quill_fail("Error reading connectivity in %s\n", path.c_str());
      if (v > vertex_number)
        quill_fail("ERROR in load_obj_file %s in Connectivity, polygon %d uses vertex %d but the "
                   "file has %d vertices\n",
                   path.c_str(), added, v, vertex_number);
      corners.push_back(v - 1);
    } while (read_corner(in, v));
    add_polygon(corners);
    ++added;
  }
  build_all_index();
  return 0;
}

int Connectivity::load_obj_file(const char* path, int vertex_number)
{
  return load_obj_file(std::string(path), vertex_number);
}

int Connectivity::write_off_type(const std::string& path) const
{
  return write_lines(*this, path, false, "ERROR loading %s in write_off_type in Connectivity\n",
                     "ERROR closing %s in write_off_type in Connectivity\n");
}

int Connectivity::write_off_type(const char* path) const
{
  return write_off_type(std::string(path));
}

int Connectivity::write_obj_type(const std::string& path) const
{
  return write_lines(*this, path, true, "ERROR loading %s in write_obj_type in Connectivity\n",
                     "ERROR closing %s in write_obj_type in Connectivity\n");
}

int Connectivity::write_obj_type(const char* path) const
{
  return write_obj_type(std::string(path));
}

} // namespace quillmoor
