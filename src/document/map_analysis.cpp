#include "document/map_analysis.h"

#include <algorithm>
#include <atomic>

#include "areas/row_numbers.h"

namespace navareo {

map_analysis analyse_rows(const area_table& table) {
  static std::atomic<std::uint64_t> analyses{0};
  map_analysis a;
  a.whole = ++analyses;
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
    a.outlines.add(z.left, z.top, std::int64_t{z.left} + z.width, std::int64_t{z.top} + z.height);
  }
  a.unread = a.zones.unreadable.size();
  for (std::int32_t i : hidden_areas(a.zones.areas, a.cover)) {
    const auto row = static_cast<std::size_t>(a.zones.areas[static_cast<std::size_t>(i)].row);
    if (row < rows) a.hidden[row] = true;
  }
  return a;
}

bool update_row(map_analysis& a, const area_table& table, int row) {
  const area_row* r = table.row(row);
  if (!r || static_cast<std::size_t>(row) >= a.zone_of_row.size()) return false;
  const int index = a.zone_of_row[static_cast<std::size_t>(row)];
  const row_numbers n = read_row_numbers(*r);
  if (index < 0 || !n.has(5)) return false;
  const auto& v = n.value;
  zone_area& z = a.zones.areas[static_cast<std::size_t>(index)];
  const block_rect before = covered_blocks(z);
  a.outlines.remove(z.left, z.top, std::int64_t{z.left} + z.width, std::int64_t{z.top} + z.height);
  z = zone_area{row, v[0], v[1], v[2], v[3], v[4], r->caption};
  a.outlines.add(z.left, z.top, std::int64_t{z.left} + z.width, std::int64_t{z.top} + z.height);
  const block_rect after = covered_blocks(z);
  a.areas[static_cast<std::size_t>(row)] = rect_values{z.left, z.top, z.width, z.height};
  a.touched.push_back(row);
  for (const std::int32_t i : coverage_builder::update_moved(a.cover, a.zones.areas, index, before, after)) {
    const zone_area& changed = a.zones.areas[static_cast<std::size_t>(i)];
    const bool hidden = a.cover.won[static_cast<std::size_t>(i)] == 0 && !covered_blocks(changed).empty();
    const auto at = static_cast<std::size_t>(changed.row);
    if (a.hidden[at] == hidden) continue;
    a.hidden[at] = hidden;
    if (changed.row != row) a.touched.push_back(changed.row);
  }
  return true;
}

std::vector<int> map_analysis::rows_under(std::int64_t x, std::int64_t y) const {
  std::vector<int> rows;
  if (x < 0 || y < 0 || x >= grid_size || y >= grid_size) return rows;
  for (std::int32_t i : areas_at(zones.areas, static_cast<int>(x), static_cast<int>(y)))
    rows.push_back(zones.areas[static_cast<std::size_t>(i)].row);
  return rows;
}

}  // namespace navareo
