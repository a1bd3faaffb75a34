// Faces read in parts: joined into the index in file order and tested as add_polygon tests them.
#include "mesh/io/Face_parts.hpp"

#include "common/Thread_pool.hpp"
#include "common/fail.hpp"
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

void Face_parts::append(const Text_scanner& in, Connectivity& connectivity,
                        std::vector<Part>& parts, int most,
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
  check(in, connectivity, parts, most, report);
}

void Face_parts::check(const Text_scanner& in, const Connectivity& connectivity,
                       const std::vector<Part>& parts, int most,
                       const std::function<void(const Part&, int)>& report)
{
  const int* index = connectivity.index_polygon.data();
  // A warning or fault of add_polygon's tests names its polygon; the polygon's line is found
  // from the part's suspect faces, the line ends counted on from the last one found (the
  // polygons are tested in file order), so only when one is reported.
  const Part* tested = nullptr;
  const char* counted = in.bytes().data();
  long long line = 1;
  Failure_locator locate([&](Failure_place& place) {
    if (tested == nullptr)
      return;
    const long long face = place.polygon - tested->faces_before;
    const auto found = std::lower_bound(
        tested->suspects.begin(), tested->suspects.end(), face,
        [](const Part::Suspect& suspect, long long f) { return suspect.face < f; });
    if (found == tested->suspects.end() || found->face != face || found->at == nullptr)
      return;
    if (found->at < counted) {
      counted = in.bytes().data();
      line = 1;
    }
    line += std::count(counted, found->at, '\n');
    counted = found->at;
    place.line = line;
  });
  for (const Part& part : parts) {
    if (part.suspect < part.length && !part.suspects.empty()) {
      tested = &part;
      const int* corner = index + part.place + part.suspect;
      const int* stop = index + part.place + part.length;
      long long polygon = part.faces_before + part.suspects.front().face;
      for (; corner < stop; ++polygon) {
        const int* terminator = std::find(corner, stop, -1);
        Connectivity::check_corners(corner, static_cast<int>(terminator - corner), polygon);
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
