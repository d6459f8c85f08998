// The one reader of a map file's navigation records. It reads the header and
// then the records in pieces of a bounded size, so that what a read costs
// follows the bytes that are really in the file, never what its header
// claims: nothing is sized from a header field before the bytes it promises
// have been read.
//
// Callers: load_cmp (the window's load), navareo-cli zones, check, fxt,
// render and replace. Typical use:
//
//   nav_reader map(path);                  // opens the file ("Cannot open file ...")
//   const cmp_header& h = map.header();    // map_file_error for a file shorter than a header
//   map.check_records();                   // map_file_error when the records do not fit
//   map.for_each_record([](std::size_t k, const nav_record& r) { ... });
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/file_descriptor.h"
#include "base/file_io.h"
#include "format/cmp_format.h"

namespace navareo {

// A map file that was read but cannot be loaded. what() is the runtime's
// message ("Stream read error"); reason() says what is wrong with the file,
// in words for the user.
class map_file_error : public std::runtime_error {
 public:
  explicit map_file_error(std::string reason)
      : std::runtime_error("Stream read error"), reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// Throws map_file_error when the navigation data the header describes does
// not lie inside a file of file_size bytes (or its size is negative). An
// empty navigation data always fits.
void check_navigation_span(const cmp_header& header, std::int64_t file_size);
// The reason check_navigation_span gives for navigation data of nav_size
// bytes at offset start that does not fit in a file of file_size bytes.
std::string navigation_misfit_reason(std::int32_t nav_size, std::int32_t start, std::int64_t file_size);

class nav_reader {
 public:
  // Records read at once: about 70 KiB, whatever the file's size.
  static constexpr std::size_t records_per_piece = 2048;

  // Opens the map file at path for reading (open_regular_file's failures).
  explicit nav_reader(const std::string& path);

  const struct stat& status() const { return st_; }
  std::int64_t file_size() const { return static_cast<std::int64_t>(st_.st_size); }
  // length bytes at offset ("Stream read error" when the file holds fewer).
  byte_buffer read(std::int64_t offset, std::size_t length) const;

  // The decoded header; map_file_error when the file is shorter than one.
  const cmp_header& header();
  // The number of whole records, after check_navigation_span of the header.
  std::size_t check_records();

  // The piece of records that starts at record first: at most
  // records_per_piece of them, read into a buffer that the next call reuses.
  // check_records must have been called; first must be below its count.
  std::span<const std::uint8_t> piece_at(std::size_t first);

  // fn(first, piece) for consecutive pieces of at most records_per_piece
  // records, piece holding whole records of 35 bytes each, first the index of
  // its first record. Checks the records first, as check_records does.
  template <class F>
  void for_each_piece(F&& fn) {
    const std::size_t count = check_records();
    for (std::size_t first = 0; first < count; first += records_per_piece) fn(first, piece_at(first));
  }
  // fn(k, record) for every record in file order.
  template <class F>
  void for_each_record(F&& fn) {
    for_each_piece([&fn](std::size_t first, std::span<const std::uint8_t> piece) {
      for (std::size_t i = 0; i * record_size < piece.size(); ++i)
        fn(first + i, decode_record(piece.subspan(i * record_size, record_size)));
    });
  }

 private:
  struct stat st_ {};
  file_descriptor fd_;
  std::optional<cmp_header> header_;
  std::size_t count_ = 0;
  byte_buffer piece_;
};

}  // namespace navareo
