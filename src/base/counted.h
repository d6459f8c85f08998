// A count with its noun, as every message of the program words it.
#pragma once

#include <cstddef>
#include <string>

namespace navareo {

// "1 area" / "3 areas"
inline std::string counted(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The same for a noun whose plural adds an "s".
inline std::string counted(std::size_t n, const std::string& word) { return counted(n, word, word + "s"); }

}  // namespace navareo
