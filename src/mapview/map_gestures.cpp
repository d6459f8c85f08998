/*
 * Runs one pointer gesture at a time as a state machine on kind_, and answers events with commands
 * and repaint requests instead of changing the document itself. A press picks the gesture through
 * map_press and records its point, its zoom and the values of the areas it takes. Moves work out
 * the preview from those recorded values, not from the preview before, so rounding does not add
 * up. A release or Escape clears kind_ and leaves the machine ready for the next press. Arrow keys
 * borrow the group lists of a drag, so they do nothing while a gesture is under way.
 */
#include "mapview/map_gestures.h"

#include <algorithm>
#include <limits>

namespace navareo {
namespace {

// Blocks are counted in 64 bits but drag_state holds 32, so a value out of range stops at the
// nearest limit instead of wrapping to the other side of the map.
std::int32_t to_int32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The row's values, when it is a row and reads.
std::optional<rect_values> values_of(const rect_list& areas, int row) {
  // Callers pass -1 when there is no row; it gives nothing, as a row past the end does.
  if (row < 0 || static_cast<std::size_t>(row) >= areas.size()) return std::nullopt;
  return areas[static_cast<std::size_t>(row)];
}

map_command command(map_command::kind what, std::vector<int> rows = {}) {
  map_command c;
  c.what = what;
  c.rows = std::move(rows);
  return c;
}

map_command values_command(map_command::kind what, std::vector<std::pair<int, rect_values>> values,
                           map_command::edit how) {
  map_command c;
  c.what = what;
  c.values = std::move(values);
  c.how = how;
  return c;
}

}  // namespace

// A row that does not read is left out of both lists, so rows_[i] and starts_[i] belong to the
// same area. With selection {2, 5, 7} and row 5 unreadable, rows_ is {2, 7}.
void map_gestures::take_group(const rect_list& areas, const std::vector<int>& selection) {
  rows_.clear();
  starts_.clear();
  shift_ = {};
  for (int row : selection) {
    if (const auto v = values_of(areas, row)) {
      rows_.push_back(row);
      starts_.push_back(*v);
    }
  }
}

std::vector<rect_values> map_gestures::group_preview() const {
  std::vector<rect_values> out;
  out.reserve(starts_.size());
  for (const rect_values& r : starts_) out.push_back(moved(r, shift_.x, shift_.y));
  return out;
}

// rows_ and starts_ may keep their old contents: moving_group() also asks for kind_ to be move,
// and the next move or resize fills them anew through take_group.
void map_gestures::reset() {
  kind_ = gesture_kind::none;
  create_.dragging = false;
  preview_.reset();
  band_.reset();
  shift_ = {};
}

gesture_result map_gestures::press(const zoom_view& view, const map_facts& facts,
                                   const std::vector<int>& under, std::int64_t x, std::int64_t y,
                                   modifiers mods) {
  gesture_result r;
  if (facts.loading) return r;
  const press_outcome o =
      map_press(view, facts.areas, under, facts.selection, x, y, mods.ctrl, mods.alt, mods.shift);
  // As a click on the row does: the area alone is selected, the fields load.
  const std::vector<int> selected_alone{o.select};
  if (o.select >= 0 && facts.selection != selected_alone)
    r.commands.push_back(command(map_command::kind::select_row, {o.select}));
  // select_row has not run yet, so facts still holds the old selection. The drag must take the row
  // about to be selected, or it would move the areas selected before.
  const std::vector<int>& selection = o.select >= 0 ? selected_alone : facts.selection;
  const block_point b = block_at(view, x, y);
  kind_ = o.kind;
  grip_ = o.g;
  toggle_row_ = o.toggle;
  // Measured from the map's origin, not the window's: screen x 120 with the origin at -80 is map
  // pixel 200, and it stays 200 when the view scrolls.
  press_ = {x - view.origin_x(), y - view.origin_y()};
  zoom_ = view.zoom;
  if (o.kind == gesture_kind::move || o.kind == gesture_kind::resize) {
    take_group(facts.areas, selection);
    row_ = selection.empty() ? -1 : selection.front();
    const auto start = values_of(facts.areas, row_);
    // Without readable starting values there is nothing to drag, so the gesture ends here; a
    // select_row already queued still goes out.
    if (!start || rows_.empty()) {
      kind_ = gesture_kind::none;
      return r;
    }
    start_values_ = *start;
  } else if (o.kind == gesture_kind::create) {
    // The drag keeps the press block for the new area's texts, while band_ starts as that single
    // block so that something shows before the first move.
    drag_press(create_, to_int32(b.x), to_int32(b.y));
    band_ = area_rect{b.x, b.y, b.x + 1, b.y + 1};
    r.repaint_all = true;
  } else if (o.kind == gesture_kind::band) {
    band_start_ = b;
    band_ = area_rect{b.x, b.y, b.x + 1, b.y + 1};
    r.repaint_all = true;
  }
  return r;
}

block_point map_gestures::distance(const zoom_view& view, std::int64_t x, std::int64_t y) const {
  // In map pixels at the zoom of the press, so that a view scrolled or zoomed
  // during the drag still measures the pointer's movement over the map.
  const auto at_press_zoom = [&](std::int64_t map_px) { return map_px * zoom_ / view.zoom; };
  // Pressed at zoom 4 and now at zoom 8, map pixel 80 counts as 80 * 4 / 8 = 40, which is block 10
  // at either zoom.
  return drag_distance(zoom_, press_.x, press_.y, at_press_zoom(x - view.origin_x()),
                       at_press_zoom(y - view.origin_y()));
}

std::optional<rect_values> map_gestures::dragged_values(const zoom_view& view, std::int64_t x,
                                                        std::int64_t y) const {
  if (kind_ != gesture_kind::move && kind_ != gesture_kind::resize) return std::nullopt;
  const block_point d = distance(view, x, y);
  return kind_ == gesture_kind::move ? moved(start_values_, d.x, d.y)
                                     : resized(start_values_, grip_, d.x, d.y);
}

gesture_result map_gestures::move(const zoom_view& view, std::int64_t x, std::int64_t y) {
  gesture_result r;
  // Tested before the single move, because a group also has kind_ move. It is previewed through
  // shift_ and leaves preview_ unset.
  if (moving_group()) {
    const block_point d = distance(view, x, y);
    const block_point shift = group_shift(starts_, d.x, d.y);
    if (shift != shift_) {
      shift_ = shift;
      r.repaint_all = true;
    }
  } else if (kind_ == gesture_kind::move || kind_ == gesture_kind::resize) {
    const auto next = dragged_values(view, x, y);
    // What the screen shows now: the last preview, or the area's own place before the first. Both
    // this and the new place are painted again, or the old outline would stay behind.
    const rect_values shown = preview_ ? *preview_ : start_values_;
    if (next && *next != shown) {
      preview_ = next;
      r.repaint_areas = {shown, *next};
    }
  } else if (kind_ == gesture_kind::create) {
    const block_point b = block_at(view, x, y);
    const auto seen = drag_move(create_, to_int32(b.x), to_int32(b.y));
    // Most moves stay within one block and give the same band, so comparing first avoids painting
    // the whole map for them.
    if (seen.rubber_band && seen.rubber_band != band_) {
      band_ = seen.rubber_band;
      r.repaint_all = true;
    }
  } else if (kind_ == gesture_kind::band) {
    const block_point b = block_at(view, x, y);
    const area_rect next{band_start_.x, band_start_.y, b.x + 1, b.y + 1};
    if (next != band_) {
      band_ = next;
      r.repaint_all = true;
    }
  }
  return r;
}

gesture_result map_gestures::release(const zoom_view& view, const map_facts& facts, std::int64_t x,
                                     std::int64_t y) {
  // Read before kind_ is cleared: moving_group() and dragged_values() both test kind_ and would
  // answer false and nothing afterwards.
  const gesture_kind kind = kind_;
  const bool group = moving_group();
  const auto values = dragged_values(view, x, y);
  kind_ = gesture_kind::none;
  if (group) {
    // The group goes where the pointer leaves it, as one step.
    gesture_result r;
    r.repaint_all = true;
    if (shift_ == block_point{}) return r;
    std::vector<std::pair<int, rect_values>> moved_rows;
    for (std::size_t i = 0; i < rows_.size(); ++i)
      moved_rows.emplace_back(rows_[i], moved(starts_[i], shift_.x, shift_.y));
    // Cleared after moved_rows is built from it.
    shift_ = {};
    r.commands.push_back(values_command(map_command::kind::set_rows_values, std::move(moved_rows),
                                        map_command::edit::pointer));
    return r;
  }
  if (kind == gesture_kind::move || kind == gesture_kind::resize) return finish_move(values);
  if (kind == gesture_kind::band) return finish_band(view, facts, x, y);
  if (kind == gesture_kind::create) return finish_create(view, x, y);
  return {};
}

gesture_result map_gestures::finish_move(const std::optional<rect_values>& values) {
  gesture_result r;
  // The last preview and the place of the release can differ when the pointer went on without a
  // move event, so both are painted again.
  if (preview_) r.repaint_areas.push_back(*preview_);
  if (values) r.repaint_areas.push_back(*values);
  preview_.reset();
  // A press without a move changes nothing.
  if (values && *values != start_values_)
    r.commands.push_back(
        values_command(map_command::kind::set_row_values, {{row_, *values}}, map_command::edit::pointer));
  return r;
}

gesture_result map_gestures::finish_band(const zoom_view& view, const map_facts& facts, std::int64_t x,
                                         std::int64_t y) {
  gesture_result r;
  band_.reset();
  r.repaint_all = true;
  const block_point b = block_at(view, x, y);
  const auto grid = [](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, grid_size - 1); };
  // The blocks of the press and the release both count, whichever way the band was drawn: from 10
  // back to 5 gives x1 = 5 and x2 = 11, the end excluded. A release off the map is held to its
  // outermost block.
  const std::int64_t x1 = std::min(band_start_.x, grid(b.x)), x2 = std::max(band_start_.x, grid(b.x)) + 1;
  const std::int64_t y1 = std::min(band_start_.y, grid(b.y)), y2 = std::max(band_start_.y, grid(b.y)) + 1;
  r.selecting_here = true;
  r.commands.push_back(
      command(map_command::kind::select_rows, rows_inside(facts.areas, block_range{x1, y1, x2, y2})));
  return r;
}

gesture_result map_gestures::finish_create(const zoom_view& view, std::int64_t x, std::int64_t y) {
  gesture_result r;
  band_.reset();
  r.repaint_all = true;
  const block_point b = block_at(view, x, y);
  // Compares the block of the release with that of the press, not the path between them, so a drag
  // that comes back to its first block counts as a click.
  const bool moved_off = b.x != create_.drag_start_x || b.y != create_.drag_start_y;
  auto texts = drag_release(create_, to_int32(b.x), to_int32(b.y));
  if (!texts) return r;
  // A click that never left its block draws nothing; with Ctrl it takes the
  // area under it into the selection or out of it.
  if (!moved_off) {
    r.selecting_here = true;
    // A toggle_row_ below 0 means the press named no row to toggle.
    if (toggle_row_ >= 0) r.commands.push_back(command(map_command::kind::toggle_row, {toggle_row_}));
    return r;
  }
  // The new area becomes the selected one, so the keys and grips go on with it.
  map_command add = command(map_command::kind::add_drawn_area);
  add.texts = std::move(texts);
  r.commands.push_back(std::move(add));
  return r;
}

// Asks for no command, since the document still holds the values from before the drag; repainting
// without the preview is enough.
gesture_result map_gestures::cancel() {
  gesture_result r;
  const gesture_kind kind = kind_;
  const bool group = moving_group();
  kind_ = gesture_kind::none;
  if (kind == gesture_kind::create || kind == gesture_kind::band) {
    // The release that follows finds no drag and adds nothing.
    create_.dragging = false;
    band_.reset();
    r.repaint_all = true;
  } else if (group) {
    shift_ = {};
    r.repaint_all = true;
  } else {
    // A single area, or a resize: the preview's place is cleaned up and the area drawn again where
    // it started.
    if (preview_) r.repaint_areas.push_back(*preview_);
    r.repaint_areas.push_back(start_values_);
    preview_.reset();
  }
  return r;
}

gesture_result map_gestures::key(const map_facts& facts, map_key k, modifiers mods) {
  if (k == map_key::escape) {
    gesture_result r;
    // Handed back before busy() is looked at, so Escape with a modifier leaves a drag under way as
    // it is.
    if (mods.ctrl || mods.alt || mods.shift) {
      r.key_taken = false;
      return r;
    }
    // The first Escape drops the drag under way, the next the selection.
    if (busy()) return cancel();
    // With nothing selected, or while a map loads, Escape does nothing here but still counts as
    // taken.
    if (!facts.loading && !facts.selection.empty())
      r.commands.push_back(command(map_command::kind::clear_selection));
    return r;
  }
  // Escape has returned above, so the key left over after the three tests is down.
  const arrow a = k == map_key::left    ? arrow::left
                  : k == map_key::right ? arrow::right
                  : k == map_key::up    ? arrow::up
                                        : arrow::down;
  return arrow_key(facts, a, mods);
}

gesture_result map_gestures::arrow_key(const map_facts& facts, arrow a, modifiers mods) {
  gesture_result r;
  // take_group below overwrites rows_, starts_ and shift_, which would spoil a group being
  // dragged. The key still counts as taken.
  if (facts.loading || busy()) return r;
  const int step = mods.shift ? 8 : 1;
  const bool resize = mods.alt;
  const auto how = resize ? map_command::edit::key_resize : map_command::edit::nudge;
  if (facts.selection.size() > 1) {
    // The group moves as one and keeps its shape; Alt+arrow resizes each area.
    take_group(facts.areas, facts.selection);
    const block_point d = arrow_shift(a, step);
    // One shift is worked out for the whole group and applied to all its areas, which keeps their
    // distances; a resize ignores it and grows each area from its own values.
    const block_point shift = group_shift(starts_, d.x, d.y);
    std::vector<std::pair<int, rect_values>> next;
    for (std::size_t i = 0; i < rows_.size(); ++i)
      next.emplace_back(rows_[i], resize ? grown(starts_[i], a, step) : moved(starts_[i], shift.x, shift.y));
    // The lists served only to work out this command; emptying them leaves no stale group behind.
    rows_.clear();
    starts_.clear();
    r.commands.push_back(values_command(map_command::kind::set_rows_values, std::move(next), how));
    return r;
  }
  const int row = facts.selection.empty() ? -1 : facts.selection.front();
  const auto now = values_of(facts.areas, row);
  if (!now) return r;
  // A run of presses on one area is one undo step.
  r.commands.push_back(values_command(map_command::kind::set_row_values,
                                      {{row, resize ? grown(*now, a, step) : nudged(*now, a, step)}}, how));
  return r;
}

}  // namespace navareo
