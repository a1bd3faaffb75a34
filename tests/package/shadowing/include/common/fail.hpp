// The user's own failure helper, named as the library's common/fail.hpp.
#pragma once

namespace app
{
inline int fail_status()
{
  return 3;
}
} // namespace app
