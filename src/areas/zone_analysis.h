// What the areas of a map say about the map as a whole: which area the game
// uses for each block (the first one in table order that covers it), which
// blocks no area covers, which areas never win a block, the findings a map
// maker should look at, and the lines of the game's text file that name the
// areas.
//
// Callers: navareo-cli (check, fxt, render --coverage) and the map document,
// which analyses its rows once and then follows an edit of one row with
// coverage_builder::update_moved, at a cost that follows the blocks the row
// covers rather than the number of rows.
//
// Everything works on a list of zone_area values: the numbers of each area as
// parse_int reads them, together with the area's row in the table. Build the
// list from the table's rows (zones_of_rows) or straight from a file's
// navigation records (zones_of_records). "Area index" below always means a
// position in that list; zone_area::row gives the table row. The two are the
// same unless a row could not be read (only the window's table can hold such
// a row; it is left out of the list and reported).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "format/cmp_format.h"

namespace navareo {

// One area. The numbers are signed because table texts may hold any integer
// that parse_int accepts; records from a file always hold 0 to 255.
struct zone_area {
  int row = 0;  // its row in the table, counted from 0
  std::int32_t left = 0, top = 0, width = 0, height = 0, fxt = 0;
  std::string name;  // bytes of the map's 8-bit code page
  friend bool operator==(const zone_area&, const zone_area&) = default;
};

// A row whose numbers could not be read, and the reason (parse_int's message,
// or "List index out of bounds (i)" for a row still missing a sub-item).
struct unreadable_row {
  int row = 0;
  std::string reason;
  friend bool operator==(const unreadable_row&, const unreadable_row&) = default;
};

struct zone_list {
  std::vector<zone_area> areas;  // in table order
  std::vector<unreadable_row> unreadable;
};

// Reads left, top, width, height and fxt of each row with parse_int; rows
// that do not read are left out and listed in `unreadable`.
zone_list zones_of_rows(std::span<const area_row> rows);
inline zone_list zones_of_rows(const area_table& table) { return zones_of_rows(table.rows()); }
// count records of 35 bytes, one after the other.
zone_list zones_of_records(std::span<const std::uint8_t> nav_data, std::size_t count);
// The same for a map read in pieces: the areas of the next count records
// follow the ones already listed.
void append_records(zone_list& zones, std::span<const std::uint8_t> nav_data, std::size_t count);

// The blocks an area covers: left <= x < left + width and top <= y < top +
// height, cut at the grid's edge (the outlines follow the same rule). Empty
// when the area has no width or height or lies wholly outside the grid.
struct block_rect {
  int x_first = 0, y_first = 0, x_end = 0, y_end = 0;  // ends excluded
  bool empty() const { return x_first >= x_end || y_first >= y_end; }
  friend bool operator==(const block_rect&, const block_rect&) = default;
};
// The same for an area given by its four numbers (any 64-bit values).
// Inline: every area of a map goes through here, more than once.
inline block_rect covered_blocks(std::int64_t left, std::int64_t top, std::int64_t width,
                                 std::int64_t height) {
  const auto clip = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, grid_size));
  };
  // Bounded first so that the sums cannot overflow; far beyond the grid is as good as its edge.
  const auto bound = [](std::int64_t v) {
    constexpr std::int64_t far = std::int64_t{1} << 40;
    return v < -far ? -far : v > far ? far : v;
  };
  return {clip(left), clip(top), clip(bound(left) + std::max<std::int64_t>(bound(width), 0)),
          clip(bound(top) + std::max<std::int64_t>(bound(height), 0))};
}
inline block_rect covered_blocks(const zone_area& area) {
  // 32-bit numbers: their sums cannot overflow in 64 bits.
  const auto clip = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, grid_size));
  };
  return {clip(area.left), clip(area.top),
          clip(std::int64_t{area.left} + std::max<std::int32_t>(area.width, 0)),
          clip(std::int64_t{area.top} + std::max<std::int32_t>(area.height, 0))};
}

// Blocks y, x_first .. x_end - 1 of one row of the grid.
struct block_run {
  int y = 0, x_first = 0, x_end = 0;
  friend bool operator==(const block_run&, const block_run&) = default;
};

// The priority map and what follows from it. Built in table order, each area
// taking only the blocks no earlier area has taken. The free blocks are kept
// as bits, a row at a time, under a tree over the rows that tells where any
// free block is left in given columns: a block is written once at most, and
// an area whose blocks are all taken costs a few checks, however large it is.
// So the cost grows with the number of areas, not with the blocks they paint.
struct coverage {
  std::vector<std::int32_t> owner;  // grid_blocks entries: the winning area's index, -1 none
  std::vector<std::int32_t> won;    // per area index: how many blocks it wins
  std::int32_t uncovered = grid_blocks;

  // The area index that wins block (x, y), -1 when none does or the block is
  // outside the grid.
  std::int32_t owner_at(int x, int y) const;
};
coverage build_coverage(std::span<const zone_area> areas);

// The same map built one area at a time, in table order, for a map read in
// pieces: the blocks an area wins are known as soon as it is added, since
// later areas never take them. Costs the grid (a few hundred KiB) and, when
// keep_won is set, one number an area.
class coverage_builder {
 public:
  explicit coverage_builder(bool keep_won = true);
  ~coverage_builder();
  coverage_builder(const coverage_builder&) = delete;
  coverage_builder& operator=(const coverage_builder&) = delete;

  // Adds the next area (its area index is the number added before it) and
  // returns how many blocks it wins.
  std::int32_t add(const zone_area& area);
  // The same for an area known by the blocks it covers.
  std::int32_t add(const block_rect& blocks);
  const coverage& cover() const { return cover_; }
  coverage take() { return std::move(cover_); }

  // Brings cover (built from areas, with `won` kept) up to date after the
  // area at index first changed where it lies, given the blocks it covered
  // before and covers now. Only the blocks of those two rectangles that no
  // earlier area wins are handed out again, by areas first onwards, so an
  // edit costs what a build costs at most and usually far less. Returns the
  // area indexes whose count of won blocks changed (first among them).
  static std::vector<std::int32_t> update_moved(coverage& cover, std::span<const zone_area> areas,
                                                std::int32_t first, block_rect before, block_rect after);
  // The same for a caller that keeps no zone_area list: blocks_of(i) gives
  // the blocks that area index i (0 .. count - 1) covers now.
  using blocks_of_area = std::function<block_rect(std::int32_t)>;
  static std::vector<std::int32_t> update_moved(coverage& cover, std::int32_t count,
                                                const blocks_of_area& blocks_of, std::int32_t first,
                                                block_rect before, block_rect after);

 private:
  class free_grid;
  struct adopt {};
  coverage_builder(adopt, coverage cover);
  std::int32_t paint(const block_rect& r, std::int32_t index);
  coverage cover_;
  std::unique_ptr<free_grid> grid_;
  bool keep_won_;
  std::int32_t added_ = 0;
};

// The blocks in no area, as runs along each row, top row first.
std::vector<block_run> uncovered_runs(const coverage& cover);

// Areas that cover blocks of the grid but win none of them: earlier areas
// cover them wholly, so the game never uses them. Areas that cover no block
// at all (no width or height, or off the grid) are not counted here; the
// checks report those for what they are.
std::vector<std::int32_t> hidden_areas(std::span<const zone_area> areas, const coverage& cover);

// The area indexes that cover block (x, y), in priority order (the first one
// wins). Goes through the whole list: meant for one block at a time, such as
// the one under the pointer.
std::vector<std::int32_t> areas_at(std::span<const zone_area> areas, int x, int y);

// ---- Checks ----

enum class severity { error, warning };

enum class check_kind {
  unreadable_row,     // error: the row's numbers cannot be read
  uncovered_blocks,   // warning: blocks that no area covers (no rows)
  hidden_area,        // warning: areas that win no block
  zero_size,          // warning: no width or no height
  past_edge,          // warning: left + width > 256 or top + height > 256 (or below 0)
  empty_name,         // warning: the name is empty
  fxt_conflict,       // error: one fxt number, different names (one finding per fxt number)
  code_page,          // error: a name holds bytes the code page leaves undefined
  control_character,  // error: a name holds a control character (a line break, a tab, ...)
};

// A short stable word for each kind, for scripts: "unreadable-row",
// "uncovered-blocks", "hidden-area", "zero-size", "past-edge", "empty-name",
// "fxt-conflict", "code-page", "control-character".
const char* check_name(check_kind kind);
const char* severity_name(severity level);  // "error", "warning"

struct finding {
  severity level = severity::warning;
  check_kind kind = check_kind::uncovered_blocks;
  std::string message;        // UTF-8, names converted from the code page
  std::vector<int> rows;      // table rows (from 0) it concerns, in table order
  std::size_t more_rows = 0;  // rows it concerns beyond those listed
  friend bool operator==(const finding&, const finding&) = default;
};

// Every finding, in the order of check_kind (fxt conflicts by fxt number).
// cover must have been built from zones.areas.
std::vector<finding> check_zones(const zone_list& zones, const coverage& cover);

// The same checks fed one area at a time, in table order, for a map read in
// pieces. Each finding lists at most rows_listed rows (counting the others in
// more_rows), so what it keeps does not grow with the map: a fixed part per
// fxt number, and for an fxt number with several names, 8 bytes per name.
class zone_checker {
 public:
  static constexpr std::size_t all_rows = static_cast<std::size_t>(-1);
  explicit zone_checker(std::size_t rows_listed = all_rows);
  ~zone_checker();
  zone_checker(const zone_checker&) = delete;
  zone_checker& operator=(const zone_checker&) = delete;

  void add_unreadable(const unreadable_row& row);
  // area with the number of blocks it wins (coverage_builder::add).
  void add(const zone_area& area, std::int32_t won) { add(area, area.name, won); }
  // The same with the name given apart (area.name is not read): a map read
  // in pieces hands over a view of the record's bytes, with no copy.
  void add(const zone_area& area, std::string_view name, std::int32_t won);
  // cover: the map the areas were added to.
  std::vector<finding> findings(const coverage& cover) const;

 private:
  struct state;
  std::unique_ptr<state> s_;
};

// Whether the game can show the name: no control characters and no byte that
// the code page leaves undefined.
bool name_fits_code_page(std::string_view name);
// Whether the name holds a byte below 32 or 127: text output would break a
// line, tab or clear the screen there.
bool has_control_character(std::string_view name);
// A name inside a message or on a terminal: a control character shows as
// \xHH, so that the name can never break or forge a line of a report.
std::string quotable(std::string_view name);

// ---- The game's text file ----

// "[" + style (three digits) + "area" + fxt (three digits) + "]".
std::string fxt_key(std::uint16_t style, std::int32_t fxt);

// One line per distinct fxt number, in table order of first use: the key and
// the name of the area that uses it first, in code-page bytes.
std::vector<std::string> fxt_lines(std::span<const zone_area> areas, std::uint16_t style);
// The same lines, built one area at a time (a map read in pieces).
class fxt_lines_builder {
 public:
  explicit fxt_lines_builder(std::uint16_t style) : style_(style) {}
  void add(std::int32_t fxt, std::string_view name);
  std::vector<std::string> take() { return std::move(lines_); }

 private:
  std::uint16_t style_;
  std::vector<std::string> lines_;
  std::array<bool, 256> seen_byte_{};
  std::map<std::int32_t, bool> seen_other_;
};

// ---- All at once ----

// What the window shows: the list, its coverage and its findings.
struct zone_analysis {
  zone_list zones;
  coverage cover;
  std::vector<finding> findings;
};
zone_analysis analyse_zones(zone_list zones);
inline zone_analysis analyse_zones(const area_table& table) { return analyse_zones(zones_of_rows(table)); }

}  // namespace navareo
