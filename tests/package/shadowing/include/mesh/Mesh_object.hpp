// The user's own mesh object, named as the library's mesh/Mesh_object.hpp.
#pragma once

namespace app
{
struct Mesh_object {
  int parts = 2;
};
} // namespace app
