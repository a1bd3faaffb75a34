// The faces of a text read in parts on several threads (OFF and OBJ): each part's entries and
// its first fault, joined into the index in file order and tested as add_polygon tests them.
#pragma once

#include "../../common/Failure.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quillmoor
{

class Connectivity;
class Text_scanner;

class Face_parts
{
public:
  // The faces of one part of a text (the whole text when it is read on one thread), read up
  // to the part's end or its first fault, and the first face that add_polygon's tests may
  // report on (fewer than three corners, or one that is not three or four distinct vertices).
  // Their entries (corners, each face followed by -1) are written straight into the index or
  // collected in the part's own entries first.
  struct Part {
    static constexpr std::size_t no_suspect = SIZE_MAX;
    std::vector<int> entries;
    int faces = 0;
    // Position of the first suspect face among the part's entries.
    std::size_t suspect = no_suspect;
    // What ended the part: 0 its end, else a fault whose kind and value the reader gives.
    int fault = 0;
    int fault_value = 0;
    // Where in the text the fault was met.
    const char* fault_at = nullptr;
    // Where the part's entries stand in the index, how many of them, and the faces before
    // them in the text.
    std::size_t place = 0;
    std::size_t length = 0;
    int faces_before = 0;

    // The suspect faces, by their number in the part, and where each stands in the text.
    struct Suspect {
      int face;
      const char* at;
    };
    std::vector<Suspect> suspects;

    // Whether n corners are three or four distinct vertices, which add_polygon's tests pass.
    static bool plain(const int* c, std::size_t n)
    {
      return (n == 3 && c[0] != c[1] && c[0] != c[2] && c[1] != c[2]) ||
             (n == 4 && c[0] != c[1] && c[0] != c[2] && c[0] != c[3] && c[1] != c[2] &&
              c[1] != c[3] && c[2] != c[3]);
    }
    // Ends a face of n corners, those at corners, the first entry first of the part, read from
    // the text at (a place on the face's first line).
    void end_face(const int* corners, std::size_t n, std::size_t first, const char* at = nullptr)
    {
      if (!plain(corners, n)) {
        if (suspect == no_suspect)
          suspect = first;
        suspects.push_back({faces, at});
      }
      ++faces;
    }
  };
  // The place of a part's vertex fault in polygon (the number of the vertex as the file names
  // it, of vertices): its line and "polygon P names vertex V of N".
  static Failure_place vertex_fault_place(const Text_scanner& in, const Part& part, int polygon,
                                          int vertices);
  // Appends the first most faces of the parts' own entries to the connectivity's index in file
  // order, copied on several threads, and then tests them as check does.
  static void append(const Text_scanner& in, Connectivity& connectivity, std::vector<Part>& parts,
                     int most, const std::function<void(const Part&, int)>& report);
  // Part by part, of the parts whose entries stand in the index (place, length, faces_before
  // set), tests each face as add_polygon does (its messages and warnings, placed on the face's
  // line of in, the text the parts were read from) and, when the part
  // ended at a fault before the most faces, calls report(part, number of the faulty face),
  // which must end the process. Parts after the one that holds the most-th face are not looked
  // at.
  static void check(const Text_scanner& in, const Connectivity& connectivity,
                    const std::vector<Part>& parts, int most,
                    const std::function<void(const Part&, int)>& report);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Face_parts;
#endif
