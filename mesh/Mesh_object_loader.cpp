#include "mesh/Mesh_object_loader.hpp"

#include "common/fail.hpp"
#include "mesh/Text_scanner.hpp"

#include <algorithm>

namespace quillmoor
{

namespace
{

bool is_coff_keyword(std::string_view token)
{
  return token == "COFF";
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

} // namespace

Mesh_object_loader::Mesh_object_loader() = default;

Mesh_object_loader::~Mesh_object_loader() = default;

int Mesh_object_loader::load_obj_texture(const std::string& path, Mesh_object* mesh) const
{
  const char* format_error = "Error reading texture in load_obj_texture in Mesh_object_loader\n";
  Text_scanner in("Error reading texture in load_obj_texture in Mesh_object_loader\n");
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_obj_texture in Mesh_object_helper\n", path.c_str());

  std::string_view token;
  while (in.next_token(token)) {
    if (token != "vt") {
      in.skip_line();
      continue;
    }
    float u, v;
    if (!(in.read_float(u) && in.read_float(v)))
      quill_fail("%s", format_error);
    mesh->add_intermediate_texture(u, v);
  }

  in.rewind();
  std::vector<int> pairs;
  while (in.next_token_starting_with('f', token)) {
    // As in the face reader, a word beginning with f where the first corner is due starts the
    // face itself.
    std::string_view first;
    bool more;
    while ((more = in.next_token(first)) && first[0] == 'f') {
    }
    if (!more)
      break;
    int t;
    if (!first_texture_corner(first, t)) {
      in.skip_line();
      continue;
    }
    pairs.clear();
    do {
      // Pair numbers count from 1; a 0 would store the list terminator -1.
      if (t < 1)
        quill_fail("%s", format_error);
      pairs.push_back(t - 1);
    } while (read_texture_corner(in, t));
    mesh->add_polygon_texture(pairs);
  }
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_obj_texture in Mesh_object_loader\n", path.c_str());
  return 0;
}

int Mesh_object_loader::load_obj_texture(const char* path, Mesh_object* mesh) const
{
  return load_obj_texture(std::string(path), mesh);
}

int Mesh_object_loader::load_color_per_vertex_coff(const std::string& path, Mesh_object* mesh)
{
  mesh->set_per_vertex_color();
  const char* format_error =
      "ERROR loading %s in Mesh_object_loader in load_color_per_vertex_coff\n";
  Text_scanner in(format_error, path.c_str());
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_off_file in load_color_per_vertex_coff in "
               "Mesh_object_loader \n",
               path.c_str());
  std::string_view token;
  if (!in.find_keyword(is_coff_keyword, token))
    quill_fail("ERROR file %s is not coff file (in Mesh_object_loader)\n", path.c_str());
  const int count = std::max(0, in.read_count());
  in.skip_line();

  // Each colour line is read as a line: x y z r g b, then alpha (1 when absent); anything
  // after the seventh number is ignored.
  for (int i = 0; i < count;) {
    in.skip_space();
    float values[7];
    const int numbers = in.read_floats_on_line(values, 7);
    if (numbers == 0 && in.next_token(token) && Text_scanner::is_comment(token)) {
      in.skip_line();
      continue;
    }
    if (numbers < 6)
      quill_fail(format_error, path.c_str());
    mesh->set_per_vertex_color(i, values[3], values[4], values[5], numbers == 7 ? values[6] : 1.0);
    ++i;
    in.skip_line();
  }
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_color_per_vertex_coff in Mesh_object_loader\n",
               path.c_str());
  return 0;
}

int Mesh_object_loader::load_color_per_vertex_coff(const char* path, Mesh_object* mesh)
{
  return load_color_per_vertex_coff(std::string(path), mesh);
}

} // namespace quillmoor
