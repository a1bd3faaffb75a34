// How the readers of text mesh files convert the numbers they read.
#pragma once

#include "../../algebra/Coordinate.hpp"

namespace quillmoor
{

/// How the text readers (OFF, OBJ, ASCII PLY and ASCII STL) convert a decimal number: the
/// formats' own rule, single precision, or the nearest double. Integers (counts, indices) and
/// binary values are read the same either way.
enum class Read_precision {
  /// As strtof converts it: the nearest Read_coordinate (float), kept as a Coordinate (about
  /// seven significant digits; 0.1 becomes 0.100000001490116...).
  single,
  /// As strtod converts it: the nearest Coordinate (double) (about sixteen significant digits), so that
  /// 4512345.678901 keeps its last digit. A mesh so read and saved by save_mesh_file with the
  /// same precision reads back bit for bit (Mesh_object::save_mesh_file tells which formats).
  exact
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Read_precision;
#endif
