// Table rows as the zones text and back, for the map window's clipboard.
//
// A copied row is written as the save would store it and `navareo-cli zones`
// would then print it, so the text of a copy is byte for byte the command's
// output for those rows, and pasting it gives the same areas back. A pasted
// text is read by the readers of navareo-cli replace, so it is refused for
// the same faults with the same words; a text copied from a spreadsheet may
// lack the header line.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "zonetext/zones_reader.h"

namespace navareo {

// The rows of table at the given indices (in that order), in the CSV form
// of `navareo-cli zones` (its header line, CRLF line ends) and in its JSON
// form. Throws std::runtime_error for a row whose numbers do not read (the
// save's own message).
std::string zones_csv_of_rows(const area_table& table, std::span<const int> rows);
std::string zones_json_of_rows(const area_table& table, std::span<const int> rows);

enum class zones_form { csv, json };

// The rows of a pasted text, as loading would list their records. CSV may be
// comma- or tab-separated, with or without the header line, LF or CRLF, UTF-8
// or UTF-16 with a byte order mark. A text that would make the map hold more
// than most_areas counting the rows it already has (already) is refused at
// its first row over the limit. Throws zones_error with the line of the text
// as it was given; nothing is returned from a text with any fault.
std::vector<area_row> rows_of_zones_text(std::string_view text, zones_form form, std::size_t already = 0);

// What the window says of a refused text: "line 3: fxt 300 is outside 0 to 255".
std::string zones_fault_text(const zones_error& e);

}  // namespace navareo
