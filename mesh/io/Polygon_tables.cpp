// Polygon_tables: the derived polygon tables built at the end of every mesh load.
#include "mesh/io/Polygon_tables.hpp"

#include "mesh/Connectivity.hpp"

namespace quillmoor
{

void Polygon_tables::build_after_reading(Connectivity& connectivity)
{
  if (connectivity.size_index() > 0)
    connectivity.build_all_index();
}

} // namespace quillmoor
