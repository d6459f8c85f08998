// Loading a map file into the file info report, the area table and the
// editor's state. Used by the "Open" command of the window and by navareo-cli.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "areas/area_table.h"
#include "base/ui_services.h"
#include "mapfile/editor_state.h"

namespace navareo {

inline constexpr const char* version_warning_text =
    "Warning ! map format vrsion is not 331 !!!\r\rpress ok to continue loading ...";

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

// Loads the map file at path. A failure (std::runtime_error with the message
// the user would see) ends it early and leaves what the earlier steps did;
// `loading` is cleared either way.
void load_cmp(const std::string& path, editor_state& state, area_table& table, ui_services& ui);

// The steps of a load that need no table: the file info report of the map
// file's bytes, the header image and nav_start in state, and the check that
// the navigation data lies inside the file (the load's failures, at the same
// points). load_cmp runs it before it fills the table; navareo-cli report and
// replace, which need no table, run it alone.
void report_map_file(const std::string& path, std::span<const std::uint8_t> bytes, editor_state& state,
                     ui_services& ui);
// The same, reading only the header and the signature trailer of the file
// at path, so a huge file costs no more than a small one.
void report_map_file(const std::string& path, editor_state& state, ui_services& ui);

// Throws map_file_error ("Stream read error") when the navigation data the
// header describes does not lie inside a file of file_size bytes (or its size
// is negative).
void check_navigation_span(const cmp_header& header, std::int64_t file_size);
// The whole records of the navigation data, checked as above.
std::span<const std::uint8_t> navigation_records(std::span<const std::uint8_t> file,
                                                 const cmp_header& header);

// The file name without its folders.
std::string base_name(const std::string& path);

}  // namespace navareo
