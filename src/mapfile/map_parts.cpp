/*
 * Splits a map file into consecutive byte ranges and joins them back, and formats values for lines
 * of text. The reader takes the header first, checks where the navigation data starts, then fills
 * start, records, leftover and trailer in file order, with no gap or overlap. Joining those four
 * in the same order therefore gives the file back.
 */
#include "mapfile/map_parts.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "areas/zone_analysis.h"
#include "base/cp1250.h"
#include "format/nav_reader.h"

namespace navareo {

// Works from start and not from the header field, so a change to header alone does not reach the
// output; it must be encoded into start too.
byte_buffer map_parts::bytes() const {
  byte_buffer out = start;
  out.reserve(start.size() + records.size() * record_size + leftover.size() + trailer.size());
  for (const record_bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  out.insert(out.end(), leftover.begin(), leftover.end());
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

map_parts read_map_parts(const std::string& path) {
  nav_reader map(path);
  map_parts parts;
  parts.header = map.header();
  const std::size_t count = map.check_records();
  const std::int32_t start = nav_start(parts.header);
  // The cast keeps the comparison signed, so a negative start is refused here too. other_data()
  // relies on start holding at least a whole header.
  if (start < static_cast<std::int32_t>(header_size))
    throw map_file_error("its header puts the navigation data at offset " + std::to_string(start) +
                         ", inside the header");
  if (start > map.file_size())
    throw map_file_error(navigation_misfit_reason(parts.header.nav_size, start, map.file_size()));
  parts.start = map.read(0, static_cast<std::size_t>(start));
  map.for_each_piece([&](std::size_t, std::span<const std::uint8_t> piece) {
    // Each piece must hold whole records, since every step copies a full record_size bytes.
    for (std::size_t at = 0; at < piece.size(); at += record_size) {
      record_bytes r;
      std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(at), record_size, r.begin());
      parts.records.push_back(r);
    }
  });
  // Summed in 64 bits, because a start and a size that each fit 32 bits can exceed them together.
  const std::int64_t records_end = std::int64_t{start} + static_cast<std::int64_t>(count * record_size);
  const std::int64_t nav_end = std::int64_t{start} + parts.header.nav_size;
  parts.leftover = map.read(records_end, static_cast<std::size_t>(nav_end - records_end));
  const std::int64_t after = map.file_size() - nav_end;
  if (after > most_bytes_after_areas)
    throw map_file_error("it has " + grouped(after) + " bytes after its navigation data, more than the " +
                         grouped(most_bytes_after_areas) + " that are compared or merged");
  parts.trailer = map.read(nav_end, static_cast<std::size_t>(after));
  return parts;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Starting from all ones makes leading zero bytes count; empty input gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) c = table[(c ^ b) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string grouped(std::int64_t value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 262172, three digits remain at i = 3, giving 262,172; i > 0 prevents a leading comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string shown_name(std::string_view name) {
  // Most names are plain ASCII and pass as they are.
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return std::string(name);
  return quotable(utf8_from_cp1250(name));
}

std::string shown_numbers(const nav_record& r) {
  // The longest text, 255,255,255,255 fxt 255, takes 23 characters and the terminator, so n is
  // never a truncated length.
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%u,%u,%u,%u fxt %u", unsigned{r.left}, unsigned{r.top},
                              unsigned{r.width}, unsigned{r.height}, unsigned{r.fxt});
  return std::string(text, static_cast<std::size_t>(n));
}

}  // namespace navareo
