/// \file
/// The one value of pi in the library and the demo: 3.14159, rounded to five decimals.
#pragma once

namespace quillmoor
{

/// Not M_PI: the degree-to-radian conversions (crease angle, viewer angles) and the demo's
/// turns are defined with this rounded value, and results depend on it to the last bit.
constexpr double rounded_pi = 3.14159;

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::rounded_pi;
#endif
