#include <quillmoor/version.hpp>

#include "meshes.hpp"
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The first line of the usage text a usage error prints: the command's, or the program's for an
// unknown or missing command.
std::string usage_line(const std::vector<std::string>& arguments)
{
  const std::string command = arguments.empty() ? "" : arguments[0];
  if (command == "info")
    return "Usage: quillmoor info [--json] FILE...";
  if (command == "convert")
    return "Usage: quillmoor convert IN OUT [OPTIONS]";
  if (command == "view")
    return "Usage: quillmoor view FILE";
  return "Usage: quillmoor COMMAND [ARGUMENTS]";
}

// Usage errors: the one line on standard error, then the usage text of the command; status 2.
TEST(Errors, UsageErrorsGoToStandardErrorWithStatus2)
{
  Quillmoor_folder folder;
  folder.write("a.off", closed_cube);
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
    const char* input = "";
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"info"}, "info: no file given"},
      {{"info", "--bogus", "a.off"}, "info: unknown option --bogus"},
      {{"info", "a.xyz"}, "a.xyz: unknown format (known: .off .obj .g .ply .stl)"},
      {{"info", "-"}, "standard input: unknown format (known: .off .obj .g .ply .stl)", "hello\n"},
      {{"convert", "a.off"}, "convert: needs one input and one output"},
      {{"convert", "a.off", "b.off", "c.off"}, "convert: needs one input and one output"},
      {{"convert", "--merge", "a.off"}, "convert: --merge needs inputs and an output"},
      {{"convert", "a.off", "b.xyz"}, "b.xyz: unknown format (known: .off .obj .g .ply .stl)"},
      {{"convert", "a.off", "b.off", "--normals", "sideways"},
       "convert: --normals needs vertex, polygon or corner[=ANGLE]"},
      {{"convert", "a.off", "b.off", "--normals"},
       "convert: --normals needs vertex, polygon or corner[=ANGLE]"},
      {{"convert", "a.off", "b.off", "--normals", "corner=200"},
       "convert: the crease angle must be 0 to 180 degrees"},
      {{"convert", "a.off", "-", "--to", "svg"}, "convert: --to needs off, obj, g, ply or stl"},
      {{"convert", "a.off", "b.off", "--ascii"},
       "convert: --ascii applies to PLY and STL output only"},
      {{"view"}, "view: no file given"},
      {{"view", "a.off", "b.off"}, "view: one file at a time"},
      {{"view", "a.off", "--screenshot"}, "view: --screenshot needs a file"},
      {{"view", "a.off", "--screenshot", "a.jpg"},
       "view: the screenshot must be a .ppm or .png file"},
      {{"view", "a.off", "--texture", "a.png"}, "view: the texture must be a .ppm picture"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& a : c.arguments)
      words += " " + a;
    SCOPED_TRACE("quillmoor" + words);
    const Run_result r = folder.run(c.arguments, c.input);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const std::string expected =
        std::string("quillmoor: ") + c.line + "\n" + usage_line(c.arguments);
    EXPECT_EQ(r.err.substr(0, expected.size()), expected);
  }
}

TEST(Errors, HelpAndVersion)
{
  Quillmoor_folder folder;
  for (const char* command : {"info", "convert", "view"}) {
    SCOPED_TRACE(command);
    const Run_result r = folder.run({command, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.compare(0, 17 + std::string(command).size(),
                            std::string("Usage: quillmoor ") + command),
              0)
        << r.out;
  }
  const Run_result help = folder.run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("  info FILE...  "), std::string::npos);
  const Run_result version = folder.run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quillmoor " QUILLMOOR_VERSION_STRING "\n");
}

// A file the library cannot read: its reader's line, after the command and the file name, on
// standard error; the other files are still processed, and the status is 1.
TEST(Errors, BadFilesAreReportedAndTheOthersProcessed)
{
  Quillmoor_folder folder;
  folder.write("a.off", closed_cube);
  folder.write("hello.off", "hello\n");
  folder.write("short.g", "3 1\n0 0 0\n1 0 0\n");
  folder.write("far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {{"info", "missing.off"},
       "quillmoor: missing.off: ERROR loading missing.off in load_off_file in Point_set\n"},
      {{"info", "hello.off"},
       "quillmoor: hello.off: ERROR file hello.off is not off file (in Point_set)\n"},
      {{"convert", "short.g", "x.off"},
       "quillmoor: short.g: ERROR loading short.g in Point_set\n"
       "quillmoor: short.g:3: the text ends where more is due\n"},
      {{"convert", "--merge", "a.off", "short.g", "x.off"},
       "quillmoor: short.g: ERROR loading short.g in Point_set\n"
       "quillmoor: short.g:3: the text ends where more is due\n"},
      {{"view", "hello.off"},
       "quillmoor: hello.off: ERROR file hello.off is not off file (in Point_set)\n"},
      {{"view", "a.off", "--texture", "missing.ppm"},
       "quillmoor: missing.ppm: ERROR read file missing.ppm\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    const Run_result r = folder.run(c.arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(folder.read("x.off"), "");

  const Run_result several =
      folder.run({"info", "--json", "a.off", "far.obj", "hello.off", "a.off"});
  EXPECT_EQ(several.status, 1);
  EXPECT_EQ(several.err.compare(0, 20, "quillmoor: far.obj: "), 0) << several.err;
  EXPECT_NE(several.err.find("\nquillmoor: hello.off: ERROR file hello.off is not off file"),
            std::string::npos)
      << several.err;
  // Two lines, both for a.off.
  EXPECT_EQ(several.out.find("{\"file\":\"a.off\""), 0u);
  EXPECT_EQ(several.out.find("\n{\"file\":\"a.off\""), several.out.find('\n'));
  EXPECT_EQ(std::count(several.out.begin(), several.out.end(), '\n'), 2);
}

// Warnings of the library go to standard error, one line per file, and leave the report alone.
TEST(Errors, WarningsGoToStandardErrorOneLinePerFile)
{
  Quillmoor_folder folder;
  folder.write("repeated.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 1\n4 0 2 2 2\n");
  const Run_result r = folder.run({"info", "--json", "repeated.off"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "quillmoor: repeated.off: Error polygon given in add_polygon in Connectivity is "
                   "not correct, two index are the same=degenerated polygon [1] (and 2 more "
                   "warnings)\n");
  EXPECT_EQ(r.out.find("{\"file\":\"repeated.off\""), 0u) << r.out;
  EXPECT_NE(r.out.find("\"degenerate_polygons\":2"), std::string::npos) << r.out;

  // Warnings of two kinds: a line for each.
  folder.write("repeated.obj", folder.read("repeated.off"));
  const Run_result kinds = folder.run({"info", "repeated.obj"});
  EXPECT_EQ(kinds.status, 0);
  EXPECT_EQ(kinds.err, "quillmoor: repeated.obj: Warning: repeated.obj has the extension .obj but "
                       "its content is OFF; read as OFF\n"
                       "quillmoor: repeated.obj: Error polygon given in add_polygon in "
                       "Connectivity is not correct, two index are the same=degenerated polygon "
                       "[1] (and 2 more warnings)\n");
}

} // namespace
