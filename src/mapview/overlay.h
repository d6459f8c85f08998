// What the map overlay draws: one outline per area of the table in the area
// colour, the selected area's once more in the selection colour, and the rule
// that turns two corners into the pixels of an outline. The overlay widget
// (overlay_box) and navareo-cli render paint through it with a QPainter; tests
// paint into a plain pixel grid. No Qt here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "areas/area_table.h"
#include "format/cmp_format.h"
#include "mapview/zoom_view.h"

namespace navareo {

// The map box is grid_size pixels square: one pixel a map block.

// Colours as 0xRRGGBB.
using rgb_colour = std::uint32_t;
inline constexpr rgb_colour default_area_colour = 0x00FF00;       // lime
inline constexpr rgb_colour default_selection_colour = 0xFF0000;  // red

// A run of pixels of one outline, inside the box: columns x_first..x_last and
// rows y_first..y_last, both inclusive; one of the two ranges is one wide.
struct pixel_run {
  std::int64_t x_first, y_first, x_last, y_last;
  friend bool operator==(const pixel_run&, const pixel_run&) = default;
};

// The outline of the rectangle with corners (x1, y1) and (x2, y2), in either
// order: columns min(x) and max(x) - 1, rows min(y) and max(y) - 1, so that it
// encloses exactly |x2 - x1| by |y2 - y1| pixels. A rectangle of zero width or
// height encloses no pixel and has no outline (an area added by a click
// without movement is listed but not drawn). Everything is clipped to the box;
// the runs are left, right, top, bottom, those wholly outside left out.
struct outline_runs {
  std::array<pixel_run, 4> runs{};
  int count = 0;
};
outline_runs outline_pixels(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);

// The pixels of many outlines of one colour, gathered at a cost that does not
// grow with their size: each outline adds its runs to per-row and per-column
// difference counts, and a pixel lies on an outline where a count is above
// zero. Drawing them one by one in that colour gives the same pixels.
// navareo-cli render draws a map's outlines through it as the records are
// read, whatever their number.
class outline_union {
 public:
  // The outline of the rectangle with these corners, under outline_pixels.
  void add(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) { change(x1, y1, x2, y2, 1); }
  // Takes back an outline added before, so a kept union follows an edit.
  void remove(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    change(x1, y1, x2, y2, -1);
  }
  // How many outlines were added, those without pixels included.
  std::size_t size() const { return added_; }
  // fn(y, x_first, x_end) for each run of outline pixels along a row, top
  // row first, ends excluded.
  template <class F>
  void for_each_run(F&& fn) const;

 private:
  void change(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int delta);
  static constexpr std::size_t line = grid_size + 1;
  // rows_[y * line + x]: horizontal runs starting at x less those ending
  // before x; columns_ the same for vertical runs, per column.
  std::vector<std::int32_t> rows_ = std::vector<std::int32_t>(line * grid_size, 0);
  std::vector<std::int32_t> columns_ = std::vector<std::int32_t>(line * grid_size, 0);
  std::size_t added_ = 0;
};

template <class F>
void outline_union::for_each_run(F&& fn) const {
  // Running sums down each column, kept across the rows.
  std::vector<std::int32_t> down(grid_size, 0);
  std::vector<bool> on(grid_size);
  for (int y = 0; y < grid_size; ++y) {
    std::int32_t across = 0;
    for (int x = 0; x < grid_size; ++x) {
      across += rows_[static_cast<std::size_t>(y) * line + static_cast<std::size_t>(x)];
      down[static_cast<std::size_t>(x)] +=
          columns_[static_cast<std::size_t>(x) * line + static_cast<std::size_t>(y)];
      on[static_cast<std::size_t>(x)] = across > 0 || down[static_cast<std::size_t>(x)] > 0;
    }
    for (int x = 0; x < grid_size;) {
      if (!on[static_cast<std::size_t>(x)]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < grid_size && on[static_cast<std::size_t>(x)]) ++x;
      fn(y, start, x);
    }
  }
}

// Where the overlay paints. draw_outline draws the outline of the rectangle
// with those corners under the rule of outline_pixels; nothing is filled.
class overlay_canvas {
 public:
  virtual ~overlay_canvas() = default;
  virtual void draw_outline(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                            rgb_colour colour) = 0;
  // Draws the pixels of all those outlines in colour; by default each run
  // as the outline of a rectangle one pixel high, which is exactly the run.
  virtual void draw_outlines(const outline_union& outlines, rgb_colour colour);
  // False for a canvas whose outlines are more than their pixels on the grid
  // (a scaled screen puts each side on the inner side of its block edge): the
  // pass then hands it every outline by itself.
  virtual bool takes_outline_union() const { return true; }
};

// The rectangle of a table row: left, top, width and height read from its
// sub-items 0 to 3 with parse_int, corners (left, top) and (left + width,
// top + height), added without overflow. Throws "List index out of bounds (i)"
// for the first sub-item i the row does not have yet, and parse_int's message
// for a text that is not an integer.
struct area_rect {
  std::int64_t x1, y1, x2, y2;
  friend bool operator==(const area_rect&, const area_rect&) = default;
};
area_rect row_rect(const area_row& row);

// The overlay's paint pass. Nothing while loading. Otherwise every row from the
// first in area_colour (gathered in an outline_union and drawn at once, so a
// pass costs little more per row than reading its numbers); a row whose rectangle cannot be read ends the
// pass with that failure (the outlines drawn so far stay, the selection is not drawn). Then the selected row
// again in selection_colour, its failures ignored. known, when given, holds
// the rows' numbers already read (per row; nothing for a row that did not
// read all five): those rows are not read again, the others are. all, when
// given, is the union of every row's outline, each row known: the pass then
// draws it as it stands.
void paint_overlay(const area_table& table, bool loading, rgb_colour area_colour, rgb_colour selection_colour,
                   overlay_canvas& canvas, const rect_list* known = nullptr,
                   const outline_union* all = nullptr);

}  // namespace navareo
