// The OFF format rules: keyword, counts, vertex and face lines, COFF, saved layout.
#include "mesh/io/Off_format.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
#include "mesh/Connectivity.hpp"
#include "mesh/Mesh_object.hpp"
#include "mesh/Point_set.hpp"
#include "mesh/io/Mesh_arrays.hpp"
#include "mesh/io/Text_scanner.hpp"
#include "mesh/io/Text_writer.hpp"

#include <algorithm>
#include <ctime>
#include <vector>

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

// The count line as every pass reads it, so that all of them find the vertex records at the
// same place: V is the leading integer of the first token that is no comment (0 at least), F
// the next integer (on a later line when the count line holds only V; 0 when there is none),
// and the rest of the line of the last number read is passed over.
void read_counts(Text_scanner& in, int& vertices, int& faces)
{
  vertices = std::max(0, in.read_count());
  if (!in.read_int(faces))
    faces = 0;
  in.skip_line();
}

bool is_coff_keyword(std::string_view token)
{
  return token == "COFF";
}

// The mark the vertex pass leaves for the face pass: where the face block begins, with the
// vertex count read.
constexpr std::string_view face_block = "face block";

// The vertex records of one part of the block.
struct Vertex_part {
  // Records read before the fault (in the counting pass: the data lines).
  int records = 0;
  bool fault = false;
  // After the last vertex record, when the part holds it.
  const char* block_end = nullptr;
};

// What ends a part of OFF faces.
enum Face_fault { no_fault, format_fault, vertex_fault };

// Face records from in up to its end, its first fault or most faces; a faulty face leaves
// none of its corners in part.entries.
void read_face_part(Text_scanner& in, int vertices, int most, Off_format::Face_part& part)
{
  std::vector<int>& entries = part.entries;
  std::size_t face_start = entries.size();
  try {
    while (part.faces < most) {
      face_start = entries.size();
      int m;
      if (in.read_int(m)) {
        for (int j = 0; j < m; ++j) {
          int v;
          if (!in.read_int_on_line(v)) {
            part.fault = format_fault;
            break;
          }
          if (v < 0 || v >= vertices) {
            part.fault = vertex_fault;
            part.fault_value = v;
            break;
          }
          entries.push_back(v);
        }
        if (part.fault != no_fault)
          break;
        in.skip_line();
        part.end_face(face_start);
        continue;
      }
      std::string_view token;
      if (!in.next_token(token))
        return;
      if (!Text_scanner::is_comment(token)) {
        part.fault = format_fault;
        return;
      }
      in.skip_line();
    }
  } catch (const Text_scanner::Part_fault&) {
    part.fault = format_fault;
  }
  if (part.fault != no_fault)
    entries.resize(face_start);
}

} // namespace

void Off_format::append_face_parts(Connectivity& connectivity, std::vector<Face_part>& parts,
                                   int most,
                                   const std::function<void(const Face_part&, int)>& report)
{
  // Entries taken from each part, and where they go in the index.
  most = std::max(most, 0);
  const std::size_t count = parts.size();
  std::vector<std::size_t> taken(count, 0), place(count + 1, connectivity.index_polygon.size());
  std::vector<int> faces_before(count + 1, 0);
  for (std::size_t p = 0; p < count; ++p) {
    Face_part& part = parts[p];
    const int faces = std::min(part.faces, most - faces_before[p]);
    if (faces == part.faces) {
      taken[p] = part.entries.size();
    } else {
      for (int seen = 0; seen < faces; ++taken[p])
        seen += part.entries[taken[p]] == -1;
    }
    place[p + 1] = place[p] + taken[p];
    faces_before[p + 1] = faces_before[p] + faces;
  }

  std::vector<int>& index = connectivity.index_to_fill();
  if (index.empty() && count > 0) {
    parts[0].entries.resize(taken[0]);
    index = std::move(parts[0].entries);
  } else if (count > 0) {
    index.insert(index.end(), parts[0].entries.begin(),
                 parts[0].entries.begin() + static_cast<std::ptrdiff_t>(taken[0]));
  }
  index.resize(place[count]);
  Thread_pool::run(static_cast<int>(count) - 1, [&](int q) {
    const std::size_t p = static_cast<std::size_t>(q) + 1;
    std::copy(parts[p].entries.begin(),
              parts[p].entries.begin() + static_cast<std::ptrdiff_t>(taken[p]),
              index.begin() + static_cast<std::ptrdiff_t>(place[p]));
    parts[p].entries = std::vector<int>();
  });

  for (std::size_t p = 0; p < count; ++p) {
    const Face_part& part = parts[p];
    if (part.suspect < taken[p]) {
      const int* corner = index.data() + place[p] + part.suspect;
      const int* stop = index.data() + place[p + 1];
      while (corner < stop) {
        const int* terminator = std::find(corner, stop, -1);
        Connectivity::check_corners(corner, static_cast<int>(terminator - corner));
        corner = terminator + 1;
      }
    }
    if (faces_before[p + 1] == most)
      return;
    if (part.fault != 0)
      report(part, faces_before[p + 1]);
  }
}

void Off_format::read_vertices(Text_scanner& in, Point_set& set, const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading %s in Point_set\n", path.c_str());
  std::string_view keyword;
  if (!in.find_keyword(Text_scanner::is_off_keyword, keyword))
    quill_fail("ERROR file %s is not off file (in Point_set)\n", path.c_str());
  read_vertex_block(in, set, keyword == "NOFF" || keyword == "COFF");
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_off_file in Point_set\n", path.c_str());
}

// Each vertex is a data line of at least three numbers (six with six_columns): the first
// three are the vertex, the others are dropped with the rest of the line.
void Off_format::read_vertex_block(Text_scanner& in, Point_set& set, bool six_columns)
{
  int count, faces;
  read_counts(in, count, faces);
  const int needed = six_columns ? 6 : 3;
  const char* first = in.position();
  const char* last = in.bytes().data() + in.bytes().size();
  const int parts = Text_scanner::reading_parts(first, last);
  if (parts == 1) {
    set.vertex.reserve(coordinates_to_reserve(count, in.remaining()));
    for (int stored = 0; stored < count; ++stored) {
      float xyz[6];
      if (!in.next_data_line() || in.read_floats_on_line(xyz, needed) < needed)
        in.fail();
      set.add_vertex(xyz[0], xyz[1], xyz[2]);
      in.skip_line();
    }
    in.leave_marks(face_block, {{in.position(), count}});
    return;
  }

  // On several threads: the data lines of each part counted, then each part's vertices read
  // into their places, the fault of the first part that has one reported.
  const std::vector<const char*> starts = Text_scanner::line_parts(first, last, parts);
  std::vector<Vertex_part> results(static_cast<std::size_t>(parts));
  Thread_pool::run(parts, [&](int p) {
    Text_scanner part(Text_scanner::Part(), starts[static_cast<std::size_t>(p)],
                      starts[static_cast<std::size_t>(p) + 1]);
    int& lines = results[static_cast<std::size_t>(p)].records;
    while (part.next_data_line()) {
      ++lines;
      part.skip_line();
    }
  });
  std::vector<long long> first_line(static_cast<std::size_t>(parts) + 1, 0);
  for (int p = 0; p < parts; ++p)
    first_line[static_cast<std::size_t>(p) + 1] =
        first_line[static_cast<std::size_t>(p)] + results[static_cast<std::size_t>(p)].records;
  const long long stored = std::min<long long>(count, first_line.back());
  set.vertex.resize(3 * static_cast<std::size_t>(stored));
  Thread_pool::run(parts, [&](int p) {
    Text_scanner part(Text_scanner::Part(), starts[static_cast<std::size_t>(p)],
                      starts[static_cast<std::size_t>(p) + 1]);
    Vertex_part& result = results[static_cast<std::size_t>(p)];
    result.records = 0;
    double* xyz_out = set.vertex.data();
    try {
      long long g = first_line[static_cast<std::size_t>(p)];
      for (; g < stored && part.next_data_line(); ++g, ++result.records) {
        float xyz[6];
        if (part.read_floats_on_line(xyz, needed) < needed) {
          result.fault = true;
          return;
        }
        for (int k = 0; k < 3; ++k)
          xyz_out[3 * g + k] = xyz[k];
        part.skip_line();
      }
      if (g == stored && g > first_line[static_cast<std::size_t>(p)])
        result.block_end = part.position();
    } catch (const Text_scanner::Part_fault&) {
      result.fault = true;
    }
  });
  const char* block_end = first;
  for (const Vertex_part& result : results) {
    if (result.fault)
      in.fail();
    if (result.block_end != nullptr)
      block_end = result.block_end;
  }
  if (stored < count)
    in.fail();
  in.leave_marks(face_block, {{block_end, count}});
}

void Off_format::read_polygons(Text_scanner& in, Connectivity& connectivity,
                               const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading polygons in load_off_file %s in Connectivity\n", path.c_str());
  std::string_view keyword;
  if (!in.find_keyword(Text_scanner::is_off_keyword, keyword))
    quill_fail("ERROR file %s is not off file (in Connectivity)\n", path.c_str());
  read_face_block(in, connectivity, "load_off_file", path);
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_off_file in Connectivity\n", path.c_str());
}

// The V vertex records are passed over as whole data lines (where the vertex pass over the
// same text left its mark, they are not scanned again). A face is m i1 ... im with all m
// indices on the line of m, each in 0 .. V-1; the rest of the line is ignored.
void Off_format::read_face_block(Text_scanner& in, Connectivity& connectivity, const char* reader,
                                 const std::string& path)
{
  int vertices, faces;
  read_counts(in, vertices, faces);
  const std::vector<Text_scanner::Mark>* mark = in.find_marks(face_block);
  if (mark != nullptr && mark->size() == 1 && mark->front().records == vertices &&
      mark->front().position >= in.position())
    in.seek(mark->front().position);
  else if (!in.skip_data_lines(vertices))
    in.fail();

  // The faces are read in parts, on several threads for a large block; then, in file order,
  // each part's faces up to the F-th are checked as add_polygon checks them (size, repeated
  // indices) and the first fault is reported.
  const char* first = in.position();
  const char* last = in.bytes().data() + in.bytes().size();
  const int parts = Text_scanner::reading_parts(first, last);
  const std::vector<const char*> starts = Text_scanner::line_parts(first, last, parts);
  std::vector<Face_part> results(static_cast<std::size_t>(parts));
  Thread_pool::run(parts, [&](int p) {
    const char* part_first = starts[static_cast<std::size_t>(p)];
    const char* part_last = starts[static_cast<std::size_t>(p) + 1];
    Text_scanner part(Text_scanner::Part(), part_first, part_last);
    Face_part& result = results[static_cast<std::size_t>(p)];
    // Room for the faces as triangles, no more than the part's text can hold (every entry
    // takes at least two characters) and, up front, no more than 16 Mi entries: the entries
    // are not copied while they grow.
    constexpr std::size_t most = std::size_t(1) << 24;
    result.entries.reserve(
        std::min({4 * static_cast<std::size_t>(std::max(0, faces)),
                  static_cast<std::size_t>(part_last - part_first) / 2 + 1, most}));
    read_face_part(part, vertices, faces, result);
  });
  int added = 0;
  for (const Face_part& result : results)
    added += result.faces;
  append_face_parts(connectivity, results, faces, [&](const Face_part& part, int polygon) {
    if (part.fault == vertex_fault)
      quill_fail("ERROR in %s %s in Connectivity, polygon %d uses vertex %d but the file has "
                 "%d vertices\n",
                 reader, path.c_str(), polygon, part.fault_value, vertices);
    in.fail();
  });
  if (added < faces)
    in.fail();
}

// Each colour line is a data line: x y z r g b, then alpha (1 when absent); anything after
// the seventh number is ignored.
void Off_format::read_colors(Text_scanner& in, Mesh_object& mesh, const std::string& path)
{
  in.rewind();
  in.set_message("ERROR loading %s in Mesh_object_loader in load_color_per_vertex_coff\n",
                 path.c_str());
  std::string_view token;
  if (!in.find_keyword(is_coff_keyword, token))
    quill_fail("ERROR file %s is not coff file (in Mesh_object_loader)\n", path.c_str());
  int count, faces;
  read_counts(in, count, faces);
  for (int i = 0; i < count; ++i) {
    float values[7];
    const int numbers = in.next_data_line() ? in.read_floats_on_line(values, 7) : 0;
    if (numbers < 6)
      in.fail();
    mesh.set_per_vertex_color(i, values[3], values[4], values[5], numbers == 7 ? values[6] : 1.0);
    in.skip_line();
  }
  if (in.close_failed())
    quill_fail("ERROR closing %s in load_color_per_vertex_coff in Mesh_object_loader\n",
               path.c_str());
}

void Off_format::write_vertex_lines(Text_writer& out, const Point_set& set, std::string_view prefix)
{
  const int n = set.size();
  const double* xyz = set.get_vertex();
  for (int i = 0; i < n; ++i, xyz += 3) {
    out.text(prefix);
    out.fixed9(xyz[0]);
    out.text(" ");
    out.fixed9(xyz[1]);
    out.text(" ");
    out.fixed9(xyz[2]);
    out.text("\n");
  }
}

void Off_format::write_polygon_lines(Text_writer& out, const Connectivity& connectivity)
{
  const int* index = connectivity.get_index();
  const int* stop = index + connectivity.size_index();
  while (index < stop) {
    const int* polygon_end = index;
    while (polygon_end < stop && *polygon_end != -1)
      ++polygon_end;
    out.integer(polygon_end - index);
    out.text(" ");
    for (; index < polygon_end; ++index) {
      out.integer(*index);
      out.text(" ");
    }
    out.text("\n");
    index = polygon_end + 1;
  }
}

void Off_format::write_saved_header(Text_writer& out, const Mesh_object& mesh,
                                    const std::string& path)
{
  out.text("# Geometrical Mesh [");
  out.text(mesh.name);
  out.text("] in [");
  out.text(path);
  out.text("]\n# Mesh Exported on ");
  // The form of asctime, line end included: "Thu Jan  1 00:00:00 1970\n".
  char date[64] = "\n";
  std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) != nullptr)
    strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &local);
  out.text(date);
  out.text("#\n# N_vertices [");
  out.integer(mesh.point_set.size());
  out.text("]\n# N_polygons [");
  out.integer(mesh.connectivity.polygon_number());
  out.text("]\n#\n");
}

void Off_format::write_saved_trailer(Text_writer& out, const std::string& path)
{
  out.text("EOF Mesh Geometry ");
  out.text(path);
  out.text(" [OK]\n");
}

void Off_format::write_mesh(Text_writer& out, const Mesh_object& mesh, const std::string& path)
{
  write_saved_header(out, mesh, path);
  out.text("OFF\n");
  out.integer(mesh.point_set.size());
  out.text(" ");
  out.integer(mesh.connectivity.polygon_number());
  out.text(" 0\n");
  write_vertex_lines(out, mesh.point_set, "");
  write_polygon_lines(out, mesh.connectivity);
  write_saved_trailer(out, path);
}

void Off_format::write_arrays(Text_writer& out, const Mesh_arrays& mesh)
{
  const std::size_t vertices = static_cast<std::size_t>(mesh.vertex_count());
  const bool colours =
      mesh.color_binding == Mesh_arrays::per_vertex && mesh.colors.size() == 4 * vertices;
  out.text(colours ? "COFF\n" : "OFF\n");
  out.integer(static_cast<long long>(vertices));
  out.text(" ");
  out.integer(static_cast<long long>(std::count(mesh.index.begin(), mesh.index.end(), -1)));
  out.text(" 0\n");
  for (std::size_t v = 0; v < vertices; ++v) {
    for (int k = 0; k < 3; ++k) {
      out.exact(mesh.positions[3 * v + k]);
      out.text(k < 2 ? " " : "");
    }
    for (int k = 0; colours && k < 4; ++k) {
      out.text(" ");
      out.exact(mesh.colors[4 * v + k]);
    }
    out.text("\n");
  }
  for (std::size_t i = 0; i < mesh.index.size(); ++i) {
    std::size_t end = i;
    while (mesh.index[end] != -1)
      ++end;
    out.integer(static_cast<long long>(end - i));
    for (; i < end; ++i) {
      out.text(" ");
      out.integer(mesh.index[i]);
    }
    out.text("\n");
  }
}

void Off_format::write_visible_scene(Text_writer& out, const Point_set& set, double h,
                                     const std::string& path)
{
  const long long n = set.size();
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
  const double* xyz = set.get_vertex();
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
}

} // namespace quillmoor
