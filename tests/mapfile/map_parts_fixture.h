// Maps for the tests of diff and merge, as map_parts made straight from a
// map_builder (no file needed), and a small town to edit.
#pragma once

#include "map_builder.h"
#include "mapfile/map_parts.h"

namespace navareo::testing {

inline map_parts parts_of(const std::vector<std::uint8_t>& bytes) {
  map_parts p;
  p.header = decode_header(bytes);
  const auto start = static_cast<std::size_t>(nav_start(p.header));
  p.start.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
  const std::size_t count = static_cast<std::size_t>(p.header.nav_size) / record_size;
  for (std::size_t k = 0; k < count; ++k) {
    record_bytes r;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start + k * record_size), record_size, r.begin());
    p.records.push_back(r);
  }
  const std::size_t records_end = start + count * record_size;
  const std::size_t nav_end = start + static_cast<std::size_t>(p.header.nav_size);
  p.leftover.assign(bytes.begin() + static_cast<std::ptrdiff_t>(records_end),
                    bytes.begin() + static_cast<std::ptrdiff_t>(nav_end));
  p.trailer.assign(bytes.begin() + static_cast<std::ptrdiff_t>(nav_end), bytes.end());
  return p;
}
inline map_parts parts_of(const map_builder& m) { return parts_of(m.build()); }

// Six areas; University reaches down over Docks, so their order matters.
inline map_builder small_town() {
  map_builder m;
  m.header.route_size = 1096;
  m.records = {{0, 0, 255, 255, 1, "Whole City"},   {0, 0, 96, 96, 2, "Old Town"},
               {96, 0, 100, 96, 3, "Harbour Road"}, {196, 0, 60, 128, 4, "Eastbank"},
               {156, 96, 44, 120, 7, "University"}, {128, 208, 72, 48, 12, "Docks"}};
  return m;
}

}  // namespace navareo::testing
