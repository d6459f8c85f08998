/*
 * Makes a uniquely named folder under the system's temporary directory and deletes it with its
 * contents when the object goes away. The helpers write and read whole files as bytes and list a
 * folder, and the readers throw when the path cannot be opened.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "map_builder.h"

namespace navareo::testing {

temp_dir::temp_dir() {
  std::string templ = (std::filesystem::temp_directory_path() / "navareo-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so it needs the string's own writable buffer,
  // and templ holds the real name afterwards.
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

temp_dir::~temp_dir() {
  std::error_code ec;
  // Read-only files and folders made by a test must not stop the clean-up.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  // The loop visits only what is inside the folder; removing entries needs write and search
  // permission on the folder itself too.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(path_, ec);
}

std::string temp_dir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  const std::string p = file(name);
  write_bytes(p, bytes);
  return p;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folder_entries(const std::string& path) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace navareo::testing
