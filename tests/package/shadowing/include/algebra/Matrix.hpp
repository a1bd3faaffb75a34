// The user's own matrix, named as the library's algebra/Matrix.hpp.
#pragma once

namespace app
{
struct Matrix {
  int rows = 3;
};
} // namespace app
