// The byte layout of a map file's header and navigation records, and the
// arithmetic that finds the navigation data. Pure functions on bytes: loading
// and saving do their reads and writes through these.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace navareo {

inline constexpr std::size_t header_size = 28;
inline constexpr std::size_t record_size = 35;
inline constexpr std::size_t name_size = 30;
// An area's numbers are the record's one-byte fields: 0 to max_area_value.
inline constexpr std::int32_t max_area_value = 255;
// The game's map is a grid of grid_size by grid_size blocks; block (x, y) is
// entry y * grid_size + x of the base table and of anything kept per block.
inline constexpr int grid_size = 256;
inline constexpr int grid_blocks = grid_size * grid_size;
inline constexpr std::size_t base_table_size = std::size_t{grid_blocks} * 4;
// Header, base table and the 108 bytes that always follow the base table.
inline constexpr std::int32_t fixed_part_size = 262280;
inline constexpr std::int32_t supported_version = 331;
inline constexpr std::int64_t signature_size = 60;

struct cmp_header {
  std::int32_t version = 0;
  std::uint16_t style_file = 0;
  std::uint16_t sample_number = 0;
  std::int32_t route_size = 0;
  std::int32_t object_size = 0;
  std::int32_t column_size = 0;
  std::int32_t block_size = 0;
  std::int32_t nav_size = 0;
  friend bool operator==(const cmp_header&, const cmp_header&) = default;
};

struct nav_record {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t fxt = 0;
  std::string name;  // bytes of the 8-bit code page, at most 30
  friend bool operator==(const nav_record&, const nav_record&) = default;
};

using header_bytes = std::array<std::uint8_t, header_size>;
using record_bytes = std::array<std::uint8_t, record_size>;

// bytes must hold at least 28 bytes.
cmp_header decode_header(std::span<const std::uint8_t> bytes);
header_bytes encode_header(const cmp_header& header);

// bytes must hold at least 35 bytes. The name ends at its first zero byte,
// or after 30 bytes when there is none.
nav_record decode_record(std::span<const std::uint8_t> bytes);
// The name's first 30 bytes, padded with zero bytes.
record_bytes encode_record(const nav_record& record);

// 262280 plus the four region sizes, in wrapping signed 32-bit arithmetic.
std::int32_t nav_start(const cmp_header& header);
// File length less nav_start and nav_size; negative for a short file.
std::int64_t trailing_bytes(const cmp_header& header, std::int64_t file_length);
// nav_size / 35, truncated (negative sizes give a negative count).
std::int32_t record_count(const cmp_header& header);

// The signature trailer's text: up to the first zero byte, at most 60 bytes.
std::string signature_text(std::span<const std::uint8_t> trailer);

// Little-endian helpers, byte by byte.
std::int32_t read_i32le(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint16_t read_u16le(std::span<const std::uint8_t> bytes, std::size_t offset);
void write_i32le(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value);
void write_u16le(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);

}  // namespace navareo
