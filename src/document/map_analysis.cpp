/*
 * Builds and maintains a summary of the area table: outlines, block coverage and which rows are
 * hidden. Readable rows get consecutive zone indices, and the coverage data uses those, so two
 * index tables translate between rows and zones. A full analysis builds everything; a single-row
 * update then adjusts the same structures in place, and point queries read them.
 */
#include "document/map_analysis.h"

#include <algorithm>
#include <atomic>

#include "areas/row_numbers.h"

namespace navareo {
namespace {

block_rect blocks_of(const rect_values& r) { return covered_blocks(r.left, r.top, r.width, r.height); }

void add_outline(outline_union& outlines, const rect_values& r, int delta) {
  if (delta > 0)
    outlines.add(r.left, r.top, r.left + r.width, r.top + r.height);
  else
    outlines.remove(r.left, r.top, r.left + r.width, r.top + r.height);
}

}  // namespace

block_rect map_analysis::blocks_of_zone(std::int32_t i) const {
  return blocks_of(*areas[static_cast<std::size_t>(row_of_zone[static_cast<std::size_t>(i)])]);
}

map_analysis analyse_rows(const area_table& table) {
  static std::atomic<std::uint64_t> analyses{0};
  map_analysis a;
  // Gives each full analysis in this process its own number, starting at 1; update_row leaves it
  // unchanged.
  a.whole = ++analyses;
  const auto rows = static_cast<std::size_t>(table.count());
  a.areas.assign(rows);
  a.zone_of_row.assign(rows, -1);
  a.hidden.assign(rows, false);
  a.row_of_zone.reserve(rows);
  a.cover.won.reserve(rows);
  coverage_builder builder;
  for (std::size_t row = 0; row < rows; ++row) {
    const row_numbers n = read_row_numbers(table.rows()[row]);
    // An unreadable row keeps zone -1 and takes no index. With only row 1 of three unreadable,
    // zone_of_row is 0, -1, 1 and row_of_zone is 0, 2.
    if (!n.has(5)) {
      ++a.unread;
      continue;
    }
    const auto& v = n.value;
    const rect_values r{v[0], v[1], v[2], v[3]};
    a.areas.set(row, r);
    a.zone_of_row[row] = static_cast<int>(a.row_of_zone.size());
    a.row_of_zone.push_back(static_cast<int>(row));
    add_outline(a.outlines, r, +1);
    // Added in step with row_of_zone, so the builder's positions match the zone indices.
    builder.add(blocks_of(r));
  }
  a.cover = builder.take();
  for (std::size_t i = 0; i < a.row_of_zone.size(); ++i) {
    const auto row = static_cast<std::size_t>(a.row_of_zone[i]);
    // Hidden means the area covers blocks on the grid but won none; one that covers no block is
    // not hidden.
    a.hidden[row] = a.cover.won[i] == 0 && !blocks_of(*a.areas[row]).empty();
  }
  return a;
}

bool update_row(map_analysis& a, const area_table& table, int row) {
  const area_row* r = table.row(row);
  if (!r || static_cast<std::size_t>(row) >= a.zone_of_row.size()) return false;
  const int index = a.zone_of_row[static_cast<std::size_t>(row)];
  const row_numbers n = read_row_numbers(*r);
  // Zone indices stay fixed here, so a row that was or has become unreadable is refused, before
  // anything in the analysis is changed.
  if (index < 0 || !n.has(5)) return false;
  const auto& v = n.value;
  const rect_values old = *a.areas[static_cast<std::size_t>(row)];
  const rect_values area{v[0], v[1], v[2], v[3]};
  const block_rect before = blocks_of(old);
  // The outline must be removed with the old numbers, before they are overwritten.
  add_outline(a.outlines, old, -1);
  a.areas.set(static_cast<std::size_t>(row), area);
  add_outline(a.outlines, area, +1);
  const block_rect after = blocks_of(area);
  a.touched.push_back(row);
  const auto count = static_cast<std::int32_t>(a.row_of_zone.size());
  // Reads the areas as they now stand, so the new rectangle has to be stored before update_moved
  // runs.
  const auto blocks = [&a](std::int32_t i) { return a.blocks_of_zone(i); };
  for (const std::int32_t i : coverage_builder::update_moved(a.cover, count, blocks, index, before, after)) {
    const bool hidden = a.cover.won[static_cast<std::size_t>(i)] == 0 && !a.blocks_of_zone(i).empty();
    const auto at = static_cast<std::size_t>(a.row_of_zone[static_cast<std::size_t>(i)]);
    if (a.hidden[at] == hidden) continue;
    a.hidden[at] = hidden;
    // The changed row is already listed above; other rows are added only when their hidden state
    // flips.
    if (static_cast<int>(at) != row) a.touched.push_back(static_cast<int>(at));
  }
  return true;
}

std::vector<int> map_analysis::rows_under(std::int64_t x, std::int64_t y) const {
  std::vector<int> rows;
  // Checked at 64 bits, before the narrowing to int.
  if (x < 0 || y < 0 || x >= grid_size || y >= grid_size) return rows;
  const auto bx = static_cast<int>(x), by = static_cast<int>(y);
  const std::int32_t first = cover.owner_at(bx, by);
  if (first < 0) return rows;  // no area covers it
  // Starts at the block's owner, so earlier zones are not tested; the rows come out in ascending
  // order.
  for (auto i = static_cast<std::size_t>(first); i < row_of_zone.size(); ++i) {
    const rect_values& r = *areas[static_cast<std::size_t>(row_of_zone[i])];
    // Without clipping: the block is on the grid, so the area covers it
    // when it lies within the area's numbers.
    if (bx >= r.left && by >= r.top && bx - r.left < r.width && by - r.top < r.height)
      rows.push_back(row_of_zone[i]);
  }
  return rows;
}

}  // namespace navareo
