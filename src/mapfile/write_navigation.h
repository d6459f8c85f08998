// The one write of new navigation data into a map file, for every command
// that rebuilds a map's areas without a window: navareo-cli replace, cover
// and merge. It is the save's write (save_cmp.h): the map is replaced in one
// atomic step (journaled when it has to be written in place, and flushed), so
// a write interrupted at any instant leaves the old file or the new one, and a
// map that fails to be written is left exactly as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/file_io.h"

namespace navareo {

// build appends the new navigation records to the sink it gets; they go to
// the new file as they come. It returns false to leave the map as it was.
using navigation_builder = std::function<bool(byte_sink& records)>;

struct navigation_write {
  // The header and the bytes before the navigation data to write in place of
  // the map's own (a merge takes them from the side that changed them); the
  // header's nav_size is set from the records. Nothing: the map's own.
  std::optional<byte_buffer> start;
  // Bytes that follow the navigation data; a save drops what followed it.
  std::span<const std::uint8_t> after;
  // What the write tells the user (where its journal went); nothing: silence.
  std::function<void(const std::string&)> notice;
};

// Reads the start of the map at map_path with a load's checks, makes sure it
// can be written, then calls build and replaces the map, when it is still the
// file that was read. Returns false when build gave up (nothing written).
// Failures throw: map_file_error for a map that does not load (its reason
// says why), std::runtime_error otherwise; the map is left unchanged.
bool write_navigation(const std::string& map_path, const navigation_builder& build,
                      const navigation_write& options = {});

}  // namespace navareo
