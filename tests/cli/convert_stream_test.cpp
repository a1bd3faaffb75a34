// quillmoor convert --stream: the files of the in-memory convert, the options it refuses, and
// a bad input failing as the in-memory convert does.
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Colours per vertex, a quad and coordinates that are not round in binary.
const char* const coloured =
    "COFF\n5 3 0\n0.1 0.2 0.3 1 0 0 1\n1.7 -0.25 3.125 0 1 0 0.5\n2.5 0.75 -1e-3 0 0 1 1\n"
    "0.333333 1.5 2 0.2 0.4 0.6 1\n1.25 1.5 9.75 1 1 1 1\n"
    "3 0 1 4\n4 0 4 3 2\n3 1 2 4\n";

TEST(ConvertStream, WritesWhatTheInMemoryConvertWrites)
{
  Quillmoor_folder folder;
  folder.write("in.off", coloured);
  // PLY and STL run both with and without --ascii. The input has a quad, which both ways of
  // converting must cut into the same triangles for STL.
  const struct {
    const char* output;
    std::vector<std::string> options;
  } cases[] = {{"out.off", {}},          {"out.obj", {}}, {"out.ply", {}},
               {"out.ply", {"--ascii"}}, {"out.stl", {}}, {"out.stl", {"--ascii"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + (c.options.empty() ? std::string() : " " + c.options[0]));
    // The prefix keeps the two results apart in one folder; otherwise the second run would
    // overwrite the reference.
    std::vector<std::string> memory = {"convert", "in.off", std::string("memory_") + c.output};
    std::vector<std::string> stream = {"convert", "in.off", c.output, "--stream"};
    memory.insert(memory.end(), c.options.begin(), c.options.end());
    stream.insert(stream.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(folder.run(memory).status, 0);
    const Run_result r = folder.run(stream);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The whole contents must match although the file names differ, so the output name must not
    // show up in the data.
    EXPECT_EQ(folder.read(c.output), folder.read(std::string("memory_") + c.output));
  }
}

TEST(ConvertStream, RefusesTransformsAndOtherFiles)
{
  Quillmoor_folder folder;
  folder.write("in.off", coloured);
  const std::string refused = "quillmoor: convert: --stream takes one input and one output file "
                              "(.off .obj .ply .stl) and no transform\n";
  // Each row breaks one condition: three transforms, two merged inputs, an output type outside the
  // list, then standard output and standard input.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"convert", "in.off", "out.ply", "--stream", "--triangulate"},
           {"convert", "in.off", "out.ply", "--stream", "--unitize"},
           {"convert", "in.off", "out.ply", "--stream", "--normals", "vertex"},
           {"convert", "--merge", "in.off", "in.off", "out.ply", "--stream"},
           {"convert", "in.off", "out.g", "--stream"},
           {"convert", "in.off", "-", "--stream"},
           {"convert", "-", "out.off", "--stream"}}) {
    SCOPED_TRACE(arguments.back());
    // The mesh is supplied on standard input each time, so the row reading from - is not refused
    // merely for lack of data.
    const Run_result r = folder.run(arguments, coloured);
    EXPECT_EQ(r.status, 2);
    // Only the start of the error text is compared, so further text may follow the refusal.
    EXPECT_EQ(r.err.substr(0, refused.size()), refused);
  }
}

TEST(ConvertStream, BadInputFailsAsInMemoryAndLeavesNoOutput)
{
  Quillmoor_folder folder;
  // The polygon names vertex 7 while only 0 to 2 exist. It stands on the sixth line of the file,
  // hence bad.off:6 in the in-memory message below.
  folder.write("bad.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n");
  const Run_result memory = folder.run({"convert", "bad.off", "memory.ply"});
  const Run_result stream = folder.run({"convert", "bad.off", "out.ply", "--stream"});
  // Status 1 marks input that fails while being converted, as opposed to the 2 given for refused
  // options.
  EXPECT_EQ(stream.status, 1);
  EXPECT_EQ(stream.status, memory.status);
  // The same library line; the stream's readers give no place line under it.
  const std::string line = "quillmoor: bad.off: ERROR in load_off_file bad.off in Connectivity, "
                           "polygon 0 uses vertex 7 but the file has 3 vertices\n";
  EXPECT_EQ(stream.err, line);
  EXPECT_EQ(memory.err, line + "quillmoor: bad.off:6: polygon 0 names vertex 7 of 3\n");
  // The -a makes hidden leftovers show up too. Neither out.ply nor memory.ply may be listed, nor a
  // temporary file under some other name.
  EXPECT_EQ(command_output("ls -a '" + folder.path("") + "'"),
            ".\n..\n.stderr\n.stdin\n.stdout\nbad.off\n");
}

} // namespace
