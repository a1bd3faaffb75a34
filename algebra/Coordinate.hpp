/// \file
/// The number types of coordinates: how they are stored, and how text files' numbers are
/// rounded when read by default.
#pragma once

namespace quillmoor
{

/// Every stored coordinate, vector component, matrix entry and length derived from them.
using Coordinate = double;

/// The precision a number read from a text file (OFF, OBJ, G, MESH, ASCII PLY and STL) is
/// rounded to by default, before it is stored as a Coordinate: it reads like strtof.
using Read_coordinate = float;

} // namespace quillmoor
