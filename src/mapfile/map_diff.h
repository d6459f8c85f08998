// What changed between two map files, area by area: the areas are matched
// as sequences (sequence_match.h), an area removed and one added at the same
// place with the same name (or the same numbers, a rename) count as one
// changed area, and an area that only changed its place is a move.
// navareo-cli diff prints it; map_merge.h builds on the correspondence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapfile/map_parts.h"

namespace navareo {

// What became of one area of the old map in the new one.
struct area_link {
  enum class kind { kept, changed, moved };
  std::size_t new_row;
  kind how;
};

// For each area of the old map, its area in the new one, or nothing when it
// was removed. The new map's areas that no old one links to were added.
std::vector<std::optional<area_link>> link_areas(const std::vector<record_bytes>& old_records,
                                                 const std::vector<record_bytes>& new_records);

struct area_difference {
  enum class kind { changed, added, removed, moved };
  kind what = kind::changed;
  std::size_t old_row = 0;  // counted from 0; not for added areas
  std::size_t new_row = 0;  // counted from 0; not for removed areas
  nav_record old_record, new_record;
  // Moved: the areas it overlaps whose priority against it turned, by name:
  // those it now has priority over, those that now have it over it, and how
  // many were found in all.
  std::vector<std::string> now_over, now_under;
  std::size_t over_count = 0, under_count = 0;
};

struct header_difference {
  std::string field;  // as the file info report names it: "style file"
  std::int64_t old_value, new_value;
};

// A stretch of bytes that differs: from the first differing byte to the last
// (to the end of the longer, when their lengths differ).
struct bytes_difference {
  std::int64_t offset;  // in the file
  std::int64_t length;
  std::int64_t old_size, new_size;
};

struct map_difference {
  std::vector<header_difference> header;
  std::optional<bytes_difference> other_data;
  std::optional<bytes_difference> after_areas;  // leftover and trailer together
  // In the new map's order; a removed area comes where it was.
  std::vector<area_difference> areas;

  bool same() const { return header.empty() && !other_data && !after_areas && areas.empty(); }
};

map_difference compare_maps(const map_parts& old_map, const map_parts& new_map);

// One line per difference, without line ends:
//   header: style file 1 → 2
//   the map's other data differs: 1,204 bytes from offset 262,172
//   ~ row 7 → 7  University: left 156 → 150, width 44 → 50
//   + row 13  Pier: 10,10,5,5 fxt 13
//   - row 4  Eastbank: 196,0,60,128 fxt 4
//   Docks moved from row 12 to row 3: it now has priority over Station
std::vector<std::string> difference_lines(const map_difference& difference);

// "University: 156,96,44,64 fxt 7", the line of an area in textconv.
std::string area_text(const nav_record& record);

}  // namespace navareo
