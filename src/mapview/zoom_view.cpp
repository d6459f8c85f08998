/*
 * Does the arithmetic of the zoomable map view without drawing anything: it converts between
 * screen pixels and grid blocks, scrolls and zooms, decides what a press starts, and moves or
 * resizes areas. Both conversions rest on the view's origin, the pixel where block 0 begins. A
 * press goes through map_press, which yields a gesture and a grip; dragged then turns pointer
 * positions into new rectangle values. Block ranges exclude their far end. Outlines are kept as
 * counts per block, so overlapping areas can be added and removed one by one.
 */
#include "mapview/zoom_view.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "areas/row_numbers.h"
#include "base/parse_int.h"

namespace navareo {
namespace {

// Must stay in ascending order: zoom_step stops its search at the first level above the current
// zoom.
constexpr std::array<int, 10> zoom_levels = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};

// Rounds down where C++ division rounds toward zero. At zoom 4, pixel -1 gives block -1; plain
// division would give block 0 and count a point outside the grid as on it.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Used for widths and heights as well as positions, so each of the four numbers stays within 0 to
// max_area_value by itself.
std::int64_t clamp_value(std::int64_t v) { return std::clamp<std::int64_t>(v, 0, max_area_value); }

}  // namespace

// Zero when the content fits, which makes clamp_scroll hold that axis at 0.
std::int64_t zoom_view::max_scroll_x() const { return std::max<std::int64_t>(0, content_size() - width); }
std::int64_t zoom_view::max_scroll_y() const { return std::max<std::int64_t>(0, content_size() - height); }

// Content that fits is centred and the scroll ignored: content of 512 pixels in a width of 600
// starts at 44. Larger content starts at minus the scroll, so the origin is then zero or negative.
std::int64_t zoom_view::origin_x() const {
  if (content_size() <= width) return (width - content_size()) / 2;
  return -scroll_x;
}

std::int64_t zoom_view::origin_y() const {
  if (content_size() <= height) return (height - content_size()) / 2;
  return -scroll_y;
}

// The limits depend on the content's and the view's size, so this has to run after either has
// changed.
void clamp_scroll(zoom_view& view) {
  view.scroll_x = std::clamp<std::int64_t>(view.scroll_x, 0, view.max_scroll_x());
  view.scroll_y = std::clamp<std::int64_t>(view.scroll_y, 0, view.max_scroll_y());
}

// The result may lie off the grid; callers that need a block on it check or clamp.
block_point block_at(const zoom_view& view, std::int64_t px, std::int64_t py) {
  return {floor_div(px - view.origin_x(), view.zoom), floor_div(py - view.origin_y(), view.zoom)};
}

screen_rect blocks_on_screen(const zoom_view& view, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                             std::int64_t y2) {
  return {view.origin_x() + x1 * view.zoom, view.origin_y() + y1 * view.zoom, (x2 - x1) * view.zoom,
          (y2 - y1) * view.zoom};
}

block_range visible_blocks(const zoom_view& view) {
  const block_point a = block_at(view, 0, 0);
  const block_point b = block_at(view, view.width - 1, view.height - 1);
  // The last visible pixel is width - 1, and adding 1 to its block gives the excluded end, so a
  // partly visible block is still in the range.
  return {std::clamp<std::int64_t>(a.x, 0, grid_size), std::clamp<std::int64_t>(a.y, 0, grid_size),
          std::clamp<std::int64_t>(b.x + 1, 0, grid_size), std::clamp<std::int64_t>(b.y + 1, 0, grid_size)};
}

int zoom_step(int zoom, int steps) {
  // A zoom between two levels (a fitted one) counts as the level below it.
  int i = 0;
  while (i + 1 < static_cast<int>(zoom_levels.size()) && zoom_levels[static_cast<std::size_t>(i + 1)] <= zoom)
    ++i;
  // Stepping down from between two levels must land on the one just below. Zoom 5 finds level 4 at
  // index 3, moves to index 4, and one step down returns to 4. The index may pass the end here for
  // a zoom above the last level; the clamp brings it back before it is used.
  if (steps < 0 && zoom_levels[static_cast<std::size_t>(i)] < zoom) ++i;
  i = std::clamp(i + steps, 0, static_cast<int>(zoom_levels.size()) - 1);
  return zoom_levels[static_cast<std::size_t>(i)];
}

// The shorter side decides: 800 by 600 gives 600 / 256 = 2 before the clamp. A view smaller than
// the grid gives 0, which is raised to zoom_min.
int fit_zoom(int width, int height) {
  const int fit = std::min(width, height) / grid_size;
  return std::clamp(fit, zoom_min, zoom_max);
}

void zoom_at(zoom_view& view, int zoom, std::int64_t px, std::int64_t py) {
  zoom = std::clamp(zoom, zoom_min, zoom_max);
  // The content point under the pointer, in 1/zoom blocks, before the change.
  const std::int64_t cx = px - view.origin_x(), cy = py - view.origin_y();
  const int old = view.zoom;
  view.zoom = zoom;
  // The distance from the origin grows by zoom / old, and subtracting px puts the point back under
  // the pointer. With cx = 100, px = 40 and zoom 2 to 4, the scroll is 200 - 40 = 160. Multiplying
  // first keeps the fraction that zoom / old would lose.
  view.scroll_x = cx * zoom / old - px;
  view.scroll_y = cy * zoom / old - py;
  // At the map's edges the limits win, and the point may then shift away from the pointer.
  clamp_scroll(view);
}

std::optional<rect_values> row_values(const area_row& row) {
  // The numbers are taken as left, top, width, height, the same order in which decimal_texts
  // writes them.
  const row_numbers n = read_row_numbers(row, 4);
  if (!n.has(4)) return std::nullopt;
  return rect_values{n.value[0], n.value[1], n.value[2], n.value[3]};
}

rect_list::rect_list(std::initializer_list<std::optional<rect_values>> rows) {
  for (const auto& r : rows) push_back(r);
}

// rects_ and known_ run in parallel, one entry a row. A row without a rectangle has a zeroed entry
// in rects_, and only known_ tells it from a real rectangle of zeros.
void rect_list::assign(std::size_t rows) {
  rects_.assign(rows, packed{});
  known_.assign(rows, false);
}

// Refuses a number that does not fit instead of cutting it: 2147483648 throws.
rect_list::packed rect_list::pack(const rect_values& r) {
  const auto fit = [](std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
      throw std::out_of_range("an area's number beyond 32 bits");
    return static_cast<std::int32_t>(v);
  };
  return {fit(r.left), fit(r.top), fit(r.width), fit(r.height)};
}

void rect_list::set(std::size_t row, const std::optional<rect_values>& r) {
  // at() checks the row and pack checks the numbers before anything is stored, so a throw leaves
  // the row unchanged. The unchecked known_[row] below relies on both vectors having the same
  // length.
  rects_.at(row) = r ? pack(*r) : packed{};
  known_[row] = r.has_value();
}

void rect_list::push_back(const std::optional<rect_values>& r) {
  rects_.push_back(r ? pack(*r) : packed{});
  known_.push_back(r.has_value());
}

rect_list table_values(const area_table& table) {
  rect_list out;
  // Rows without a rectangle are added as empty entries, so that an index in the list is also the
  // row's index in the table.
  for (const area_row& row : table.rows()) out.push_back(row_values(row));
  return out;
}

// The far edges are excluded: left 10 with width 5 covers blocks 10 to 14, and a width of 0 covers
// none. Blocks off the grid are not covered, even where the rectangle reaches past it.
bool covers(const rect_values& r, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < grid_size && y < grid_size && x >= r.left && x < r.left + r.width &&
         y >= r.top && y < r.top + r.height;
}

// Edges are tested in screen pixels, so their reach is the same at every zoom. Corners are matched
// before single edges, and the inside comes last.
grip grip_at(const zoom_view& view, const rect_values& r, std::int64_t px, std::int64_t py) {
  // The part of the area on the grid, as its outline shows it.
  const std::int64_t x1 = std::clamp<std::int64_t>(r.left, 0, grid_size);
  const std::int64_t y1 = std::clamp<std::int64_t>(r.top, 0, grid_size);
  // Using x1 as the lower bound keeps the range from turning round when the width is negative or
  // the area lies beyond the grid.
  const std::int64_t x2 = std::clamp<std::int64_t>(r.left + r.width, x1, grid_size);
  const std::int64_t y2 = std::clamp<std::int64_t>(r.top + r.height, y1, grid_size);
  const screen_rect s = blocks_on_screen(view, x1, y1, x2, y2);
  if (px < s.x - grip_reach || px > s.x + s.w + grip_reach || py < s.y - grip_reach ||
      py > s.y + s.h + grip_reach)
    return grip::none;
  // Edges only where the area is large enough on the screen to leave an inside.
  constexpr int min_size = 4 * grip_reach;
  enum { no, low, high } hx = no, vy = no;
  if (s.w >= min_size) {
    const std::int64_t dl = std::abs(px - s.x), dr = std::abs(px - (s.x + s.w));
    // With at least four reaches between the two edges, only one of them can be within reach, and
    // the comparison finds which.
    if (dl <= grip_reach || dr <= grip_reach) hx = dl < dr ? low : high;
  }
  if (s.h >= min_size) {
    const std::int64_t dt = std::abs(py - s.y), db = std::abs(py - (s.y + s.h));
    if (dt <= grip_reach || db <= grip_reach) vy = dt < db ? low : high;
  }
  if (hx == low && vy == low) return grip::top_left;
  if (hx == high && vy == low) return grip::top_right;
  if (hx == low && vy == high) return grip::bottom_left;
  if (hx == high && vy == high) return grip::bottom_right;
  if (hx == low) return grip::left;
  if (hx == high) return grip::right;
  if (vy == low) return grip::top;
  if (vy == high) return grip::bottom;
  // The outer test lets in a margin of grip_reach around the area. The block decides here, so a
  // press in the margin of a small area does not count as on its body.
  const block_point b = block_at(view, px, py);
  return covers(r, b.x, b.y) ? grip::body : grip::none;
}

// Position and size are limited separately: left 250 moved by 10 stops at 255 and keeps its width,
// so the area may reach past the grid.
rect_values moved(const rect_values& r, std::int64_t dx, std::int64_t dy) {
  return {clamp_value(r.left + dx), clamp_value(r.top + dy), clamp_value(r.width), clamp_value(r.height)};
}

rect_values resized(const rect_values& r, grip g, std::int64_t dx, std::int64_t dy) {
  rect_values out{clamp_value(r.left), clamp_value(r.top), clamp_value(r.width), clamp_value(r.height)};
  const bool left = g == grip::left || g == grip::top_left || g == grip::bottom_left;
  const bool right = g == grip::right || g == grip::top_right || g == grip::bottom_right;
  const bool top = g == grip::top || g == grip::top_left || g == grip::top_right;
  const bool bottom = g == grip::bottom || g == grip::bottom_left || g == grip::bottom_right;
  if (left) {
    const std::int64_t right_edge = out.left + out.width;
    // The far edge is held while this one moves, and min stops it there: left 10, width 20 dragged
    // by 25 ends at left 30, width 0. Taking the width from the clamped left matters too: dragged
    // by -15, left stops at 0 and the width is 30, not 35.
    out.left = clamp_value(std::min(out.left + dx, right_edge));
    out.width = clamp_value(right_edge - out.left);
  }
  if (right) out.width = clamp_value(out.width + dx);
  if (top) {
    const std::int64_t bottom_edge = out.top + out.height;
    out.top = clamp_value(std::min(out.top + dy, bottom_edge));
    out.height = clamp_value(bottom_edge - out.top);
  }
  if (bottom) out.height = clamp_value(out.height + dy);
  return out;
}

block_point drag_distance(int zoom, std::int64_t press_x, std::int64_t press_y, std::int64_t x,
                          std::int64_t y) {
  // Keeps the divisor at 1 or more. At zoom 4 a drag of 7 pixels is 1 block, and one of -7 is -1.
  const std::int64_t z = std::max(zoom, 1);
  // Integer division rounds toward zero, as a drag should: back and forth
  // across the press point alike.
  return {(x - press_x) / z, (y - press_y) / z};
}

// Computes from the rectangle and the point at the press, not from the previous step. Rounding
// therefore does not add up, and a limit reached on the way leaves no trace once the pointer comes
// back.
rect_values dragged(const rect_values& start, gesture_kind kind, grip g, int zoom, std::int64_t press_x,
                    std::int64_t press_y, std::int64_t x, std::int64_t y) {
  const block_point d = drag_distance(zoom, press_x, press_y, x, y);
  if (kind == gesture_kind::move) return moved(start, d.x, d.y);
  if (kind == gesture_kind::resize) return resized(start, g, d.x, d.y);
  return start;
}

rect_values nudged(const rect_values& r, arrow a, int step) {
  switch (a) {
    case arrow::left:
      return moved(r, -step, 0);
    case arrow::right:
      return moved(r, step, 0);
    case arrow::up:
      return moved(r, 0, -step);
    case arrow::down:
      return moved(r, 0, step);
  }
  return r;
}

rect_values grown(const rect_values& r, arrow a, int step) {
  // Moving by nothing gives a copy with all four numbers clamped. The position then stays, and the
  // arrows change only the far edges.
  rect_values out = moved(r, 0, 0);
  switch (a) {
    case arrow::left:
      out.width = clamp_value(out.width - step);
      break;
    case arrow::right:
      out.width = clamp_value(out.width + step);
      break;
    case arrow::up:
      out.height = clamp_value(out.height - step);
      break;
    case arrow::down:
      out.height = clamp_value(out.height + step);
      break;
  }
  return out;
}

std::vector<std::string> decimal_texts(const rect_values& r) {
  return {std::to_string(r.left), std::to_string(r.top), std::to_string(r.width), std::to_string(r.height)};
}

// The order of the tests sets the priority: ctrl draws, alt steps through the stacked areas, then
// the selected area's grips, then the first row in under. The first value returned is a row to
// pick, or -1 when none is named.
press_outcome map_press(const zoom_view& view, const rect_list& areas, const std::vector<int>& under,
                        int selected, std::int64_t px, std::int64_t py, bool ctrl, bool alt) {
  if (ctrl) return {-1, gesture_kind::create, grip::none};
  const block_point b = block_at(view, px, py);
  // Guards the lookups below: selected may be -1, past the end, or a row without a rectangle.
  const bool has_selected = selected >= 0 && static_cast<std::size_t>(selected) < areas.size() &&
                            areas[static_cast<std::size_t>(selected)];
  if (alt) {
    if (under.empty()) return {};
    const auto at = std::find(under.begin(), under.end(), selected);
    // Takes the entry after the selected one and wraps round. With 2, 5, 9 under the pointer, 5
    // leads to 9 and 9 to 2; a selection that is not among them leads to 2.
    const int next = at == under.end() || at + 1 == under.end() ? under.front() : *(at + 1);
    return {next, gesture_kind::none, grip::none};
  }
  // The selected area is asked before the others, so it can be moved or resized even where another
  // area comes first in under.
  if (has_selected) {
    const grip g = grip_at(view, *areas[static_cast<std::size_t>(selected)], px, py);
    if (g == grip::body) return {-1, gesture_kind::move, g};
    if (g != grip::none) return {-1, gesture_kind::resize, g};
  }
  if (under.empty()) {
    // Off the grid there is nothing to draw on.
    if (b.x < 0 || b.y < 0 || b.x >= grid_size || b.y >= grid_size) return {};
    return {-1, gesture_kind::create, grip::none};
  }
  return {under.front(), gesture_kind::move, grip::body};
}

// Adds multiple selection on top of the single-row version. The selection must be sorted in
// ascending order, because it is searched with binary_search.
press_outcome map_press(const zoom_view& view, const rect_list& areas, const std::vector<int>& under,
                        const std::vector<int>& selection, std::int64_t px, std::int64_t py, bool ctrl,
                        bool alt, bool shift) {
  const int first = selection.empty() ? -1 : selection.front();
  if (ctrl) {
    press_outcome o = map_press(view, areas, under, first, px, py, true, false);
    // The gesture stays create, and the row under the pointer is reported beside it.
    o.toggle = under.empty() ? -1 : under.front();
    return o;
  }
  // Alt takes precedence over shift, and a band can start only on the grid.
  if (shift && !alt) {
    const block_point b = block_at(view, px, py);
    if (b.x < 0 || b.y < 0 || b.x >= grid_size || b.y >= grid_size) return {};
    return {-1, gesture_kind::band, grip::none};
  }
  // A group can only be moved: a press on one of its rows gives the body grip, even at an area's
  // edge.
  if (selection.size() > 1 && !alt) {
    for (int row : under)
      if (std::binary_search(selection.begin(), selection.end(), row))
        return {-1, gesture_kind::move, grip::body};
    // Not on the group: as a press with nothing selected (the area under the
    // pointer alone is selected, or a new one drawn).
    return map_press(view, areas, under, -1, px, py, false, false);
  }
  return map_press(view, areas, under, first, px, py, false, alt);
}

// Limits the shift once for the whole group, so the distances between its areas are kept. With
// lefts 10 and 250, a dx of 10 is cut to 5 and one of -20 to -10. Only the left and top values
// count, not the sizes.
block_point group_shift(const std::vector<rect_values>& group, std::int64_t dx, std::int64_t dy) {
  if (group.empty()) return {dx, dy};
  std::int64_t min_left = group.front().left, max_left = min_left;
  std::int64_t min_top = group.front().top, max_top = min_top;
  for (const rect_values& r : group) {
    min_left = std::min(min_left, r.left), max_left = std::max(max_left, r.left);
    min_top = std::min(min_top, r.top), max_top = std::max(max_top, r.top);
  }
  // An area already outside 0 .. 255 holds the group where it is in that
  // direction, never pushes it.
  const auto held = [](std::int64_t d, std::int64_t lowest, std::int64_t highest) {
    // Including 0 in both bounds keeps the lower one from exceeding the upper one, as std::clamp
    // requires. A lowest left of -3 would otherwise give a lower bound of 3 and push the group.
    return std::clamp(d, std::min<std::int64_t>(0, -lowest),
                      std::max<std::int64_t>(0, max_area_value - highest));
  };
  return {held(dx, min_left, max_left), held(dy, min_top, max_top)};
}

block_point arrow_shift(arrow a, int step) {
  switch (a) {
    case arrow::left:
      return {-step, 0};
    case arrow::right:
      return {step, 0};
    case arrow::up:
      return {0, -step};
    case arrow::down:
      return {0, step};
  }
  return {};
}

std::vector<int> rows_inside(const rect_list& areas, const block_range& band) {
  std::vector<int> out;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (!areas[i]) continue;
    const rect_values& r = *areas[i];
    // An area without width counts as one block wide, so a band can still catch it: left 5 with
    // width 0 needs a band that reaches x2 = 6.
    const std::int64_t right = r.left + std::max<std::int64_t>(r.width, 1);
    const std::int64_t bottom = r.top + std::max<std::int64_t>(r.height, 1);
    if (r.left >= band.x1 && r.top >= band.y1 && right <= band.x2 && bottom <= band.y2)
      out.push_back(static_cast<int>(i));
  }
  // The rows come out in ascending order, as map_press needs its selection.
  return out;
}

// Empty ranges and those reaching off the grid are refused. The builder and change both apply this
// test, so an area skipped when added is also skipped when removed, and x2 - 1 is a valid column.
bool block_outlines::fits(const block_range& b) {
  return b.x1 >= 0 && b.y1 >= 0 && b.x2 <= grid_size && b.y2 <= grid_size && b.x1 < b.x2 && b.y1 < b.y2;
}

block_outlines block_outlines::of(const std::vector<area>& areas) {
  builder b;
  for (const area& a : areas) b.add(a);
  return b.done();
}

void block_outlines::builder::add(const area& a) {
  // One count per block and edge kind, made by marking where each edge's run
  // of blocks starts and ends and adding up along the run's direction.
  const block_range& b = a.blocks;
  if (!fits(b)) return;
  // Kinds 0 to 3 are the left, right, top and bottom edges of solid areas, 4 to 7 the same of
  // dashed ones. The other methods rely on this numbering.
  const int base = a.dashed ? 4 : 0;
  // Vertical edges run down a column, horizontal ones along a row.
  ++at(base + 0, b.x1, b.y1), --at(base + 0, b.x1, b.y2);
  // An edge over rows 2 to 4 is marked +1 at 2 and -1 at 5, so the running sum is 1 on exactly
  // those rows. The end may equal grid_size, so the marks need one row and one column more than
  // the grid.
  ++at(base + 1, b.x2 - 1, b.y1), --at(base + 1, b.x2 - 1, b.y2);
  ++at(base + 2, b.x1, b.y1), --at(base + 2, b.x2, b.y1);
  ++at(base + 3, b.x1, b.y2 - 1), --at(base + 3, b.x2, b.y2 - 1);
}

block_outlines block_outlines::builder::done() const {
  const auto at = [&](int kind, std::int64_t x, std::int64_t y) {
    return marks_[(static_cast<std::size_t>(kind) * side + static_cast<std::size_t>(y)) * side +
                  static_cast<std::size_t>(x)];
  };
  block_outlines out;
  for (int kind = 0; kind < kinds; ++kind) {
    const bool vertical = kind % 4 < 2;
    const auto bit = static_cast<std::uint8_t>(1u << kind);
    std::int32_t* counts = out.counts_.data() + static_cast<std::size_t>(kind) * grid_size * grid_size;
    // line is the coordinate that stays fixed along an edge and step runs along it. The sum starts
    // again at 0 for each line, as marks of different lines are unrelated.
    for (std::int64_t line = 0; line < grid_size; ++line) {
      std::int32_t count = 0;
      for (std::int64_t step = 0; step < grid_size; ++step) {
        const std::int64_t x = vertical ? line : step, y = vertical ? step : line;
        count += at(kind, x, y);
        counts[index(x, y)] = count;
        if (count > 0) out.cells_[index(x, y)] |= bit;
      }
    }
  }
  return out;
}

// Walks the area's four edges and adjusts finished counts directly, without a rebuild. A negative
// delta must undo an earlier addition of the same area with the same dashed flag, or the counts no
// longer match the areas.
void block_outlines::change(const area& a, int delta) {
  const block_range& b = a.blocks;
  if (!fits(b)) return;
  const int base = a.dashed ? 4 : 0;
  const auto count = [&](int kind, std::int64_t x, std::int64_t y) {
    std::int32_t& c = counts_[static_cast<std::size_t>(kind) * grid_size * grid_size + index(x, y)];
    c += delta;
    const auto bit = static_cast<std::uint8_t>(1u << kind);
    std::uint8_t& cell = cells_[index(x, y)];
    // The bit goes only when the last edge there is gone: with two areas sharing a left edge,
    // removing one takes the count from 2 to 1 and the bit stays.
    cell = static_cast<std::uint8_t>(c > 0 ? cell | bit : cell & ~bit);
  };
  for (std::int64_t y = b.y1; y < b.y2; ++y) count(base + 0, b.x1, y), count(base + 1, b.x2 - 1, y);
  for (std::int64_t x = b.x1; x < b.x2; ++x) count(base + 2, x, b.y1), count(base + 3, x, b.y2 - 1);
}

}  // namespace navareo
