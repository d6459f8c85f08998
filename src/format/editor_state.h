// The editor's state that the commands share: one per main window, all zero,
// empty or false at start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/file_io.h"
#include "format/cmp_format.h"

namespace navareo {

// The map file as the last load or save left it, so that a save can tell
// whether something else has changed the file since.
struct loaded_file {
  file_identity identity;
  // The file's bytes before its navigation data; empty when they were not
  // kept (see keep_loaded_bytes) or the header does not place the navigation
  // data inside the file.
  byte_buffer prefix;
  bool has_prefix = false;
};

struct editor_state {
  std::string scratch_dir;   // where the save's scratch files live
  std::string current_file;  // the map file loaded last (full path)
  cmp_header header;         // header image of the last load; the save writes it back
  std::int32_t nav_start = 0;
  std::int32_t area_count = 0;
  bool loading = false;  // while set, the overlay draws no areas
  // Set by every load that could open the file, renewed by every save.
  std::shared_ptr<const loaded_file> loaded;
  // Whether a load keeps the bytes before the navigation data for the save's
  // check; a read-only use (navareo-cli report) turns it off.
  bool keep_loaded_bytes = true;
};

// The zone-count label: file : "<current_file>" zones : <area_count>
std::string zone_label_text(const editor_state& state);
inline constexpr const char* initial_zone_label = "file : \"none\" zones : 0";

}  // namespace navareo
