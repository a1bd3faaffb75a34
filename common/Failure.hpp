/// \file
/// The exception the throwing failure mode raises: one failed precondition of the library.
#pragma once

#include <stdexcept>
#include <string>

namespace quillmoor
{

/// The exception of the throwing failure mode (throw_on_failure()): one failed precondition of the
/// library.
///
/// what() is the line the library would have printed, without its line end.
class Failure : public std::runtime_error
{
public:
  /// The exception for the failure line message (without its line end).
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Failure;
#endif
