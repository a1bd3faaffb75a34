// Test helper: what operator<< writes for a value, as a string.
#pragma once

#include <sstream>
#include <string>

template <typename Value> std::string printed(const Value& value)
{
  std::ostringstream out;
  out << value;
  return out.str();
}
