// The streaming writers: OFF, OBJ, PLY and STL files written from vertex and polygon blocks,
// byte for byte as the in-memory saves write them, through a temporary file put in place.
#include "mesh/io/Mesh_stream.hpp"

#include "common/fail.hpp"
#include "mesh/io/Byte_order.hpp"
#include "mesh/io/Mesh_stream_parts.hpp"
#include "mesh/io/Off_format.hpp"
#include "mesh/io/Ply_record_writer.hpp"
#include "mesh/io/Stl_format.hpp"
#include "mesh/io/Text_writer.hpp"
#include "mesh/processing/Polygon_triangulation.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmoor
{

using namespace mesh_stream;

namespace
{

// What the headers need to know of the whole mesh.
struct Survey {
  unsigned long long vertices = 0, polygons = 0, largest = 0, triangles = 0;
  bool float_positions = true, float_normals = true, float_colors = true, byte_colors = true;
  bool opaque = true;

  // Each polygon must lie whole in one block and end with -1, since start begins at 0 for each
  // block and corners after the last -1 are not counted.
  void add(const Mesh_block& block)
  {
    vertices += block.vertex_count();
    float_positions = float_positions && ply::exact_floats(block.positions);
    float_normals = float_normals && ply::exact_floats(block.normals);
    float_colors = float_colors && ply::exact_floats(block.colors);
    byte_colors = byte_colors && ply::exact_bytes(block.colors);
    for (std::size_t i = 3; i < block.colors.size(); i += 4)
      opaque = opaque && block.colors[i] == 1;
    for (std::size_t i = 0, start = 0; i < block.index.size(); ++i)
      if (block.index[i] == -1) {
        // For the index 0 1 2 3 -1 4 5 6 -1 the first end is at i = 4, so n = 4 gives two
        // triangles; start moves to 5, and the end at i = 8 gives one more. n is unsigned, so the
        // guard keeps a polygon of one corner or none from wrapping round.
        const std::size_t n = i - start;
        ++polygons;
        largest = std::max<unsigned long long>(largest, n);
        triangles += n > 2 ? n - 2 : 0;
        start = i + 1;
      }
  }
};

} // namespace

class Mesh_stream_writer::Format_writer
{
public:
  Format_writer(const std::string& path, bool ascii, bool colors, bool normals)
      : path(path), ascii(ascii), colors(colors), normals(normals)
  {
    // The header has to wait for begin(): here the derived writer does not exist yet and the
    // survey has not been made.
    if (!open())
      failed();
  }
  virtual ~Format_writer()
  {
    // If put_in_place gave the file a name it stays on disk; if not, its last reference goes here
    // and the file system frees the data.
    if (unnamed >= 0)
      ::close(unnamed);
  }

  // Whether totals must be filled from all blocks before the first record, because the header
  // states counts or types taken from them.
  virtual bool needs_survey() const { return false; }
  virtual int vertex_passes() const { return 1; }
  virtual void vertices(const Mesh_block& block, int pass) = 0;
  virtual void polygons(const Mesh_block& block) = 0;
  // The header, before the first record.
  virtual void header() {}
  virtual void trailer() {}

  void begin()
  {
    // Both kinds of record and close() come through here, so the header goes out once, ahead of
    // whichever is first, and a mesh without blocks still gets one.
    if (!begun)
      header();
    begun = true;
  }
  void close()
  {
    begin();
    trailer();
    // out is closed first, so that the file is complete before it is synced and renamed over the
    // target.
    if (!out.close() || !put_in_place())
      failed();
  }
  [[noreturn]] void failed() const
  {
    quill_fail("ERROR saving %s in save_mesh_file in Mesh [%s]\n", path.c_str(), mesh_name);
  }

  Survey totals;
  std::string path;
  bool ascii, colors, normals;

protected:
  Text_writer out;
  bool begun = false;

private:
  // The output is written into a file without a name in the target's folder, which the file
  // system drops by itself when the process ends before the file is complete, however it
  // ends; it is named and renamed over the target at the end. Where such files cannot be made
  // the writer's own temporary file is used, and a target that is no regular file is written
  // in place.
  bool open()
  {
    target = path;
    // Symbolic links are followed, so that the final rename replaces the file a link points to and
    // not the link. For a path that does not exist yet realpath gives null and the path is used as
    // given.
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      free(resolved);
    }
    struct stat info;
    mode_t mode;
    if (stat(target.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode))
        return out.open(path, "w");
      mode = info.st_mode & 07777;
    } else {
      // umask can be read just by setting it, so it is set to 0 and put back at once. With a mask
      // of 022 a new file gets 0666 & ~022 = 0644.
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    const std::size_t slash = target.rfind('/');
    // The folder has to be the target's own, since linkat and rename do not work across file
    // systems. "out/a.ply" gives "out/", a bare "a.ply" gives ".".
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed < 0)
      return out.open_replace(path);
    // The open call applied the umask to mode, so the exact bits are set again: a target of mode
    // 0664 would otherwise become 0644 under a mask of 022.
    fchmod(unnamed, mode);
    // out opens the same file a second time through its /proc entry, while unnamed stays open for
    // the sync and the link at the end.
    return out.open("/proc/self/fd/" + std::to_string(unnamed), "w");
  }

  bool put_in_place()
  {
    if (unnamed < 0)
      return true;
    // The data must reach the disk before the name does, or a crash soon after the rename could
    // leave a partial file where the old one was.
    if (fsync(unnamed) != 0)
      return false;
    const std::string from = "/proc/self/fd/" + std::to_string(unnamed);
    for (int attempt = 0; attempt < 100; ++attempt) {
      // linkat does not replace an existing name, so the file first gets one beside the target,
      // such as a.ply.4321-0.part in process 4321, and rename then swaps it in as one step. A name
      // already taken moves on to the next number. AT_SYMLINK_FOLLOW is needed because the /proc
      // entry is itself a link.
      const std::string name =
          target + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".part";
      if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (rename(name.c_str(), target.c_str()) == 0)
          return true;
        // The old target is still whole here; the extra name is removed so that no .part file
        // stays behind.
        unlink(name.c_str());
        return false;
      }
      if (errno != EEXIST)
        return false;
    }
    return false;
  }

  std::string target;
  int unnamed = -1;
};

namespace
{

class Off_writer : public Mesh_stream_writer::Format_writer
{
public:
  using Format_writer::Format_writer;
  bool needs_survey() const override { return true; }
  void header() override
  {
    out.text(colors ? "COFF\n" : "OFF\n");
    // The counts stand ahead of the data, which is why this writer needs the survey. The closing 0
    // fills the format's edge count.
    out.integer(static_cast<long long>(totals.vertices));
    out.text(" ");
    out.integer(static_cast<long long>(totals.polygons));
    out.text(" 0\n");
  }
  void vertices(const Mesh_block& block, int) override
  {
    Off_format::write_exact_vertices(out, block.positions.data(),
                                     colors ? block.colors.data() : nullptr, block.vertex_count());
  }
  void polygons(const Mesh_block& block) override
  {
    Off_format::write_exact_faces(out, block.index);
  }
};

class Obj_writer : public Mesh_stream_writer::Format_writer
{
public:
  using Format_writer::Format_writer;
  // Pass 0 writes the v lines and pass 1 the vn lines, so the caller goes over the vertex blocks
  // twice when normals are wanted.
  int vertex_passes() const override { return normals ? 2 : 1; }
  void vertices(const Mesh_block& block, int pass) override
  {
    // Per-vertex colours go on the v lines as r g b (v x y z r g b).
    const std::vector<double>& values = pass == 0 ? block.positions : block.normals;
    const bool colored = pass == 0 && colors && block.colors.size() == 4 * block.vertex_count();
    for (std::size_t i = 0; i + 3 <= values.size(); i += 3) {
      out.text(pass == 0 ? "v" : "vn");
      for (std::size_t k = 0; k < 3; ++k) {
        out.text(" ");
        out.exact(values[i + k]);
      }
      for (std::size_t k = 0; colored && k < 3; ++k) {
        out.text(" ");
        // Positions step by 3 and colours by 4: at i = 6, vertex 2, the colours start at 6 / 3 * 4
        // = 8. The alpha at 11 is left out.
        out.exact(block.colors[i / 3 * 4 + k]);
      }
      out.text("\n");
    }
  }
  void polygons(const Mesh_block& block) override
  {
    const std::vector<int>& index = block.index;
    for (std::size_t i = 0; i < index.size(); ++i) {
      if (index[i] == -1) {
        out.text("\n");
        continue;
      }
      out.text(i == 0 || index[i - 1] == -1 ? "f " : " ");
      // OBJ counts from 1, and 1LL keeps the largest int from overflowing. Normals belong to
      // vertices, so both numbers are the same: 0 1 2 -1 becomes "f 1//1 2//2 3//3".
      out.integer(index[i] + 1LL);
      if (normals) {
        out.text("//");
        out.integer(index[i] + 1LL);
      }
    }
  }
};

class Ply_writer : public Mesh_stream_writer::Format_writer
{
public:
  using Format_writer::Format_writer;
  bool needs_survey() const override { return true; }
  void header() override
  {
    // The types and counts set here are read again by vertices() and polygons(), so the records
    // match what the header declares. The list count turns on twice the largest polygon: 127
    // corners give 254 and uchar, 128 give 256 and int.
    wide = 2 * totals.largest > 255;
    position_type = totals.float_positions ? ply::Type::float32 : ply::Type::float64;
    normal_type = totals.float_normals ? ply::Type::float32 : ply::Type::float64;
    color_type = totals.byte_colors    ? ply::Type::uint8
                 : totals.float_colors ? ply::Type::float32
                                       : ply::Type::float64;
    color_count = totals.opaque ? 3 : 4;
    out.text(ascii ? "ply\nformat ascii 1.0\n" : "ply\nformat binary_little_endian 1.0\n");
    out.text("comment written by Quillmoor\nelement vertex ");
    out.integer(static_cast<long long>(totals.vertices));
    out.text("\n");
    static const char* const position_names[] = {"x", "y", "z"};
    static const char* const normal_names[] = {"nx", "ny", "nz"};
    static const char* const colour_names[] = {"red", "green", "blue", "alpha"};
    properties(position_type, position_names, 3);
    if (normals)
      properties(normal_type, normal_names, 3);
    if (colors)
      properties(color_type, colour_names, color_count);
    out.text("element face ");
    out.integer(static_cast<long long>(totals.polygons));
    out.text(wide ? "\nproperty list int int vertex_indices\n"
                  : "\nproperty list uchar int vertex_indices\n");
    out.text("end_header\n");
  }
  void vertices(const Mesh_block& block, int) override
  {
    for (std::size_t v = 0; v < block.vertex_count(); ++v) {
      for (int k = 0; k < 3; ++k)
        record.value(position_type, block.positions[3 * v + k]);
      for (int k = 0; normals && k < 3; ++k)
        record.value(normal_type, block.normals[3 * v + k]);
      for (int k = 0; colors && k < color_count; ++k)
        record.value(color_type, block.colors[4 * v + k]);
      record.end_record();
    }
  }
  void polygons(const Mesh_block& block) override
  {
    const std::vector<int>& index = block.index;
    for (std::size_t i = 0; i < index.size(); ++i) {
      std::size_t end = i;
      while (index[end] != -1)
        ++end;
      record.integer(end - i, wide);
      // This leaves i on the -1, which the outer ++i steps over. Corner numbers go out as int
      // whatever wide says, as both forms of the header declare them.
      for (; i < end; ++i)
        record.integer(static_cast<std::size_t>(index[i]), true);
      record.end_record();
    }
  }

private:
  void properties(ply::Type type, const char* const* names, int count)
  {
    for (int k = 0; k < count; ++k) {
      out.text("property ");
      out.text(ply::type_word(type));
      out.text(" ");
      out.text(names[k]);
      out.text("\n");
    }
  }

  ply::Record_writer record{out, ascii};
  bool wide = false;
  int color_count = 3;
  ply::Type position_type = ply::Type::float32, normal_type = ply::Type::float32,
            color_type = ply::Type::float32;
};

class Stl_writer : public Mesh_stream_writer::Format_writer
{
public:
  using Format_writer::Format_writer;
  bool needs_survey() const override { return !ascii; }
  void header() override
  {
    if (ascii) {
      out.text("solid ");
      out.text(mesh_name);
      out.text("\n");
      return;
    }
    // Binary STL holds the triangle count in four bytes ahead of the facets, so a larger count
    // cannot be written.
    if (totals.triangles > UINT32_MAX)
      failed();
    std::string head = "binary STL written by Quillmoor";
    // The text is padded to the format's fixed 80 bytes. The count follows with its low byte
    // first: 258 is stored as the bytes 2, 1, 0, 0.
    head.resize(80, ' ');
    out.text(head);
    char raw[4];
    byte_order::store_little(static_cast<std::uint32_t>(totals.triangles), raw);
    out.text(std::string_view(raw, sizeof raw));
  }
  void trailer() override
  {
    if (ascii) {
      out.text("endsolid ");
      out.text(mesh_name);
      out.text("\n");
    }
  }
  void vertices(const Mesh_block& block, int) override
  {
    // Facets repeat their corners' coordinates, so the positions are kept for polygons() to look
    // up; the vertex blocks must come before a polygon block that has no positions of its own.
    for (double value : block.positions)
      kept.push_back(static_cast<float>(value));
  }
  void polygons(const Mesh_block& block) override
  {
    // Positions of the block's own corners when it carries them, else of the vertices kept.
    const bool own = !block.positions.empty();
    auto corner = [&](int v, float* xyz) {
      const std::size_t at = 3 * static_cast<std::size_t>(v);
      for (int k = 0; k < 3; ++k)
        xyz[k] = own ? static_cast<float>(block.positions[at + k]) : kept[at + k];
    };
    const std::vector<int>& index = block.index;
    for (std::size_t i = 0; i < index.size();) {
      std::size_t end = i;
      while (index[end] != -1)
        ++end;
      // The triangles the in-memory save writes: the fan, or for a concave polygon
      // Polygon_triangulation's cut (of the corners' single-precision positions).
      const int n = static_cast<int>(end - i);
      triangles.clear();
      // The corners are copied out and numbered 0 to n - 1, so triangles holds places in the
      // polygon, not vertex numbers; index turns them back into vertices when the facets are
      // written.
      if (n > 3) {
        xyz.resize(3 * static_cast<std::size_t>(n));
        corners.resize(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
          float p[3];
          corner(index[i + static_cast<std::size_t>(k)], p);
          std::copy(p, p + 3, &xyz[3 * static_cast<std::size_t>(k)]);
          corners[static_cast<std::size_t>(k)] = k;
        }
        if (!Polygon_triangulation::fan_covers(xyz.data(), corners.data(), n))
          Polygon_triangulation::triangulate(xyz.data(), corners.data(), n, triangles);
      }
      // The list is still empty for up to three corners, when the fan covers the polygon, or when
      // the cut gave nothing. Five corners give 0 1 2, 0 2 3 and 0 3 4, the n - 2 triangles that
      // Survey counts; fewer than three give none.
      if (triangles.empty())
        for (int k = 1; k + 1 < n; ++k)
          triangles.insert(triangles.end(), {0, k, k + 1});
      for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        float c[3][3];
        for (int k = 0; k < 3; ++k)
          corner(index[i + static_cast<std::size_t>(triangles[t + static_cast<std::size_t>(k)])],
                 c[k]);
        facet(c);
      }
      i = end + 1;
    }
  }

private:
  void facet(const float (&corners)[3][3]) { Stl_format::write_facet(out, corners, ascii); }

  std::vector<float> kept;
  // One polygon's corner positions and triangles (corner numbers), kept for their room.
  std::vector<double> xyz;
  std::vector<int> corners, triangles;
};

} // namespace

Mesh_stream_writer::Mesh_stream_writer(const std::string& path, bool ascii, bool colors,
                                       bool normals)
{
  // Making a writer opens its output at once, while an unknown extension fails before a file is
  // touched. OFF gets no normals and STL neither colours nor normals, whatever was asked for.
  switch (format_of(path)) {
  case Format::off:
    writer = std::make_unique<Off_writer>(path, ascii, colors, false);
    break;
  case Format::obj:
    writer = std::make_unique<Obj_writer>(path, ascii, colors, normals);
    break;
  case Format::ply:
    writer = std::make_unique<Ply_writer>(path, ascii, colors, normals);
    break;
  case Format::stl:
    writer = std::make_unique<Stl_writer>(path, ascii, false, false);
    break;
  case Format::unknown:
    quill_fail("ERROR in save_mesh_file, %s has none of the extensions .off .obj .ply .stl\n",
               path.c_str());
  }
}

// Defined here because destroying the writer needs the complete Format_writer above.
Mesh_stream_writer::~Mesh_stream_writer() = default;

bool Mesh_stream_writer::needs_survey() const
{
  return writer->needs_survey();
}

void Mesh_stream_writer::survey(const Mesh_block& block)
{
  // Where needs_survey() is true, all blocks must pass through here before the first write, as the
  // header is made from these totals.
  writer->totals.add(block);
}

int Mesh_stream_writer::vertex_passes() const
{
  return writer->vertex_passes();
}

void Mesh_stream_writer::write_vertices(const Mesh_block& block, int pass)
{
  writer->begin();
  writer->vertices(block, pass);
}

void Mesh_stream_writer::write_polygons(const Mesh_block& block)
{
  writer->begin();
  writer->polygons(block);
}

void Mesh_stream_writer::close()
{
  // Until this call the trailer is not written, and an output held in an unnamed file has not
  // replaced the target.
  writer->close();
}

} // namespace quillmoor
