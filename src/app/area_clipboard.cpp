/*
 * Turns table rows into clipboard data and back. The same rows are stored twice, as CSV in the
 * plain text and as JSON under zones_mime_type, and reading prefers the JSON.
 */
#include "app/area_clipboard.h"

#include <QMimeData>
#include <string>

#include "zonetext/zone_rows.h"

namespace navareo {

std::unique_ptr<QMimeData> zones_mime_data(const area_table& table, std::span<const int> rows) {
  const std::string csv = zones_csv_of_rows(table, rows);
  const std::string json = zones_json_of_rows(table, rows);
  auto data = std::make_unique<QMimeData>();
  data->setText(QString::fromStdString(csv));
  data->setData(zones_mime_type, QByteArray(json.data(), static_cast<qsizetype>(json.size())));
  return data;
}

std::vector<area_row> rows_of_mime_data(const QMimeData& data, std::size_t already) {
  // Once this format is present the plain text is not consulted, even if the JSON yields no rows.
  if (data.hasFormat(zones_mime_type)) {
    // Must stay alive during the call, since the view points into it.
    const QByteArray json = data.data(zones_mime_type);
    return rows_of_zones_text(std::string_view(json.constData(), static_cast<std::size_t>(json.size())),
                              zones_form::json, already);
  }
  const QByteArray text = data.text().toUtf8();
  return rows_of_zones_text(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                            zones_form::csv, already);
}

}  // namespace navareo
