// What the pointer and the keys do on the large map window's map: a press
// selects, grabs a grip or the inside of the selected areas, starts drawing a
// new area or a Shift band; a drag previews where the areas go; a release
// asks for the edit; Escape drops a drag under way (the areas stay as they
// were) or, with none, the selection; an arrow key nudges the selected areas
// (Shift: 8 blocks, Alt: resizes). Plain C++, tested by tables of events and
// the commands they ask of the document; the canvas (app/map_canvas) turns
// Qt's events into calls of map_gestures and runs the commands it returns.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "mapview/drag.h"
#include "mapview/zoom_view.h"

namespace navareo {

// What the map shows of the document at an event.
struct map_facts {
  const rect_list& areas;             // every row's values; nothing for a row that does not read
  const std::vector<int>& selection;  // ascending
  bool loading = false;               // a map is being read: nothing can be pressed or nudged
};

struct modifiers {
  bool ctrl = false, alt = false, shift = false;
};

// One command for the document, in the order they are to run.
struct map_command {
  enum class kind {
    select_row,       // rows[0] alone, loading the entry fields as a click on its row does
    toggle_row,       // rows[0] into the selection or out of it
    select_rows,      // exactly rows
    clear_selection,  //
    set_row_values,   // values[0], one row: one undo step
    set_rows_values,  // values, the rows as one undo step
    add_drawn_area,   // texts: a drawn area; its failures end it silently
  };
  // How a value edit came: by the pointer, or by keys, whose runs of presses
  // on the same areas make one undo step.
  enum class edit { pointer, nudge, key_resize };
  kind what = kind::select_row;
  std::vector<int> rows;
  std::vector<std::pair<int, rect_values>> values;
  edit how = edit::pointer;
  std::optional<new_area_texts> texts;
  friend bool operator==(const map_command& a, const map_command& b) {
    return a.what == b.what && a.rows == b.rows && a.values == b.values && a.how == b.how &&
           a.texts.has_value() == b.texts.has_value() && (!a.texts || a.texts->fields == b.texts->fields);
  }
};

// What an event asks of the canvas: the commands, in order, and what to
// paint again.
struct gesture_result {
  std::vector<map_command> commands;
  // Paint the whole map again; else only around these areas (as they were
  // and as they are now shown), when any.
  bool repaint_all = false;
  std::vector<rect_values> repaint_areas;
  // The commands change the selection from the map itself (a Ctrl+click, a
  // band): what they select is in view already.
  bool selecting_here = false;
  // The key was one of the machine's (an arrow, Escape); other keys go on.
  bool key_taken = true;
};

enum class map_key { escape, left, right, up, down };

class map_gestures {
 public:
  // A press of the left button at screen pixel (x, y) of view; under: the
  // rows of the areas under it in priority order.
  gesture_result press(const zoom_view& view, const map_facts& facts, const std::vector<int>& under,
                       std::int64_t x, std::int64_t y, modifiers mods);
  // The pointer moved to (x, y), a button held or not.
  gesture_result move(const zoom_view& view, std::int64_t x, std::int64_t y);
  // The left button went up at (x, y).
  gesture_result release(const zoom_view& view, const map_facts& facts, std::int64_t x, std::int64_t y);
  // A key pressed on the map (Escape with a modifier is not the map's).
  gesture_result key(const map_facts& facts, map_key k, modifiers mods);
  // Forgets the gesture under way without asking anything (a command of
  // its press failed).
  void reset();

  // What the map shows of a gesture under way.
  bool busy() const { return kind_ != gesture_kind::none; }
  // A group of areas being moved: where each would go.
  bool moving_group() const { return kind_ == gesture_kind::move && rows_.size() > 1; }
  std::vector<rect_values> group_preview() const;
  // One area moved or resized: where it would go.
  const std::optional<rect_values>& preview() const { return preview_; }
  // The rectangle being drawn or the band, in blocks (corners in any order).
  const std::optional<area_rect>& band() const { return band_; }

 private:
  void take_group(const rect_list& areas, const std::vector<int>& selection);
  block_point distance(const zoom_view& view, std::int64_t x, std::int64_t y) const;
  std::optional<rect_values> dragged_values(const zoom_view& view, std::int64_t x, std::int64_t y) const;
  gesture_result finish_move(const std::optional<rect_values>& values);
  gesture_result finish_band(const zoom_view& view, const map_facts& facts, std::int64_t x, std::int64_t y);
  gesture_result finish_create(const zoom_view& view, std::int64_t x, std::int64_t y);
  gesture_result cancel();
  gesture_result arrow_key(const map_facts& facts, arrow a, modifiers mods);

  gesture_kind kind_ = gesture_kind::none;
  grip grip_ = grip::none;
  int row_ = -1;  // the area a move or resize started from
  rect_values start_values_;
  // A move: the rows it moves, their values at the press, and how far the
  // group has gone.
  std::vector<int> rows_;
  std::vector<rect_values> starts_;
  block_point shift_;
  int toggle_row_ = -1;  // a Ctrl+click that stays in its block toggles this row
  block_point band_start_;
  block_point press_;  // map pixels from block (0, 0)'s corner, at zoom_
  int zoom_ = 1;
  std::optional<rect_values> preview_;
  drag_state create_;
  std::optional<area_rect> band_;
};

}  // namespace navareo
