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
