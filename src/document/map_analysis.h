// What the map views need to know about the rows beyond their texts: each
// row's rectangle, the priority map, which blocks no area covers and which
// areas win no block. The map document keeps one, brought up to date when
// the rows have changed; the map window reads it for painting, hovering and
// its status line.
//
// It keeps a few bytes a row besides the rectangles, and no copy of the
// names: a map of a million areas is held once, by the table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "areas/area_table.h"
#include "areas/zone_analysis.h"
#include "mapview/overlay.h"
#include "mapview/zoom_view.h"

namespace navareo {

struct map_analysis {
  // The priority map over the rows whose numbers read, in table order: its
  // area indexes count those rows only (row_of_zone turns one into a row).
  coverage cover;
  rect_list areas;               // per row; nothing for a row that does not read
  std::vector<int> zone_of_row;  // per row, its area index, -1 none
  std::vector<int> row_of_zone;  // per area index, its row
  std::vector<bool> hidden;      // per row: covers blocks but wins none
  // The outlines of every row whose area reads, as the main window draws
  // them, and how many rows do not read (the outlines serve only when none).
  outline_union outlines;
  std::size_t unread = 0;

  // Which whole analysis this one continues (each analyse_rows gives a new
  // number), and the rows that update_row has touched since, in order, each
  // as often as it was touched: a view that remembers both can bring its own
  // per-row caches up to date by redoing only the rows it has not seen yet.
  std::uint64_t whole = 0;
  std::vector<int> touched;

  // The rows whose area covers block (x, y), in priority order; none off the
  // grid. Starts at the area that wins the block, as no earlier one covers it.
  std::vector<int> rows_under(std::int64_t x, std::int64_t y) const;
  bool is_hidden(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < hidden.size() && hidden[static_cast<std::size_t>(row)];
  }
  // The blocks that area index i covers.
  block_rect blocks_of_zone(std::int32_t i) const;
};

map_analysis analyse_rows(const area_table& table);

// Brings a, an analysis of table before its row `row` changed, up to date
// with the row as it is now, at a cost that follows the blocks the row covers
// (before and after) rather than the number of rows; the result is the same
// as analyse_rows of the table. False, with a left as it was, when the change
// moves areas in the priority order (the row turned readable or unreadable):
// only a whole analysis can follow then.
bool update_row(map_analysis& a, const area_table& table, int row);

}  // namespace navareo
