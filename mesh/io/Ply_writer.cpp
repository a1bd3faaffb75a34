// The PLY writer: the header lines and the records, in ascii or binary little-endian, of mesh
// arrays and the properties they keep.
#include "common/fail.hpp"
#include "mesh/io/Ply_format.hpp"
#include "mesh/io/Ply_record_writer.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillmoor
{

namespace
{

using namespace ply;

bool opaque(const std::vector<double>& colors)
{
  for (std::size_t i = 3; i < colors.size(); i += 4)
    if (colors[i] != 1)
      return false;
  return true;
}

// The texture layout a PLY file can hold: one pair per vertex when every corner of each
// vertex uses the same u v, otherwise one per corner; none when the pair numbers do not line
// up with the polygons.
enum class Texture_layout { none, per_vertex, per_corner };

Texture_layout texture_layout(const Mesh_arrays& mesh, std::vector<double>& vertex_pairs)
{
  const std::vector<int>& index = mesh.index;
  const std::vector<int>& corners = mesh.texture_corners;
  if (!mesh.texture_fits())
    return Texture_layout::none;
  vertex_pairs.assign(2 * static_cast<std::size_t>(mesh.vertex_count()), 0.0);
  std::vector<bool> seen(static_cast<std::size_t>(mesh.vertex_count()), false);
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (index[i] == -1)
      continue;
    const std::size_t v = static_cast<std::size_t>(index[i]);
    const double* uv = &mesh.texture_pairs[2 * static_cast<std::size_t>(corners[i])];
    if (!seen[v]) {
      seen[v] = true;
      vertex_pairs[2 * v] = uv[0];
      vertex_pairs[2 * v + 1] = uv[1];
    } else if (!(vertex_pairs[2 * v] == uv[0] && vertex_pairs[2 * v + 1] == uv[1])) {
      return Texture_layout::per_corner;
    }
  }
  return Texture_layout::per_vertex;
}

// One attribute as properties of an element: count values of each record, from stride values
// per record of the array, under the names given.
struct Column {
  const std::vector<double>* values;
  std::size_t stride;
  std::size_t count;
  const char* const* names;
  Type type; // uint8 for colours stored as 0..255
};

Column column(const std::vector<double>& values, std::size_t stride, std::size_t count,
              const char* const* names, bool colour)
{
  const Type type = colour && exact_bytes(values) ? Type::uint8
                    : exact_floats(values)        ? Type::float32
                                                  : Type::float64;
  return Column{&values, stride, count, names, type};
}

// Kept properties of one element, written after the element's own.
struct Kept_element {
  std::string name;
  std::size_t records = 0;
  std::vector<const Mesh_property*> properties;
};

struct Kept_properties {
  Kept_element vertex;
  Kept_element face;
  std::vector<Kept_element> others; // in the order of their first property
};

// Whether a property's values and list lengths fit together.
bool consistent(const Mesh_property& property)
{
  const std::size_t size = Mesh_property::size_of(property.type);
  if (!property.list)
    return property.values.size() % size == 0;
  std::size_t total = 0;
  for (std::uint32_t n : property.counts)
    total += n;
  return total * size == property.values.size();
}

// The properties the file takes: of vertex and face those with a record per vertex or
// polygon and a name the slots do not write, of the other elements those with as many records
// as the element's first; the rest are left out with one warning naming them.
Kept_properties kept_properties(const std::string& path, const std::vector<Mesh_property>& all,
                                std::size_t vertices, std::size_t polygons,
                                const std::vector<std::string>& vertex_names,
                                const std::vector<std::string>& face_names)
{
  Kept_properties kept;
  kept.vertex.records = vertices;
  kept.face.records = polygons;
  std::string left_out;
  for (const Mesh_property& property : all) {
    Kept_element* element = nullptr;
    const std::vector<std::string>* taken = nullptr;
    if (property.element == "vertex") {
      element = &kept.vertex;
      taken = &vertex_names;
    } else if (property.element == "face") {
      element = &kept.face;
      taken = &face_names;
    } else {
      for (Kept_element& other : kept.others)
        if (other.name == property.element)
          element = &other;
      if (element == nullptr && consistent(property)) {
        kept.others.push_back({property.element, property.records(), {}});
        element = &kept.others.back();
      }
    }
    bool fits = element != nullptr && consistent(property) &&
                property.records() == element->records &&
                (taken == nullptr ||
                 std::find(taken->begin(), taken->end(), property.name) == taken->end());
    for (const Mesh_property* other :
         element != nullptr ? element->properties : std::vector<const Mesh_property*>())
      fits = fits && other->name != property.name;
    if (fits)
      element->properties.push_back(&property);
    else
      left_out += (left_out.empty() ? "" : ", ") + property.element + " " + property.name;
  }
  if (!left_out.empty())
    quill_warn("Warning: %s: PLY properties left out, their records no longer fit the mesh: "
               "%s\n",
               path.c_str(), left_out.c_str());
  return kept;
}

// The header lines and the records, in ASCII or in binary little-endian.
class Ply_writer : public Record_writer
{
public:
  Ply_writer(Text_writer& out, bool ascii) : Record_writer(out, ascii) {}

  void properties(const std::vector<Column>& columns)
  {
    for (const Column& c : columns)
      for (std::size_t k = 0; k < c.count; ++k) {
        out.text("property ");
        out.text(type_word(c.type));
        out.text(" ");
        out.text(c.names[k]);
        out.text("\n");
      }
  }

  void values(const std::vector<Column>& columns, std::size_t record)
  {
    for (const Column& c : columns) {
      const double* v = c.values->data() + record * c.stride;
      for (std::size_t k = 0; k < c.count; ++k)
        value(c.type, v[k]);
    }
  }

  // The header line of a kept property.
  void kept_property(const Mesh_property& property)
  {
    out.text("property ");
    if (property.list) {
      out.text("list ");
      out.text(Mesh_property::type_name(property.count_type));
      out.text(" ");
    }
    out.text(Mesh_property::type_name(property.type));
    out.text(" ");
    out.text(property.name);
    out.text("\n");
  }

  // The values of record r of a kept property; start is where its values begin (for a list,
  // in values), advanced past them.
  void kept_values(const Mesh_property& property, std::size_t r, std::size_t& start)
  {
    std::size_t n = 1;
    if (property.list) {
      n = property.counts[r];
      kept_value(static_cast<Type>(property.count_type), n);
    }
    const std::size_t size = size_of(static_cast<Type>(property.type));
    const unsigned char* p = property.values.data() + start * size;
    for (std::size_t j = 0; j < n; ++j, p += size)
      kept_bytes(static_cast<Type>(property.type), p);
    start += n;
  }

private:
  // A list length of the given integer type.
  void kept_value(Type type, std::size_t n)
  {
    unsigned char raw[8];
    with_type(type, [&](auto t) {
      constexpr Type value_type = decltype(t)::value;
      const std::uint32_t bits = static_cast<std::uint32_t>(n);
      if (size_of(value_type) == 1) {
        raw[0] = static_cast<unsigned char>(n);
      } else if (size_of(value_type) == 2) {
        const auto v = static_cast<std::uint16_t>(n);
        std::memcpy(raw, &v, 2);
      } else {
        std::memcpy(raw, &bits, 4);
      }
    });
    kept_bytes(type, raw);
  }

  // One value of the type in host order at p.
  void kept_bytes(Type type, const unsigned char* p)
  {
    const std::size_t size = size_of(type);
    if (!ascii) {
      char raw[8];
      std::memcpy(raw, p, size);
      byte_order::to_little(raw, size);
      out.text(std::string_view(raw, size));
      return;
    }
    separate();
    with_type(type, [&](auto t) {
      constexpr Type value_type = decltype(t)::value;
      if constexpr (value_type == Type::float32) {
        float f;
        std::memcpy(&f, p, 4);
        out.shortest(f);
      } else if constexpr (value_type == Type::float64) {
        double d;
        std::memcpy(&d, p, 8);
        out.shortest(d);
      } else {
        out.integer(load_integer<false>(p, value_type));
      }
    });
  }
};

// What a PLY save writes: the counts, the columns of the vertex and face attributes, the
// texture layout and the kept properties. Its columns point into the mesh and into its own
// vertex_pairs, so it stays where it is made.
struct Written_layout {
  Written_layout(const std::string& path, const Mesh_arrays& mesh);
  Written_layout(const Written_layout&) = delete;
  Written_layout& operator=(const Written_layout&) = delete;

  std::size_t vertex_count = 0, polygon_count = 0;
  // List lengths as int rather than uchar.
  bool wide = false;
  std::vector<Column> vertex_columns, face_columns;
  // One u v per vertex, where the texture layout is per vertex.
  std::vector<double> vertex_pairs;
  Texture_layout texture = Texture_layout::none;
  Type pair_type = Type::float32;
  Kept_properties kept;
};

Written_layout::Written_layout(const std::string& path, const Mesh_arrays& mesh)
{
  static const char* const position_names[] = {"x", "y", "z"};
  static const char* const normal_names[] = {"nx", "ny", "nz"};
  static const char* const colour_names[] = {"red", "green", "blue", "alpha"};
  static const char* const uv_names[] = {"u", "v"};
  vertex_count = static_cast<std::size_t>(mesh.vertex_count());
  std::size_t largest = 0;
  for (std::size_t i = 0, start = 0; i < mesh.index.size(); ++i)
    if (mesh.index[i] == -1) {
      ++polygon_count;
      largest = std::max(largest, i - start);
      start = i + 1;
    }
  // List lengths as uchar unless a polygon has more corners (or a texcoord list more values).
  wide = 2 * largest > 255;

  vertex_columns = {column(mesh.positions, 3, 3, position_names, false)};
  auto attribute = [&](Mesh_arrays::Binding binding, const std::vector<double>& values,
                       std::size_t stride, std::size_t count, const char* const* names,
                       bool colour) {
    const bool vertex = binding == Mesh_arrays::per_vertex;
    if ((vertex || binding == Mesh_arrays::per_polygon) &&
        values.size() == (vertex ? vertex_count : polygon_count) * stride)
      (vertex ? vertex_columns : face_columns)
          .push_back(column(values, stride, count, names, colour));
  };
  attribute(mesh.normal_binding, mesh.normals, 3, 3, normal_names, false);
  attribute(mesh.color_binding, mesh.colors, 4, opaque(mesh.colors) ? 3 : 4, colour_names, true);
  texture = texture_layout(mesh, vertex_pairs);
  if (texture == Texture_layout::per_vertex)
    vertex_columns.push_back(column(vertex_pairs, 2, 2, uv_names, false));
  pair_type = exact_floats(mesh.texture_pairs) ? Type::float32 : Type::float64;
  std::vector<std::string> vertex_names, face_names;
  for (const Column& c : vertex_columns)
    vertex_names.insert(vertex_names.end(), c.names, c.names + c.count);
  for (const Column& c : face_columns)
    face_names.insert(face_names.end(), c.names, c.names + c.count);
  face_names.insert(face_names.end(), {"vertex_indices", "texcoord"});
  kept =
      kept_properties(path, mesh.properties, vertex_count, polygon_count, vertex_names, face_names);
}

} // namespace

bool Ply_format::write(const std::string& path, const Mesh_arrays& mesh, bool ascii)
{
  const Written_layout plan(path, mesh);
  Text_writer out;
  if (!out.open_replace(path))
    return false;
  out.set_readers(mesh.readers);
  Ply_writer ply(out, ascii);
  out.text(ascii ? "ply\nformat ascii 1.0\n" : "ply\nformat binary_little_endian 1.0\n");
  out.text("comment written by Quillmoor\nelement vertex ");
  out.integer(static_cast<long long>(plan.vertex_count));
  out.text("\n");
  ply.properties(plan.vertex_columns);
  for (const Mesh_property* property : plan.kept.vertex.properties)
    ply.kept_property(*property);
  out.text("element face ");
  out.integer(static_cast<long long>(plan.polygon_count));
  out.text(plan.wide ? "\nproperty list int int vertex_indices\n"
                     : "\nproperty list uchar int vertex_indices\n");
  ply.properties(plan.face_columns);
  if (plan.texture == Texture_layout::per_corner) {
    out.text(plan.wide ? "property list int " : "property list uchar ");
    out.text(type_word(plan.pair_type));
    out.text(" texcoord\n");
  }
  // After the face's own, as each record writes them.
  for (const Mesh_property* property : plan.kept.face.properties)
    ply.kept_property(*property);
  for (const Kept_element& element : plan.kept.others) {
    out.text("element ");
    out.text(element.name);
    out.text(" ");
    out.integer(static_cast<long long>(element.records));
    out.text("\n");
    for (const Mesh_property* property : element.properties)
      ply.kept_property(*property);
  }
  out.text("end_header\n");

  std::vector<std::size_t> starts(plan.kept.vertex.properties.size(), 0);
  for (std::size_t v = 0; v < plan.vertex_count; ++v) {
    ply.values(plan.vertex_columns, v);
    for (std::size_t k = 0; k < starts.size(); ++k)
      ply.kept_values(*plan.kept.vertex.properties[k], v, starts[k]);
    ply.end_record();
  }
  std::vector<std::size_t> face_starts(plan.kept.face.properties.size(), 0);
  for (std::size_t i = 0, k = 0; i < mesh.index.size(); ++k) {
    std::size_t end = i;
    while (mesh.index[end] != -1)
      ++end;
    ply.integer(end - i, plan.wide);
    for (std::size_t j = i; j < end; ++j)
      ply.integer(static_cast<std::size_t>(mesh.index[j]), true);
    ply.values(plan.face_columns, k);
    if (plan.texture == Texture_layout::per_corner) {
      ply.integer(2 * (end - i), plan.wide);
      for (std::size_t j = i; j < end; ++j) {
        const std::size_t t = static_cast<std::size_t>(mesh.texture_corners[j]);
        ply.value(plan.pair_type, mesh.texture_pairs[2 * t]);
        ply.value(plan.pair_type, mesh.texture_pairs[2 * t + 1]);
      }
    }
    for (std::size_t p = 0; p < face_starts.size(); ++p)
      ply.kept_values(*plan.kept.face.properties[p], k, face_starts[p]);
    ply.end_record();
    i = end + 1;
  }
  for (const Kept_element& element : plan.kept.others) {
    std::vector<std::size_t> at(element.properties.size(), 0);
    for (std::size_t r = 0; r < element.records; ++r) {
      for (std::size_t p = 0; p < at.size(); ++p)
        ply.kept_values(*element.properties[p], r, at[p]);
      ply.end_record();
    }
  }
  return out.close();
}

} // namespace quillmoor
