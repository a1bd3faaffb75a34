// The exception the throwing failure mode raises: one failed precondition of the library.
#pragma once

#include <stdexcept>
#include <string>

namespace quillmoor
{

// what() is the line the library would have printed, without its line end.
class Failure : public std::runtime_error
{
public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

} // namespace quillmoor

#ifndef QUILLMOOR_NO_GLOBAL_NAMES
using quillmoor::Failure;
#endif
