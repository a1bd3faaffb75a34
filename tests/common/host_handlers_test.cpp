// The library's warnings reach a host's warning handler, each as the line the default mode
// prints, and the operation goes on as without the handler.
#include "geometry/Segment.hpp"
#include "mesh/Connectivity.hpp"
#include "mesh/Point_set.hpp"

#include "failure.hpp"

#include <functional>
#include <string>
#include <vector>

TEST(HostWarnings, EveryCoreWarningReachesTheHandlerAndNothingIsPrinted)
{
  const std::string degenerate = "Error polygon given in add_polygon in Connectivity is not "
                                 "correct, two index are the same=degenerated polygon [";
  struct Case {
    const char* name;
    std::function<std::string()> run; // what the operation left, for the check that it went on
    std::vector<std::string> lines;
    std::string result;
  } cases[] = {
      {"degenerate polygon",
       [] {
         Connectivity c;
         c.add_polygon(4, 4, 4, 5);
         return std::to_string(c.size_index());
       },
       {degenerate + "4]\n", degenerate + "4]\n"},
       "5"},
      {"scaling by zero",
       [] {
         Point_set s;
         s.add_vertex(1, 2, 3);
         s.scale(0, 1, 0);
         return std::to_string(s.get_vertex(0, 0)) + std::to_string(s.get_vertex(0, 1));
       },
       {"Warning scaling x=0.0 \n", "Warning scaling z=0.0 \n"},
       "0.0000002.000000"},
      {"segment index",
       [] {
         Segment s(V_3D(0, 0, 0), V_3D(1, 0, 0));
         const Segment& constant = s;
         return std::to_string(s[2].get(0) + s(-1).get(0) + constant(7).get(0));
       },
       {"Error in Segment[2], index must be 0 or 1\n",
        "Error in Segment(-1), index must be 0 or 1\n",
        "Error in Segment(7), index must be 0 or 1\n"},
       "3.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    for (const std::string& line : c.lines)
      expected += "handler: " + line;
    // The child prints what the handler got only after the operation: anything the library
    // printed itself would come first.
    EXPECT_TRUE(ends_with(
        [&] {
          std::vector<std::string> lines;
          std::string result;
          {
            Collected_warnings warnings;
            result = c.run();
            lines = warnings.lines;
          }
          for (const std::string& line : lines)
            printf("handler: %s", line.c_str());
          printf("result: %s", result.c_str());
        },
        0, expected + "result: " + c.result));
  }
}
