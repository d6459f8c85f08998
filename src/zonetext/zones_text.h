// The text forms of the areas that `navareo-cli zones` prints: CSV (RFC 4180)
// and JSON. The command line and the map window's clipboard write them alike.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "zonetext/json_writer.h"

namespace navareo {

// One area as text: its name in the map's 8-bit code page and its five
// numbers (left, top, width, height, fxt).
struct zone_texts {
  std::string_view name;
  std::array<std::string_view, 5> numbers;
};
using zone_source = std::function<zone_texts(std::size_t index)>;

// The texts of one 35-byte record; the name points into the record, the
// numbers into texts that last as long as the program.
zone_texts zone_texts_of(std::span<const std::uint8_t> record);

// The first line of the CSV form: the column names, without a line end.
std::string zones_csv_header();

// Names are converted from the map's 8-bit code page to UTF-8.
std::string zones_csv(std::size_t count, const zone_source& zone);
// The same text, handed to sink in pieces of about 64 KiB as it is made; the
// sink may empty the piece it gets.
using chunk_sink = std::function<void(std::string& chunk)>;
void write_zones_csv(std::size_t count, const zone_source& zone, const chunk_sink& sink);
void write_zones_csv(std::span<const std::uint8_t> nav_data, std::size_t count, const chunk_sink& sink);
std::string zones_json(std::size_t count, const zone_source& zone);
void write_zones_json(std::size_t count, const zone_source& zone, const chunk_sink& sink);
std::string zones_csv(const area_table& table);
std::string zones_json(const area_table& table);
// Straight from a file's navigation data: count records of 35 bytes.
std::string zones_csv(std::span<const std::uint8_t> nav_data, std::size_t count);
std::string zones_json(std::span<const std::uint8_t> nav_data, std::size_t count);

}  // namespace navareo
