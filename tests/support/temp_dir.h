// A fresh folder for a test's files, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace navareo::testing {

class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes into a file of this folder and returns its path.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::string path_;
};

std::vector<std::uint8_t> read_bytes(const std::string& path);
// Lists the names in a folder (without . and ..), sorted.
std::vector<std::string> folder_entries(const std::string& path);

}  // namespace navareo::testing
