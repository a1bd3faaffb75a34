// Decimals read as the nearest double (Read_precision::exact) by the text readers, saved with
// the digits such readers need, and read back bit for bit; the default stays single precision.
#include "mesh/Mesh_object.hpp"

#include "files_fixture.hpp"
#include "thread_settings.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Exact_file_test = Files_test;

namespace
{

// Coordinates whose nearest float and nearest double differ, in every form a reader converts
// apart: plain decimals, exponents, a + sign, more than 19 digits, a value that is
// exactly a float (0.1f written with the digits of its double), the ends of the double range.
const std::vector<std::string> numbers = {"4512345.678901",
                                          "1e-300",
                                          "0.1",
                                          "-273.15",
                                          "0.10000000149011612",
                                          "123456789.12345678",
                                          "-0.3333333333333333",
                                          "+2.5e-8",
                                          "1234567890123456789012.5",
                                          "3.14159265358979323846264338327950288",
                                          "1.7976931348623157e308",
                                          "-5e-324"};

std::vector<double> as_doubles()
{
  std::vector<double> values;
  for (const std::string& n : numbers)
    values.push_back(std::strtod(n.c_str(), nullptr));
  return values;
}

std::vector<double> as_floats()
{
  std::vector<double> values;
  for (const std::string& n : numbers)
    values.push_back(std::strtof(n.c_str(), nullptr));
  return values;
}

// Bit for bit (memcmp: -0 differs from 0, a NaN would equal itself).
::testing::AssertionResult same_bits(const std::vector<double>& got,
                                     const std::vector<double>& expected)
{
  if (got.size() != expected.size())
    return ::testing::AssertionFailure() << got.size() << " values for " << expected.size();
  for (std::size_t i = 0; i < got.size(); ++i)
    if (std::memcmp(&got[i], &expected[i], sizeof(double)) != 0)
      return ::testing::AssertionFailure()
             << "value " << i << ": " << got[i] << " for " << expected[i] << " ("
             << (i < numbers.size() ? numbers[i] : std::string("?")) << ")";
  return ::testing::AssertionSuccess();
}

// The numbers three to a vertex line, with the line's separator after each of them: a single
// blank in most, tabs and several blanks in one (which leaves the readers' usual form).
std::string vertex_lines(const std::string& keyword)
{
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); i += 3) {
    const char* blank = i == 3 ? " \t " : " ";
    text += keyword + numbers[i] + blank + numbers[i + 1] + blank + numbers[i + 2] + "\n";
  }
  return text;
}

const int vertex_count = 4;

// The two triangles 0 1 2 and 0 2 3 of the vertex lines as ASCII STL facets.
std::string stl_text()
{
  auto vertex = [](int v) {
    return "vertex " + numbers[3 * v] + " " + numbers[3 * v + 1] + " " + numbers[3 * v + 2] + "\n";
  };
  const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
  std::string text = "solid s\n";
  for (const auto& t : triangles)
    text += "facet normal 0 0 1\nouter loop\n" + vertex(t[0]) + vertex(t[1]) + vertex(t[2]) +
            "endloop\nendfacet\n";
  return text + "endsolid s\n";
}

struct Text_format {
  const char* name;
  const char* file;
  std::string text;
};

std::vector<Text_format> text_formats()
{
  return {
      {"OFF", "in.off", "OFF\n4 2 0\n" + vertex_lines("") + "3 0 1 2\n3 0 2 3\n"},
      {"OBJ", "in.obj", "# exact\n" + vertex_lines("v ") + "f 1 2 3\nf 1 3 4\n"},
      // float properties: exact readers take the double the text gives all the same.
      {"ASCII PLY", "in.ply",
       "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
       "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n" +
           vertex_lines("") + "3 0 1 2\n3 0 2 3\n"},
      {"G", "in.g", "4 2\n" + vertex_lines("") + "3 0 1 2\n3 0 2 3\n"},
      {"ASCII STL", "in.stl", stl_text()},
  };
}

TEST_F(Exact_file_test, ExactReadsGiveTheNearestDoubleAndTheDefaultTheNearestFloat)
{
  for (const Text_format& format : text_formats()) {
    SCOPED_TRACE(format.name);
    const std::string file = write(format.file, format.text);
    Mesh_object exact, single, unspecified;
    exact.load_mesh_file(file, Read_precision::exact);
    single.load_mesh_file(file, Read_precision::single);
    unspecified.load_mesh_file(file);
    EXPECT_TRUE(same_bits(coordinates_of(exact.point_set), as_doubles()));
    EXPECT_TRUE(same_bits(coordinates_of(single.point_set), as_floats()));
    EXPECT_TRUE(same_bits(coordinates_of(unspecified.point_set), as_floats()));
    EXPECT_EQ(exact.polygon_number(), 2);
    EXPECT_EQ(exact.get_vertex_number(), vertex_count);
  }
}

TEST_F(Exact_file_test, ExactSavesReadBackBitForBit)
{
  struct Save {
    const char* file;
    bool ascii;
  };
  const Save saves[] = {{"out.off", false},
                        {"out.obj", false},
                        {"out.ply", true},
                        {"out.ply", false},
                        {"out.stl", true}};
  for (const Text_format& format : text_formats()) {
    Mesh_object mesh;
    mesh.load_mesh_file(write(format.file, format.text), Read_precision::exact);
    for (const Save& save : saves) {
      SCOPED_TRACE(std::string(format.name) + " to " + save.file + (save.ascii ? " ascii" : ""));
      const std::string out = path(save.file);
      mesh.save_mesh_file(out, save.ascii, Read_precision::exact);
      Mesh_object again;
      again.load_mesh_file(out, Read_precision::exact);
      EXPECT_TRUE(same_bits(coordinates_of(again.point_set), as_doubles()));
      // Saved again, the file is the same: the round trip is stable.
      const std::string first = read(out);
      again.save_mesh_file(out, save.ascii, Read_precision::exact);
      EXPECT_EQ(read(out), first);
    }
  }
}

TEST_F(Exact_file_test, TheSingleSaveOfAFloatValueNeedsTheExactSave)
{
  // 0.1f widened: its fewest float digits, 0.1, are the default save's; they read back as
  // another double, so exact readers are given the digits of the double.
  Mesh_object mesh;
  mesh.load_mesh_file(write("in.off", "OFF\n3 1 0\n0.10000000149011612 0 0\n1 0 0\n0 1 0\n"
                                      "3 0 1 2\n"),
                      Read_precision::exact);
  ASSERT_EQ(mesh.point_set.get_vertex()[0], static_cast<double>(0.1f));
  mesh.save_mesh_file(path("single.off"));
  mesh.save_mesh_file(path("exact.off"), false, Read_precision::exact);
  EXPECT_EQ(read(path("single.off")), "OFF\n3 1 0\n0.1 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  EXPECT_EQ(read(path("exact.off")),
            "OFF\n3 1 0\n0.10000000149011612 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  Mesh_object single;
  single.load_mesh_file(path("single.off"));
  EXPECT_EQ(single.point_set.get_vertex()[0], static_cast<double>(0.1f));
}

TEST_F(Exact_file_test, ExactStlCornersAreWeldedByTheirDoubles)
{
  // Three corners one float apart from each other's doubles: one vertex as floats, three as
  // doubles.
  std::string text = "solid s\n";
  for (const char* x : {"4512345.678901", "4512345.678902", "4512345.6789"})
    text += std::string("facet normal 0 0 1\nouter loop\nvertex ") + x +
            " 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
  const std::string file = write("close.stl", text + "endsolid s\n");
  Mesh_object exact, single;
  exact.load_mesh_file(file, Read_precision::exact);
  single.load_mesh_file(file);
  EXPECT_EQ(single.get_vertex_number(), 3);
  EXPECT_EQ(exact.get_vertex_number(), 5);
  EXPECT_TRUE(
      same_bits(coordinates_of(exact.point_set), {4512345.678901, 0, 0, 1, 0, 0, 0, 1, 0,
                                                  4512345.678902, 0, 0, 4512345.6789, 0, 0}));
  // Binary STL holds floats: an exact save of it gives the floats back.
  exact.save_mesh_file(path("binary.stl"), false, Read_precision::exact);
  Mesh_object binary;
  binary.load_mesh_file(path("binary.stl"), Read_precision::exact);
  EXPECT_EQ(binary.get_vertex_number(), 3);
  EXPECT_EQ(binary.point_set.get_vertex()[0], static_cast<double>(4512345.678901f));
}

// A file of many vertices (three to an STL facet), in parts on several threads: numbers of 10
// to 17 digits.
std::vector<double> many_values(std::vector<std::string>& texts)
{
  std::vector<double> values;
  for (int i = 0; i < 9 * 6667; ++i) {
    char text[40];
    snprintf(text, sizeof text, "%.*f", 3 + i % 8, 4512345.678901 + i * 0.0137 - (i % 3) * 1e6);
    texts.push_back(text);
    values.push_back(std::strtod(text, nullptr));
  }
  return values;
}

TEST_F(Exact_file_test, ExactReadsOnThreadsGiveTheSameDoubles)
{
  std::vector<std::string> texts;
  const std::vector<double> values = many_values(texts);
  std::string lines;
  for (std::size_t i = 0; i < texts.size(); i += 3)
    lines += texts[i] + " " + texts[i + 1] + " " + texts[i + 2] + "\n";
  const std::string obj_lines = [&] {
    std::string text;
    for (std::size_t i = 0; i < texts.size(); i += 3)
      text += "v " + texts[i] + " " + texts[i + 1] + " " + texts[i + 2] + "\n";
    return text;
  }();
  const std::string v = std::to_string(values.size() / 3);
  // Each vertex once, as a corner of one facet of three (the values differ, so none are welded).
  const std::string stl_facets = [&] {
    std::string text = "solid many\n";
    for (std::size_t i = 0; i < texts.size(); i += 9) {
      text += "facet normal 0 0 1\nouter loop\n";
      for (std::size_t c = i; c < i + 9; c += 3)
        text += "vertex " + texts[c] + " " + texts[c + 1] + " " + texts[c + 2] + "\n";
      text += "endloop\nendfacet\n";
    }
    return text + "endsolid many\n";
  }();
  const Text_format formats[] = {
      {"OFF", "many.off", "OFF\n" + v + " 1 0\n" + lines + "3 0 1 2\n"},
      {"OBJ", "many.obj", obj_lines + "f 1 2 3\n"},
      {"ASCII PLY", "many.ply",
       "ply\nformat ascii 1.0\nelement vertex " + v +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
           "property list uchar int vertex_indices\nend_header\n" +
           lines + "3 0 1 2\n"},
      {"ASCII STL", "many.stl", stl_facets},
  };
  for (const Text_format& format : formats) {
    SCOPED_TRACE(format.name);
    const std::string file = write(format.file, format.text);
    on_compared_thread_counts([&] {
      Mesh_object mesh;
      mesh.load_mesh_file(file, Read_precision::exact);
      EXPECT_TRUE(same_bits(coordinates_of(mesh.point_set), values));
    });
  }
}

} // namespace
