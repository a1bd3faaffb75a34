#include "common/fail.hpp"
#include "failure.hpp"

TEST(Failure, PrintsFormattedLineAndExits255)
{
  EXPECT_FAILS_WITH(quill_fail("error %d in %s\n", 7, "here"), "error 7 in here\n");
}

TEST(Failure, HelperRejectsWrongTextAndNormalReturn)
{
  EXPECT_FALSE(fails_with([] { quill_fail("a\n"); }, "b\n"));
  EXPECT_FALSE(fails_with([] {}, ""));
}
