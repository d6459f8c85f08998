// A map file as navareo-cli diff, textconv and merge compare it: its header
// and other data, its areas' records and what follows them. Read in pieces
// with a load's checks: nothing is sized from a header field before the bytes
// it promises have been read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "format/cmp_format.h"

namespace navareo {

struct map_parts {
  cmp_header header;
  // The bytes before the navigation data: the header, then the map's other
  // data (the base table and everything up to nav_start), which the editor
  // never changes.
  byte_buffer start;
  std::vector<record_bytes> records;
  // The bytes after the last area: the navigation data's last nav_size % 35
  // bytes, which hold no area, and what follows the navigation data.
  byte_buffer leftover;
  byte_buffer trailer;

  std::span<const std::uint8_t> other_data() const { return std::span(start).subspan(header_size); }
  // The file these parts make, byte for byte.
  byte_buffer bytes() const;
};

// What may follow a map's navigation data (a signature takes 60 bytes): a
// file with more, such as a huge sparse one, is refused rather than read.
inline constexpr std::int64_t most_bytes_after_areas = std::int64_t{1} << 26;

// Reads the map at path. Throws map_file_error (its reason says why) for a
// map whose navigation data does not lie between its header and its end, as
// a save would refuse it, or that has more than most_bytes_after_areas after
// it; std::runtime_error when it cannot be read.
map_parts read_map_parts(const std::string& path);

// CRC-32 (the one of zip and PNG), for a short fingerprint of the other data.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// A count with a comma between groups of three digits: 262,172.
std::string grouped(std::int64_t value);

// An area's name for a line of text: UTF-8 from the map's code page, with
// control characters as \xHH so that it never breaks or forges a line.
std::string shown_name(std::string_view name);
// "128,208,72,48 fxt 12": left, top, width, height and fxt.
std::string shown_numbers(const nav_record& record);

}  // namespace navareo
