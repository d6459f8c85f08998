// The large map window's logic: where the 256 x 256 block grid lies on the
// screen at a zoom of 1 to 32 pixels a block, which areas lie under a block,
// the grips of the selected area, and what a press, a drag or an arrow key
// does to an area. Pure functions of the view and the areas' values; the map
// window (app/map_window) turns pointer and key events into calls of these and
// runs the resulting edits through the editor's commands. No Qt here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "format/cmp_format.h"

namespace navareo {

inline constexpr int zoom_min = 1;
inline constexpr int zoom_max = 32;
// From this zoom on, a line between blocks is drawn.
inline constexpr int grid_min_zoom = 4;

// A point in block coordinates; may lie outside the grid.
struct block_point {
  std::int64_t x = 0, y = 0;
  friend bool operator==(const block_point&, const block_point&) = default;
};

// A rectangle in screen pixels of the viewport.
struct screen_rect {
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const screen_rect&, const screen_rect&) = default;
};

// The viewport: its size, the zoom and the scroll offset (the content pixel at
// the viewport's left and top edge). A map smaller than the viewport is
// centred and does not scroll.
struct zoom_view {
  int zoom = 1;
  std::int64_t scroll_x = 0, scroll_y = 0;
  int width = 0, height = 0;

  std::int64_t content_size() const { return std::int64_t{grid_size} * zoom; }
  std::int64_t max_scroll_x() const;
  std::int64_t max_scroll_y() const;
  // Screen position of block (0, 0)'s top-left corner.
  std::int64_t origin_x() const;
  std::int64_t origin_y() const;
};

// Keeps the scroll offset within 0 .. content less viewport.
void clamp_scroll(zoom_view& view);
// The block under a screen pixel (floor division: left of the map is negative).
block_point block_at(const zoom_view& view, std::int64_t px, std::int64_t py);
// The screen rectangle of blocks x1 <= x < x2, y1 <= y < y2.
screen_rect blocks_on_screen(const zoom_view& view, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                             std::int64_t y2);
// The blocks at least partly visible, cut to the grid: x1 <= x < x2, y1 <= y < y2.
struct block_range {
  std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const block_range&, const block_range&) = default;
};
block_range visible_blocks(const zoom_view& view);

// Which edges of each block carry an area's outline. An area's outline is the
// left edge of the blocks in its first column, the right edge of those in its
// last column, and likewise for its top and bottom rows, so the outlines of
// any number of areas fit in one byte a block. Drawing them from here costs
// the same for ten areas as for a hundred thousand.
enum block_edge : std::uint8_t { edge_left = 1, edge_right = 2, edge_top = 4, edge_bottom = 8 };
class block_outlines {
 public:
  // Solid edges in the low four bits, dashed ones in the high four. An edge
  // that is both is drawn solid.
  std::uint8_t solid(std::int64_t x, std::int64_t y) const { return cells_[index(x, y)] & 0x0F; }
  std::uint8_t dashed(std::int64_t x, std::int64_t y) const {
    const std::uint8_t c = cells_[index(x, y)];
    return static_cast<std::uint8_t>((c >> 4) & ~c & 0x0F);
  }
  bool any(std::int64_t x, std::int64_t y) const { return cells_[index(x, y)] != 0; }

  // The areas to outline, each cut to the grid (x1 < x2, y1 < y2 within
  // 0 .. 256); a dashed outline for a hidden area.
  struct area {
    block_range blocks;
    bool dashed = false;
  };
  static block_outlines of(const std::vector<area>& areas);
  // The same, given one area at a time (navareo-cli render reads a map's
  // areas in pieces and keeps none of them).
  class builder {
   public:
    void add(const area& a);
    block_outlines done() const;

   private:
    static constexpr std::size_t side = grid_size + 1;
    std::int32_t& at(int kind, std::int64_t x, std::int64_t y) {
      return marks_[(static_cast<std::size_t>(kind) * side + static_cast<std::size_t>(y)) * side +
                    static_cast<std::size_t>(x)];
    }
    // Per edge kind, where each edge's run of blocks starts (+1) and ends (-1).
    std::vector<std::int32_t> marks_ = std::vector<std::int32_t>(kinds * side * side, 0);
  };
  // One area more (delta 1) or one less (delta -1) than what the outlines
  // were made of, at the cost of its edges: an edit of one row changes the
  // outlines without going through the others.
  void change(const area& a, int delta);

 private:
  static constexpr int kinds = 8;  // four edges, solid and dashed
  static std::size_t index(std::int64_t x, std::int64_t y) {
    return static_cast<std::size_t>(y) * grid_size + static_cast<std::size_t>(x);
  }
  static bool fits(const block_range& b);
  std::vector<std::uint8_t> cells_ = std::vector<std::uint8_t>(std::size_t{grid_size} * grid_size, 0);
  // Per edge kind and block: how many areas have that edge there.
  std::vector<std::int32_t> counts_ =
      std::vector<std::int32_t>(std::size_t{kinds} * grid_size * grid_size, 0);
};

// The zoom levels the keys and the wheel step through.
int zoom_step(int zoom, int steps);
// The largest whole zoom at which the whole map fits the viewport (at least 1).
int fit_zoom(int width, int height);
// Changes the zoom so that the point of the map under (px, py) stays there.
void zoom_at(zoom_view& view, int zoom, std::int64_t px, std::int64_t py);

// An area's four numbers as read from its row; nothing for a row whose texts
// are not (yet) all integers.
struct rect_values {
  std::int64_t left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const rect_values&, const rect_values&) = default;
};
std::optional<rect_values> row_values(const area_row& row);

// One row's rectangle as a rect_list hands it out: a copy, read as an
// optional<rect_values> is (tested, then * or ->). * gives a value, so a
// reference bound to it keeps it; -> points into this copy.
class listed_rect {
 public:
  listed_rect() = default;
  explicit listed_rect(const rect_values& r) : value_(r), known_(true) {}
  explicit operator bool() const { return known_; }
  bool has_value() const { return known_; }
  rect_values operator*() const { return value_; }
  const rect_values* operator->() const { return &value_; }
  operator std::optional<rect_values>() const {
    return known_ ? std::optional<rect_values>(value_) : std::nullopt;
  }
  friend bool operator==(const listed_rect& a, const std::optional<rect_values>& b) {
    return a.known_ == b.has_value() && (!b || a.value_ == *b);
  }

 private:
  rect_values value_{};
  bool known_ = false;
};

// Each row's rectangle, or nothing for a row whose numbers do not read, in
// 16 bytes a row: a row's numbers are 32-bit, and a map of a million areas
// keeps one of these.
class rect_list {
 public:
  rect_list() = default;
  rect_list(std::initializer_list<std::optional<rect_values>> rows);
  std::size_t size() const { return known_.size(); }
  bool empty() const { return known_.empty(); }
  listed_rect operator[](std::size_t row) const {
    if (!known_[row]) return {};
    const packed& p = rects_[row];
    return listed_rect(rect_values{p.left, p.top, p.width, p.height});
  }
  // `rows` rows, none with a rectangle.
  void assign(std::size_t rows);
  // Throws std::out_of_range for a value beyond 32 bits.
  void set(std::size_t row, const std::optional<rect_values>& r);
  void push_back(const std::optional<rect_values>& r);
  friend bool operator==(const rect_list&, const rect_list&) = default;

 private:
  // A row without a rectangle holds zeros, so that equal lists compare equal.
  struct packed {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const packed&, const packed&) = default;
  };
  static packed pack(const rect_values& r);
  std::vector<packed> rects_;
  std::vector<bool> known_;
};

rect_list table_values(const area_table& table);

// Does the area cover block (x, y)? Blocks left <= x < left + width and
// top <= y < top + height, within the grid.
bool covers(const rect_values& r, std::int64_t x, std::int64_t y);

// The grips of an area on the screen: its edges, its corners, its inside.
enum class grip { none, body, left, right, top, bottom, top_left, top_right, bottom_left, bottom_right };
// How far from an edge, in screen pixels, the pointer still takes it.
inline constexpr int grip_reach = 4;
// Which grip of r the screen pixel (px, py) takes; corners before edges, edges
// before the inside. A small area on the screen is all edges and corners.
grip grip_at(const zoom_view& view, const rect_values& r, std::int64_t px, std::int64_t py);

// The area moved by (dx, dy) blocks, each value held within 0 to 255 as the
// entry fields hold them; width and height stay.
rect_values moved(const rect_values& r, std::int64_t dx, std::int64_t dy);
// The area with the gripped edges moved by exactly (dx, dy) blocks: a left or
// right grip takes dx, a top or bottom grip dy, a corner both. An edge never
// passes the opposite one (the size stops at 0); values stay within 0 to 255.
rect_values resized(const rect_values& r, grip g, std::int64_t dx, std::int64_t dy);
// Alt+arrow: the right or bottom edge one step out (Right, Down) or in (Left, Up).
enum class arrow { left, right, up, down };
rect_values nudged(const rect_values& r, arrow a, int step);
rect_values grown(const rect_values& r, arrow a, int step);

// The row's numbers as plain decimal texts, left, top, width, height.
std::vector<std::string> decimal_texts(const rect_values& r);

// Moving a group of areas by (dx, dy) blocks: the distance the group really
// goes, so that it keeps its shape and stops where any of its areas' left or
// top would pass 0 or 255. Never more than asked, nor the other way.
block_point group_shift(const std::vector<rect_values>& group, std::int64_t dx, std::int64_t dy);
// The blocks an arrow key moves an area by, step blocks at a time.
block_point arrow_shift(arrow a, int step);
// The rows whose areas lie entirely inside the blocks of band (an area of no
// width or height: its corner block); ascending.
std::vector<int> rows_inside(const rect_list& areas, const block_range& band);

// What a press of the left button in the map does.
enum class gesture_kind { none, move, resize, create, band };

// How far the pointer has gone since the button went down, in whole blocks
// rounded toward zero: (press, current) in screen pixels at zoom pixels a
// block. So an area follows the pointer's movement, whatever point of it (or
// of its grip) was pressed, and a small tremble moves nothing.
block_point drag_distance(int zoom, std::int64_t press_x, std::int64_t press_y, std::int64_t x,
                          std::int64_t y);
// What a move or resize drag makes of the area it started with, given the
// press point and the pointer's point now (screen pixels at zoom); start
// itself for any other gesture.
rect_values dragged(const rect_values& start, gesture_kind kind, grip g, int zoom, std::int64_t press_x,
                    std::int64_t press_y, std::int64_t x, std::int64_t y);
struct press_outcome {
  int select = -1;  // the row to select, -1: leave the selection as it is
  gesture_kind kind = gesture_kind::none;
  grip g = grip::none;
  // A create gesture that never leaves its block toggles this row in the
  // selection instead (Ctrl+click); -1: none.
  int toggle = -1;
};
// under: the rows of the areas under the pointer in priority order, as the
// zone analysis gives them; areas: every row's values (for the grips).
// ctrl draws a new area wherever it starts; alt cycles the selection through
// the areas under the pointer. Otherwise a grip of the selected area resizes
// it, a press inside it moves it, a press on another area selects the first
// area under the pointer (and moves that), and a press on empty map draws.
press_outcome map_press(const zoom_view& view, const rect_list& areas, const std::vector<int>& under,
                        int selected, std::int64_t px, std::int64_t py, bool ctrl, bool alt);
// The same with a selection of any size (ascending) and Shift. Ctrl draws as
// above, and a Ctrl+click that stays in its block toggles the first area under
// the pointer in the selection; Shift (on the grid) drags a band that selects
// the areas wholly inside it; Alt cycles from the first selected row. With
// several rows selected, a press inside any of them moves them all and their
// grips resize nothing; a press elsewhere goes as with one selected row.
press_outcome map_press(const zoom_view& view, const rect_list& areas, const std::vector<int>& under,
                        const std::vector<int>& selection, std::int64_t px, std::int64_t py, bool ctrl,
                        bool alt, bool shift);

}  // namespace navareo
