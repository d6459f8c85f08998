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
#include "format/editor_state.h"
#include "format/nav_reader.h"

namespace navareo {

inline constexpr const char* version_warning_text =
    "Warning ! map format vrsion is not 331 !!!\r\rpress ok to continue loading ...";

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
// The same for navareo-cli report, reading only the header and the signature
// trailer of the file at path, so a huge file costs no more than a small one.
// It never shows a negative "trash after end" line: a map whose navigation
// data does not fit in the file ends the report before that line with
// map_file_error, whose reason says so.
void report_map_file(const std::string& path, editor_state& state, ui_services& ui);

// The row that loading adds for a record: its name as the caption, then
// left, top, width, height and fxt as unsigned decimal texts.
area_row row_of_record(const nav_record& record);

// The file name without its folders.
std::string base_name(const std::string& path);

}  // namespace navareo
