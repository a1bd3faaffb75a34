// The last step of every mesh load: the derived tables of the polygons read.
#pragma once

namespace quillmoor
{

class Connectivity;

class Polygon_tables
{
public:
  // Builds every derived table of the connectivity a reading pass filled. A file without
  // polygons (a point cloud) leaves them empty: 0 polygons and no rings.
  static void build_after_reading(Connectivity& connectivity);
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Polygon_tables;
#endif
