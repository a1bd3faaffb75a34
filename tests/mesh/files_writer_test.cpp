#include "mesh/io/Text_writer.hpp"

#include "files_fixture.hpp"

#include <cerrno>
#include <filesystem>
#include <thread>
#include <unistd.h>

using Writer_test = Files_test;

namespace
{

// The names in the folder, sorted.
std::vector<std::string> names_in(const std::string& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

// A Stand_in's name is written straight to its file, by every writer that picks its format by
// the name: the same bytes as a file of that name would get, and no file made.
TEST_F(Writer_test, StandInWritesStraightToItsFile)
{
  const Mesh_object cube = unit_cube();
  for (const char* extension : {".off", ".obj", ".ply", ".stl"}) {
    SCOPED_TRACE(extension);
    const std::string saved = path(std::string("saved") + extension);
    cube.save_mesh_file(saved);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string piped;
    std::thread reader([&] {
      char buffer[4096];
      ssize_t got;
      while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0)
        piped.append(buffer, static_cast<size_t>(got));
    });
    {
      const Text_writer::Stand_in pipe_end(path(std::string("piped") + extension), ends[1]);
      cube.save_mesh_file(pipe_end.name());
    }
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(piped, read(saved));
    EXPECT_FALSE(std::filesystem::exists(path(std::string("piped") + extension)));
  }
}

// remove_temporaries takes away the temporary file of every replacement still open, so that
// an interrupted save leaves nothing; such a replacement then fails and says why.
TEST_F(Writer_test, TemporariesRemovedAndTheReasonOfAFailure)
{
  write("kept.off", "earlier\n");
  Text_writer first, second, appended;
  ASSERT_TRUE(first.open_replace(path("kept.off")));
  ASSERT_TRUE(second.open_replace(path("new.off")));
  ASSERT_TRUE(appended.open(path("log.txt"), "a"));
  first.text("replaced\n");
  EXPECT_EQ(names_in(folder).size(), 4u); // kept.off, log.txt and two temporary files
  Text_writer::remove_temporaries();
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"kept.off", "log.txt"}));
  EXPECT_FALSE(first.close());
  EXPECT_EQ(Text_writer::last_error(), ENOENT);
  EXPECT_EQ(read(path("kept.off")), "earlier\n");
  EXPECT_TRUE(appended.close());

  Text_writer fine;
  ASSERT_TRUE(fine.open_replace(path("fine.off")));
  EXPECT_EQ(Text_writer::last_error(), 0);
  Text_writer nowhere;
  EXPECT_FALSE(nowhere.open_replace(path("no/such.off")));
  EXPECT_EQ(Text_writer::last_error(), ENOENT);
  EXPECT_TRUE(fine.close());
  // A closed replacement is no longer listed: its file stays.
  Text_writer done;
  ASSERT_TRUE(done.open_replace(path("done.off")));
  done.text("x\n");
  ASSERT_TRUE(done.close());
  Text_writer::remove_temporaries();
  EXPECT_EQ(read(path("done.off")), "x\n");
}
