/*
 * Checks how OBJ text becomes points and polygons and how a mesh is written back as OBJ. The load
 * tests write a short text, read it through Point_set, Connectivity or a whole Mesh_object, and
 * compare the result with a table of coordinates or polygons. The failure tests pair a bad text or
 * target with the message it must bring up. The save tests compare the written text or load it
 * again. Vertex numbers are one-based in the text and zero-based in the loaded polygons, so the
 * expected indices are one less than those in the texts.
 */
#include "mesh/Mesh_object.hpp"

#include "failure.hpp"
#include "files_fixture.hpp"

#include <functional>
#include <unistd.h>

using Obj_test = Files_test;

// The face reader runs alone here and accepts absolute numbers without any v lines: f 1/2/3 4/5/6
// 7/8/9 keeps the first number of each corner, less one, which gives {0, 3, 6}.
TEST_F(Obj_test, FacesStartAtAnFBeginningALine)
{
  // A negative number counts back from the v lines read so far, so relative faces need these three
  // in front. After them -3 -2 -1 are vertices 0 1 2; one more v line makes -1 vertex 3, and -1 -2
  // -3 then gives {3, 2, 1}.
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  const struct {
    const char* name;
    std::string text;
    Polygons polygons;
  } cases[] = {
      {"v/t/n corners", "f 1/2/3 4/5/6 7/8/9\n", {{0, 3, 6}}},
      {"v/t corners", "f 1/1 2/2 3/3 4/4\n", {{0, 1, 2, 3}}},
      {"v//n corners", "f 1//1 2//2 3//3\n", {{0, 1, 2}}},
      {"corners run on over a line end", "f 1 2 3\n4\nf 5 6 7\n", {{0, 1, 2, 3}, {4, 5, 6}}},
      {"comments", "# face 1 2 3\n# f 1 2 4\n  #f 1 2 4\nf 1 2 3 # f 4 5 6\n", {{0, 1, 2}}},
      {"words beginning with f", "front 1 2 3\nfo 1 2 3\ng f 1 2 3\nf 2 3 4\n", {{1, 2, 3}}},
      {"f without a corner discards the next line's rest", "f\nx 1 2\nf 3 2 1\n", {{2, 1, 0}}},
      {"f without a corner before a face", "f\nf 3 2 1\n", {{2, 1, 0}}},
      {"other lines",
       "vn 0 0 1\nvt 0 0\ng group\nusemtl m\no thing\ns 1\nf 1/1/1 2/2/1 3/3/1\n",
       {{0, 1, 2}}},
      {"an f after a face's corners on its line",
       "f 1 2 3 f 3 4 1\r\nf 3 4 1\n",
       {{0, 1, 2}, {2, 3, 0}}},
      {"names beginning with f",
       "g front\nusemtl fabric\nf 1 2 3\no floor\nf 2/2 4/1 3/3\nusemtl flat\nf 1//1 3//1 4//1\n",
       {{0, 1, 2}, {1, 3, 2}, {0, 2, 3}}},
      {"relative vertex numbers",
       triangle + "f -3 -2 -1\nv 1 1 0\nf -1 -2/-1 -3/-2/-1\n",
       {{0, 1, 2}, {3, 2, 1}}},
      {"relative v//n corners", triangle + "vn 0 0 1\nf -1//-1 -2//-1 -3//1\n", {{2, 1, 0}}},
      {"first corners signed, before a tab, a slash and a line end",
       triangle + "f +1\t2 3\r\nf -1/1 -2 -3\nf 3\r\n2 1\n",
       {{0, 1, 2}, {2, 1, 0}, {2, 1, 0}}},
      {"v lines after the faces count for later faces only",
       triangle + "f -1 1 2\nv 2 2 0\nv 3 3 0\nf -1 -2 -5\n",
       {{2, 0, 1}, {4, 3, 0}}},
      {"faces line after line, one after blanks, vertex numbers of seven and eight digits",
       "f 1 2 3\nf 3 2 1\n  f 2 3 1\nf\n1 3 2\nf 0000001 00000002 3\nfoo 4 5 6\nf 1 2/2/2 3\n"
       "f 3 1\t2",
       {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {0, 1, 2}, {0, 1, 2}, {2, 0, 1}}},
      {"no faces", triangle + "l 1 2\np 3\n", {}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connectivity connectivity;
    // This polygon appears in no expected list, so a reader that added to the old polygons instead
    // of replacing them would fail, even for the empty text.
    connectivity.add_polygon(4, 5, 6);
    EXPECT_EQ(connectivity.load_obj_file(write("faces.obj", c.text)), 0);
    EXPECT_EQ(polygons_of(connectivity), c.polygons);
  }
}

TEST_F(Obj_test, VerticesComeFromVLinesOnly)
{
  // The fourth number of the first line is dropped, and the vertex that starts with -1.5 0.1 finds
  // its third coordinate, 1e2, on the next line. The vt, vn, comment and foo lines add nothing,
  // and a tab may follow the v.
  const std::string file = write("v.obj", "v 1 2 3 4\nvt 5 6\nvn 0 0 1\n# v 9 9 9\nv -1.5 0.1\n"
                                          "   1e2\nfoo v 3 3 3\nv\t7 8 9");
  Point_set set;
  // Must be gone after the load, which refills the set.
  set.add_vertex(5, 5, 5);
  EXPECT_EQ(set.load_obj_file(file.c_str()), 0);
  // Coordinates pass through single precision, so 0.1 in the text comes back as the double value
  // of 0.1f and would not equal a plain 0.1.
  EXPECT_EQ(coordinates_of(set), (std::vector<double>{1, 2, 3, -1.5, 0.1f, 100, 7, 8, 9}));

  // Coordinates of every form after v, on its line or the next ones.
  const struct {
    const char* name;
    const char* text;
    // Three numbers for a vertex, in file order. 0x1p1 is 1 times 2 to the power 1, so v 0x1p1 2 3
    // expects 2, 2, 3.
    std::vector<double> coordinates;
  } forms[] = {
      {"plain decimals and a comment", "v 1 -2.5 0.125 # c\n", {1, -2.5, 0.125}},
      {"hexadecimal numbers", "v 0x1p1 2 3\nv 2 3 0x1p1\n", {2, 2, 3, 2, 3, 2}},
      {"two blanks", "v 1  2 3\n", {1, 2, 3}},
      {"an exponent last", "v 1 2 3e1\n", {1, 2, 30}},
      {"the last number on the next line", "v 1 2\n3\n", {1, 2, 3}},
      {"a CRLF line end", "v 1 2 3\r\nv 4 5 6\r\n", {1, 2, 3, 4, 5, 6}},
      {"at the text's end", "v 4 5 6", {4, 5, 6}},
  };
  for (const auto& c : forms) {
    SCOPED_TRACE(c.name);
    Point_set points;
    EXPECT_EQ(points.load_obj_file(write("forms.obj", c.text)), 0);
    EXPECT_EQ(coordinates_of(points), c.coordinates);
  }

  // Lines of any length; a file of vertices alone is a point cloud.
  Mesh_object mesh;
  // The comment, the group name and the blanks after the last vertex each run to 3000 characters;
  // a reader that cut lines at a fixed length could take a remainder for a line of its own. The
  // missing faces are no error.
  EXPECT_EQ(mesh.load_obj_file(write("long.obj", "# " + std::string(3000, 'c') + "\nv 1 2 3\ng " +
                                                     std::string(3000, 'g') + "\nv 4 5 6" +
                                                     std::string(3000, ' ') + "\n")),
            0);
  EXPECT_EQ(coordinates_of(mesh.point_set), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(mesh.polygon_number(), 0);
  EXPECT_EQ(mesh.get_triangle_number(), 0);
}

TEST_F(Obj_test, LoadFailures)
{
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  // A whole load reads the vertices first, so a missing file is reported by Point_set. The message
  // of the face reader for a missing file shows up only when Connectivity is called by itself, as
  // in the next line.
  const File_call mesh = [](const std::string& f) { Mesh_object().load_obj_file(f.c_str()); };
  const File_call polygons = [](const std::string& f) { Connectivity().load_obj_file(f); };
  // A number of 2048 characters is refused, here 1 and 2047 zeros or 2047 zeros and 3. With three
  // vertices -4 points before the first one, and 4 lies beyond the last. That upper bound is
  // tested through a mesh, since Connectivity alone accepts numbers without vertices. The message
  // counts polygons from 0 but gives the vertex number as in the file, so the second face with
  // corner 4 reads polygon 1 uses vertex 4.
  expect_read_failures({
      {"vertex reader, no file", nullptr, "", mesh,
       "ERROR loading %s in load_obj_file in Point_set\n"},
      {"face reader, no file", nullptr, "", polygons,
       "ERROR loading %s in load_obj_file in Connectivity\n"},
      {"v with two numbers", "bad.obj", "v 1 2\nv 1 2 3\n", mesh,
       "Error reading vertices in load_obj_file in Point_set\n"},
      {"v at the end", "bad.obj", triangle + "v", mesh,
       "Error reading vertices in load_obj_file in Point_set\n"},
      {"coordinate of 2048 characters", "bad.obj", "v 1 1 1" + std::string(2047, '0') + "\n", mesh,
       "Error reading vertices in load_obj_file in Point_set\n"},
      {"v//n without a vertex number", "bad.obj", "f //1 //2 //3\n", polygons,
       "Error reading connectivity in %s\n"},
      {"vertex number 0", "bad.obj", "f 0 1 2\n", polygons, "Error reading connectivity in %s\n"},
      {"relative vertex numbers without vertices", "bad.obj", "f -1 -2 -3\n", polygons,
       "Error reading connectivity in %s\n"},
      {"relative vertex number before the first vertex", "bad.obj", triangle + "f -1 -2 -4\n", mesh,
       "Error reading connectivity in %s\n"},
      {"vertex number 0 before a comment", "bad.obj", triangle + "f 0 1 2 # first\n", mesh,
       "Error reading connectivity in %s\n"},
      {"vertex number 0 after the first corner", "bad.obj", "f 1//1 0//2 3//3\n", polygons,
       "Error reading connectivity in %s\n"},
      {"vertex number of 2048 characters in a face", "bad.obj",
       triangle + "f 1 2 " + std::string(2047, '0') + "3\n", mesh,
       "Error reading connectivity in %s\n"},
      {"two corners", "bad.obj", "f 1 2\n", polygons, "Error polygon size [2] in add_polygon<3\n"},
      {"one corner at the text's end", "bad.obj", triangle + "f 3", mesh,
       "Error polygon size [1] in add_polygon<3\n"},
      {"faces that use vertex 1 alone", "bad.obj", triangle + "f 1 1 1\n", mesh,
       "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
       "same=degenerated polygon [0]\n"
       "Error polygon given in add_polygon in Connectivity is not correct, two index are the "
       "same=degenerated polygon [0]\n"
       "Error in build_one_ring, max_index=0\n"},
      {"vertex number beyond the file's vertices", "bad.obj", triangle + "f 1 2 3\nf 1 2 3 4\n",
       mesh,
       "ERROR in load_obj_file %s in Connectivity, polygon 1 uses vertex 4 but the file has 3 "
       "vertices\n"},
      {"vertex number beyond the file's vertices before a comment", "bad.obj",
       triangle + "f 1 4 2 # first\n", mesh,
       "ERROR in load_obj_file %s in Connectivity, polygon 0 uses vertex 4 but the file has 3 "
       "vertices\n"},
      {"huge vertex number", "bad.obj", triangle + "f 1 2 300000000\n", mesh,
       "ERROR in load_obj_file %s in Connectivity, polygon 0 uses vertex 300000000 but the file "
       "has 3 vertices\n"},
  });
}

TEST_F(Obj_test, SaveWritesTheWholeFileAndLoadsBack)
{
  Mesh_object mesh;
  // 0.1 has no exact binary form, so this vertex shows the narrowing to single precision when the
  // file is loaded back.
  mesh.add_vertex(1.5, -2, 0.1);
  mesh.add_vertex(1, 0, 0);
  mesh.add_vertex(0, 1, 0);
  mesh.add_vertex(1, 1, 0);
  mesh.add_polygon(0, 1, 3, 2);
  mesh.add_polygon(2, 3, 0);
  mesh.build_connectivity_index();

  // A relative path beginning with f: the trailer's path starts a face attempt that its [OK]
  // ends without a face.
  char here[4096];
  // The working directory belongs to the whole process, so it is kept here and restored below;
  // otherwise later tests would run inside this test's folder.
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  // The checks between the two chdir calls are EXPECT, which carries on after a failure, so the
  // way back is still taken when the save or the load goes wrong.
  EXPECT_EQ(mesh.save_obj_file("f.obj"), 0);
  Mesh_object back;
  EXPECT_EQ(back.load_obj_file("f.obj"), 0);
  ASSERT_EQ(chdir(here), 0);

  const std::string text = read(path("f.obj"));
  const std::string head = "# Geometrical Mesh [NO_NAME] in [f.obj]\n# Mesh Exported on ";
  // The offsets below count from the end of this head, so a different head ends the test here.
  ASSERT_EQ(text.substr(0, head.size()), head);
  // Coordinates have nine decimals, and a blank follows each corner number, the last one too.
  // Polygon 2 3 0 becomes f 3 4 1.
  const std::string body = "#\n# N_vertices [4]\n# N_polygons [2]\n#\n"
                           "v 1.500000000 -2.000000000 0.100000000\n"
                           "v 1.000000000 0.000000000 0.000000000\n"
                           "v 0.000000000 1.000000000 0.000000000\n"
                           "v 1.000000000 1.000000000 0.000000000\n"
                           "f 1 2 4 3 \nf 3 4 1 \nEOF Mesh Geometry f.obj [OK]\n";
  // One past the line feed that ends the date, where the fixed text goes on.
  const std::size_t date_end = text.find('\n', head.size()) + 1;
  // A date such as Thu Jan  1 00:00:00 1970 takes 24 characters, and the line feed makes 25.
  EXPECT_EQ(date_end - head.size(), 25u);
  EXPECT_EQ(text.substr(date_end), body);

  EXPECT_EQ(polygons_of(back.connectivity), polygons_of(mesh.connectivity));
  ASSERT_EQ(back.get_vertex_number(), 4);
  // Four vertices of three coordinates. The saved mesh holds doubles and the loaded one single
  // precision values, so the original is narrowed before the comparison.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(back.point_set[i], static_cast<float>(mesh.point_set[i]));
}

// Whatever the path, the header and trailer of a saved file are no data.
TEST_F(Obj_test, SavedFileReadsBackInAnyFolder)
{
  const Mesh_object cube = Mesh_object::build_cube();
  // The folder's name becomes part of the path in the header and the trailer, where a piece such
  // as f 3 2 1 or v 1 2 3 looks like data.
  for (const char* name : {"scan f 3 2 1", "v 1 2 3", "#f 1 2 3", "f"}) {
    SCOPED_TRACE(name);
    const std::string inner = path(name);
    ASSERT_TRUE(std::filesystem::create_directory(inner));
    // The copy is saved, and cube stays as the reference for the checks below.
    Mesh_object mesh = cube;
    ASSERT_EQ(mesh.save_obj_file(inner + "/cube.obj"), 0);
    Mesh_object back;
    EXPECT_EQ(back.load_obj_file(inner + "/cube.obj"), 0);
    // Text of the path taken for a v line would raise this count, and text taken for a face would
    // change the polygons.
    EXPECT_EQ(back.get_vertex_number(), cube.get_vertex_number());
    EXPECT_EQ(polygons_of(back.connectivity), polygons_of(cube.connectivity));
  }
}

TEST_F(Obj_test, WritersAppendTheirLines)
{
  Point_set set;
  set.add_vertex(1.5, -2, 0);
  // The face writer needs no points: corners 0 to 3 are written as f 1 2 3 4 though no vertex
  // belongs to them.
  Connectivity square;
  square.add_polygon(0, 1, 2, 3);
  // The line already in the file must stay first, which shows that the writers open it for
  // appending; the faces then follow the vertex in the order of the calls.
  const std::string file = write("lines", "kept\n");
  EXPECT_EQ(set.write_obj_type(file.c_str()), 0);
  EXPECT_EQ(square.write_obj_type(file), 0);
  EXPECT_EQ(read(file), "kept\nv 1.500000000 -2.000000000 0.000000000\nf 1 2 3 4 \n");
}

TEST_F(Obj_test, WriteFailures)
{
  Mesh_object mesh = Mesh_object::build_cube();
  mesh.set_name("box");
  // The folder no does not exist, so the file cannot be opened.
  const std::string nowhere = path("no/such.obj");
  const std::string kept = write("kept.obj", "the earlier file\n");
  auto limited_save = [&](const std::string& f) {
    File_size_limit limit(100);
    mesh.save_obj_file(f);
  };
  // The device /dev/full can be opened but refuses data for lack of space. Buffered output may
  // meet that refusal as late as the close, and the expected message speaks of closing where the
  // missing folder gives a message of loading. The save messages also carry the mesh's name, box.
  expect_write_failures({
      {"vertices, no folder", nowhere, [&](auto& f) { mesh.point_set.write_obj_type(f); },
       "ERROR loading %s in write_obj_type in Point_set\n"},
      {"vertices, full device", "/dev/full", [&](auto& f) { mesh.point_set.write_obj_type(f); },
       "ERROR closing %s in write_obj_type in Point_set\n"},
      {"faces, no folder", nowhere, [&](auto& f) { mesh.connectivity.write_obj_type(f); },
       "ERROR loading %s in write_obj_type in Connectivity\n"},
      {"faces, full device", "/dev/full", [&](auto& f) { mesh.connectivity.write_obj_type(f); },
       "ERROR closing %s in write_obj_type in Connectivity\n"},
      {"save, no folder", nowhere, [&](auto& f) { mesh.save_obj_file(f.c_str()); },
       "ERROR loading %s in save_obj_type in Mesh [box]\n"},
      {"save, a folder", folder, [&](auto& f) { mesh.save_obj_file(f); },
       "ERROR loading %s in save_obj_type in Mesh [box]\n"},
      {"save, size limit", kept, limited_save,
       "ERROR closing %s in write_obj_type in Mesh [box]\n"},
  });
  // The failed saves left the earlier file, and no temporary file.
  EXPECT_EQ(read(kept), "the earlier file\n");
  // The single entry is kept.obj.
  EXPECT_EQ(entries(), 1);
}
