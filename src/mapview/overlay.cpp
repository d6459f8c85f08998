/*
 * Turns the corners of areas into outline pixels clipped to the map box, and runs the pass that
 * paints them. outline_pixels cuts a rectangle into at most four runs; outline_union::change books
 * these as paired marks, which for_each_run later sums back into pixels. paint_overlay draws a
 * ready union, gathers one itself or hands over the outlines singly, as the canvas and its
 * arguments allow. The selected row comes last, so its colour lies on top.
 */
#include "mapview/overlay.h"

#include <algorithm>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>

#include "areas/row_numbers.h"

namespace navareo {
namespace {

constexpr std::int64_t box_last = grid_size - 1;

// Adds the run if any of it lies in the box, cut to the box.
void add_run(outline_runs& out, std::int64_t x_first, std::int64_t y_first, std::int64_t x_last,
             std::int64_t y_last) {
  x_first = std::max<std::int64_t>(x_first, 0);
  y_first = std::max<std::int64_t>(y_first, 0);
  x_last = std::min(x_last, box_last);
  y_last = std::min(y_last, box_last);
  if (x_first > x_last || y_first > y_last) return;
  out.runs[static_cast<std::size_t>(out.count++)] = pixel_run{x_first, y_first, x_last, y_last};
}

}  // namespace

outline_runs outline_pixels(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  outline_runs out;
  // The larger corner is exclusive: x from 10 to 13 gives columns 10 and 12, three pixels wide.
  const std::int64_t left = std::min(x1, x2), right = std::max(x1, x2) - 1;
  const std::int64_t top = std::min(y1, y2), bottom = std::max(y1, y2) - 1;
  if (right < left || bottom < top) return out;
  // Sides share their corner pixels, and a rectangle one pixel wide gives the same column twice;
  // the union only asks whether a count is above zero.
  add_run(out, left, top, left, bottom);
  add_run(out, right, top, right, bottom);
  add_run(out, left, top, right, top);
  add_run(out, left, bottom, right, bottom);
  return out;
}

void overlay_canvas::draw_outlines(const outline_union& outlines, rgb_colour colour) {
  // With corners y and y + 1, top and bottom fall on the same row, so the outline is just the run.
  outlines.for_each_run(
      [&](int y, int x_first, int x_end) { draw_outline(x_first, y, x_end, y + 1, colour); });
}

void outline_union::change(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int delta) {
  // Counted before the early return, so that size() includes outlines without pixels.
  added_ = delta > 0 ? added_ + 1 : added_ - 1;
  if (x1 == x2 || y1 == y2) return;  // encloses no pixel: no outline
  const outline_runs o = outline_pixels(x1, y1, x2, y2);
  for (int i = 0; i < o.count; ++i) {
    const pixel_run& r = o.runs[static_cast<std::size_t>(i)];
    // Runs lie inside the box: every index below is in range.
    const auto xf = static_cast<std::size_t>(r.x_first), xl = static_cast<std::size_t>(r.x_last);
    const auto yf = static_cast<std::size_t>(r.y_first), yl = static_cast<std::size_t>(r.y_last);
    if (yf == yl) {
      rows_[yf * line + xf] += delta;
      // A run over columns 10 to 12 adds at 10 and subtracts at 13. A run reaching the last column
      // subtracts at grid_size, the spare slot each line has for it.
      rows_[yf * line + xl + 1] -= delta;
    } else {
      columns_[xf * line + yf] += delta;
      columns_[xf * line + yl + 1] -= delta;
    }
  }
}

area_rect row_rect(const area_row& row) {
  const row_numbers n = read_row_numbers(row, 4);
  if (!n.has(4)) throw std::runtime_error(n.reason);
  const std::int64_t left = n.value[0], top = n.value[1];
  return area_rect{left, top, left + n.value[2], top + n.value[3]};
}

void paint_overlay(const area_table& table, bool loading, rgb_colour area_colour, rgb_colour selection_colour,
                   overlay_canvas& canvas, const rect_list* known, const outline_union* all) {
  if (loading) return;
  const std::span<const area_row> rows = table.rows();
  const auto rect_of = [&](std::size_t i) {
    // A list shorter than the table, or an empty entry, falls back to reading the row, which may
    // throw.
    if (known && i < known->size() && (*known)[i]) {
      const rect_values& v = *(*known)[i];
      return area_rect{v.left, v.top, v.left + v.width, v.top + v.height};
    }
    return row_rect(rows[i]);
  };
  if (all && canvas.takes_outline_union()) {
    canvas.draw_outlines(*all, area_colour);
  } else if (!canvas.takes_outline_union()) {
    // A row that throws here needs no catch: the outlines before it are already on the canvas.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const area_rect r = rect_of(i);
      canvas.draw_outline(r.x1, r.y1, r.x2, r.y2, area_colour);
    }
  } else {
    outline_union outlines;
    try {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const area_rect r = rect_of(i);
        outlines.add(r.x1, r.y1, r.x2, r.y2);
      }
    } catch (const std::exception&) {
      // The outlines before the row that failed are drawn, as they would be
      // one by one.
      canvas.draw_outlines(outlines, area_colour);
      // Passing the failure on also skips the selection below.
      throw;
    }
    canvas.draw_outlines(outlines, area_colour);
  }
  if (const area_row* selected = table.row(table.selected())) {
    try {
      const area_rect r = row_rect(*selected);
      canvas.draw_outline(r.x1, r.y1, r.x2, r.y2, selection_colour);
    } catch (const std::exception&) {
      // The selection outline only repeats one drawn above in the area
      // colour; failing to repeat it is not worth a message.
    }
  }
}

}  // namespace navareo
