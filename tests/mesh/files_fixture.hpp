// Test fixture for the mesh file tests: a fresh temporary folder per test, files written
// into it from inline text, and whole-file reads.
#pragma once

#include "mesh/Connectivity.hpp"
#include "mesh/Point_set.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using Polygons = std::vector<std::vector<int>>;

// The polygons of the connectivity (its tables must be current), each as its corner list.
inline Polygons polygons_of(const Connectivity& c)
{
  Polygons all;
  for (int k = 0; k < c.polygon_number(); ++k)
    all.push_back(c.get_index_of_polygon(k));
  return all;
}

// The message with the first %s replaced by path.
inline std::string with_path(std::string message, const std::string& path)
{
  const std::size_t at = message.find("%s");
  if (at != std::string::npos)
    message.replace(at, 2, path);
  return message;
}

// The flat coordinate array, x y z of each vertex.
inline std::vector<double> coordinates_of(const Point_set& s) { return s.get_vertex_vector(); }

class Files_test : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/quillmoor_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override
  {
    if (!folder.empty())
      std::filesystem::remove_all(folder);
  }

  std::string path(const std::string& name) const { return folder + "/" + name; }

  // Writes text to the file name in the folder and returns its path.
  std::string write(const std::string& name, const std::string& text) const
  {
    std::ofstream out(path(name), std::ios::binary);
    out << text;
    return path(name);
  }

  static std::string read(const std::string& file)
  {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Number of entries in the folder (to see that no temporary file stays behind).
  long entries() const
  {
    std::filesystem::directory_iterator all(folder);
    return std::distance(std::filesystem::begin(all), std::filesystem::end(all));
  }

  std::string folder;
};
