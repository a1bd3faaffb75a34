// The PLY body readers: ascii and binary elements into mesh arrays, on several threads where
// the body is large.
#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "common/progress.hpp"
#include "mesh/io/Plain_decimal.hpp"
#include "mesh/io/Ply_columns.hpp"
#include "mesh/io/Ply_format.hpp"
#include "mesh/io/Ply_header.hpp"
#include "mesh/io/Ply_values.hpp"
#include "mesh/io/Text_scanner.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace quillmoor
{

namespace
{

using namespace ply;

// Binary elements of at least this many bytes per part are read on several threads: files
// under 1 MiB are read by one.
constexpr std::size_t least_bytes_per_part = std::size_t(1) << 19;

class Ply_reader : Header
{
public:
  Ply_reader(const std::string& file, const Text_scanner& in, Mesh_arrays& mesh)
      : in(in), mesh(mesh)
  {
    path = file;
  }
  // A reader of a part of the body of the file whole has read the header of, into arrays of
  // the part's own.
  Ply_reader(const Ply_reader& whole, Mesh_arrays& part_mesh)
      : Header(whole), in(whole.in), mesh(part_mesh), part(true), exact(whole.exact)
  {
    declare_kept();
  }

  // The whole file, read into in; returns the header's encoding word.
  const char* read()
  {
    const std::string_view bytes = in.bytes();
    exact = in.precision() == Read_precision::exact;
    const std::size_t body = Header::read(bytes);
    assign_roles();
    assign_kept();
    declare_kept();
    const char* text_start = bytes.data() + body;
    const char* text_end = bytes.data() + bytes.size();
    const auto* start = reinterpret_cast<const unsigned char*>(text_start);
    const auto* end = reinterpret_cast<const unsigned char*>(text_end);
    if (encoding == Encoding::ascii) {
      if (!read_ascii_in_parts(text_start, text_end)) {
        mesh = Mesh_arrays();
        declare_kept();
        Ascii_source<false> source{text_start, text_end, exact};
        read_body(source);
      }
    } else if ((encoding == Encoding::little_endian) == host_little_endian) {
      Binary_source<false> source{start, end};
      read_body(source);
    } else {
      Binary_source<true> source{start, end};
      read_body(source);
    }
    if (vertex_texture)
      mesh.texture_corners = mesh.index;
    return encoding == Encoding::ascii           ? "ascii"
           : encoding == Encoding::little_endian ? "binary_little_endian"
                                                 : "binary_big_endian";
  }

private:
  // The kept properties, empty, in the mesh.
  void declare_kept()
  {
    mesh.properties.clear();
    for (const Element& element : elements)
      for (const Property& property : element.properties)
        if (property.kept >= 0) {
          Mesh_property kept;
          kept.element = element.name;
          kept.name = property.name;
          kept.type = static_cast<Ply_type>(property.type);
          kept.list = property.list;
          kept.count_type = static_cast<Ply_type>(property.count_type);
          mesh.properties.push_back(std::move(kept));
        }
  }

  // Appends value, read as a number, in the kept property's type.
  void keep_value(int kept, Type type, double value)
  {
    std::vector<unsigned char>& values = mesh.properties[static_cast<std::size_t>(kept)].values;
    with_type(type, [&](auto t) {
      constexpr Type value_type = decltype(t)::value;
      using Value = std::conditional_t<
          value_type == Type::float64, double,
          std::conditional_t<
              value_type == Type::float32, float,
              std::conditional_t<
                  value_type == Type::int8, std::int8_t,
                  std::conditional_t<
                      value_type == Type::uint8, std::uint8_t,
                      std::conditional_t<
                          value_type == Type::int16, std::int16_t,
                          std::conditional_t<value_type == Type::uint16, std::uint16_t,
                                             std::conditional_t<value_type == Type::int32,
                                                                std::int32_t, std::uint32_t>>>>>>>;
      Value v;
      // An ASCII value beyond the type saturates at its end.
      if constexpr (std::is_integral_v<Value>)
        v = value <= std::numeric_limits<Value>::lowest() ? std::numeric_limits<Value>::lowest()
            : value >= std::numeric_limits<Value>::max()  ? std::numeric_limits<Value>::max()
                                                          : static_cast<Value>(value);
      else
        v = static_cast<Value>(value);
      unsigned char raw[sizeof v];
      std::memcpy(raw, &v, sizeof v);
      values.insert(values.end(), raw, raw + sizeof v);
    });
  }

  void set_bindings()
  {
    if (vertex_normals)
      mesh.normal_binding = Mesh_arrays::per_vertex;
    else if (face_normals)
      mesh.normal_binding = Mesh_arrays::per_polygon;
    if (vertex_colours)
      mesh.color_binding = Mesh_arrays::per_vertex;
    else if (face_colours)
      mesh.color_binding = Mesh_arrays::per_polygon;
  }

  template <typename Source> void read_body(Source& source)
  {
    set_bindings();
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const Element& element = elements[e];
      if (element.properties.empty())
        continue;
      const Element_kind kind = kind_of(e);
      long long read = 0;
      if constexpr (!std::is_same_v<Source, Ascii_source<false>>) {
        if (kind == Element_kind::vertex)
          read = read_fixed_vertices(source, element);
        else if (kind == Element_kind::face)
          read = read_listed_faces(source, element);
      }
      if (read == element.count)
        continue;
      reserve(element, kind, source.left());
      read_records(kind, source, element, read, element.count);
    }
  }

  template <typename Source>
  void read_records(Element_kind kind, Source& source, const Element& element, long long first,
                    long long last)
  {
    if (kind == Element_kind::vertex)
      read_records<Element_kind::vertex>(source, element, first, last);
    else if (kind == Element_kind::face)
      read_records<Element_kind::face>(source, element, first, last);
    else
      read_records<Element_kind::other>(source, element, first, last);
  }

  // An ASCII body of 1 MiB or more, on several threads, read in parts of whole lines on the
  // rule that each record is one line (as writers put them): a first pass counts the lines
  // that hold values in each part, which tells the element and record each part begins with.
  // False when the body is read by one thread, or breaks the rule, or holds a fault (then the
  // mesh arrays are left to be emptied and the body read as one stream of values, which gives
  // the first fault in file order).
  bool read_ascii_in_parts(const char* first, const char* last)
  {
    const int parts = Text_scanner::reading_parts(first, last);
    if (parts <= 1)
      return false;
    const std::vector<const char*> starts = Text_scanner::line_parts(first, last, parts);
    std::vector<long long> lines_before(static_cast<std::size_t>(parts) + 1, 0);
    Thread_pool::run(parts, [&](int p) {
      lines_before[static_cast<std::size_t>(p) + 1] =
          data_lines(starts[static_cast<std::size_t>(p)], starts[static_cast<std::size_t>(p) + 1]);
    });
    for (std::size_t p = 0; p < static_cast<std::size_t>(parts); ++p)
      lines_before[p + 1] += lines_before[p];
    const long long lines = lines_before.back();
    // The line each element's records begin on; the body must hold a line for every record.
    std::vector<long long> element_start(elements.size() + 1, 0);
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const long long count = elements[e].properties.empty() ? 0 : elements[e].count;
      if (count > lines - element_start[e])
        return false;
      element_start[e + 1] = element_start[e] + count;
    }
    std::vector<Mesh_arrays> read(static_cast<std::size_t>(parts));
    const bool whole = run_parts(parts, [&](int p) {
      const std::size_t part_number = static_cast<std::size_t>(p);
      Ply_reader reader(*this, read[part_number]);
      Ascii_source<true> source{starts[part_number], starts[part_number + 1], exact};
      // Past the blank lines the part may begin with (a value there is left in place).
      source.end_record();
      for (std::size_t e = 0; e < elements.size(); ++e) {
        const long long from = std::max(lines_before[part_number], element_start[e]);
        const long long to = std::min(lines_before[part_number + 1], element_start[e + 1]);
        if (from >= to)
          continue;
        reader.reserve_records(kind_of(e), static_cast<std::size_t>(to - from));
        reader.read_records(kind_of(e), source, elements[e], from - element_start[e],
                            to - element_start[e]);
      }
    });
    return whole && join_parts(read);
  }

  // The arrays the parts read, one after the other; false when the index has more entries
  // than a mesh holds.
  bool join_parts(std::vector<Mesh_arrays>& read)
  {
    const std::size_t parts = read.size();
    std::vector<std::size_t> offsets[6];
    std::vector<double> Mesh_arrays::*const values[] = {&Mesh_arrays::positions,
                                                        &Mesh_arrays::normals, &Mesh_arrays::colors,
                                                        &Mesh_arrays::texture_pairs};
    std::vector<int> Mesh_arrays::*const numbers[] = {&Mesh_arrays::index,
                                                      &Mesh_arrays::texture_corners};
    auto size_joined = [&](auto array, std::vector<std::size_t>& at) {
      at.assign(parts + 1, 0);
      for (std::size_t p = 0; p < parts; ++p)
        at[p + 1] = at[p] + (read[p].*array).size();
      Mesh_arrays::reserve_in_huge_pages(mesh.*array, at.back());
      (mesh.*array).resize(at.back());
    };
    std::size_t entries = 0;
    for (const Mesh_arrays& part : read)
      entries += part.index.size();
    if (entries > static_cast<std::size_t>(INT_MAX))
      return false;
    for (int a = 0; a < 4; ++a)
      size_joined(values[a], offsets[a]);
    for (int a = 0; a < 2; ++a)
      size_joined(numbers[a], offsets[4 + a]);
    set_bindings();
    for (std::size_t k = 0; k < mesh.properties.size(); ++k)
      for (Mesh_arrays& part : read) {
        const Mesh_property& from = part.properties[k];
        Mesh_property& to = mesh.properties[k];
        to.values.insert(to.values.end(), from.values.begin(), from.values.end());
        to.counts.insert(to.counts.end(), from.counts.begin(), from.counts.end());
      }
    Thread_pool::run(static_cast<int>(parts), [&](int part) {
      const std::size_t p = static_cast<std::size_t>(part);
      for (int a = 0; a < 4; ++a)
        std::copy((read[p].*values[a]).begin(), (read[p].*values[a]).end(),
                  (mesh.*values[a]).begin() + static_cast<std::ptrdiff_t>(offsets[a][p]));
      std::copy(read[p].index.begin(), read[p].index.end(),
                mesh.index.begin() + static_cast<std::ptrdiff_t>(offsets[4][p]));
      // The part numbered the texture pairs of its corners from its own first pair.
      const int first_pair = static_cast<int>(offsets[3][p] / 2);
      std::transform(read[p].texture_corners.begin(), read[p].texture_corners.end(),
                     mesh.texture_corners.begin() + static_cast<std::ptrdiff_t>(offsets[5][p]),
                     [first_pair](int pair) { return pair == -1 ? -1 : pair + first_pair; });
      read[p] = Mesh_arrays();
    });
    return true;
  }

  // Binary vertex records of scalar properties only (the usual layout) are all of one size,
  // so that record i is found directly: they are decoded in parts, on several threads for a
  // large element, straight into the arrays sized once. Returns the records read (those the
  // data hold), or 0 for a layout with lists, left to read_records.
  template <bool swap>
  long long read_fixed_vertices(Binary_source<swap>& source, const Element& element)
  {
    std::vector<Field> fields;
    std::size_t size = 0;
    for (const Property& property : element.properties) {
      if (property.list)
        return 0;
      fields.push_back(
          {size, property.type, property.role, property.divisor, false, property.kept});
      size += size_of(property.type);
    }
    const std::size_t n = std::min(static_cast<std::size_t>(element.count), source.left() / size);
    const std::vector<Raw_column> raw = add_raw_columns(fields, n);
    std::vector<Value_column> columns;
    add_columns(columns, mesh.positions, n, fields, role_x, 3);
    if (vertex_normals)
      add_columns(columns, mesh.normals, n, fields, role_nx, 3);
    if (vertex_colours)
      add_columns(columns, mesh.colors, n, fields, role_red, 4);
    if (vertex_texture)
      add_columns(columns, mesh.texture_pairs, n, fields, role_u, 2);
    const unsigned char* records = source.p;
    const int parts = Thread_pool::parts(n * size, least_bytes_per_part);
    const bool reported = Progress_task::reports_here();
    Thread_pool::run(parts, [&](int p) {
      const std::size_t first = Thread_pool::part_start(n, parts, p);
      const std::size_t last = Thread_pool::part_start(n, parts, p + 1);
      // In blocks that stay in the cache while each column is taken from them.
      constexpr std::size_t block = 1024;
      for (std::size_t r = first; r < last; r += block) {
        for (const Value_column& column : columns)
          decode_column<swap>(column, records + r * size, size, r, std::min(block, last - r), 0);
        for (const Raw_column& column : raw)
          copy_column<swap>(column, records + r * size, size, r, std::min(block, last - r), 0);
      }
      if (reported)
        Progress_task::advance(static_cast<double>((last - first) * size));
    });
    if (reported)
      Progress_task::cancel_point();
    source.p += n * size;
    return static_cast<long long>(n);
  }

  // Sizes the kept properties of fields to n records; their columns.
  std::vector<Raw_column> add_raw_columns(const std::vector<Field>& fields, std::size_t n)
  {
    std::vector<Raw_column> raw;
    for (const Field& field : fields)
      if (field.kept >= 0) {
        std::vector<unsigned char>& values =
            mesh.properties[static_cast<std::size_t>(field.kept)].values;
        Mesh_arrays::reserve_in_huge_pages(values, n * size_of(field.type));
        values.resize(n * size_of(field.type));
        raw.push_back({values.data(), &field});
      }
    return raw;
  }

  // The kept properties of fields cut to n records.
  void cut_raw_columns(const std::vector<Field>& fields, std::size_t n)
  {
    for (const Field& field : fields)
      if (field.kept >= 0)
        mesh.properties[static_cast<std::size_t>(field.kept)].values.resize(n *
                                                                            size_of(field.type));
  }

  // Sizes values to n records of count values and adds a column for each value: from the last
  // field with its role, or the constant 0 when there is none (1 for alpha).
  static void add_columns(std::vector<Value_column>& columns, std::vector<double>& values,
                          std::size_t n, const std::vector<Field>& fields, Role first, int count)
  {
    Mesh_arrays::reserve_in_huge_pages(values, static_cast<std::size_t>(count) * n);
    values.resize(static_cast<std::size_t>(count) * n);
    for (int k = 0; k < count; ++k) {
      Value_column column{values.data(), static_cast<std::size_t>(k),
                          static_cast<std::size_t>(count), nullptr,
                          first + k == role_alpha ? 1.0 : 0.0};
      for (const Field& field : fields)
        if (field.role == first + k)
          column.field = &field;
      columns.push_back(column);
    }
  }

  // Binary face records whose one list is the corners, beside any scalar properties (the
  // usual layout), read in parts into the index and the per-face arrays sized once: first as
  // records of the first record's size, which are found directly, then, from the first
  // record of another size, through a pass that finds where each block of records begins.
  // The parts read only records that pass the size checks of read_records and check their
  // vertices; the first fault in file order is reported. Returns the records read;
  // read_records reads the rest, which begins with a fault.
  template <bool swap>
  long long read_listed_faces(Binary_source<swap>& source, const Element& element)
  {
    Face_layout layout;
    std::size_t size = 0;
    for (const Property& property : element.properties) {
      if (property.list && property.role != role_corners)
        return 0;
      if (property.list) {
        layout.count_type = property.count_type;
        layout.index_type = property.type;
        layout.before = size;
        layout.fields_before = layout.fields.size();
        size = 0;
        continue;
      }
      layout.fields.push_back(
          {size, property.type, property.role, property.divisor, false, property.kept});
      size += size_of(property.type);
    }
    layout.after = size;
    for (std::size_t f = layout.fields_before; f < layout.fields.size(); ++f)
      layout.fields[f].after_list = true;
    const std::size_t least = layout.fixed() + 3 * size_of(layout.index_type);
    const std::size_t most =
        std::min(static_cast<std::size_t>(element.count), source.left() / least);
    std::vector<Value_column> columns;
    if (face_normals)
      add_columns(columns, mesh.normals, most, layout.fields, role_nx, 3);
    if (face_colours)
      add_columns(columns, mesh.colors, most, layout.fields, role_red, 4);
    Mesh_arrays::reserve_in_huge_pages(mesh.index, 4 * most);
    const std::vector<Raw_column> raw = add_raw_columns(layout.fields, most);

    std::size_t done = read_uniform_faces(source, layout, columns, raw, most);
    if (done < most)
      done += read_varied_faces(source, layout, columns, raw, done, most);
    cut_raw_columns(layout.fields, done);
    if (face_normals)
      mesh.normals.resize(3 * done);
    if (face_colours)
      mesh.colors.resize(4 * done);
    return static_cast<long long>(done);
  }

  // The faces from the first, as records of the first one's size, up to the first record of
  // another size; returns how many.
  template <bool swap>
  std::size_t read_uniform_faces(Binary_source<swap>& source, const Face_layout& layout,
                                 const std::vector<Value_column>& columns,
                                 const std::vector<Raw_column>& raw, std::size_t most)
  {
    if (most == 0)
      return 0;
    const long long corners = load_integer<swap>(source.p + layout.before, layout.count_type);
    if (corners < 3 || corners > INT_MAX / 2)
      return 0;
    const std::size_t n = static_cast<std::size_t>(corners);
    const std::size_t list = layout.before + size_of(layout.count_type);
    const std::size_t size = layout.fixed() + n * size_of(layout.index_type);
    // Record r ends at index entry (r + 1) (n + 1), which must stay within INT_MAX.
    const std::size_t records =
        std::min({most, source.left() / size, static_cast<std::size_t>(INT_MAX) / (n + 1)});
    mesh.index.resize((n + 1) * records);
    const unsigned char* start = source.p;
    const int parts = Thread_pool::parts(records * size, least_bytes_per_part);
    std::vector<Face_run> results(static_cast<std::size_t>(parts));
    const bool reported = Progress_task::reports_here();
    Thread_pool::run(parts, [&](int p) {
      const std::size_t first = Thread_pool::part_start(records, parts, p);
      Face_run& result = results[static_cast<std::size_t>(p)];
      result.end = Thread_pool::part_start(records, parts, p + 1);
      with_integer_types(
          layout.count_type, layout.index_type, [&](auto count_type, auto index_type) {
            const unsigned char* record = start + first * size;
            int* index = mesh.index.data() + first * (n + 1);
            for (std::size_t r = first; r < result.end; ++r, record += size, index += n + 1) {
              if (load_integer<swap>(record + layout.before, count_type.value) != corners) {
                result.end = r;
                result.other_size = true;
                break;
              }
              if (!decode_corners<swap>(record + list, n, index_type, index, result)) {
                result.end = r;
                break;
              }
            }
          });
      for (const Value_column& column : columns)
        decode_column<swap>(column, start + first * size, size, first, result.end - first,
                            list + n * size_of(layout.index_type));
      for (const Raw_column& column : raw)
        copy_column<swap>(column, start + first * size, size, first, result.end - first,
                          list + n * size_of(layout.index_type));
      if (reported)
        Progress_task::advance(static_cast<double>((result.end - first) * size));
    });
    if (reported)
      Progress_task::cancel_point();
    const std::size_t done = faces_done(results, records);
    mesh.index.resize((n + 1) * done);
    source.p += done * size;
    return done;
  }

  // The faces from record first, of any sizes, up to the first that does not pass the size
  // checks; returns how many.
  template <bool swap>
  std::size_t read_varied_faces(Binary_source<swap>& source, const Face_layout& layout,
                                const std::vector<Value_column>& columns,
                                const std::vector<Raw_column>& raw, std::size_t first,
                                std::size_t most)
  {
    const std::size_t list = layout.before + size_of(layout.count_type);
    const std::size_t index_size = size_of(layout.index_type);
    // Where each block of records begins, in the data and in the index, found by one pass
    // that checks the records' sizes.
    constexpr std::size_t block = 4096;
    struct Block_start {
      const unsigned char* record;
      std::size_t entry;
    };
    std::vector<Block_start> blocks;
    const unsigned char* p = source.p;
    std::size_t entries = mesh.index.size();
    std::size_t records = 0;
    for (; first + records < most; ++records) {
      if (records % block == 0)
        blocks.push_back({p, entries});
      const std::size_t left = static_cast<std::size_t>(source.end - p);
      if (left < layout.fixed())
        break;
      const long long n = load_integer<swap>(p + layout.before, layout.count_type);
      if (!corner_count_fits(n, (left - layout.fixed()) / index_size, entries))
        break;
      entries += static_cast<std::size_t>(n) + 1;
      p += layout.fixed() + static_cast<std::size_t>(n) * index_size;
    }
    mesh.index.resize(entries);
    const std::size_t block_count = (records + block - 1) / block;
    const int parts =
        Thread_pool::parts(static_cast<std::size_t>(p - source.p), least_bytes_per_part);
    std::vector<Face_run> results(static_cast<std::size_t>(parts));
    const bool reported = Progress_task::reports_here();
    Thread_pool::run(parts, [&](int part) {
      const std::size_t first_block = Thread_pool::part_start(block_count, parts, part);
      const std::size_t last_block = Thread_pool::part_start(block_count, parts, part + 1);
      Face_run& result = results[static_cast<std::size_t>(part)];
      result.end = first + std::min(records, last_block * block);
      if (first_block == last_block)
        return;
      const unsigned char* record = blocks[first_block].record;
      int* index = mesh.index.data() + blocks[first_block].entry;
      for (std::size_t r = first + first_block * block; r < result.end; ++r) {
        const std::size_t n =
            static_cast<std::size_t>(load_integer<swap>(record + layout.before, layout.count_type));
        if (!with_type(layout.index_type, [&](auto index_type) {
              return decode_corners<swap>(record + list, n, index_type, index, result);
            })) {
          result.end = r;
          return;
        }
        index += n + 1;
        const std::size_t list_end = list + n * index_size;
        for (const Value_column& column : columns)
          decode_column<swap>(column, record, 0, r, 1, list_end);
        for (const Raw_column& column : raw)
          copy_column<swap>(column, record, 0, r, 1, list_end);
        record += list_end + layout.after;
      }
      if (reported)
        Progress_task::advance(static_cast<double>(record - blocks[first_block].record));
    });
    if (reported)
      Progress_task::cancel_point();
    faces_done(results, first + records);
    source.p = p;
    return records;
  }

  // Whether a face list of n corners passes the checks of read_records (at least three, in
  // the data, which holds room for at most room corners, and within a mesh's index, which
  // holds entries before it).
  static bool corner_count_fits(long long n, std::size_t room, std::size_t entries)
  {
    return n >= 3 && static_cast<unsigned long long>(n) <= room &&
           entries + static_cast<std::size_t>(n) + 1 <= static_cast<std::size_t>(INT_MAX);
  }

  // The n vertex indices of a face list at p, each checked, into index followed by -1; false
  // at the first outside the vertices, kept in the part's result.
  template <bool swap, typename Index_type>
  bool decode_corners(const unsigned char* p, std::size_t n, Index_type, int* index,
                      Face_run& result) const
  {
    const long long vertex_count = elements[static_cast<std::size_t>(vertices)].count;
    constexpr Type type = Index_type::value;
    constexpr std::size_t size = type == Type::int8 || type == Type::uint8     ? 1
                                 : type == Type::int16 || type == Type::uint16 ? 2
                                                                               : 4;
    for (std::size_t j = 0; j < n; ++j, p += size) {
      const long long v = load_integer<swap>(p, type);
      if (v < 0 || v >= vertex_count) {
        result.vertex_fault = true;
        result.bad_vertex = v;
        result.bad_at = p;
        return false;
      }
      index[j] = static_cast<int>(v);
    }
    index[n] = -1;
    return true;
  }

  // The faces the parts read before the first that stopped; the first part's vertex fault,
  // when it comes first, is reported.
  std::size_t faces_done(const std::vector<Face_run>& results, std::size_t records) const
  {
    for (const Face_run& result : results) {
      if (result.vertex_fault)
        vertex_fault(static_cast<long long>(result.end), result.bad_vertex, result.bad_at);
      if (result.other_size)
        return result.end;
    }
    return records;
  }

  // The place of a fault met at p: in an ASCII body its line, in a binary one its byte offset.
  Failure_place place_at(const void* p, std::string reason) const
  {
    Failure_place place;
    if (encoding == Encoding::ascii)
      place.line = in.line_of(static_cast<const char*>(p));
    else
      place.byte = static_cast<const char*>(p) - in.bytes().data();
    place.reason = std::move(reason);
    return place;
  }

  // Vertex v of face, named at p.
  [[noreturn]] void vertex_fault(long long face, long long v, const void* p) const
  {
    leave_part();
    const long long count = elements[static_cast<std::size_t>(vertices)].count;
    const Failure_place place = place_at(p, "face " + std::to_string(face) + " names vertex " +
                                                std::to_string(v) + " of " + std::to_string(count));
    quill_fail_at(place,
                  "ERROR in PLY file %s: face %lld uses vertex %lld but the file has %lld "
                  "vertices\n",
                  path.c_str(), face, v, count);
  }

  // The list length n of face, read at p.
  [[noreturn]] void corner_count_fault(long long face, long long n, const void* p) const
  {
    leave_part();
    quill_fail_at(place_at(p, std::to_string(n) + " corners, a face needs 3 or more"),
                  "ERROR in PLY file %s: face %lld has %lld corners\n", path.c_str(), face, n);
  }

  // The list length n, read at p, that takes the index past what a mesh holds.
  [[noreturn]] void corner_total_fault(long long n, const void* p) const
  {
    leave_part();
    quill_fail_at(
        place_at(p, "a list of " + std::to_string(n) + " corners after " +
                        std::to_string(mesh.index.size()) + " index entries passes 2147483647"),
        "ERROR in PLY file %s: the faces have more corners than a mesh holds\n", path.c_str());
  }

  // Room for the records, as many as the rest of the data can hold at the least.
  void reserve(const Element& element, Element_kind kind, std::size_t left)
  {
    if (kind == Element_kind::other)
      return;
    std::size_t least = 0;
    for (const Property& property : element.properties)
      least += encoding == Encoding::ascii
                   ? 2
                   : size_of(property.list ? property.count_type : property.type);
    reserve_records(kind, std::min(static_cast<std::size_t>(element.count), left / least + 1));
  }

  // Room for records of the vertex element or the face element (the index
  // for triangles).
  void reserve_records(Element_kind kind, std::size_t records)
  {
    if (kind == Element_kind::vertex) {
      mesh.positions.reserve(3 * records);
      if (vertex_normals)
        mesh.normals.reserve(3 * records);
      if (vertex_colours)
        mesh.colors.reserve(4 * records);
      if (vertex_texture)
        mesh.texture_pairs.reserve(2 * records);
    } else if (kind == Element_kind::face) {
      mesh.index.reserve(4 * records);
      if (face_normals)
        mesh.normals.reserve(3 * records);
      if (face_colours)
        mesh.colors.reserve(4 * records);
    }
  }

  // A value of the type that the data at source do not hold: a word that is no number, or
  // the data's end.
  template <typename Source>
  [[noreturn]] void data_fault(const Source& source, const Element& element, long long record,
                               Type type) const
  {
    leave_part();
    Failure_place place;
    if (encoding == Encoding::ascii) {
      place = in.place_at(reinterpret_cast<const char*>(source.p));
    } else {
      const Ply_type word = static_cast<Ply_type>(type);
      place = place_at(source.p, std::string("the next ") + Mesh_property::type_name(word) +
                                     " takes " + std::to_string(size_of(type)) + " bytes, " +
                                     std::to_string(source.left()) + " left");
    }
    if (source.bad_number())
      quill_fail_at(place,
                    "ERROR in PLY file %s: a value in element %.64s record %lld is not a number\n",
                    path.c_str(), element.name.c_str(), record);
    data_end(place, element, record);
  }

  // A list of n values, its length read just before source, that the data cannot hold.
  template <typename Source>
  [[noreturn]] void list_fault(const Source& source, const Element& element, long long record,
                               long long n, Type count_type) const
  {
    leave_part();
    const std::string values = "a list of " + std::to_string(n) + " values";
    data_end(place_at(source.last_value(count_type),
                      static_cast<unsigned long long>(n) > source.left()
                          ? values + " with " + std::to_string(source.left()) + " bytes left"
                          : values + ", more than a property holds"),
             element, record);
  }

  [[noreturn]] void data_end(const Failure_place& place, const Element& element,
                             long long record) const
  {
    quill_fail_at(place, "ERROR in PLY file %s: the data end inside element %.64s record %lld\n",
                  path.c_str(), element.name.c_str(), record);
  }

  // The corner list of face record r, of n corners, into the index, followed by -1. The
  // corner rules, in this order (read_listed_faces reads only lists that pass the first
  // three): at least three corners, a list within the data (every index takes a byte at the
  // least), a mesh's index holding them, and every index one of the vertices.
  template <typename Source>
  void read_corners(Source& source, const Element& element, const Property& property, long long r,
                    long long n)
  {
    if (n < 3)
      corner_count_fault(r, n, source.last_value(property.count_type));
    if (static_cast<unsigned long long>(n) > source.left())
      list_fault(source, element, r, n, property.count_type);
    if (!corner_count_fits(n, source.left(), mesh.index.size()))
      corner_total_fault(n, source.last_value(property.count_type));
    const long long vertex_count = elements[static_cast<std::size_t>(vertices)].count;
    for (long long j = 0; j < n; ++j) {
      long long v = 0;
      if (!source.integer(property.type, v))
        data_fault(source, element, r, property.type);
      if (v < 0 || v >= vertex_count)
        vertex_fault(r, v, source.last_value(property.type));
      mesh.index.push_back(static_cast<int>(v));
    }
    mesh.index.push_back(-1);
  }

  // The records from record first, one value at a time.
  template <Element_kind kind, typename Source>
  void read_records(Source& source, const Element& element, long long first, long long last)
  {
    double values[value_slots] = {};
    values[role_alpha] = 1;
    for (long long r = first; r < last; ++r) {
      const std::size_t first_corner = mesh.index.size();
      long long pairs = -1;
      const void* pairs_at = nullptr; // where the texcoord list's length stands
      for (const Property& property : element.properties) {
        if (!property.list) {
          double value;
          if (!source.number(property.type, value))
            data_fault(source, element, r, property.type);
          values[property.role] = property.divisor == 1 ? value : value / property.divisor;
          if (property.kept >= 0)
            keep_value(property.kept, property.type, value);
          continue;
        }
        long long n;
        if (!source.integer(property.count_type, n))
          data_fault(source, element, r, property.count_type);
        if (kind == Element_kind::face && property.role == role_corners) {
          read_corners(source, element, property, r, n);
          continue;
        }
        if (n < 0) {
          leave_part();
          quill_fail_at(place_at(source.last_value(property.count_type),
                                 "a list length of " + std::to_string(n)),
                        "ERROR in PLY file %s: a list in element %.64s record %lld has a negative "
                        "length\n",
                        path.c_str(), element.name.c_str(), r);
        }
        if (kind == Element_kind::face && property.role == role_corner_pairs) {
          pairs = n;
          pairs_at = source.last_value(property.count_type);
          if (static_cast<unsigned long long>(n) > source.left())
            list_fault(source, element, r, n, property.count_type);
          for (long long j = 0; j < n; ++j) {
            double value;
            if (!source.number(property.type, value))
              data_fault(source, element, r, property.type);
            mesh.texture_pairs.push_back(value);
          }
          continue;
        }
        if (property.kept >= 0) {
          if (static_cast<unsigned long long>(n) > source.left() ||
              static_cast<unsigned long long>(n) > UINT32_MAX)
            list_fault(source, element, r, n, property.count_type);
          for (long long j = 0; j < n; ++j) {
            double value;
            if (!source.number(property.type, value))
              data_fault(source, element, r, property.type);
            keep_value(property.kept, property.type, value);
          }
          mesh.properties[static_cast<std::size_t>(property.kept)].counts.push_back(
              static_cast<std::uint32_t>(n));
          continue;
        }
        if (!source.skip(n, property.type)) {
          // ASCII values are passed one by one, to the first that is missing or no number.
          if (encoding == Encoding::ascii)
            data_fault(source, element, r, property.type);
          list_fault(source, element, r, n, property.count_type);
        }
      }
      if (!source.end_record())
        throw Part_fault();
      if constexpr (kind == Element_kind::vertex) {
        mesh.positions.insert(mesh.positions.end(), values + role_x, values + role_z + 1);
        if (vertex_normals)
          mesh.normals.insert(mesh.normals.end(), values + role_nx, values + role_nz + 1);
        if (vertex_colours)
          mesh.colors.insert(mesh.colors.end(), values + role_red, values + role_alpha + 1);
        if (vertex_texture)
          mesh.texture_pairs.insert(mesh.texture_pairs.end(), values + role_u, values + role_v + 1);
      } else if constexpr (kind == Element_kind::face) {
        if (face_normals)
          mesh.normals.insert(mesh.normals.end(), values + role_nx, values + role_nz + 1);
        if (face_colours)
          mesh.colors.insert(mesh.colors.end(), values + role_red, values + role_alpha + 1);
        if (face_texture)
          add_corner_pairs(r, first_corner, pairs, pairs_at);
      }
    }
  }

  // The pair numbers of the face just read, whose corners start at first_corner of the index
  // and whose texcoord list held pairs values, its length read at values_at.
  void add_corner_pairs(long long r, std::size_t first_corner, long long values,
                        const void* values_at)
  {
    const long long corners = static_cast<long long>(mesh.index.size() - first_corner) - 1;
    if (values != 2 * corners) {
      leave_part();
      quill_fail_at(
          place_at(values_at, "a texcoord list of " + std::to_string(values) + " values for " +
                                  std::to_string(corners) + " corners, not " +
                                  std::to_string(2 * corners)),
          "ERROR in PLY file %s: face %lld has %lld texture coordinates for %lld corners\n",
          path.c_str(), r, values, corners);
    }
    int pair = static_cast<int>((mesh.texture_pairs.size() - static_cast<std::size_t>(values)) / 2);
    for (long long j = 0; j < corners; ++j)
      mesh.texture_corners.push_back(pair++);
    mesh.texture_corners.push_back(-1);
  }

  // A part's reader breaks off at a fault, which the whole body's reading reports.
  void leave_part() const
  {
    if (part)
      throw Part_fault();
  }

  const Text_scanner& in;
  Mesh_arrays& mesh;
  bool part = false;
  // The ASCII body's float properties read as doubles.
  bool exact = false;
};

} // namespace

void Ply_format::read(const std::string& path, Mesh_arrays& mesh)
{
  Text_scanner in;
  if (!in.open(path))
    quill_fail("ERROR loading %s in load_mesh_file\n", path.c_str());
  read(in, path, mesh);
}

const char* Ply_format::read(const Text_scanner& in, const std::string& path, Mesh_arrays& mesh)
{
  mesh = Mesh_arrays();
  return Ply_reader(path, in, mesh).read();
}

} // namespace quillmoor
