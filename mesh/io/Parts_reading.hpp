// Texts read in parts on several threads, with the first fault in file order: the one fault a
// part's reader throws, and the run of the parts that tells whether they all read to their end.
//
// The protocol every reader of parts keeps (OFF, OBJ, PLY and STL): the text is cut into parts
// at record starts (Text_scanner::reading_parts, line_parts), each read on its own thread into
// its own arrays. A part that meets a fault, or a record its rule cannot take, stops there with
// Part_fault: either the part records it and the faults are reported in file order after the
// parts (OFF and OBJ faces, Face_parts), or the whole text is read again on one thread, which
// meets the first fault in file order and reports it (run_parts false).
#pragma once

#include "../../common/Thread_pool.hpp"

namespace quillmoor
{

// What a part's reader throws at a fault: where it was met, when the reader knows it.
struct Part_fault {
  const char* at = nullptr;
};

// read_part(p) for each of parts parts, on the threads; false when a part stopped with
// Part_fault (the text is then to be read whole on one thread).
template <typename Read_part> bool run_parts(int parts, const Read_part& read_part)
{
  try {
    Thread_pool::run(parts, read_part);
  } catch (const Part_fault&) {
    return false;
  }
  return true;
}

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Part_fault;
#endif
