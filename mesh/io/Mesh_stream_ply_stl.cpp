// The streaming readers of PLY and STL files: vertex and polygon blocks from the file read a
// block at a time.
#include "common/fail.hpp"
#include "mesh/io/Mesh_stream_parts.hpp"
#include "mesh/io/Ply_header.hpp"
#include "mesh/io/Ply_values.hpp"
#include "mesh/io/Stl_format.hpp"
#include "mesh/io/Text_scanner.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillmoor
{

namespace
{

using namespace mesh_stream;

// PLY: the header through ply::Header, the body's values through ply's sources.

// How reading one record went.
enum class Record { read, short_data, bad_number, negative_list, few_corners, bad_vertex };

// Reads a PLY body as a sequence of records whose place is the pair element, record; read_records
// moves it on and keeps the input standing at the start of that record. The vertex and polygon
// calls differ in the element they first pass to, so a file with other elements before, between or
// after the two is read by the same loop.
class Ply_reader : public Mesh_stream_reader::Format_reader
{
public:
  Ply_reader(const std::string& path, std::size_t block) : path(path), input(path, block)
  {
    header.path = path;
  }

  // The roles can be assigned once the whole header is known, and normals and colors must be set
  // before the first record, since read_record consults them to decide what it appends.
  void open() override
  {
    input.open();
    read_header();
    header.assign_roles();
    normals = header.vertex_normals;
    colors = header.vertex_colours;
    start_body();
  }

  // The header is not parsed again: body, found by read_header, is the offset where the data
  // start. The keep comes first because consume only moves the head and needs those bytes in the
  // buffer.
  void rewind() override
  {
    input.rewind();
    input.keep(body);
    input.consume(body);
    start_body();
  }

  bool read_vertices(Mesh_block& block) override
  {
    block.clear();
    if (vertices_done)
      return false;
    pass_to(header.vertices);
    while (block.positions.empty() && element == header.vertices)
      read_records(block);
    // The element moves on together with its last record, so the block with the last vertices is
    // still returned and it is the next call that gives false.
    vertices_done = element > header.vertices;
    return !block.positions.empty();
  }

  bool read_polygons(Mesh_block& block) override
  {
    // Vertices not yet taken by the caller are read and dropped, so polygons may be asked for
    // directly. Once vertices_done is set this loop ends at its first call.
    Mesh_block passed;
    while (read_vertices(passed)) {
    }
    block.clear();
    if (header.faces < 0 || faces_done)
      return false;
    // With the faces as element 0 and the vertices as element 1, element is 2 once the vertices
    // are read, so the faces are behind. The place is reset by hand and not with start_body, which
    // would clear vertices_done and send the next call through the vertices again.
    if (!faces_begun && element > header.faces) {
      // The faces come before the vertices in the file: read again from the body's start.
      input.rewind();
      input.keep(body);
      input.consume(body);
      element = 0;
      record = 0;
    }
    faces_begun = true;
    pass_to(header.faces);
    while (block.index.empty() && element == header.faces)
      read_records(block);
    faces_done = element > header.faces;
    return !block.index.empty();
  }

private:
  // The header's lines up to end_header; body becomes where the data start.
  void read_header()
  {
    // The position at and line_number carry over from one round to the next, so the scan goes on
    // where it stopped. Nothing is consumed until the header is complete, which keeps at valid as
    // an offset from data() and makes it the offset in the file too.
    std::size_t at = 0;
    int line_number = 0;
    while (!header.read_lines(std::string_view(input.data(), input.size()), input.at_end(), at,
                              line_number))
      input.more();
    body = at;
    input.consume(body);
  }

  // Whether a property is one the blocks do not carry: the vertex element's carry x y z and
  // the normals and colours, the face element's the corners.
  bool more_properties() const override
  {
    // A vertex property counts as carried when it is a single value with a role up to role_alpha,
    // so the roles the blocks hold must stay numbered at or below that one. A list in the vertex
    // element, a single value in the face element or any property of another element makes the
    // answer true.
    for (std::size_t e = 0; e < header.elements.size(); ++e)
      for (const ply::Property& property : header.elements[e].properties) {
        const ply::Element_kind kind = header.kind_of(e);
        if (!(kind == ply::Element_kind::vertex && !property.list &&
              property.role <= ply::role_alpha) &&
            !(kind == ply::Element_kind::face && property.role == ply::role_corners))
          return true;
      }
    return false;
  }

  void start_body()
  {
    element = 0;
    record = 0;
    vertices_done = faces_begun = faces_done = false;
  }

  // Passes over the records of the elements before e.
  void pass_to(int e)
  {
    // The records are parsed and not skipped by size, because a list's length is known only from
    // its count. The checks of read_record therefore apply to passed records as well, and a bad
    // one ends the load.
    Mesh_block passed;
    while (element < e) {
      read_records(passed);
      passed.clear();
    }
  }

  // Records of the current element from the data kept, at least one unless the element is
  // read (then the next element begins).
  void read_records(Mesh_block& block)
  {
    const std::vector<ply::Element>& elements = header.elements;
    while (element < static_cast<int>(elements.size()) && record == elements[element].count) {
      ++element;
      record = 0;
    }
    if (element >= static_cast<int>(elements.size()))
      return;
    const ply::Element& e = elements[element];
    const ply::Element_kind kind = header.kind_of(static_cast<std::size_t>(element));
    const bool ascii = header.encoding == ply::Encoding::ascii;
    // Bytes are reversed when the file's order is not the host's: a big-endian file on a
    // little-endian host gives false != true, so swap is true, while a little-endian file there
    // gives true != true and is read as it stands.
    const bool swap =
        !ascii && (header.encoding == ply::Encoding::little_endian) != ply::host_little_endian;
    bool read_one = false;
    for (;;) {
      const bool final = input.at_end();
      // Text is offered up to its last line end, since a number cut by the end of the buffer, such
      // as 12 of 125, would read as a valid but wrong value. Binary values have known sizes, so
      // all bytes kept can be offered.
      const std::size_t n = ascii ? input.lines() : input.size();
      Record result = Record::read;
      std::size_t used = 0;
      long long bad = 0;
      if (ascii) {
        ply::Ascii_source<false> values{input.data(), input.data() + n};
        result = read_block(values, e, kind, block, used, bad);
      } else if (swap) {
        const auto* start = reinterpret_cast<const unsigned char*>(input.data());
        ply::Binary_source<true> values{start, start + n};
        result = read_block(values, e, kind, block, used, bad);
      } else {
        const auto* start = reinterpret_cast<const unsigned char*>(input.data());
        ply::Binary_source<false> values{start, start + n};
        result = read_block(values, e, kind, block, used, bad);
      }
      // Only whole records are consumed; the bytes of a record cut short stay in the buffer and
      // are read again from its start.
      input.consume(used);
      read_one = read_one || used > 0;
      if (result == Record::read && record == e.count) {
        ++element;
        record = 0;
        return;
      }
      if (result == Record::read && read_one)
        return;
      // A record cut short is an error only when the file has ended. Before that, records already
      // read are handed over first, and more data are fetched only if this call has none, so a
      // record longer than a block gets its bytes over several rounds.
      if (result == Record::short_data && !final) {
        if (read_one)
          return;
        input.more();
        continue;
      }
      if (result == Record::read)
        continue;
      fault(result, e, bad);
    }
  }

  // Records from values up to the element's end, the data's end or a full block; used the
  // bytes they took. A record cut by the data's end is left whole for later (short_data).
  template <typename Values>
  Record read_block(Values& values, const ply::Element& e, ply::Element_kind kind,
                    Mesh_block& block, std::size_t& used, long long& bad)
  {
    const auto* first = values.p;
    while (record < e.count) {
      const auto* start = values.p;
      // A face may have pushed some of its corners before its data run out. Restoring the sizes
      // removes them, and used stops at the record's start, so the second attempt does not leave
      // them twice in the block.
      const Block_sizes sizes(block);
      const Record result = read_record(values, e, kind, block, bad);
      if (result != Record::read) {
        sizes.restore(block);
        used = static_cast<std::size_t>(start - first);
        return result;
      }
      ++record;
      // The limits are tested after a whole record, so a block can pass them by one record. They
      // are 786432 coordinates, which is 262144 vertices, and 1048576 index entries, which is
      // 262144 triangles at three corners and a -1 each.
      if (block.positions.size() >= 3 * vertices_per_block ||
          block.index.size() >= 4 * vertices_per_block)
        break;
    }
    used = static_cast<std::size_t>(values.p - first);
    return Record::read;
  }

  template <typename Values>
  Record read_record(Values& values, const ply::Element& e, ply::Element_kind kind,
                     Mesh_block& block, long long& bad)
  {
    // A property the file lacks keeps its starting value: 0, or 1 for alpha, so colours without
    // alpha are opaque.
    double slots[ply::value_slots] = {};
    slots[ply::role_alpha] = 1;
    for (const ply::Property& property : e.properties) {
      if (!property.list) {
        double value;
        if (!values.number(property.type, value))
          return values.bad_number() ? Record::bad_number : Record::short_data;
        // Stored values are scaled by the property's divisor: with a divisor of 255, a stored 51
        // becomes 0.2.
        slots[property.role] = property.divisor == 1 ? value : value / property.divisor;
        continue;
      }
      long long n;
      if (!values.integer(property.count_type, n))
        return values.bad_number() ? Record::bad_number : Record::short_data;
      if (kind == ply::Element_kind::face && property.role == ply::role_corners) {
        // A negative count is caught here too, so a corner list of length -2 is reported as a face
        // with too few corners and not as a negative list.
        if (n < 3) {
          bad = n;
          return Record::few_corners;
        }
        // A count larger than what is left cannot be met, so the record is given up before any
        // corner is pushed, however large the count is.
        if (static_cast<unsigned long long>(n) > values.left())
          return Record::short_data;
        for (long long j = 0; j < n; ++j) {
          long long v = 0;
          if (!values.integer(property.type, v))
            return values.bad_number() ? Record::bad_number : Record::short_data;
          if (v < 0 || v >= header.elements[static_cast<std::size_t>(header.vertices)].count) {
            bad = v;
            return Record::bad_vertex;
          }
          block.index.push_back(static_cast<int>(v));
        }
        continue;
      }
      if (n < 0)
        return Record::negative_list;
      // The values of other lists are dropped but must still be read, as the next property starts
      // after them.
      for (long long j = 0; j < n; ++j) {
        double value;
        if (!values.number(property.type, value))
          return values.bad_number() ? Record::bad_number : Record::short_data;
      }
    }
    if (kind == ply::Element_kind::vertex) {
      block.positions.insert(block.positions.end(),
                             {slots[ply::role_x], slots[ply::role_y], slots[ply::role_z]});
      if (normals)
        block.normals.insert(block.normals.end(),
                             {slots[ply::role_nx], slots[ply::role_ny], slots[ply::role_nz]});
      if (colors)
        block.colors.insert(block.colors.end(), {slots[ply::role_red], slots[ply::role_green],
                                                 slots[ply::role_blue], slots[ply::role_alpha]});
    } else if (kind == ply::Element_kind::face) {
      block.index.push_back(-1);
    }
    return Record::read;
  }

  // The failed record was never counted, so record is its number, starting from 0 within its
  // element. What falls through to the last message is short_data at the end of the file.
  [[noreturn]] void fault(Record result, const ply::Element& e, long long bad) const
  {
    if (result == Record::few_corners)
      quill_fail("ERROR in PLY file %s: face %lld has %lld corners\n", path.c_str(), record, bad);
    if (result == Record::bad_vertex)
      quill_fail(
          "ERROR in PLY file %s: face %lld uses vertex %lld but the file has %lld vertices\n",
          path.c_str(), record, bad,
          header.elements[static_cast<std::size_t>(header.vertices)].count);
    if (result == Record::negative_list)
      quill_fail("ERROR in PLY file %s: a list in element %.64s record %lld has a negative "
                 "length\n",
                 path.c_str(), e.name.c_str(), record);
    if (result == Record::bad_number)
      quill_fail("ERROR in PLY file %s: a value in element %.64s record %lld is not a number\n",
                 path.c_str(), e.name.c_str(), record);
    quill_fail("ERROR in PLY file %s: the data end inside element %.64s record %lld\n",
               path.c_str(), e.name.c_str(), record);
  }

  static constexpr std::size_t vertices_per_block = std::size_t(1) << 18;

  const std::string path;
  Input input;
  ply::Header header;
  std::size_t body = 0;
  // The element being read and its next record.
  int element = 0;
  long long record = 0;
  bool vertices_done = false, faces_begun = false, faces_done = false;
};

// STL

// The vertex numbers of corner positions, welded as the STL reader welds them: the float bits
// of x y z with -0 taken as 0; a position with a NaN coordinate is never looked up.
class Weld_table
{
public:
  // The number of the position: the one it got first, or next when it is new (or NaN).
  int number(const float* xyz, int next)
  {
    std::uint32_t key[3];
    for (int k = 0; k < 3; ++k) {
      // Adding 0.0f turns -0 into 0 and changes no other number, so the two zeros give the same
      // key when the bits are compared.
      const float value = xyz[k] + 0.0f;
      std::memcpy(&key[k], &value, sizeof value);
      // Without the sign bit, 0x7F800000 is infinity and anything above it a NaN, such as
      // 0x7FC00000. Returning next without storing it makes each NaN corner a vertex of its own.
      if ((key[k] & 0x7FFFFFFFu) > 0x7F800000u)
        return next;
    }
    // At most half of the slots are filled, so the probing below meets an empty slot and ends. The
    // first call finds no slots and makes 1024; the call that finds 512 used makes 2048. This must
    // come before the hash is masked, as the mask depends on the size.
    if (2 * (used + 1) > slots.size())
      grow();
    std::size_t i = hash(key) & (slots.size() - 1);
    for (;; i = (i + 1) & (slots.size() - 1)) {
      Slot& slot = slots[i];
      if (slot.vertex < 0) {
        std::memcpy(slot.key, key, sizeof key);
        slot.vertex = next;
        ++used;
        return next;
      }
      if (std::memcmp(slot.key, key, sizeof key) == 0)
        return slot.vertex;
    }
  }

private:
  struct Slot {
    std::uint32_t key[3];
    std::int32_t vertex = -1;
  };

  static std::size_t hash(const std::uint32_t* key)
  {
    std::uint64_t h = key[0] * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + key[1] * 0xBF58476D1CE4E5B9ull;
    h ^= (h >> 31) + key[2] * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }

  // Sizes start at 1024 and double, staying powers of two, which the masks need. Stored keys are
  // distinct, so moving them needs an empty slot and no comparison.
  void grow()
  {
    std::vector<Slot> old(std::max<std::size_t>(1024, 2 * slots.size()));
    old.swap(slots);
    for (const Slot& slot : old)
      if (slot.vertex >= 0) {
        std::size_t i = hash(slot.key) & (slots.size() - 1);
        while (slots[i].vertex >= 0)
          i = (i + 1) & (slots.size() - 1);
        slots[i] = slot;
      }
  }

  std::vector<Slot> slots;
  std::size_t used = 0;
};

// Reads the file twice, as the vertices come from welding the corners of all facets: one pass
// gives the new positions, the next the polygons of their numbers. Both number the corners through
// welds, which is kept between them. After pass_facets a single pass gives polygons and positions
// together.
class Stl_reader : public Mesh_stream_reader::Format_reader
{
public:
  Stl_reader(const std::string& path, std::size_t block) : path(path), input(path, block) {}

  void open() override
  {
    input.open();
    const unsigned long long size = input.file_size();
    input.keep(84);
    // Leading white space may fill the first 84 bytes, and the first word is needed to tell text
    // from binary, so reading goes on until something else is met.
    while (input.size() < size && starts_white() && input.more()) {
    }
    std::uint32_t facets = 0;
    if (input.size() >= 84) {
      facets = byte_order::load_little<std::uint32_t>(
          reinterpret_cast<const unsigned char*>(input.data()) + 80);
    }
    const bool solid = Stl_format::starts_with_solid(std::string_view(input.data(), input.size()));
    // An exact size decides for binary even if the header begins with solid: two facets give 84 +
    // 100 = 184 bytes. Without solid a longer file is binary too, and the bytes after its last
    // facet are not read. The 50ull keeps the product from wrapping at 32 bits.
    if ((size >= 84 && 84 + 50ull * facets == size) || (!solid && size >= 84)) {
      binary = true;
      facet_count = facets;
      // The facet named is the first incomplete one, counted from 0: with 150 bytes and a count of
      // 2, (150 - 84) / 50 is 1.
      if (84 + 50ull * facets > size)
        quill_fail("ERROR in STL file %s: the binary body ends within facet %llu of %llu\n",
                   path.c_str(), (size - 84) / 50, static_cast<unsigned long long>(facets));
    } else if (!solid) {
      quill_fail("ERROR in STL file %s: neither an ASCII file (solid ...) nor a binary one (84 + "
                 "50 n bytes)\n",
                 path.c_str());
    }
    start();
  }

  void rewind() override
  {
    input.rewind();
    start();
  }

  void pass_facets() override { facets_only = true; }

  bool read_vertices(Mesh_block& block) override
  {
    block.clear();
    if (phase != Phase::vertices)
      return false;
    if (facets_only) {
      phase = Phase::polygons;
      return false;
    }
    read(block, true);
    if (done) {
      phase = Phase::polygons;
      input.rewind();
      // Calling start_reading and not start keeps the phase at polygons; start would set it back
      // to vertices and repeat the first pass.
      start_reading();
    }
    // The block can be empty while the result is true, for instance when every corner just read
    // was welded to an earlier one. A caller must go on until false and not stop at an empty
    // block.
    return !block.positions.empty() || phase == Phase::vertices;
  }

  bool read_polygons(Mesh_block& block) override
  {
    Mesh_block passed;
    while (read_vertices(passed)) {
    }
    block.clear();
    if (phase != Phase::polygons)
      return false;
    read(block, false);
    if (done)
      phase = Phase::ended;
    return !block.index.empty() || phase == Phase::polygons;
  }

private:
  enum class Phase { vertices, polygons, ended };

  bool starts_white() const
  {
    for (std::size_t i = 0; i < input.size(); ++i)
      if (!Text_scanner::is_space(input.data()[i]))
        return false;
    return true;
  }

  void start()
  {
    phase = Phase::vertices;
    start_reading();
  }

  // Begins a pass over the facets. The weld table is deliberately not cleared: next_vertex counts
  // up from 0 again over the same corners, so each position gets its number from the pass before.
  void start_reading()
  {
    done = false;
    next_vertex = 0;
    facets_read = 0;
    lines_before = 0;
    opened = false;
    after_solid = false;
    if (binary) {
      input.keep(84);
      input.consume(84);
    }
  }

  // One facet's corners: as new vertices (vertex pass), or as a polygon of their numbers.
  void corners(const float* xyz, int n, bool vertices, Mesh_block& block)
  {
    if (facets_only) {
      const std::size_t first = block.positions.size();
      block.positions.insert(block.positions.end(), xyz, xyz + 3 * n);
      // A corner at a position with a zero coordinate takes the signs of the first corner
      // there, as welding gives it (0 and -0 are one position).
      for (int c = 0; c < n; ++c) {
        const float* p = xyz + 3 * c;
        if (p[0] != 0 && p[1] != 0 && p[2] != 0)
          continue;
        const int next = static_cast<int>(zero_corners.size() / 3);
        const int v = zero_welds.number(p, next);
        if (v == next)
          zero_corners.insert(zero_corners.end(), p, p + 3);
        // If (0, 1, 2) came first, a later (-0, 1, 2) is given out as (0, 1, 2). Corners with no
        // zero coordinate skip this, as equal positions then have equal bits.
        for (int k = 0; k < 3; ++k)
          block.positions[first + 3 * c + k] = zero_corners[3 * static_cast<std::size_t>(v) + k];
      }
      // The numbers are those of the corners within this block: after a second triangle the block
      // has 6 positions, so its corners are 3, 4 and 5.
      for (int c = 0; c < n; ++c)
        block.index.push_back(static_cast<int>(block.positions.size() / 3) - n + c);
      block.index.push_back(-1);
      return;
    }
    for (int c = 0; c < n; ++c) {
      const float* p = xyz + 3 * c;
      const int v = welds.number(p, next_vertex);
      // Equality means the corner is met for the first time in this pass, since earlier ones have
      // smaller numbers. Corners A, B, NaN, A give 0, 1, 2, 0 in both passes: in the second the
      // table returns 0 and 1 for A and B, which still advance next_vertex, so the NaN gets 2
      // again.
      if (v == next_vertex) {
        if (next_vertex == INT_MAX)
          quill_fail("ERROR in STL file %s: more facets than a mesh holds\n", path.c_str());
        ++next_vertex;
        if (vertices)
          block.positions.insert(block.positions.end(), {p[0], p[1], p[2]});
      }
      if (!vertices)
        block.index.push_back(v);
    }
    if (!vertices)
      block.index.push_back(-1);
  }

  void read(Mesh_block& block, bool vertices)
  {
    if (binary)
      read_binary(block, vertices);
    else
      read_ascii(block, vertices);
  }

  void read_binary(Mesh_block& block, bool vertices)
  {
    if (facets_read == facet_count) {
      done = true;
      return;
    }
    input.keep(50);
    std::size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    // Takes the whole facets kept; one cut by the end of the buffer waits for the next call.
    for (; facets_read < facet_count && input.size() - used >= 50; ++facets_read, used += 50) {
      float xyz[9];
      for (int k = 0; k < 9; ++k)
        xyz[k] = byte_order::load_little<float>(p + used + 12 + 4 * k);
      corners(xyz, 3, vertices, block);
    }
    input.consume(used);
    done = facets_read == facet_count;
  }

  // ASCII: one step reads the solid line, an endsolid (and the solid after it) or a facet.
  void read_ascii(Mesh_block& block, bool vertices)
  {
    const char* expected = nullptr;
    Block_sizes sizes(block);
    int vertex_before = next_vertex;
    long long lines_saved = lines_before;
    bool opened_saved = opened, after_solid_saved = after_solid;
    const Step result = scan_lines(
        input,
        [&](Text_scanner& in) {
          // The state is saved before each step, because scan_lines may undo a step and take it
          // again over more lines. The weld tables need no undoing: the repeated step starts from
          // the same next_vertex and finds its positions under the numbers they got the first
          // time.
          sizes = Block_sizes(block);
          vertex_before = next_vertex;
          lines_saved = lines_before;
          opened_saved = opened;
          after_solid_saved = after_solid;
          const char* start = in.position();
          const Step step = facet_step(in, block, vertices, expected);
          if (step == Step::fault)
            fault_line = lines_before + std::count(start, fault_word, '\n') + 1;
          else
            lines_before += std::count(start, in.position(), '\n');
          return step;
        },
        [&] {
          sizes.restore(block);
          next_vertex = vertex_before;
          lines_before = lines_saved;
          opened = opened_saved;
          after_solid = after_solid_saved;
        });
    if (result == Step::fault) {
      if (fault_at_end)
        quill_fail("ERROR in STL file %s: the file ends where %s is expected\n", path.c_str(),
                   expected);
      quill_fail("ERROR in STL file %s: line %lld: %s expected\n", path.c_str(), fault_line,
                 expected);
    }
    done = result == Step::end;
  }

  // The next word; false at the end of the text. Where it begins (or the end) is kept for
  // the line of a fault.
  bool word(Text_scanner& in, std::string_view& w)
  {
    const bool found = in.next_token(w);
    fault_word = found ? w.data() : in.position();
    fault_at_end = !found;
    return found;
  }

  // Passes the rest of the line (a solid's name), up to its line end.
  static void pass_line(Text_scanner& in)
  {
    // The name is passed unread, so words such as facet in it are not taken for keywords.
    in.seek(Text_scanner::line_end(in.position(), in.position() + in.remaining()));
  }

  bool number(Text_scanner& in, float& value)
  {
    std::string_view w;
    if (!word(in, w))
      return false;
    // std::from_chars accepts no leading plus sign, so it is skipped here; a lone + is left in
    // place and fails.
    const char* first = w.data() + (w[0] == '+' && w.size() > 1);
    const char* last = w.data() + w.size();
    if (Plain_decimal::convert(first, last, value) == last)
      return true;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ptr != last ||
        (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
      return false;
    // Out of range, std::from_chars leaves value unchanged, so strtof supplies the limit: 1e50
    // becomes infinity and 1e-60 becomes 0.
    if (result.ec == std::errc::result_out_of_range)
      value = std::strtof(std::string(first, last).c_str(), nullptr);
    return true;
  }

  Step facet_step(Text_scanner& in, Mesh_block& block, bool vertices, const char*& expected)
  {
    auto fault = [&](const char* what) {
      expected = what;
      return Step::fault;
    };
    std::string_view w;
    if (!opened) {
      if (!word(in, w) || !Stl_format::same_word(w, "solid"))
        return fault("solid");
      pass_line(in);
      opened = true;
      return Step::next;
    }
    // The text may end only after an endsolid. Several solids in a row are accepted, and their
    // facets go on in the same numbering, giving one mesh.
    if (!word(in, w))
      return after_solid ? Step::end : fault("endsolid");
    if (Stl_format::same_word(w, "endsolid")) {
      pass_line(in);
      after_solid = true;
      return Step::next;
    }
    if (after_solid) {
      if (!Stl_format::same_word(w, "solid"))
        return fault("solid");
      pass_line(in);
      after_solid = false;
      return Step::next;
    }
    if (!Stl_format::same_word(w, "facet"))
      return fault("facet or endsolid");
    if (!word(in, w) || !Stl_format::same_word(w, "normal"))
      return fault("normal");
    float value;
    // The normal is not kept, but its three values must still be numbers.
    for (int k = 0; k < 3; ++k)
      if (!number(in, value))
        return fault("a number");
    if (!word(in, w) || !Stl_format::same_word(w, "outer"))
      return fault("outer");
    if (!word(in, w) || !Stl_format::same_word(w, "loop"))
      return fault("loop");
    std::vector<float>& xyz = corner_values;
    xyz.clear();
    for (;;) {
      if (!word(in, w))
        return fault("vertex or endloop");
      if (Stl_format::same_word(w, "endloop"))
        break;
      if (!Stl_format::same_word(w, "vertex"))
        return fault("vertex or endloop");
      for (int k = 0; k < 3; ++k) {
        if (!number(in, value))
          return fault("a number");
        xyz.push_back(value);
      }
    }
    // Nine values make three corners. A loop may have more, and the facet then becomes one polygon
    // with that many corners.
    if (xyz.size() < 9)
      return fault("a third vertex");
    if (!word(in, w) || !Stl_format::same_word(w, "endfacet"))
      return fault("endfacet");
    // The corners are passed on only after endfacet, so a facet that is faulty or cut short has
    // added nothing to the block or the weld tables.
    corners(xyz.data(), static_cast<int>(xyz.size() / 3), vertices, block);
    return Step::next;
  }

  const std::string path;
  Input input;
  bool binary = false, facets_only = false;
  std::uint32_t facet_count = 0, facets_read = 0;
  Phase phase = Phase::vertices;
  bool done = false;
  Weld_table welds;
  int next_vertex = 0;
  // Passing facets: the positions with a zero coordinate, as first met.
  Weld_table zero_welds;
  std::vector<float> zero_corners;
  // ASCII reading: the solid line read, an endsolid last read, the lines before the step, and
  // where a fault stands.
  bool opened = false, after_solid = false;
  long long lines_before = 0, fault_line = 0;
  const char* fault_word = nullptr;
  bool fault_at_end = false;
  std::vector<float> corner_values;
};

} // namespace

namespace mesh_stream
{

// Making a reader does not touch the file; open() must be called before any block is read.
Reader ply_reader(const std::string& path, std::size_t block)
{
  return std::make_unique<Ply_reader>(path, block);
}

Reader stl_reader(const std::string& path, std::size_t block)
{
  return std::make_unique<Stl_reader>(path, block);
}

} // namespace mesh_stream

} // namespace quillmoor
