/*
 * Runs the quillmoor program on small meshes and pins its exit status, standard output and
 * standard error. Each test fills its own Quillmoor_folder and starts the program through run, or
 * through a shell line given to command_output where a pipe, a redirection or an environment
 * variable is needed. Bad arguments give status 2, files or streams that cannot be read or written
 * give 1, and mere warnings leave it at 0. Most messages are compared word for word, so a change
 * of wording in the program or its library has to be made here too.
 */
#include <quillmoor/version.hpp>

#include "meshes.hpp"
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The first line of the usage text a usage error prints: the command's, or the program's for an
// unknown or missing command.
std::string usage_line(const std::vector<std::string>& arguments)
{
  // The run without arguments has no first word, so the empty case is tested before arguments[0]
  // is read. Both it and an unknown word such as "frobnicate" fall through to the program's own
  // line at the end.
  const std::string command = arguments.empty() ? "" : arguments[0];
  if (command == "info")
    return "Usage: quillmoor info [--json] FILE...";
  if (command == "convert")
    return "Usage: quillmoor convert IN OUT [OPTIONS]";
  if (command == "view")
    return "Usage: quillmoor view FILE";
  if (command == "render")
    return "Usage: quillmoor render FILE OUT.png [OPTIONS]";
  return "Usage: quillmoor COMMAND [ARGUMENTS]";
}

// Usage errors: the one line on standard error, then the usage text of the command; status 2.
TEST(Errors, UsageErrorsGoToStandardErrorWithStatus2)
{
  Quillmoor_folder folder;
  // This is the one file written, so rows that name b.off, c.off or t.bmp show that the arguments
  // are refused whether or not such files exist.
  folder.write("a.off", closed_cube);
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
    // A row may leave this out: the default gives the program empty standard input.
    const char* input = "";
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"info"}, "info: no file given"},
      {{"info", "--bogus", "a.off"}, "info: unknown option --bogus"},
      {{"convert", "a.off"}, "convert: needs one input and one output"},
      {{"convert", "a.off", "b.off", "c.off"}, "convert: needs one input and one output"},
      {{"convert", "--merge", "a.off"}, "convert: --merge needs inputs and an output"},
      {{"convert", "a.off", "b.xyz"},
       "b.xyz: unknown format (known: .off .obj .g .ply .stl .gltf .glb)"},
      {{"convert", "a.off", "b.off", "--normals", "sideways"},
       "convert: --normals needs vertex, polygon or corner[=ANGLE]"},
      {{"convert", "a.off", "b.off", "--normals"},
       "convert: --normals needs vertex, polygon or corner[=ANGLE]"},
      {{"convert", "a.off", "b.off", "--normals", "corner=200"},
       "convert: the crease angle must be 0 to 180 degrees"},
      {{"convert", "a.off", "-", "--to", "svg"},
       "convert: --to needs off, obj, g, ply, stl, gltf or glb"},
      {{"convert", "a.off", "b.ply", "--to", "ply"},
       "convert: --to is for standard output; b.ply is written in the format of its extension"},
      {{"convert", "--", "a.off", "b.off", "--ascii"}, "convert: needs one input and one output"},
      {{"convert", "a.off", "b.off", "--ascii"},
       "convert: --ascii applies to PLY and STL output only"},
      {{"view"}, "view: no file given"},
      {{"view", "a.off", "b.off"}, "view: one file at a time"},
      {{"view", "a.off", "--screenshot"}, "view: --screenshot needs a file"},
      {{"view", "a.off", "--screenshot", "a.jpg"},
       "view: the screenshot must be a .ppm or .png file"},
      {{"view", "a.off", "--texture", "a.bmp"},
       "view: the texture must be a .ppm, .png or .jpg picture"},
      {{"view", "a.off", "--offscreen"}, "view: --offscreen needs --screenshot"},
      {{"render"}, "render: no file given"},
      {{"render", "a.off"}, "render: no picture file given (OUT.png)"},
      {{"render", "a.off", "b.off", "c.png"},
       "render: one file and its picture, or several files with --sheet"},
      {{"render", "a.off", "a.jpg"}, "render: the picture must be a .png or .ppm file"},
      {{"render", "--sheet", "s.png"}, "render: no file given"},
      {{"render", "a.off", "--sheet", "s.gif"}, "render: the picture must be a .png or .ppm file"},
      {{"render", "a.off", "a.png", "--size"}, "render: --size needs a value"},
      {{"render", "a.off", "a.png", "--size", "0x10"},
       "render: --size takes WxH, 1 to 16384 pixels a side, not 0x10"},
      {{"render", "a.off", "a.png", "--size", "100x99999"},
       "render: --size takes WxH, 1 to 16384 pixels a side, not 100x99999"},
      {{"render", "a.off", "a.png", "--size", "100"},
       "render: --size takes WxH, 1 to 16384 pixels a side, not 100"},
      {{"render", "a.off", "a.png", "--azimuth", "ten"},
       "render: --azimuth takes degrees, not ten"},
      {{"render", "a.off", "a.png", "--elevation", "nan"},
       "render: --elevation takes degrees, not nan"},
      {{"render", "a.off", "a.png", "--texture", "t.bmp"},
       "render: the texture must be a .ppm, .png or .jpg picture"},
      {{"render", "a.off", "a.png", "--bogus"}, "render: unknown option --bogus"},
  };
  for (const Case& c : cases) {
    // Every word brings its own leading space, so the trace reads "quillmoor convert a.off", and
    // just "quillmoor" for the row without arguments.
    std::string words;
    for (const std::string& a : c.arguments)
      words += " " + a;
    SCOPED_TRACE("quillmoor" + words);
    const Run_result r = folder.run(c.arguments, c.input);
    // EXPECT rather than ASSERT lets the remaining rows run after one has failed.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // For {"info"} this gives "quillmoor: info: no file given", a line break and "Usage: quillmoor
    // info [--json] FILE...".
    const std::string expected =
        std::string("quillmoor: ") + c.line + "\n" + usage_line(c.arguments);
    // Only the start is compared, so the rest of the usage text may change freely. When the output
    // is shorter than expected, substr returns what there is and the comparison fails without an
    // exception.
    EXPECT_EQ(r.err.substr(0, expected.size()), expected);
  }
}

TEST(Errors, HelpAndVersion)
{
  Quillmoor_folder folder;
  // Asking for help is no error: the usage text goes to standard output with status 0, where a
  // usage error puts it on standard error with status 2.
  for (const char* command : {"info", "convert", "view", "render"}) {
    SCOPED_TRACE(command);
    const Run_result r = folder.run({command, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // 17 is the length of "Usage: quillmoor " with its last space, so 21 characters are compared
    // for "info". The number has to follow if the program's name changes.
    EXPECT_EQ(r.out.compare(0, 17 + std::string(command).size(),
                            std::string("Usage: quillmoor ") + command),
              0)
        << r.out;
  }
  const Run_result help = folder.run({"--help"});
  EXPECT_EQ(help.status, 0);
  // The spaces on both sides tie the match to the indented entry in the list of commands, not to a
  // usage line.
  EXPECT_NE(help.out.find("  info FILE...  "), std::string::npos);
  const Run_result version = folder.run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version macro is joined to its neighbours as adjacent literals, so it must expand to a
  // string literal.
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
  // The face asks for vertex 7 of three. This file is used only in the run over several files
  // below.
  folder.write("far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n");
  folder.write("bad.off", "OFF\n3 1 0\nzz\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* err;
    const char* input = "";
  } cases[] = {
      // A file of no known format is one the command cannot read, as is garbage: on standard
      // input or in a file alike.
      {{"info", "a.xyz"},
       "quillmoor: a.xyz: unknown format (known: .off .obj .g .ply .stl .gltf .glb)\n"},
      {{"render", "a.xyz", "a.png"},
       "quillmoor: a.xyz: unknown format (known: .off .obj .g .ply .stl .gltf .glb)\n"},
      {{"info", "-"},
       "quillmoor: standard input: unknown format (known: .off .obj .g .ply .stl .gltf .glb)\n",
       "hello\n"},
      {{"info", "bad.off"},
       "quillmoor: bad.off: ERROR loading bad.off in Point_set\n"
       "quillmoor: bad.off:3: expected a number, found 'zz'\n"},
      {{"info", "-"},
       "quillmoor: standard input: ERROR loading standard input in Point_set\n"
       "quillmoor: standard input:3: expected a number, found 'zz'\n",
       "OFF\n3 1 0\nzz\n"},
      {{"view", "-"},
       "quillmoor: standard input: unknown format (known: .off .obj .g .ply .stl .gltf .glb)\n",
       "\n"},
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
    // Every row needs at least two arguments, since the trace reads the second one unchecked.
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const Run_result r = folder.run(c.arguments, c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Unlike the usage errors, the whole of standard error is compared: any further line, such as
    // a usage text, would fail here.
    EXPECT_EQ(r.err, c.err);
  }
  // Both failed conversions above name x.off as their output. It must hold nothing afterwards,
  // even though the merge had a readable a.off as its first input.
  EXPECT_EQ(folder.read("x.off"), "");

  // The good file comes first and last, so its second report shows that the run went on after two
  // failures.
  const Run_result several =
      folder.run({"info", "--json", "a.off", "far.obj", "hello.off", "a.off"});
  EXPECT_EQ(several.status, 1);
  // 20 is the length of "quillmoor: far.obj: ". The search below starts with a line break, so the
  // message for hello.off has to begin a later line.
  EXPECT_EQ(several.err.compare(0, 20, "quillmoor: far.obj: "), 0) << several.err;
  EXPECT_NE(several.err.find("\nquillmoor: hello.off: ERROR file hello.off is not off file"),
            std::string::npos)
      << several.err;
  // Two lines, both for a.off.
  EXPECT_EQ(several.out.find("{\"file\":\"a.off\""), 0u);
  // The second report must start right after the first line break. Without any line break both
  // searches would give npos and agree, which the count of two lines rules out.
  EXPECT_EQ(several.out.find("\n{\"file\":\"a.off\""), several.out.find('\n'));
  EXPECT_EQ(std::count(several.out.begin(), several.out.end(), '\n'), 2);

  // A file of no known format among others: reported, the others read, non-zero at the end.
  const Run_result unknown = folder.run({"info", "--json", "a.off", "b.xyz", "a.off"});
  // An unknown extension on an input is a failed read with status 1; on an output, as in "convert
  // a.off b.xyz" above, it is a usage error with status 2.
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err,
            "quillmoor: b.xyz: unknown format (known: .off .obj .g .ply .stl .gltf .glb)\n");
  EXPECT_EQ(std::count(unknown.out.begin(), unknown.out.end(), '\n'), 2);
}

// -- ends the options: a file whose name begins with - is read after it.
TEST(Errors, DoubleDashEndsTheOptions)
{
  Quillmoor_folder folder;
  folder.write("-a.off", closed_cube);
  folder.write("a.off", closed_cube);
  // After -- even "--help" is a file name, so it fails for its missing format instead of printing
  // the help, and -a.off is still reported.
  const Run_result info = folder.run({"info", "--json", "--", "-a.off", "--help"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.out.find("{\"file\":\"-a.off\""), 0u) << info.out;
  EXPECT_EQ(info.err,
            "quillmoor: --help: unknown format (known: .off .obj .g .ply .stl .gltf .glb)\n");
  const Run_result convert = folder.run({"convert", "--", "-a.off", "-b.obj"});
  EXPECT_EQ(convert.status, 0) << convert.err;
  // The output name is taken literally as well, and its extension still picks the format: a line
  // starting with "f " is an OBJ face.
  EXPECT_NE(folder.read("-b.obj").find("\nf "), std::string::npos);
  // b.off was not written, yet the status is 2 and not 1: the number of files is judged before a
  // missing one can count as a failed read. The 35 characters compared below are the message
  // without the usage text after it.
  const Run_result view = folder.run({"view", "--", "-a.off", "b.off"});
  EXPECT_EQ(view.status, 2);
  EXPECT_EQ(view.err.substr(0, 35), "quillmoor: view: one file at a time");
}

// Standard input is read into memory: no temporary file (none can be made here), and input
// that is not a regular file is refused past the input limit.
TEST(Errors, StandardInputInMemoryUpToTheLimit)
{
  Quillmoor_folder folder;
  folder.write("a.off", closed_cube);
  // The quotes keep a folder path with spaces in one piece for the shell.
  const std::string run = "cd '" + folder.folder + "' && ";
  const std::string binary = QUILLMOOR_BINARY;
  // The 6 counts the face lines of the cube. The 0 is the status of grep, the last command of the
  // pipe, and says that it found matches.
  EXPECT_EQ(command_output(run + "cat a.off | TMPDIR=/nonexistent " + binary +
                           " convert - - --to obj 2>&1 | grep -c '^f '; echo $?"),
            "6\n0\n");
  // Here the program itself ends the pipe, so the 1 printed is its own status. The variable is set
  // for that process alone, not for cat.
  EXPECT_EQ(command_output(run + "cat a.off | QUILLMOOR_MAX_INPUT_BYTES=50 " + binary +
                           " info - 2>&1; echo $?"),
            "quillmoor: standard input: longer than the input limit of 50 bytes "
            "(QUILLMOOR_MAX_INPUT_BYTES)\n1\n");
  // The limit is inclusive: input of exactly that many bytes is still read, and grep counts the
  // one JSON line with 8 vertices.
  EXPECT_EQ(command_output(run + "cat a.off | QUILLMOOR_MAX_INPUT_BYTES=" +
                           std::to_string(std::string(closed_cube).size()) + " " + binary +
                           " info --json - 2>&1 | grep -c '\"vertices\":8'"),
            "1\n");
}

// Reports that cannot be written fail the command.
TEST(Errors, FailedWritesOnStandardOutput)
{
  Quillmoor_folder folder;
  folder.write("a.off", closed_cube);
  const std::string run = "cd '" + folder.folder + "' && " + QUILLMOOR_BINARY;
  // The order of the redirections matters: standard error is joined to the captured output first,
  // and only then is standard output sent to /dev/full, where every write fails for lack of space.
  // The other way round, the message would be lost there too.
  EXPECT_EQ(command_output(run + " info a.off 2>&1 >/dev/full; echo $?"),
            "quillmoor: cannot write standard output\n1\n");
  EXPECT_EQ(command_output(run + " convert a.off - 2>&1 >/dev/full; echo $?"),
            "quillmoor: standard output: ERROR saving standard output.off in save_mesh_file in "
            "Mesh [NO_NAME]: No space left on device\n1\n");
  // Standard error is not joined here, so only the status is checked.
  EXPECT_EQ(command_output(run + " --help >/dev/full; echo $?"), "1\n");
}

// Warnings of the library go to standard error, one line per file, and leave the report alone.
TEST(Errors, WarningsGoToStandardErrorOneLinePerFile)
{
  Quillmoor_folder folder;
  folder.write("repeated.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 1\n4 0 2 2 2\n");
  const Run_result r = folder.run({"info", "--json", "repeated.off"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "quillmoor: repeated.off:6: Error polygon given in add_polygon in Connectivity is "
            "not correct, two index are the same=degenerated polygon [1] (and 2 more "
            "warnings)\n");
  EXPECT_EQ(r.out.find("{\"file\":\"repeated.off\""), 0u) << r.out;
  EXPECT_NE(r.out.find("\"degenerate_polygons\":2"), std::string::npos) << r.out;

  // Warnings of two kinds: a line for each.
  folder.write("repeated.obj", folder.read("repeated.off"));
  // The same text under another extension adds a warning of its own, printed first and without a
  // line number. The repeated polygon warnings are still folded into one line.
  const Run_result kinds = folder.run({"info", "repeated.obj"});
  EXPECT_EQ(kinds.status, 0);
  EXPECT_EQ(kinds.err, "quillmoor: repeated.obj: Warning: repeated.obj has the extension .obj but "
                       "its content is OFF; read as OFF\n"
                       "quillmoor: repeated.obj:6: Error polygon given in add_polygon in "
                       "Connectivity is not correct, two index are the same=degenerated polygon "
                       "[1] (and 2 more warnings)\n");
}

} // namespace
