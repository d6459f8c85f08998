// Loading a map file into the file info report, the area table and the
// editor's state. Used by the "Open" command of the window and by navareo-cli.
#pragma once

#include <string>

#include "areas/area_table.h"
#include "base/ui_services.h"
#include "mapfile/editor_state.h"

namespace navareo {

inline constexpr const char* version_warning_text =
    "Warning ! map format vrsion is not 331 !!!\r\rpress ok to continue loading ...";

// Loads the map file at path. A failure (std::runtime_error with the message
// the user would see) ends it early and leaves what the earlier steps did;
// `loading` is cleared either way.
void load_cmp(const std::string& path, editor_state& state, area_table& table, ui_services& ui);

// The file name without its folders.
std::string base_name(const std::string& path);

}  // namespace navareo
