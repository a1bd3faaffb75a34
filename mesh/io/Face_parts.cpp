// Faces read in parts: joined into the index in file order and tested as add_polygon tests them.
#include "mesh/io/Face_parts.hpp"

#include "common/Thread_pool.hpp"
#include "mesh/Connectivity.hpp"
#include "mesh/io/Output_array.hpp"
#include "mesh/io/Text_scanner.hpp"

#include <algorithm>
#include <string>

namespace quillmoor
{

Failure_place Face_parts::vertex_fault_place(const Text_scanner& in, const Part& part, int polygon,
                                             int vertices)
{
  Failure_place place;
  place.line = part.fault_at != nullptr ? in.line_of(part.fault_at) : 0;
  place.reason = "polygon " + std::to_string(polygon) + " names vertex " +
                 std::to_string(part.fault_value) + " of " + std::to_string(vertices);
  return place;
}

void Face_parts::append(Connectivity& connectivity, std::vector<Part>& parts, int most,
                        const std::function<void(const Part&, int)>& report)
{
  // The entries taken from each part, and where they go in the index.
  most = std::max(most, 0);
  std::vector<int>& index = connectivity.index_to_fill();
  std::size_t place = index.size();
  int faces_before = 0;
  for (Part& part : parts) {
    const int faces = std::min(part.faces, most - faces_before);
    part.length = 0;
    if (faces == part.faces)
      part.length = part.entries.size();
    else
      for (int seen = 0; seen < faces; ++part.length)
        seen += part.entries[part.length] == -1;
    part.place = place;
    part.faces_before = faces_before;
    place += part.length;
    faces_before += faces;
  }
  // The first part's entries are taken over when they are the first in the index and have the
  // room for all.
  std::size_t copied = 0;
  if (index.empty() && !parts.empty() && parts[0].entries.capacity() >= place) {
    index = std::move(parts[0].entries);
    index.resize(place);
    copied = 1;
  } else {
    Output_array::resize(index, place);
  }
  Thread_pool::run(static_cast<int>(parts.size() - copied), [&](int q) {
    Part& part = parts[static_cast<std::size_t>(q) + copied];
    std::copy(part.entries.begin(), part.entries.begin() + static_cast<std::ptrdiff_t>(part.length),
              index.begin() + static_cast<std::ptrdiff_t>(part.place));
    part.entries = std::vector<int>();
  });
  check(connectivity, parts, most, report);
}

void Face_parts::check(const Connectivity& connectivity, const std::vector<Part>& parts, int most,
                       const std::function<void(const Part&, int)>& report)
{
  const int* index = connectivity.index_polygon.data();
  for (const Part& part : parts) {
    if (part.suspect < part.length) {
      const int* corner = index + part.place + part.suspect;
      const int* stop = index + part.place + part.length;
      while (corner < stop) {
        const int* terminator = std::find(corner, stop, -1);
        Connectivity::check_corners(corner, static_cast<int>(terminator - corner));
        corner = terminator + 1;
      }
    }
    const int faces = part.faces_before + std::min(part.faces, most - part.faces_before);
    if (faces >= most)
      return;
    if (part.fault != 0)
      report(part, faces);
  }
}

} // namespace quillmoor
