/*
 * Converts a map file's header and navigation records between raw bytes and structs, and works out
 * from the header's sizes where the navigation data starts and what follows it. The decode and
 * encode functions go through the little-endian helpers, so the host's byte order doesn't matter.
 * Nothing here checks a length: callers must pass spans that hold the bytes read or written.
 */
#include "format/cmp_format.h"

#include <algorithm>
#include <cstring>

namespace navareo {

std::int32_t read_i32le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Each byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted by 24
  // would reach the sign bit of an int. Bytes 4B 01 00 00 give 331, and four FF bytes give -1.
  const std::uint32_t v = static_cast<std::uint32_t>(bytes[offset]) |
                          static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
                          static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
                          static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
  return static_cast<std::int32_t>(v);
}

std::uint16_t read_u16le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void write_i32le(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void write_u16le(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

cmp_header decode_header(std::span<const std::uint8_t> bytes) {
  cmp_header h;
  h.version = read_i32le(bytes, 0);
  h.style_file = read_u16le(bytes, 4);
  h.sample_number = read_u16le(bytes, 6);
  h.route_size = read_i32le(bytes, 8);
  h.object_size = read_i32le(bytes, 12);
  h.column_size = read_i32le(bytes, 16);
  h.block_size = read_i32le(bytes, 20);
  h.nav_size = read_i32le(bytes, 24);
  return h;
}

// The offsets must stay the same as in decode_header; the seven fields fill all 28 bytes.
header_bytes encode_header(const cmp_header& h) {
  header_bytes out{};
  write_i32le(out, 0, h.version);
  write_u16le(out, 4, h.style_file);
  write_u16le(out, 6, h.sample_number);
  write_i32le(out, 8, h.route_size);
  write_i32le(out, 12, h.object_size);
  write_i32le(out, 16, h.column_size);
  write_i32le(out, 20, h.block_size);
  write_i32le(out, 24, h.nav_size);
  return out;
}

nav_record decode_record(std::span<const std::uint8_t> bytes) {
  nav_record r;
  r.left = bytes[0];
  r.top = bytes[1];
  r.width = bytes[2];
  r.height = bytes[3];
  r.fxt = bytes[4];
  const auto name = bytes.subspan(5, name_size);
  // Bytes after the first zero are dropped, so encoding the record again writes zeros in their
  // place.
  const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
  r.name.assign(name.begin(), end);
  return r;
}

record_bytes encode_record(const nav_record& r) {
  record_bytes out{};
  out[0] = r.left;
  out[1] = r.top;
  out[2] = r.width;
  out[3] = r.height;
  out[4] = r.fxt;
  // A name of 30 bytes fills the field and leaves no zero byte at its end; a shorter one is padded
  // by the zeroed array.
  std::memcpy(out.data() + 5, r.name.data(), std::min(r.name.size(), name_size));
  return out;
}

std::int32_t nav_start(const cmp_header& h) {
  // Summed in 64 bits, where five 32-bit terms cannot overflow. With a route_size of 2147483647
  // and the other sizes zero, the sum 2147745927 narrows to -2147221369, so callers must expect a
  // negative start.
  const std::int64_t sum =
      std::int64_t{fixed_part_size} + h.route_size + h.object_size + h.column_size + h.block_size;
  // The format's arithmetic is 32-bit and wraps; narrow on purpose.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
}

std::int64_t trailing_bytes(const cmp_header& h, std::int64_t file_length) {
  return file_length - nav_start(h) - h.nav_size;
}

// The cast keeps the division signed: -70 gives -2, where an unsigned divisor would turn it into a
// huge count. 80 gives 2, ignoring the last 10 bytes.
std::int32_t record_count(const cmp_header& h) { return h.nav_size / static_cast<std::int32_t>(record_size); }

std::string signature_text(std::span<const std::uint8_t> trailer) {
  const auto limited = trailer.first(std::min<std::size_t>(trailer.size(), signature_size));
  const auto end = std::find(limited.begin(), limited.end(), std::uint8_t{0});
  return std::string(limited.begin(), end);
}

}  // namespace navareo
