// A finding as one line of text, the same in navareo-cli check and in the map
// window's list of problems: "error: <message> (rows 1, 2 and 5 more)".
#pragma once

#include <cstddef>
#include <string>

#include "areas/zone_analysis.h"

namespace navareo {

// A finding's line lists at most this many rows; the rest are counted.
inline constexpr std::size_t check_rows_listed = 20;

// The severity, the message and the finding's rows counted from 1 (as the
// table's "zone : k" captions count them): at most rows_listed of them, the
// others counted ("and 5 more"). No line end.
std::string finding_line(const finding& f, std::size_t rows_listed);

}  // namespace navareo
