// The undo history of the area table. It listens to the table and records,
// for each step, only the rows that changed: a row inserted (as it ended up),
// a row removed (as it was) or a row changed (before and after), plus the
// selected rows before and after the step. Undo and redo replay those records,
// so their cost and the memory of a step follow the rows the step touched,
// never the size of the table.
//
// A step is what happens while a step scope lives (the editing commands open
// one each; nested scopes join the outermost). A change made outside any
// scope is a step of its own, so nothing that alters the rows goes
// unrecorded. A step that leaves every row as it was is dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "areas/area_table.h"

namespace navareo {

class edit_history {
 public:
  // Subscribes to table, which must outlive the history.
  explicit edit_history(area_table& table);
  edit_history(const edit_history&) = delete;
  edit_history& operator=(const edit_history&) = delete;

  // Small repeated edits of one kind (a key held down to nudge an area) are
  // taken back as one: a step with a merge key joins the last step when that
  // one has the same key, was the last thing recorded (no other edit, undo,
  // redo or save since), ended with the selection this one starts with (the
  // same area, or the same group of areas) and ended at most merge_window
  // before this one.
  struct merge_key {
    int kind = 0;  // the caller's kinds of edit
    int row = -1;  // the row it edits (the first, for several)
    friend bool operator==(const merge_key&, const merge_key&) = default;
  };
  using time_point = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds merge_window{1000};

  // While one lives, every change of the table belongs to one step.
  class step {
   public:
    explicit step(edit_history& history);
    // A step that may join the last one (see merge_key), made at time at.
    step(edit_history& history, merge_key key, time_point at);
    ~step();
    step(const step&) = delete;
    step& operator=(const step&) = delete;

   private:
    edit_history& history_;
  };

  // While one lives, changes of the table are not recorded; when it ends,
  // every step is forgotten, as clear() does. Replacing all rows at once (a
  // map opened) then costs no copy of them.
  class fresh_start {
   public:
    explicit fresh_start(edit_history& history);
    ~fresh_start();
    fresh_start(const fresh_start&) = delete;
    fresh_start& operator=(const fresh_start&) = delete;

   private:
    edit_history& history_;
    bool was_applying_;
  };

  bool can_undo() const;
  bool can_redo() const;
  // Puts the rows and the selected rows back as they were before the last step
  // (after it, for redo). False when there is nothing to do, or a step is
  // being recorded right now.
  bool undo();
  bool redo();

  // Forgets every step; the rows as they are now become the saved state.
  void clear();

  // Names the rows as they are at one moment; equal names mean equal rows
  // as far as the history knows.
  using state_id = std::uint64_t;
  state_id state() const;
  void set_saved_state(state_id id) {
    saved_ = id;
    state_changed();
  }
  bool at_saved_state() const { return state() == saved_; }

  std::size_t step_count() const { return steps_.size(); }

  // Runs whenever state() or the saved state may have changed: a step was
  // recorded, undone or redone, the history was cleared or saved.
  std::function<void()> on_state_change;
  // The row images the history holds, over all its steps.
  std::size_t stored_rows() const;

 private:
  struct row_op {
    // insert_many and remove_many: several rows at once, put back or taken
    // away again in one pass over the table.
    enum class kind { insert, remove, change, insert_many, remove_many };
    kind what;
    int index;                     // -1 for the _many kinds
    area_row before;               // remove, change
    area_row after;                // insert, change
    std::vector<int> indexes;      // the _many kinds, ascending (as they are with the rows in the table)
    std::vector<area_row> images;  // their rows, in the same order
  };
  struct step_record {
    std::vector<row_op> ops;
    std::vector<int> selected_before;
    std::vector<int> selected_after;
    state_id id = 0;
    std::optional<merge_key> merge;
    time_point at{};
  };

  void on_change(const table_change& change);
  void state_changed() const {
    if (on_state_change) on_state_change();
  }
  void open();
  void close();
  void record_before(int index);
  void record_after(int index);
  // An op of the _many kinds for the listed rows, as the table holds them now.
  row_op many(row_op::kind what, std::vector<int> indexes) const;
  // Whether the open step joins the last one, and the joining.
  bool joins_last() const;
  void join_last();

  area_table& table_;
  std::vector<step_record> steps_;
  std::size_t done_ = 0;  // steps_[0 .. done_) are applied
  step_record open_;
  int open_depth_ = 0;
  bool implicit_ = false;  // the open step is one change made outside a scope
  bool applying_ = false;
  bool last_is_recent_ = false;  // steps_.back() was recorded after any undo, redo or clear
  state_id next_id_ = 1;
  state_id base_ = 0;  // the state with no step applied
  state_id saved_ = 0;
  table_subscription subscription_;
};

}  // namespace navareo
