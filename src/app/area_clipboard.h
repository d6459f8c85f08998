// Areas on the system clipboard, in the forms of `navareo-cli zones`: the CSV
// text (header line, CRLF line ends) as plain text, for a spreadsheet or an
// editor, and the JSON array under zones_mime_type, which another Navareo
// reads first. The texts themselves are made and read by zonetext.
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "areas/area_table.h"

class QMimeData;

namespace navareo {

inline const QString zones_mime_type = QStringLiteral("application/x-navareo-zones+json");

// The rows of table at the given indices, in that order, as clipboard data.
// Throws std::runtime_error for a row whose numbers do not read.
std::unique_ptr<QMimeData> zones_mime_data(const area_table& table, std::span<const int> rows);

// The rows that clipboard data holds: its JSON when it has it, else its
// text. Throws zones_error (see zonetext/zone_rows.h) for a text that
// navareo-cli replace would refuse, or that would take the map past its
// limit with the `already` rows it has.
std::vector<area_row> rows_of_mime_data(const QMimeData& data, std::size_t already);

}  // namespace navareo
