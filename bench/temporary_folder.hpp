// A fresh folder under /tmp for a benchmark's files, removed with them when it goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class Temporary_folder
{
public:
  // prefix: the folder's name before the six characters mkdtemp chooses.
  explicit Temporary_folder(const std::string& prefix)
  {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
      abort();
    path = pattern;
  }
  ~Temporary_folder() { std::filesystem::remove_all(path); }
  Temporary_folder(const Temporary_folder&) = delete;
  Temporary_folder& operator=(const Temporary_folder&) = delete;

  // The path of the file name in the folder.
  std::string file(const char* name) const { return path + "/" + name; }

private:
  std::string path;
};
