// What load_mesh_file keeps of an OBJ file beyond its positions and polygons, from what the
// vertex and face passes found: the attributes' first fault, the polylines, the colours and
// the materials.
#include "common/fail.hpp"
#include "mesh/io/Mtl_format.hpp"
#include "mesh/io/Obj_format.hpp"
#include "mesh/io/Text_scanner.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor
{

using Line_kind = Obj_format::Attributes::Line_kind;

Obj_format::Attribute_fault
Obj_format::attribute_fault(Text_scanner& in, const Attributes& attributes, const std::string& path)
{
  Attribute_fault found;
  // Moves the scanner to the fault before asking for the message and place, so both describe that
  // spot; the scanner stays there afterwards.
  auto at = [&](const char* fault) {
    in.seek(fault);
    found.line = in.message();
    found.place = in.fault_place();
    found.found = true;
  };
  in.set_message("Error reading texture in load_obj_texture in Mesh_object_loader\n");
  // One fault is reported at most, in a fixed order: texture pairs before normals, and for each a
  // faulty line before a faulty corner. The message is set before at() because at() reads it back.
  if (attributes.pair_line_fault != nullptr || attributes.pair_fault != nullptr) {
    at(attributes.pair_line_fault != nullptr ? attributes.pair_line_fault : attributes.pair_fault);
    return found;
  }
  in.set_message("ERROR loading %s in load_mesh_file\n", path.c_str());
  if (attributes.normal_line_fault != nullptr) {
    at(attributes.normal_line_fault);
  } else if (attributes.normal_fault != nullptr) {
    found.found = true;
    found.line = "ERROR in load_mesh_file, a face corner of " + path + " names normal " +
                 std::to_string(attributes.normal_fault_value) + " but the file has " +
                 std::to_string(attributes.normal_lines) + " normals\n";
    found.place.line = in.line_of(attributes.normal_fault);
    found.place.reason = "a corner names normal " + std::to_string(attributes.normal_fault_value) +
                         " of " + std::to_string(attributes.normal_lines);
  }
  return found;
}

void Obj_format::read_polylines(Text_scanner& in, const Attributes& attributes, int vertex_number,
                                std::vector<int>& vertices, const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading %s in load_mesh_file\n", path.c_str());
  const char* const last = in.position() + in.remaining();
  long long dropped = 0;
  const char* first_dropped = nullptr;
  for (const Attributes::Line_mark& mark : attributes.marks) {
    if (mark.kind != Line_kind::polyline)
      continue;
    const long long v_before = mark.v_before;
    in.seek(mark.at);
    std::string_view token;
    // Takes the record's keyword, so that the reading below starts at the first corner.
    in.next_token(token);
    const std::size_t start = vertices.size();
    bool good = true;
    int v = 0;
    while (good && in.read_int_on_line(v)) {
      // Negative numbers count back from the vertices read before this line: with v_before = 10,
      // -1 gives 10 and -10 gives 1. Zero needs its own test, because it would give 11, which may
      // well lie in range.
      long long number = v > 0 ? v : v_before + v + 1;
      if (v == 0 || number < 1 || number > vertex_number)
        good = false;
      else
        vertices.push_back(static_cast<int>(number - 1));
      // The texture number of a corner such as 3/7 is read and dropped; a slash without a number
      // spoils the record.
      int texture;
      if (in.accept('/') && !in.read_int_on_line(texture))
        good = false;
    }
    // The record ends at its line end, after nothing but its corners.
    const char* end = Text_scanner::line_end(in.position(), last);
    for (const char* p = in.position(); good && p < end; ++p)
      good = *p == ' ' || *p == '\t' || *p == '\r';
    if (good && vertices.size() - start >= 2) {
      vertices.push_back(-1);
    } else {
      // Takes back the corners already pushed, so vertices holds whole polylines alone, each of
      // two or more vertices and closed by -1.
      vertices.resize(start);
      if (dropped++ == 0)
        first_dropped = mark.at;
    }
  }
  if (dropped > 0) {
    // One warning stands for all dropped records and points to the first of them.
    Failure_place place;
    place.line = in.line_of(first_dropped);
    quill_warn_at(place,
                  "Warning in load_mesh_file, %s: %lld polyline records (l) without two vertices "
                  "of the file left out\n",
                  path.c_str(), dropped);
  }
}

namespace
{

// The rest of the line after a word of n characters at at, blanks at both ends taken off.
std::string rest_after(const char* at, std::size_t n, const char* end)
{
  const char* start = at + n;
  const char* stop = Text_scanner::line_end(start, end);
  std::string_view rest(start, static_cast<std::size_t>(stop - start));
  while (!rest.empty() && Text_scanner::is_space(rest.front()))
    rest.remove_prefix(1);
  while (!rest.empty() && Text_scanner::is_space(rest.back()))
    rest.remove_suffix(1);
  return std::string(rest);
}

} // namespace

void Obj_format::read_colors_and_materials(const Text_scanner& in, Attributes& attributes,
                                           std::vector<double>& colors,
                                           std::vector<Mesh_material>& materials,
                                           std::vector<int>& polygon_materials,
                                           const std::string& path)
{
  colors.clear();
  materials.clear();
  polygon_materials.clear();
  const char* last = in.bytes().data() + in.bytes().size();
  if (attributes.every_vertex_colored)
    colors = std::move(attributes.colors);
  // Gives the memory back in either case; colours that do not cover every vertex are dropped here.
  attributes.colors = std::vector<double>();
  const bool marked = std::any_of(
      attributes.marks.begin(), attributes.marks.end(),
      [](const Attributes::Line_mark& mark) { return mark.kind != Line_kind::polyline; });
  // With polylines as the sole marks, or none at all, both material lists stay empty.
  if (!marked)
    return;

  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  auto number_of = [&](const std::string& name) {
    for (std::size_t k = 0; k < materials.size(); ++k)
      if (materials[k].name == name)
        return static_cast<int>(k);
    return -1;
  };
  const long long faces = attributes.f_lines;
  polygon_materials.reserve(static_cast<std::size_t>(faces));
  // Faces before the first usemtl keep -1, meaning no material.
  int current = -1;
  for (const Attributes::Line_mark& mark : attributes.marks) {
    if (mark.kind == Line_kind::polyline)
      continue;
    // Faces since the previous mark get the material in force until now, so this must come before
    // current changes. With usemtl lines after 0 and 3 of 4 faces, the sizes go 0, 3 and at the
    // end 4, giving 0 0 0 1. The marks have to be in file order, or the resize would cut entries
    // off.
    polygon_materials.resize(static_cast<std::size_t>(mark.f_lines_before), current);
    // Both keywords handled here, usemtl and mtllib, have six letters.
    const std::string rest = rest_after(mark.at, 6, last);
    if (mark.kind == Line_kind::usemtl) {
      current = number_of(rest);
      if (current < 0) {
        // A name not met yet gets an entry holding just the name, whose number the faces can use
        // at once; a library read later fills it in.
        materials.emplace_back();
        materials.back().name = rest;
        current = static_cast<int>(materials.size() - 1);
      }
      continue;
    }
    std::vector<Mesh_material> library;
    // The whole rest is tried as one file name first, since a name may contain blanks. If that
    // fails, each word is tried as a library of its own, with a warning for each that cannot be
    // opened.
    bool opened = Mtl_format::read(folder + rest, library);
    for (std::string_view names = rest; !opened && !names.empty();) {
      const std::size_t blank = names.find_first_of(" \t");
      const std::string name(names.substr(0, blank));
      if (!name.empty() && !Mtl_format::read(folder + name, library))
        quill_warn("WARNING in OBJ file %s: the material library %s cannot be opened\n",
                   path.c_str(), (folder + name).c_str());
      // The npos case must be tested: npos + 1 wraps to 0, and the last name would be tried for
      // ever.
      names = blank == std::string_view::npos ? std::string_view() : names.substr(blank + 1);
    }
    for (Mesh_material& m : library) {
      const int known = number_of(m.name);
      // A known name is overwritten in its place, so the numbers already given to faces stay
      // valid. Of two materials with the same name, the later one read holds.
      if (known >= 0)
        materials[static_cast<std::size_t>(known)] = std::move(m);
      else
        materials.push_back(std::move(m));
    }
  }
  // Covers the faces after the last mark, so there is one entry for each f line.
  polygon_materials.resize(static_cast<std::size_t>(faces), current);
  // Without a single material the entries are all -1 and say nothing, so the list is emptied.
  if (materials.empty())
    polygon_materials.clear();
}

} // namespace quillmoor
