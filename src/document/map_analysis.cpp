#include "document/map_analysis.h"

namespace navareo {

map_analysis analyse_rows(const area_table& table) {
  map_analysis a;
  a.zones = zones_of_rows(table);
  a.cover = build_coverage(a.zones.areas);
  const auto rows = static_cast<std::size_t>(table.count());
  a.areas.assign(rows, std::nullopt);
  a.zone_of_row.assign(rows, -1);
  a.hidden.assign(rows, false);
  for (std::size_t i = 0; i < a.zones.areas.size(); ++i) {
    const zone_area& z = a.zones.areas[i];
    const auto row = static_cast<std::size_t>(z.row);
    if (row >= rows) continue;
    a.areas[row] = rect_values{z.left, z.top, z.width, z.height};
    a.zone_of_row[row] = static_cast<int>(i);
  }
  for (std::int32_t i : hidden_areas(a.zones.areas, a.cover)) {
    const auto row = static_cast<std::size_t>(a.zones.areas[static_cast<std::size_t>(i)].row);
    if (row < rows) a.hidden[row] = true;
  }
  return a;
}

std::vector<int> map_analysis::rows_under(std::int64_t x, std::int64_t y) const {
  std::vector<int> rows;
  if (x < 0 || y < 0 || x >= grid_size || y >= grid_size) return rows;
  for (std::int32_t i : areas_at(zones.areas, static_cast<int>(x), static_cast<int>(y)))
    rows.push_back(zones.areas[static_cast<std::size_t>(i)].row);
  return rows;
}

}  // namespace navareo
