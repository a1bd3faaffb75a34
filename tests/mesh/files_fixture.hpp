// Test fixture for the mesh file tests: a fresh temporary folder per test, files written
// into it from inline text, whole-file reads, and a count of what the folder holds.
#pragma once

#include "mesh/Connectivity.hpp"
#include "mesh/Point_set.hpp"

#include "shared_fixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

// The message with the first %s replaced by path.
inline std::string with_path(std::string message, const std::string& path)
{
  const std::size_t at = message.find("%s");
  if (at != std::string::npos)
    message.replace(at, 2, path);
  return message;
}

// The flat coordinate array, x y z of each vertex.
inline std::vector<double> coordinates_of(const Point_set& s)
{
  return s.get_vertex_vector();
}

class Files_test : public Temporary_folder_test
{
protected:
  // Number of entries in the folder (to see that no temporary file stays behind).
  long entries() const
  {
    std::filesystem::directory_iterator all(folder);
    return std::distance(std::filesystem::begin(all), std::filesystem::end(all));
  }
};
