#include "meshes.hpp"
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>
#include <quillmoor/version.hpp>

#include <string>
#include <vector>

namespace
{

// Usage errors: the one line on standard error, then the usage text of the command; status 2.
TEST(Errors, UsageErrorsGoToStandardErrorWithStatus2)
{
  Quillmoor_folder folder;
  folder.write("a.off", closed_cube);
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
    const char* usage; // first line of the usage text that follows
    const char* input;
  } cases[] = {
      {{}, "no command given", "Usage: quillmoor COMMAND [ARGUMENTS]", ""},
      {{"frobnicate"}, "unknown command 'frobnicate'", "Usage: quillmoor COMMAND [ARGUMENTS]", ""},
      {{"info"}, "info: no file given", "Usage: quillmoor info [--json] FILE...", ""},
      {{"info", "--bogus", "a.off"},
       "info: unknown option --bogus",
       "Usage: quillmoor info [--json] FILE...",
       ""},
      {{"info", "a.xyz"},
       "a.xyz: unknown format (known: .off .obj .g)",
       "Usage: quillmoor info [--json] FILE...",
       ""},
      {{"info", "-"},
       "standard input: unknown format (known: .off .obj .g)",
       "Usage: quillmoor info [--json] FILE...",
       "hello\n"},
      {{"convert", "a.off"},
       "convert: needs one input and one output",
       "Usage: quillmoor convert IN OUT [OPTIONS]",
       ""},
      {{"convert", "a.off", "b.off", "c.off"},
       "convert: needs one input and one output",
       "Usage: quillmoor convert IN OUT [OPTIONS]",
       ""},
      {{"convert", "--merge", "a.off"},
       "convert: --merge needs inputs and an output",
       "Usage: quillmoor convert IN OUT [OPTIONS]",
       ""},
      {{"convert", "a.off", "b.xyz"},
       "b.xyz: unknown format (known: .off .obj .g)",
       "Usage: quillmoor convert IN OUT [OPTIONS]",
       ""},
      {{"convert", "a.off", "b.off", "--normals", "sideways"},
       "convert: --normals needs vertex, polygon or corner[=ANGLE]",
       "Usage: quillmoor convert IN OUT [OPTIONS]",
       ""},
      {{"convert", "a.off", "b.off", "--normals"},
       "convert: --normals needs vertex, polygon or corner[=ANGLE]",
       "Usage: quillmoor convert IN OUT [OPTIONS]",
       ""},
      {{"convert", "a.off", "b.off", "--normals", "corner=200"},
       "convert: the crease angle must be 0 to 180 degrees",
       "Usage: quillmoor convert IN OUT [OPTIONS]",
       ""},
      {{"convert", "a.off", "-", "--to", "svg"},
       "convert: --to needs off, obj or g",
       "Usage: quillmoor convert IN OUT [OPTIONS]",
       ""},
      {{"convert", "a.off", "b.off", "--ascii"},
       "convert: --ascii applies to PLY and STL output only",
       "Usage: quillmoor convert IN OUT [OPTIONS]",
       ""},
      {{"view"}, "view: no file given", "Usage: quillmoor view FILE", ""},
      {{"view", "a.off", "b.off"}, "view: one file at a time", "Usage: quillmoor view FILE", ""},
      {{"view", "a.off", "--screenshot"},
       "view: --screenshot needs a file",
       "Usage: quillmoor view FILE",
       ""},
      {{"view", "a.off", "--screenshot", "a.jpg"},
       "view: the screenshot must be a .ppm or .png file",
       "Usage: quillmoor view FILE",
       ""},
      {{"view", "a.off", "--texture", "a.png"},
       "view: the texture must be a .ppm picture",
       "Usage: quillmoor view FILE",
       ""},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& a : c.arguments)
      words += " " + a;
    SCOPED_TRACE("quillmoor" + words);
    const Run_result r = folder.run(c.arguments, c.input);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const std::string expected = std::string("quillmoor: ") + c.line + "\n" + c.usage;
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

// A file the library cannot read: its reader's one line on standard output and status 255.
TEST(Errors, BadFilesGiveTheReadersLineAndStatus255)
{
  Quillmoor_folder folder;
  folder.write("hello.off", "hello\n");
  folder.write("short.g", "3 1\n0 0 0\n1 0 0\n");
  folder.write("far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
  } cases[] = {
      {{"info", "missing.off"}, "ERROR loading missing.off in load_off_file in Point_set\n"},
      {{"info", "hello.off"}, "ERROR file hello.off is not off file (in Point_set)\n"},
      {{"convert", "short.g", "x.off"}, "ERROR loading short.g in Point_set\n"},
      {{"view", "hello.off"}, "ERROR file hello.off is not off file (in Point_set)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    const Run_result r = folder.run(c.arguments);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.line);
  }
  const Run_result far = folder.run({"info", "far.obj"});
  EXPECT_EQ(far.status, 255);
  EXPECT_NE(far.out.find("far.obj"), std::string::npos) << far.out;
  EXPECT_EQ(far.out.find('\n'), far.out.size() - 1) << far.out;
}

} // namespace
