// The three-way merge of map files that navareo-cli merge runs for git: the
// areas are merged as sequences, each area keeping who it is across the two
// sides (map_diff.h links them), so that changes by each side to different
// areas (or to different fields of one area), insertions at different places
// and reorders that do not cross are all taken. The header's fields, the map's other data (with the region
// sizes that give its length) and the bytes after the last area are each taken from the side that changed
// them.
//
// Where both sides changed one thing differently, the result holds our side
// of it and the conflict is listed, one line each:
//   conflict: row 12 Docks — ours: 128,208,72,48 fxt 12; theirs: 130,208,72,48 fxt 14
#pragma once

#include <string>
#include <vector>

#include "mapfile/map_parts.h"

namespace navareo {

struct merged_map {
  map_parts map;  // its header's nav_size counts its records and leftover
  std::vector<std::string> conflicts;
};

merged_map merge_maps(const map_parts& base, const map_parts& ours, const map_parts& theirs);

}  // namespace navareo
