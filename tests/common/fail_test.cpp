/*
 * Checks what quill_fail() and quill_warn() do by default and with handlers installed, and how a
 * place naming a polygon gets its line. By default a failure prints its line and ends the process
 * with status 255, while a warning prints and goes on. An installed handler stays until it is
 * replaced, so tests either change it inside a body run in a child process, through helpers such
 * as exits_with() and ends_with(), or put the former one back themselves.
 */
#include "common/fail.hpp"

#include "failure.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Lines received by the recording handlers; tests share it, so each one that uses it clears it
// first.
std::vector<std::string> seen;

void record_line(const std::string& line)
{
  seen.push_back(line);
}

} // namespace

TEST(Failure, PrintsFormattedLineAndExits255)
{
  EXPECT_FAILS_WITH(quill_fail("error %d in %s\n", 7, "here"), "error 7 in here\n");
}

TEST(Failure, HelperRejectsWrongTextAndNormalReturn)
{
  EXPECT_FALSE(fails_with([] { quill_fail("a\n"); }, "b\n"));
  EXPECT_FALSE(fails_with([] {}, ""));
  // A line printed by hand before exit(-1) passes in the default mode only: nothing throws.
  const auto by_hand = [] {
    printf("a\n");
    fflush(stdout);
    // Only the low eight bits of the status reach the parent, so -1 arrives as 255.
    exit(-1);
  };
  EXPECT_TRUE(exits_with(by_hand, "a\n"));
  EXPECT_FALSE(fails_with(by_hand, "a\n"));
  EXPECT_FALSE(throws_failure([] {}, "a\n"));
  EXPECT_FALSE(throws_failure([] { quill_fail("a\n"); }, "b\n"));
}

// These two install handlers of their own, so only the default mode applies.
TEST(Failure, HandlerThatReturnsSeesTheLineThenTheProcessEndsAsBefore)
{
  EXPECT_TRUE(exits_with(
      [] {
        // The handler gets the line with its line end, which is why the closing bracket lands on
        // the next line. Once it returns, the default path still prints the line and ends the
        // process.
        quillmoor::set_failure_handler(
            [](const std::string& line) { printf("handler got [%s]", line.c_str()); });
        quill_fail("error %d\n", 3);
      },
      "handler got [error 3\n]error 3\n"));
}

TEST(Failure, SettingReturnsThePreviousHandlerAndEmptyRestoresTheDefault)
{
  seen.clear();
  quillmoor::Failure_handler before = quillmoor::set_failure_handler(record_line);
  // Empty means that no handler was installed, so this holds only if earlier tests in the same
  // process left the default in place.
  EXPECT_FALSE(before);
  // throw_on_failure() also returns the handler it replaces; calling that one shows that it is
  // record_line, as its line turns up in seen.
  quillmoor::Failure_handler mine = quillmoor::throw_on_failure();
  ASSERT_TRUE(mine);
  mine("through the returned handler\n");
  EXPECT_EQ(seen, std::vector<std::string>{"through the returned handler\n"});
  quillmoor::Failure_handler thrower = quillmoor::set_failure_handler(nullptr);
  ASSERT_TRUE(thrower);
  EXPECT_THROW(thrower("x\n"), quillmoor::Failure);
  EXPECT_FAILS_WITH(quill_fail("default again\n"), "default again\n");
}

TEST(Failure, ThrowingModeThrowsTheLineWithoutItsEndAndPrintsNothing)
{
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* what;
  } cases[] = {
      {"formatted", [] { quill_fail("Error in get(%d), size=%d\n", -1, 4); },
       "Error in get(-1), size=4"},
      {"no line end", [] { quill_fail("%s", "Error n is null"); }, "Error n is null"},
      {"empty", [] { quill_fail("%s", ""); }, ""},
      {"only the last line end goes", [] { quill_fail("two\n\n"); }, "two\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The child's status tells the outcomes apart: 0 for the right type and text, 1 for a wrong
    // one, 2 if the call returned.
    EXPECT_TRUE(ends_with(
        [&] {
          Throwing_failures mode;
          try {
            c.fail();
          } catch (const std::runtime_error& failure) {
            // Caught as std::runtime_error, the base a host may know, and then checked to be a
            // Failure underneath.
            const bool is_failure = dynamic_cast<const quillmoor::Failure*>(&failure) != nullptr;
            _exit(is_failure && std::string(failure.what()) == c.what ? 0 : 1);
          }
          _exit(2);
        },
        0, ""));
  }
}

TEST(Failure, FailureInsideTheHandlerTakesTheDefaultPath)
{
  EXPECT_TRUE(exits_with(
      [] {
        quillmoor::set_failure_handler(
            [](const std::string&) { quill_fail("inner %s\n", "failure"); });
        // The failure raised inside the handler is not sent back to it, which would recurse
        // without end. It prints and exits at once, so "outer" never appears.
        quill_fail("outer\n");
      },
      "inner failure\n"));
}

TEST(Failure, HandlerMayReplaceItself)
{
  seen.clear();
  // The new handler counts from the next failure on: "first" is recorded and leaves as the
  // exception thrown here, while "second" meets the throwing handler and never reaches seen.
  quillmoor::set_failure_handler([](const std::string& line) {
    seen.push_back(line);
    quillmoor::throw_on_failure();
    throw quillmoor::Failure("replaced");
  });
  EXPECT_THROW(quill_fail("first\n"), quillmoor::Failure);
  EXPECT_THROWS_FAILURE(quill_fail("second\n"), "second\n");
  EXPECT_EQ(seen, std::vector<std::string>{"first\n"});
  // This test runs in the test process itself, so the default has to be restored for the tests
  // that follow.
  quillmoor::set_failure_handler(nullptr);
}

TEST(Warning, DefaultPrintsTheLineAndGoesOn)
{
  EXPECT_TRUE(ends_with(
      [] {
        quill_warn("Warning %s=%d \n", "x", 0);
        // Nothing is added to a line without an end, so "|after" follows directly in the expected
        // text.
        quill_warn("%s", "no line end");
        printf("|after");
      },
      0, "Warning x=0 \nno line end|after"));
}

TEST(Warning, HandlerGetsTheLinesInsteadOfStandardOutput)
{
  EXPECT_TRUE(ends_with(
      [] {
        {
          // Collects until the end of the block; the warning after it is printed again.
          Collected_warnings warnings;
          quill_warn("first %d\n", 1);
          quill_warn("second\n");
          printf("%zu:%s%s", warnings.lines.size(), warnings.lines[0].c_str(),
                 warnings.lines[1].c_str());
        }
        quill_warn("printed again\n");
        // A handler that does nothing silences warnings, as the line is not printed as well.
        quillmoor::set_warning_handler([](const std::string&) {});
        quill_warn("dropped\n");
      },
      0, "2:first 1\nsecond\nprinted again\n"));
}

TEST(Warning, WarningInsideTheWarningHandlerIsPrintedAndFailureHandlerStillApplies)
{
  EXPECT_TRUE(ends_with(
      [] {
        Throwing_failures mode;
        quillmoor::set_warning_handler([](const std::string& line) {
          // Raised while the warning handler is running, so it is printed rather than handed to
          // the same handler again. The substr() drops the line end: "outer\n" shows as [outer].
          quill_warn("nested after [%s]\n", line.substr(0, line.size() - 1).c_str());
          // The failure handler throws, and the exception passes out through the warning handler
          // and quill_warn() to the catch below.
          quill_fail("from the warning handler\n");
        });
        try {
          quill_warn("outer\n");
        } catch (const quillmoor::Failure& failure) {
          printf("caught %s\n", failure.what());
        }
      },
      0, "nested after [outer]\ncaught from the warning handler\n"));
}

namespace
{

// The file and line a warning handler saw for each warning, "FILE:LINE" (":-" for no line).
std::vector<std::string> placed;

void record_place(const std::string&)
{
  // The handler's argument holds only the text; the place is asked for while the warning is being
  // handled.
  const quillmoor::Failure_place& place = quillmoor::warning_place();
  placed.push_back(place.file + ":" + (place.line > 0 ? std::to_string(place.line) : "-"));
}

// A line of 0 stands for unknown, which is what lets a locator fill it in.
quillmoor::Failure_place polygon_place(long long polygon, long long line = 0)
{
  quillmoor::Failure_place place;
  place.polygon = polygon;
  place.line = line;
  return place;
}

} // namespace

// A place that names a polygon but no line is located by the innermost locator of the thread,
// for warnings and failures alike; one with a line, or a plain warning, is left as it is.
TEST(Warning, PlacesNamingAPolygonAreLocatedByTheInnermostLocator)
{
  placed.clear();
  const quillmoor::Warning_handler previous = quillmoor::set_warning_handler(record_place);
  {
    quillmoor::Failure_file_scope file("x.off");
    quill_warn_at(polygon_place(3), "w\n");
    quillmoor::Failure_locator outer([](quillmoor::Failure_place& p) { p.line = 10 * p.polygon; });
    quill_warn_at(polygon_place(3), "w\n");
    quill_warn_at(polygon_place(3, 7), "w\n");
    {
      quillmoor::Failure_locator inner([](quillmoor::Failure_place& p) { p.line = p.polygon + 1; });
      quill_warn_at(polygon_place(3), "w\n");
    }
    quill_warn_at(polygon_place(4), "w\n");
    // A plain warning has no place at all, so even the file name in force is left out and it
    // records ":-".
    quill_warn("plain\n");
    Throwing_failures mode;
    try {
      quill_fail_at(polygon_place(5), "f\n");
    } catch (const quillmoor::Failure& failure) {
      EXPECT_EQ(failure.place().line, 50);
      EXPECT_EQ(failure.place().polygon, 5);
    }
  }
  // File name and locator both ended with the block, so this one records ":-" although it names a
  // polygon.
  quill_warn_at(polygon_place(3), "w\n");
  quillmoor::set_warning_handler(previous);
  EXPECT_EQ(placed, (std::vector<std::string>{"x.off:-", "x.off:30", "x.off:7", "x.off:4",
                                              "x.off:40", ":-", ":-"}));
}
