// What a PLY header declares: the encoding, the elements with their properties, and where
// the declared values go.
#pragma once

#include "Ply_types.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quillmoor
{
namespace ply
{

// Where a property's values go. The scalar roles number the value slots of one record.
enum Role : unsigned char {
  role_x,
  role_y,
  role_z,
  role_nx,
  role_ny,
  role_nz,
  role_red,
  role_green,
  role_blue,
  role_alpha,
  role_u,
  role_v,
  role_skip,
  role_corners,      // list: the face's vertex indices
  role_corner_pairs, // list: u v per corner of the face
};
constexpr int value_slots = role_skip + 1;

struct Property {
  std::string name;
  Type type = Type::uint8; // of the value, or of the list's items
  bool list = false;
  Type count_type = Type::uint8;
  Role role = role_skip;
  double divisor = 1; // 1, or the type's maximum for an integer colour value
  int kept = -1;      // the Mesh_property it is kept in, or -1
};

struct Element {
  std::string name;
  long long count = 0;
  std::vector<Property> properties;
};

enum class Encoding { ascii, little_endian, big_endian };

// What the reader makes of an element's records: the vertex element's (the first named vertex),
// the face element's (the first named face), or other records, only kept or passed over.
enum class Element_kind { other, vertex, face };

// What the header declares, and where the declared values go.
struct Header {
  // The file, as the messages name it.
  std::string path;
  Encoding encoding = Encoding::ascii;
  std::vector<Element> elements;
  int vertices = -1; // element numbers
  int faces = -1;
  bool vertex_normals = false;
  bool vertex_colours = false;
  bool vertex_texture = false;
  bool face_normals = false;
  bool face_colours = false;
  bool face_texture = false;

  // The header's lines up to end_header; returns where the body starts.
  std::size_t read(std::string_view text);
  // The same for a text read a block at a time: the lines from at, line_number of them read
  // before it, up to end_header (true; at is then where the body starts). Where text ends
  // within the header and more may follow (complete false), false, at the first line not read.
  bool read_lines(std::string_view text, bool complete, std::size_t& at, int& line_number);
  // Gives the properties of the first vertex and the first face element their roles.
  void assign_roles();
  // Numbers the properties no slot takes: of the vertex and face elements, those without a
  // role, and every property of the other elements (an element named vertex or face again
  // is passed over).
  void assign_kept();
  Element_kind kind_of(std::size_t e) const;

private:
  bool has_format = false;

  [[noreturn]] void header_fault(int line) const;
  Property read_property(const std::vector<std::string_view>& words, int line_number) const;
  [[noreturn]] void not_a_type(std::string_view word, int line_number) const;
};

} // namespace ply
} // namespace quillmoor
