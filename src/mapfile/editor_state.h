// The editor's state that the commands share: one per main window, all zero,
// empty or false at start.
#pragma once

#include <cstdint>
#include <string>

#include "mapfile/cmp_format.h"

namespace navareo {

struct editor_state {
  std::string scratch_dir;   // where the save's scratch files live
  std::string current_file;  // the map file loaded last (full path)
  cmp_header header;         // header image of the last load; the save writes it back
  std::int32_t nav_start = 0;
  std::int32_t area_count = 0;
  bool loading = false;  // while set, the overlay draws no areas
};

// The zone-count label: file : "<current_file>" zones : <area_count>
std::string zone_label_text(const editor_state& state);
inline constexpr const char* initial_zone_label = "file : \"none\" zones : 0";

}  // namespace navareo
