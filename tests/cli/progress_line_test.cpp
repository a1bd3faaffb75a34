// The progress line of a load: rewritten in place on standard error when that is a terminal
// (a pseudo-terminal made by script), absent in a pipe or a file and with --quiet.
#include "cli/Progress_line.hpp"

#include "command_output.hpp"
#include "quillmoor_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A strip of n quads as OBJ text.
std::string strip_obj(int n)
{
  std::string text;
  for (int x = 0; x <= n; ++x)
    text += "v " + std::to_string(x) + " 0 0\nv " + std::to_string(x) + " 1 0\n";
  for (int x = 0; x < n; ++x)
    text += "f " + std::to_string(2 * x + 1) + " " + std::to_string(2 * x + 3) + " " +
            std::to_string(2 * x + 4) + " " + std::to_string(2 * x + 2) + "\n";
  return text;
}

// The command under a pseudo-terminal (standard output and error both on it), reporting at
// every step.
Command_result on_terminal(const Quillmoor_folder& folder, const std::string& arguments)
{
  return run_command("cd '" + folder.folder +
                     "' && QUILLMOOR_PROGRESS_INTERVAL=0 script -qec '" QUILLMOOR_BINARY " " +
                     arguments + "' /dev/null");
}

TEST(Progress_line, ShownOnATerminalOnly)
{
  Quillmoor_folder folder;
  folder.write("strip.obj", strip_obj(2000));
  const Command_result shown = on_terminal(folder, "info strip.obj");
  ASSERT_EQ(shown.status, 0) << shown.output;
  const std::string line = "\rquillmoor: loading strip.obj ";
  const std::size_t first = shown.output.find(line);
  ASSERT_NE(first, std::string::npos) << shown.output;
  // Rewritten in place (a carriage return, the text, the rest of the line cleared), then erased
  // before the report.
  EXPECT_NE(shown.output.find(" %", first), std::string::npos);
  EXPECT_NE(shown.output.find("B/s\033[K", first), std::string::npos);
  const std::size_t erased = shown.output.find("\r\033[Kstrip.obj\r\n");
  ASSERT_NE(erased, std::string::npos) << shown.output;
  EXPECT_LT(first, erased);
  EXPECT_EQ(shown.output.find(line, erased), std::string::npos);

  const Command_result quiet = on_terminal(folder, "info --quiet strip.obj");
  ASSERT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.output.find("quillmoor: loading"), std::string::npos) << quiet.output;
  EXPECT_EQ(quiet.output.compare(0, 11, "strip.obj\r\n"), 0) << quiet.output;

  // Standard error in a file: nothing but the report on standard output.
  const Run_result piped = folder.run({"info", "strip.obj"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out.compare(0, 10, "strip.obj\n"), 0);
  const Command_result pipe = run_command("cd '" + folder.folder +
                                          "' && QUILLMOOR_PROGRESS_INTERVAL=0 " QUILLMOOR_BINARY
                                          " info strip.obj 2>&1 | cat");
  EXPECT_EQ(pipe.output.find("quillmoor: loading"), std::string::npos) << pipe.output;
}

// The other long steps of the commands show their own line: a save, a simplification, a
// picture. Only a save counts bytes.
TEST(Progress_line, ShownForSavesSimplificationsAndPictures)
{
  Quillmoor_folder folder;
  folder.write("strip.obj", strip_obj(2000));
  const struct {
    const char* arguments;
    const char* line;
    bool rate;
  } cases[] = {
      {"convert strip.obj strip.ply", "\rquillmoor: saving strip.ply ", true},
      {"convert strip.obj - --to off", "\rquillmoor: saving standard output ", true},
      {"simplify strip.obj small.obj --ratio 0.2", "\rquillmoor: simplifying strip.obj ", false},
      {"render strip.obj strip.png --size 64x64", "\rquillmoor: rendering strip.obj ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Command_result shown = on_terminal(folder, c.arguments);
    ASSERT_EQ(shown.status, 0) << shown.output;
    const std::size_t first = shown.output.find(c.line);
    ASSERT_NE(first, std::string::npos) << shown.output;
    const std::size_t end = shown.output.find("\033[K", first);
    ASSERT_NE(end, std::string::npos);
    const std::string text = shown.output.substr(first, end - first);
    EXPECT_NE(text.find(" %"), std::string::npos) << text;
    EXPECT_EQ(text.find("B/s") != std::string::npos, c.rate) << text;
  }
}

TEST(Progress_line, Text)
{
  using quillmoor::cli::Progress_line;
  struct Case {
    double fraction, bytes, seconds;
    const char* text;
  } cases[] = {
      {0.456, 2.4e9, 2, "quillmoor: loading torus16m.obj 45 % 1.2 GB/s"},
      {0.999, 8.5e8, 1, "quillmoor: loading torus16m.obj 99 % 850 MB/s"},
      {0, 0, 0.5, "quillmoor: loading torus16m.obj 0 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Progress p;
    p.task = "loading";
    p.subject = "/tmp/x.obj";
    p.fraction = c.fraction;
    p.bytes = c.bytes;
    p.seconds = c.seconds;
    Progress_line::set_name("torus16m.obj");
    EXPECT_EQ(Progress_line::text(p), c.text);
  }
  Progress_line::set_name("");
  Progress p;
  p.task = "loading";
  p.subject = "/tmp/x.obj";
  EXPECT_EQ(Progress_line::text(p), "quillmoor: loading /tmp/x.obj 0 %");
}

} // namespace
