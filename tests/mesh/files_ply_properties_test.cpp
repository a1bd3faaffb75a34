// PLY properties without an attribute slot: kept with their types, written back in order.
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "file_bytes.hpp"
#include "files_fixture.hpp"
#include "thread_settings.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

using Ply_properties_test = Files_test;

namespace
{

// Binary mode keeps the line ends as they are on disk, so the result can be compared byte for
// byte. A file that cannot be opened gives an empty string rather than an error, and the
// comparison in the caller then fails.
std::string file_text(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Gives the first property that matches both names, or nullptr if there is none. The pointer leads
// into the mesh's own list, so it holds only while the mesh lives and its properties are not
// changed.
const Mesh_property* find(const Mesh_object& mesh, const std::string& element,
                          const std::string& name)
{
  for (const Mesh_property& property : mesh.properties)
    if (property.element == element && property.name == name)
      return &property;
  return nullptr;
}

// The values of a kept property as doubles.
std::vector<double> values_of(const Mesh_property& property)
{
  std::vector<double> values;
  // The stored values are packed bytes, so the type alone tells how far apart they stand. The loop
  // stops before a value that would run past the end: 10 bytes of float32 give two values and the
  // last 2 bytes are ignored.
  const std::size_t size = Mesh_property::size_of(property.type);
  for (std::size_t i = 0; i + size <= property.values.size(); i += size) {
    const unsigned char* p = property.values.data() + i;
    // The argument only names the type to read; its value is overwritten at once. The bytes are
    // copied with memcpy because p need not be aligned for that type. A double holds each of the
    // eight types exactly, so callers can compare the results with ==.
    auto get = [p](auto value) {
      std::memcpy(&value, p, sizeof value);
      return static_cast<double>(value);
    };
    switch (property.type) {
    case Ply_type::int8:
      values.push_back(get(std::int8_t()));
      break;
    case Ply_type::uint8:
      values.push_back(get(std::uint8_t()));
      break;
    case Ply_type::int16:
      values.push_back(get(std::int16_t()));
      break;
    case Ply_type::uint16:
      values.push_back(get(std::uint16_t()));
      break;
    case Ply_type::int32:
      values.push_back(get(std::int32_t()));
      break;
    case Ply_type::uint32:
      values.push_back(get(std::uint32_t()));
      break;
    case Ply_type::float32:
      values.push_back(get(0.0f));
      break;
    case Ply_type::float64:
      values.push_back(get(0.0));
      break;
    }
  }
  return values;
}

// The order matters: typed_file uses the enumerator as an index into its format names, and the
// test below casts 0, 1 and 2 to it beside its own list of labels.
enum class Encoding { little_endian, big_endian, ascii };

// A triangle whose vertices carry a property p of the given type beside x y z (and a face
// property, and a list property of another element, of the same type), with values a, b, c.
std::string typed_file(Encoding encoding, const char* type_word, Ply_type type,
                       const double (&v)[3])
{
  const char* formats[] = {"binary_little_endian", "binary_big_endian", "ascii"};
  File_bytes b;
  b.text(std::string("ply\nformat ") + formats[static_cast<int>(encoding)] +
         " 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "property " +
         type_word + " p\nelement face 1\nproperty list uchar int vertex_indices\nproperty " +
         type_word + " q\nelement extra 2\nproperty list uchar " + type_word +
         " items\nend_header\n");
  // Narrows the double to the type named at run time, then hands it to the inner lambda, which
  // writes it in the chosen encoding. The header declares the same types in the same order as the
  // calls below, and the two must be changed together.
  auto put = [&](Ply_type t, double value) {
    auto as = [&](auto typed) {
      if (encoding == Encoding::big_endian)
        b.be(typed);
      else if (encoding == Encoding::little_endian)
        b.le(typed);
      else {
        std::ostringstream text;
        // 17 significant digits are enough for a double to read back as the same value. The unary
        // plus turns the 8-bit types into int, so that 7 is written as the digit 7 and not as the
        // character with code 7.
        text.precision(17);
        text << +typed << ' ';
        b.text(text.str());
      }
    };
    switch (t) {
    case Ply_type::int8:
      return as(static_cast<std::int8_t>(value));
    case Ply_type::uint8:
      return as(static_cast<std::uint8_t>(value));
    case Ply_type::int16:
      return as(static_cast<std::int16_t>(value));
    case Ply_type::uint16:
      return as(static_cast<std::uint16_t>(value));
    case Ply_type::int32:
      return as(static_cast<std::int32_t>(value));
    case Ply_type::uint32:
      return as(static_cast<std::uint32_t>(value));
    case Ply_type::float32:
      return as(static_cast<float>(value));
    case Ply_type::float64:
      return as(value);
    }
  };
  auto end_line = [&] {
    if (encoding == Encoding::ascii)
      b.text("\n");
  };
  // The vertices are (0, 0, 0), (1, 0, 0) and (2, 1, 0), since y is 1 only for i == 2. Each is
  // followed by its own value of p.
  for (int i = 0; i < 3; ++i) {
    put(Ply_type::float32, i);
    put(Ply_type::float32, i == 2);
    put(Ply_type::float32, 0);
    put(type, v[i]);
    end_line();
  }
  // The one face is the list 3: 0 1 2, and then q, which takes the middle value.
  put(Ply_type::uint8, 3);
  for (int i = 0; i < 3; ++i)
    put(Ply_type::int32, i);
  put(type, v[1]);
  end_line();
  // The first record of extra holds two items, the last value and then the first, so a mix-up with
  // the order in p would show. The second record is an empty list: a length of 0 and no items.
  put(Ply_type::uint8, 2);
  put(type, v[2]);
  put(type, v[0]);
  end_line();
  put(Ply_type::uint8, 0);
  end_line();
  return b.bytes;
}

} // namespace

TEST_F(Ply_properties_test, EveryTypeIsKeptInEveryEncoding)
{
  // The integer rows take in the limits of their types, where a wrong sign or width would change
  // the value. The float row uses numbers that a float holds exactly, hence the f on -1e30f: the
  // double -1e30 would change when narrowed and no longer equal the value read back. Both
  // spellings of a type are covered by char and int8.
  const struct {
    const char* word;
    Ply_type type;
    double values[3];
  } cases[] = {
      {"char", Ply_type::int8, {-128, 127, -1}},
      {"uchar", Ply_type::uint8, {0, 255, 7}},
      {"int8", Ply_type::int8, {-5, 5, 0}},
      {"short", Ply_type::int16, {-32768, 32767, 300}},
      {"ushort", Ply_type::uint16, {0, 65535, 1000}},
      {"int", Ply_type::int32, {-2147483648.0, 2147483647, -70000}},
      {"uint32", Ply_type::uint32, {0, 4294967295.0, 123456789}},
      {"float", Ply_type::float32, {0.25, -1e30f, 3.4028234663852886e38}},
      {"double", Ply_type::float64, {4512345.678901, -1e-300, 0.1}},
  };
  const char* encodings[] = {"binary little-endian", "binary big-endian", "ascii"};
  for (const auto& c : cases)
    for (int e = 0; e < 3; ++e) {
      SCOPED_TRACE(std::string(c.word) + ", " + encodings[e]);
      const std::string file =
          write("typed.ply", typed_file(static_cast<Encoding>(e), c.word, c.type, c.values));
      Mesh_object mesh;
      mesh.load_mesh_file(file);
      // Only p, q and items are counted: x, y, z and vertex_indices go to the mesh itself.
      ASSERT_EQ(mesh.properties.size(), 3u);
      const Mesh_property* p = find(mesh, "vertex", "p");
      const Mesh_property* q = find(mesh, "face", "q");
      const Mesh_property* items = find(mesh, "extra", "items");
      // An ASSERT, since the pointers are followed below and a null one must end the test here.
      ASSERT_TRUE(p && q && items);
      EXPECT_EQ(p->type, c.type);
      EXPECT_FALSE(p->list);
      EXPECT_EQ(values_of(*p), std::vector<double>(c.values, c.values + 3));
      EXPECT_EQ(q->type, c.type);
      EXPECT_EQ(values_of(*q), std::vector<double>{c.values[1]});
      EXPECT_TRUE(items->list);
      EXPECT_EQ(items->type, c.type);
      EXPECT_EQ(items->count_type, Ply_type::uint8);
      // There is one length for each record, while the values of all records stand in one run. The
      // empty second list therefore shows up as a count of 0 and adds nothing to the values.
      EXPECT_EQ(items->counts, (std::vector<std::uint32_t>{2, 0}));
      EXPECT_EQ(values_of(*items), (std::vector<double>{c.values[2], c.values[0]}));
      // The slots are read as before beside them.
      EXPECT_EQ(mesh.get_vertex_number(), 3);
      EXPECT_EQ(mesh.polygon_number(), 1);

      // Written back in the same types: the same values once read again, in either encoding.
      for (bool ascii : {false, true}) {
        const std::string saved = path(ascii ? "saved_ascii.ply" : "saved.ply");
        mesh.save_mesh_file(saved, ascii);
        Mesh_object again;
        again.load_mesh_file(saved);
        ASSERT_EQ(again.properties.size(), 3u);
        // Comparing index by index checks the order of the properties too. The size check above
        // keeps the index within the list.
        for (std::size_t k = 0; k < 3; ++k) {
          EXPECT_EQ(again.properties[k].element, mesh.properties[k].element);
          EXPECT_EQ(again.properties[k].name, mesh.properties[k].name);
          EXPECT_EQ(again.properties[k].type, mesh.properties[k].type);
          EXPECT_EQ(again.properties[k].values, mesh.properties[k].values);
          EXPECT_EQ(again.properties[k].counts, mesh.properties[k].counts);
        }
      }
    }
}

TEST_F(Ply_properties_test, AsciiIntegersBeyondTheirTypeSaturate)
{
  // Out-of-range numbers must stop at the nearest limit and not wrap: 300 becomes 255 where
  // wrapping would give 44, and -3 becomes 0 where it would give 253. For the short, -40000
  // becomes -32768 and 40000 becomes 32767.
  const std::string file = write(
      "far.ply", "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
                 "property float z\nproperty uchar a\nproperty short b\nend_header\n"
                 "0 0 0 300 -40000\n1 0 0 -3 40000\n");
  Mesh_object mesh;
  mesh.load_mesh_file(file);
  ASSERT_EQ(mesh.properties.size(), 2u);
  EXPECT_EQ(values_of(mesh.properties[0]), (std::vector<double>{255, 0}));
  EXPECT_EQ(values_of(mesh.properties[1]), (std::vector<double>{-32768, 32767}));
}

// Files laid out as the writer lays them out come back byte for byte: the slots first, the
// kept properties after them in file order, the other elements after face.
TEST_F(Ply_properties_test, PlyToPlyIsByteIdentical)
{
  // Builds the whole expected file in memory. A grid of 4 by 3 cells has 5 * 4 = 20 vertices and
  // 12 faces, one triangle to a cell. The text serves both as input and as the result to match, so
  // spacing and number format must be just what the writer produces.
  auto grid = [](int columns, int rows, bool ascii, bool colours, bool vertex_list) {
    File_bytes b;
    const int vertices = (columns + 1) * (rows + 1), faces = columns * rows;
    b.text(std::string("ply\nformat ") + (ascii ? "ascii" : "binary_little_endian") +
           " 1.0\ncomment written by Quillmoor\nelement vertex " + std::to_string(vertices) +
           "\nproperty float x\nproperty float y\nproperty float z\n" +
           (colours ? "property uchar red\nproperty uchar green\nproperty uchar blue\n" : "") +
           "property float quality\nproperty uchar label\nproperty double height\n" +
           (vertex_list ? "property list uchar int neighbours\n" : "") + "element face " +
           std::to_string(faces) +
           "\nproperty list uchar int vertex_indices\nproperty int segment\n"
           "property ushort flags\nelement camera 2\nproperty float focal\n"
           "property list ushort short tags\nend_header\n");
    // Writes a bare number with no separator; callers put spaces between numbers only, so that no
    // ASCII line ends in one. In ASCII, to_chars gives the shortest digits that read back to the
    // same value in that very type, so a float must be passed as a float and not as a double.
    auto number = [&](auto value) {
      if (!ascii) {
        b.le(value);
        return;
      }
      if constexpr (std::is_floating_point_v<decltype(value)>) {
        char digits[64];
        b.text(std::string(digits, std::to_chars(digits, digits + 64, value).ptr));
      } else {
        b.text(std::to_string(+value));
      }
    };
    // The type of count sets the width of the length and item only lends its type to the entries.
    // The values are cut to count: vertex 4 has 4 % 3 = 1 and keeps just {4}, while vertex 3
    // writes a lone 0 with no space after it.
    auto list = [&](auto count, std::vector<int> values, auto item) {
      number(count);
      values.resize(static_cast<std::size_t>(count));
      for (int v : values) {
        if (ascii)
          b.text(" ");
        number(static_cast<decltype(item)>(v));
      }
    };
    auto space = [&] {
      if (ascii)
        b.text(" ");
    };
    auto end = [&] {
      if (ascii)
        b.text("\n");
    };
    for (int v = 0; v < vertices; ++v) {
      // Column and row come from the vertex number: with 4 columns, vertex 7 lies at 7 % 5 = 2 and
      // 7 / 5 = 1.
      for (float f : {float(v % (columns + 1)), float(v / (columns + 1)), 0.0f}) {
        number(f);
        space();
      }
      if (colours)
        for (int k = 0; k < 3; ++k) {
          number(static_cast<std::uint8_t>((v * 37 + k * 80) % 256));
          space();
        }
      // Eighths are exact in a float at these sizes, for example 5 / 8 = 0.625.
      number(static_cast<float>(v) / 8);
      space();
      number(static_cast<std::uint8_t>(v % 200));
      space();
      // This needs a double: near 4.5 million neighbouring floats are 0.5 apart, so a pass through
      // float would lose the fraction and break the byte comparison.
      number(4512345.678901 + v);
      if (vertex_list) {
        space();
        list(static_cast<std::uint8_t>(v % 3), {v, v + 1, v + 2}, std::int32_t());
      }
      end();
    }
    // Two corner lists' lengths would not fit one record size: triangles.
    for (int f = 0; f < faces; ++f) {
      // The lower left corner of cell f. With 4 columns, face 5 is in row 1, column 1, so v = 1 *
      // 5 + 1 = 6, and its triangle is 6, 7, 12, where 12 is the vertex diagonally across.
      const int v = f / columns * (columns + 1) + f % columns;
      list(static_cast<std::uint8_t>(3), {v, v + 1, v + columns + 2}, std::int32_t());
      space();
      number(static_cast<std::int32_t>(-f));
      space();
      // In the large grids the product passes 65535 and the cast wraps it: face 9363 gives 65541,
      // stored as 5. The file holds the wrapped number, so it is in range when read.
      number(static_cast<std::uint16_t>(f * 7));
      end();
    }
    // Two camera records, the first with the tags -3 and 9, the second with an empty list that
    // ends its line.
    number(1.5f);
    space();
    list(static_cast<std::uint16_t>(2), {-3, 9}, std::int16_t());
    end();
    number(2.5f);
    space();
    number(static_cast<std::uint16_t>(0));
    end();
    return b.bytes;
  };
  // Small files, and ones over 1 MiB that are read in parts on several threads.
  const struct {
    const char* name;
    int columns, rows;
    bool ascii, colours, vertex_list;
  } cases[] = {
      {"binary", 4, 3, false, false, true},
      {"ascii", 4, 3, true, false, true},
      {"binary with colours, no vertex list", 5, 2, false, true, false},
      {"large binary", 300, 200, false, true, true},
      {"large binary, no vertex list", 300, 200, false, true, false},
      {"large ascii", 300, 200, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = grid(c.columns, c.rows, c.ascii, c.colours, c.vertex_list);
    const std::string file = write("in.ply", text);
    on_compared_thread_counts([&] {
      Mesh_object mesh;
      mesh.load_mesh_file(file);
      // Three scalars of the vertex, two of the face and two properties of the camera make 7, and
      // the neighbours list makes 8. Colours have their own place in the mesh and do not count.
      EXPECT_EQ(mesh.properties.size(), c.vertex_list ? 8u : 7u);
      const std::string saved = path("out.ply");
      mesh.save_mesh_file(saved, c.ascii);
      // Compared as a bool, because EXPECT_EQ would print both texts on a mismatch, and the large
      // ones exceed 1 MiB.
      EXPECT_TRUE(file_text(saved) == text);
    });
  }
}

// A face's kept properties stand after its colour (and its normal) in a saved file's header,
// as in its records: each reads back with its own values, in either encoding.
TEST_F(Ply_properties_test, KeptFacePropertiesBesideFaceColoursReadBack)
{
  // The face record reads as corners 3: 0 1 2, marks 2: 0.5 7, colour 255 0 51 and segment -4.
  // Here marks stands before the colour, so saving has to move it, and a header and records in
  // different orders would give wrong values.
  const std::string file = write(
      "painted.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                     "property float y\nproperty float z\nelement face 1\n"
                     "property list uchar int vertex_indices\nproperty list uchar float marks\n"
                     "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                     "property short segment\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
                     "3 0 1 2 2 0.5 7 255 0 51 -4\n");
  Mesh_object mesh;
  mesh.load_mesh_file(file);
  ASSERT_EQ(mesh.color_type(), 2);
  for (bool ascii : {true, false}) {
    SCOPED_TRACE(ascii ? "ascii" : "binary");
    const std::string saved = path(ascii ? "ascii.ply" : "binary.ply");
    mesh.save_mesh_file(saved, ascii);
    Mesh_object back;
    back.load_mesh_file(saved);
    // Checked with ASSERT before the colour of a polygon is asked for.
    ASSERT_EQ(back.color_type(), 2);
    double r, g, b, a;
    back.get_per_polygon_color(0, &r, &g, &b, &a);
    // The bytes come back as fractions of 255, so 51 gives 0.2. Alpha is not compared, as the file
    // gives none.
    EXPECT_EQ(std::vector<double>({r, g, b}), std::vector<double>({1.0, 0.0, 0.2}));
    ASSERT_EQ(back.properties.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(back.properties[k].name, mesh.properties[k].name);
      EXPECT_EQ(back.properties[k].values, mesh.properties[k].values);
      EXPECT_EQ(back.properties[k].counts, mesh.properties[k].counts);
    }
  }
}

TEST_F(Ply_properties_test, PropertiesThatNoLongerFitAreLeftOutWithOneWarning)
{
  const std::string file = write(
      "in.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                "property float z\nproperty float quality\nproperty float alpha\nelement face "
                "1\nproperty list uchar int vertex_indices\nproperty int label\nend_header\n"
                "0 0 0 1 0.5\n1 0 0 2 0.5\n0 1 0 3 0.5\n3 0 1 2 7\n");
  Mesh_object mesh;
  mesh.load_mesh_file(file);
  ASSERT_EQ(mesh.properties.size(), 3u);
  EXPECT_EQ(mesh.properties[1].name, "alpha"); // without red, green and blue, not a colour
  // Eight bytes are two float32 values, where three vertices need twelve.
  mesh.properties[0].values.resize(8);         // two records for three vertices
  const std::string saved = path("out.ply");
  {
    Collected_warnings warnings;
    mesh.save_mesh_file(saved, true);
    // Comparing the whole list of lines proves that there is exactly one warning and that alpha
    // and label are not named in it.
    EXPECT_EQ(warnings.lines,
              (std::vector<std::string>{"Warning: " + saved +
                                        ": PLY properties left out, their records no longer fit "
                                        "the mesh: vertex quality\n"}));
  }
  // The column of quality is gone from both header and records: the first vertex line was 0 0 0 1
  // 0.5 and is now 0 0 0 0.5. The properties that still fit keep their values.
  EXPECT_EQ(file_text(saved), "ply\nformat ascii 1.0\ncomment written by Quillmoor\nelement "
                              "vertex 3\nproperty float x\nproperty float y\nproperty float "
                              "z\nproperty float alpha\nelement face 1\nproperty list uchar int "
                              "vertex_indices\nproperty int label\nend_header\n0 0 0 0.5\n1 0 0 "
                              "0.5\n0 1 0 0.5\n3 0 1 2 7\n");

  // Other formats hold none: one warning names them all.
  for (const char* name : {"out.off", "out.obj", "out.stl"}) {
    SCOPED_TRACE(name);
    Collected_warnings warnings;
    mesh.save_mesh_file(path(name));
    // The shortened quality is still named here, so the earlier save left it in the mesh. The
    // names follow the order of mesh.properties.
    EXPECT_EQ(warnings.lines,
              (std::vector<std::string>{"Warning: " + path(name) +
                                        " holds no PLY properties; left out: vertex quality, "
                                        "vertex alpha, face label\n"}));
  }
}

// Kept lists are checked as the data hold them: a length past the end, a negative length, a
// value that is not a number.
TEST_F(Ply_properties_test, KeptListsPastTheDataFail)
{
  const std::string head = "ply\nformat binary_little_endian 1.0\nelement vertex 1\n"
                           "property float x\nproperty float y\nproperty float z\n"
                           "element camera 1\nproperty list uint double view\nend_header\n";
  File_bytes long_list;
  // The list claims 4000000000 doubles but only one follows. The length is also above the largest
  // int32, so a reader that took it as signed would see a negative number and report the wrong
  // error.
  long_list.text(head).le(0.0f).le(0.0f).le(0.0f).le<std::uint32_t>(4000000000u).le(1.0);
  File_bytes negative;
  // The header is written out again because the length is an int here, not a uint; only a signed
  // type can hold -2. No items follow, yet the error expected is the negative length and not the
  // end of the data.
  negative
      .text("ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
            "property float y\nproperty float z\nelement camera 1\n"
            "property list int double view\nend_header\n")
      .le(0.0f)
      .le(0.0f)
      .le(0.0f)
      .le<std::int32_t>(-2);
  expect_load_failure("a list past the data", write("long.ply", long_list.bytes),
                      "ERROR in PLY file %s: the data end inside element camera record 0\n");
  expect_load_failure("a negative list length", write("negative.ply", negative.bytes),
                      "ERROR in PLY file %s: a list in element camera record 0 has a negative "
                      "length\n");
  // The word stands where the float quality is due, after three good coordinates. Records are
  // counted from 0 in the message.
  expect_load_failure("not a number",
                      write("word.ply", "ply\nformat ascii 1.0\nelement vertex 1\n"
                                        "property float x\nproperty float y\nproperty float z\n"
                                        "property float quality\nend_header\n0 0 0 high\n"),
                      "ERROR in PLY file %s: a value in element vertex record 0 is not a number\n");
}
