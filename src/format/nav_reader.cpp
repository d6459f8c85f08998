/*
 * Opens a map file, checks that its navigation data lies inside it, and hands out the records in
 * pieces. The header is decoded once and kept; check_records sets the count that piece_at relies
 * on.
 */
#include "format/nav_reader.h"

namespace navareo {

std::string navigation_misfit_reason(std::int32_t nav_size, std::int32_t start, std::int64_t file_size) {
  return "its navigation data (" + std::to_string(nav_size) + " bytes at offset " + std::to_string(start) +
         ") does not fit in the file (" + std::to_string(file_size) + " bytes)";
}

void check_navigation_span(const cmp_header& header, std::int64_t file_size) {
  if (header.nav_size < 0)
    throw map_file_error("its navigation data has a negative size (" + std::to_string(header.nav_size) + ")");
  const std::int32_t start = nav_start(header);
  // The end is added in 64 bits so that a large start and size cannot overflow. Size zero passes
  // whatever the start.
  if (header.nav_size > 0 && (start < 0 || std::int64_t{start} + header.nav_size > file_size))
    throw map_file_error(navigation_misfit_reason(header.nav_size, start, file_size));
}

// st_ is declared before fd_, so its own initializer has run before the call here receives it.
nav_reader::nav_reader(const std::string& path) : fd_(open_regular_file(path, st_)) {}

byte_buffer nav_reader::read(std::int64_t offset, std::size_t length) const {
  return read_range(fd_, offset, length);
}

const cmp_header& nav_reader::header() {
  if (!header_) {
    if (file_size() < static_cast<std::int64_t>(header_size))
      throw map_file_error("the file is shorter than the " + std::to_string(header_size) +
                           " bytes of a map file's header");
    header_ = decode_header(read(0, header_size));
  }
  return *header_;
}

std::size_t nav_reader::check_records() {
  const cmp_header& h = header();
  check_navigation_span(h, file_size());
  count_ = h.nav_size > 0 ? static_cast<std::size_t>(record_count(h)) : 0;
  return count_;
}

std::span<const std::uint8_t> nav_reader::piece_at(std::size_t first) {
  // With 5000 records the pieces start at 0, 2048 and 4096, and the last holds 904. A first above
  // count_ would wrap the unsigned subtraction and ask for a full piece.
  const std::size_t length = std::min(records_per_piece, count_ - first) * record_size;
  piece_.resize(length);
  const auto got = fd_.read_all_at(piece_.data(), length,
                                   nav_start(*header_) + static_cast<std::int64_t>(first * record_size));
  // The file may have shrunk since it was checked.
  if (!got || *got != length) throw std::runtime_error("Stream read error");
  return piece_;
}

}  // namespace navareo
