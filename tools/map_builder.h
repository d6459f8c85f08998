// Builds map files in memory: the test fixtures, the benchmarks' inputs and the
// sample map all come from here, so no binary blob is kept in the repository.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/cmp_format.h"

namespace navareo::testing {

struct map_builder {
  cmp_header header{331, 1, 0, 0, 0, 0, 0, 0};  // nav_size is filled from the records
  std::vector<std::uint32_t> base_table = std::vector<std::uint32_t>(256 * 256, 0);
  std::uint8_t filler = 0xA5;  // value of the route/object/column/block bytes
  std::vector<nav_record> records;
  std::vector<std::uint8_t> extra_nav_bytes;  // appended after the records, counted in nav_size
  std::vector<std::uint8_t> trailer;          // bytes after the navigation data
  bool set_nav_size = true;                   // false: keep header.nav_size as given

  std::vector<std::uint8_t> build() const;
};

// A 60-byte signature trailer holding text, zero-padded.
std::vector<std::uint8_t> signature(const std::string& text);

// The sample map: a small city with a dozen named areas.
map_builder sample_city();

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace navareo::testing
