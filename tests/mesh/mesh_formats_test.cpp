/*
 * Checks how a mesh file's format is chosen, by name, by extension and by the bytes it begins
 * with, and what a caller is told when loading goes wrong. The first tests call the lookups of
 * Mesh_formats directly on strings, comparing names through name_of so that a missing format can
 * stand in a table as "none". The fixture tests write real files or pipes, load them into a fresh
 * Mesh_object and compare counts, attribute types, warnings or failure texts. Expected texts hold
 * %s where the path of the written file goes, because that path is known only at run time.
 */
#include "mesh/io/Mesh_formats.hpp"

#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "fifo_writer.hpp"
#include "file_bytes.hpp"
#include "files_fixture.hpp"

#include <cstdint>
#include <string>

using Mesh_formats_test = Files_test;

namespace
{

// A binary STL of facets triangles (the same one each time) with count at byte 80 and tail
// after the facets; the header begins with header.
std::string binary_stl(std::uint32_t count, int facets, const std::string& tail,
                       const std::string& header = "")
{
  // The size comes to 84 + 50 * facets + tail.size() bytes, whatever count claims, so a caller can
  // make the two disagree. The header may have at most 80 characters: the padding length is
  // unsigned and would wrap for a longer one.
  File_bytes b;
  b.text(header + std::string(80 - header.size(), ' ')).le(count);
  for (int f = 0; f < facets; ++f) {
    // Twelve floats per facet: the normal (0, 0, 1), then the corners (0, 0, 0), (1, 0, 0) and (0,
    // 1, 0).
    for (float v : {0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
      b.le(v);
    // The two attribute bytes that end a facet, bringing it from 48 to 50 bytes; the integer type
    // given here sets the field's width.
    b.le(std::uint16_t(0));
  }
  return b.text(tail).bytes;
}

// Turns a lookup's null result into the word "none", so that found and not found go through the
// same string comparison.
const char* name_of(const Mesh_format* format)
{
  return format == nullptr ? "none" : format->name;
}

TEST(Mesh_formats, RowsAndLists)
{
  // The rows are taken by reference because the lookups must return the address of the table's own
  // row; a copy would never compare equal.
  for (const Mesh_format& format : Mesh_formats::table()) {
    SCOPED_TRACE(format.name);
    EXPECT_EQ(Mesh_formats::by_name(format.name), &format);
    // An assertion that stops the test, since the next line reads extensions[0].
    ASSERT_FALSE(format.extensions.empty());
    EXPECT_EQ(Mesh_formats::by_path(std::string("a.") + format.extensions[0]), &format);
    EXPECT_NE(format.read, nullptr);
    EXPECT_NE(format.content, nullptr);
  }
  // The lists the messages print.
  EXPECT_EQ(Mesh_formats::extension_list(), ".off .obj .g .ply .stl .gltf .glb");
  EXPECT_EQ(Mesh_formats::extension_list(true), ".off .obj .ply .stl .gltf .glb");
  EXPECT_EQ(Mesh_formats::name_list(), "off, obj, g, ply, stl, gltf or glb");
  // The joining text goes only between the last two items: one item comes back bare, and two get
  // no comma.
  EXPECT_EQ(Mesh_formats::sentence({"a"}), "a");
  EXPECT_EQ(Mesh_formats::sentence({"a", "b"}, " and "), "a and b");
  EXPECT_EQ(Mesh_formats::by_name("xyz"), nullptr);
}

TEST(Mesh_formats, ByPath)
{
  // Letter case is ignored and only the last extension counts, so a.b.Stl is stl. A dot in a
  // folder name does not count, a bare ".ply" does, and the extension must match whole: neither
  // .of nor .offx is off.
  const struct {
    const char* path;
    const char* format;
  } cases[] = {
      {"mesh.off", "off"},   {"dir/MESH.OBJ", "obj"},  {"a.b.Stl", "stl"}, {"x.g", "g"},
      {".ply", "ply"},       {"dir.off/mesh", "none"}, {"mesh", "none"},   {"mesh.", "none"},
      {"mesh.offx", "none"}, {"mesh.of", "none"},      {"a.GLTF", "gltf"}, {"b.glb", "glb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(name_of(Mesh_formats::by_path(c.path)), c.format);
  }
}

TEST(Mesh_formats, ByContent)
{
  // A binary STL is recognised by its size, 84 + 50 * count bytes with less than one facet to
  // spare. Count 1 with a 49-byte tail gives 183 bytes and passes; count 1 with two facets gives
  // 184, a whole facet too many; count 3 needs 234 bytes but has 184. The size also settles the
  // file whose header starts with "solid", the word that opens an ASCII STL.
  const struct {
    const char* name;
    std::string bytes;
    const char* format;
  } cases[] = {
      {"OFF keyword", "OFF\n3 1 0\n", "off"},
      {"COFF after a comment", "# made by hand\nCOFF\n", "off"},
      {"NOFF", "  NOFF 3 1 0\n", "off"},
      {"ply line", "ply\nformat ascii 1.0\n", "ply"},
      {"ply line with CRLF", "ply\r\nformat ascii 1.0\r\n", "ply"},
      {"v line", "# x\nv 0 0 0\n", "obj"},
      {"object name", "o thing\n", "obj"},
      {"count line", "# a G file\n3 1\n", "g"},
      {"ASCII STL", "solid x\nfacet normal 0 0 1\n", "stl"},
      {"binary STL", binary_stl(2, 2, ""), "stl"},
      {"binary STL under a solid header", binary_stl(1, 1, "", "solid binary"), "stl"},
      {"binary STL with a short tail", binary_stl(1, 1, std::string(49, 'x')), "stl"},
      {"binary STL, a facet past the count", binary_stl(1, 2, ""), "none"},
      {"binary STL, count past the end", binary_stl(3, 2, ""), "none"},
      {"GLB magic", std::string("glTF\2\0\0\0", 8), "gltf"},
      {"glTF JSON", "{\n \"asset\": {\"version\": \"2.0\"}}", "gltf"},
      {"a word", "hello\n", "none"},
      {"a keyword after a word", "tri COFF\n", "none"},
      {"nothing", "", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the head is handed over, as for a large file, but with the size of the whole content,
    // which the binary STL rule needs.
    const std::string head = c.bytes.substr(0, Mesh_formats::content_head_bytes);
    EXPECT_STREQ(name_of(Mesh_formats::by_content(head, c.bytes.size())), c.format);
  }
}

TEST(Mesh_formats, UtfWidth)
{
  // The mark FF FE 00 00 of 32-bit text begins with the 16-bit mark FF FE, so the longer one has
  // to be tried first. Without a mark, the places of the zero bytes tell the width. UTF-8 gives 0
  // with or without its mark. The explicit lengths keep zero bytes that would otherwise end the
  // string.
  const struct {
    std::string text;
    int width;
  } cases[] = {
      {"\xfe\xff\0O", 16},
      {"\xff\xfeO\0", 16},
      {std::string("\0O\0F\0F", 6), 16},
      {std::string("O\0F\0F\0", 6), 16},
      {std::string("\0\0\xfe\xff", 4), 32},
      {std::string("\xff\xfe\0\0", 4), 32},
      {std::string("O\0\0\0F\0\0\0", 8), 32},
      {std::string("\0\0\0O\0\0\0F", 8), 32},
      {"OFF\n", 0},
      {"\xef\xbb\xbfOFF\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Mesh_formats::utf_width(c.text), c.width);
  }
}

// A file whose content is certainly another format than its extension names is read as that
// format, with a warning naming both.
TEST_F(Mesh_formats_test, ContentCertainlyOfAnotherFormat)
{
  // One square of four vertices. Each content used in this test holds exactly one polygon, so the
  // loop can check for 1 while the vertex count varies by case.
  const std::string cube_off = "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n";
  const std::string square_ply = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                 "property float y\nproperty float z\nelement face 1\n"
                                 "property list uchar int vertex_indices\nend_header\n"
                                 "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  // The found text is what load returns and may tell the variant, as in "PLY ascii", while the
  // warning gives the bare format name. A null warning means that the extension agrees with the
  // content and nothing may be printed.
  const struct {
    const char* file;
    std::string bytes;
    int vertices;
    const char* found;
    const char* warning;
  } cases[] = {
      {"bunny.obj", cube_off, 4, "OFF",
       "Warning: %s has the extension .obj but its content is OFF; read as OFF\n"},
      {"bunny.stl", cube_off, 4, "OFF",
       "Warning: %s has the extension .stl but its content is OFF; read as OFF\n"},
      {"square.off", square_ply, 3, "PLY ascii",
       "Warning: %s has the extension .off but its content is PLY; read as PLY\n"},
      {"tri.g", binary_stl(1, 1, ""), 3, "STL binary",
       "Warning: %s has the extension .g but its content is STL; read as STL\n"},
      {"right.off", cube_off, 4, "OFF", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = write(c.file, c.bytes);
    // Made anew for each case and before the load, so that lines holds the warnings of this load
    // alone.
    Collected_warnings warnings;
    Mesh_object mesh;
    EXPECT_EQ(Mesh_formats::load(file, mesh), c.found);
    EXPECT_EQ(mesh.get_vertex_number(), c.vertices);
    EXPECT_EQ(mesh.polygon_number(), 1);
    if (c.warning == nullptr)
      EXPECT_TRUE(warnings.lines.empty());
    else
      EXPECT_EQ(warnings.lines, std::vector<std::string>{with_path(c.warning, file)});
  }
}

TEST_F(Mesh_formats_test, Utf16And32TextRefused)
{
  const std::string utf16be = std::string("\xfe\xff\0O\0F\0F\0\n", 10);
  // The text "v 1 2 3" and a newline, two bytes a character. An octal escape takes at most three
  // digits, so \0001 is a zero byte followed by the digit 1; the shorter \01 would be a single
  // byte of value 1.
  const std::string utf16le = std::string("v\0 \0001\0 \0002\0 \0003\0\n\0", 16);
  const std::string utf32le = std::string("O\0\0\0F\0\0\0F\0\0\0\n\0\0\0", 16);
  expect_load_failure(
      "UTF-16 big-endian with its mark", write("box_UTF16BE.obj", utf16be),
      "ERROR in load_mesh_file, %s: UTF-16 text is not read; convert it to UTF-8\n");
  // The content is an OBJ vertex line under an .off name, yet the message speaks of the encoding
  // and not of a mismatch with the extension.
  expect_load_failure(
      "UTF-16 little-endian", write("le.off", utf16le),
      "ERROR in load_mesh_file, %s: UTF-16 text is not read; convert it to UTF-8\n");
  expect_load_failure(
      "UTF-32", write("wide.g", utf32le),
      "ERROR in load_mesh_file, %s: UTF-32 text is not read; convert it to UTF-8\n");
}

} // namespace

namespace
{

// Every format from a named pipe: one open, one read, every attribute the file holds.
TEST_F(Mesh_formats_test, NamedPipesAreReadOnce)
{
  // A type of -1 means the mesh lacks that attribute. The OBJ corners share one normal but are
  // stored per vertex (2), with texture pairs per corner (0); the OFF colours are per vertex (1).
  // The facet normal in the STL text is not kept, hence -1 there.
  const struct {
    const char* file;
    const char* text;
    int normal_type, color_type, texture_type;
  } cases[] = {
      {"x.obj",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1\n", 2, -1,
       0},
      {"x.off", "COFF\n3 1 0\n0 0 0 1 0 0 1\n1 0 0 0 1 0 1\n0 1 0 0 0 1 1\n3 0 1 2\n", -1, 1, -1},
      {"x.g", "3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", -1, -1, -1},
      {"x.ply",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
       "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       -1, -1, -1},
      {"x.stl",
       "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
       "endloop\nendfacet\nendsolid t\n",
       -1, -1, -1},
  };
  Throwing_failures mode;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = path(c.file);
    // Bytes taken from a pipe cannot be read again, so those examined to find the format must also
    // reach the reader; opening the path a second time would not bring them back.
    Fifo_writer pipe(file, c.text);
    // Must hold before the load, because opening a pipe for reading waits until something opens it
    // for writing.
    ASSERT_TRUE(pipe.ready());
    Mesh_object mesh;
    mesh.load_mesh_file(file);
    EXPECT_EQ(mesh.get_vertex_number(), 3);
    EXPECT_EQ(mesh.polygon_number(), 1);
    EXPECT_EQ(mesh.normal_type(), c.normal_type);
    EXPECT_EQ(mesh.color_type(), c.color_type);
    EXPECT_EQ(mesh.texture_type(), c.texture_type);
  }
}

} // namespace

namespace
{

std::string repeated(const std::string& line, int times)
{
  std::string text;
  for (int i = 0; i < times; ++i)
    text += line;
  return text;
}

// A failure keeps its line (what()) and tells where the reader met the fault: the file, the
// line or byte offset, and the reason; the same on every thread count, also for texts large
// enough to be read in parts.
TEST_F(Mesh_formats_test, FailuresTellWhereAndWhy)
{
  // Used before and after a faulty line, so that a reader working in parts has to add the lines of
  // the earlier parts to report the right number.
  const std::string big_vertices = repeated("v 1.5 2.5 3.5\n", 60000);
  const std::string big_off_vertices = repeated("1.5 2.5 3.5\n", 60000);
  File_bytes stl;
  // 80 + 4 + 100 = 184 bytes: room for two facets where the count says 3, which needs 84 + 3 * 50
  // = 234. The fault is placed at byte 184, the end of the file, within facet 2 counted from 0.
  stl.text(std::string(80, ' ')).le(std::uint32_t(3)).text(std::string(100, '\1'));
  const struct {
    const char* name;
    const char* file;
    std::string text;
    const char* line;  // what(), %s the path
    const char* place; // Failure_place::text(), %s the path
  } cases[] = {
      {"a word for a coordinate", "badnum.off", "OFF\n3 1 0\n0 0 0\n1 zz 0\n0 1 0\n3 0 1 2\n",
       "ERROR loading %s in Point_set", "%s:4: expected a number, found 'zz'"},
      {"too few vertex lines", "short.g", "3 1\n0 0 0\n1 0 0\n", "ERROR loading %s in Point_set",
       "%s:3: the text ends where more is due"},
      {"an OBJ corner beyond the vertices", "far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n",
       "ERROR in load_obj_file %s in Connectivity, polygon 0 uses vertex 7 but the file has 3 "
       "vertices",
       "%s:4: polygon 0 names vertex 7 of 3"},
      {"an OFF corner beyond the vertices", "far.off",
       "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 5 2\n",
       "ERROR in load_off_file %s in Connectivity, polygon 1 uses vertex 5 but the file has 3 "
       "vertices",
       "%s:7: polygon 1 names vertex 5 of 3"},
      {"a word in a large OBJ file", "big.obj", big_vertices + "v 1 x 3\n" + big_vertices,
       "Error reading vertices in load_obj_file in Point_set",
       "%s:60001: expected a number, found 'x'"},
      {"a corner beyond the vertices in a large OBJ file", "big_faces.obj",
       big_vertices + repeated("f 1 2 3\n", 60000) + "f 1 2 60001\n" + repeated("f 1 2 3\n", 9),
       "ERROR in load_obj_file %s in Connectivity, polygon 60000 uses vertex 60001 but the file "
       "has 60000 vertices",
       "%s:120001: polygon 60000 names vertex 60001 of 60000"},
      {"a word in a large OFF file", "big.off",
       "OFF\n120001 0 0\n" + big_off_vertices + "1 2 what\n" + big_off_vertices,
       "ERROR loading %s in Point_set", "%s:60003: expected a number, found 'what'"},
      {"a misspelt PLY type", "bad.ply",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty flot x\nend_header\n",
       "ERROR in PLY file %s: header line 4: flot is not a PLY type",
       "%s:4: 'flot' is not a PLY type"},
      {"an ASCII STL word for a number", "bad.stl",
       "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 zero 0\n",
       "ERROR in STL file %s: line 5: a number expected", "%s:5: a number expected"},
      {"a binary STL count past its body", "cut.stl", stl.bytes,
       "ERROR in STL file %s: the binary body ends within facet 2 of 3",
       "%s: byte 184: the facet count 3 needs 234 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write(c.file, c.text);
    // The file is written once and loaded into a new mesh on each run, so the thread count is all
    // that differs between runs.
    on_compared_thread_counts([&] {
      EXPECT_TRUE(throws_failure_at([&] { Mesh_object().load_mesh_file(file); },
                                    with_path(c.line, file), with_path(c.place, file)));
    });
  }
}

} // namespace
