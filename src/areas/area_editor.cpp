/*
 * Carries out the user's edits on the area table and keeps the overlay, the area count and the
 * zone label in step with it. Commands read the entry fields or the selected row, change the table
 * inside an edit_history::step, and the table's notifications come back through ListView1Change.
 * Changes of the numeric fields come back through no_w_Change, which clamps them. set_row, undo
 * and redo call ListView1Change themselves once the rows are in place.
 */
#include "areas/area_editor.h"

#include <exception>
#include <utility>

#include "areas/area_rules.h"

namespace navareo {

// Every editing command ends its own failures without a message; what was
// done before the failure stays done.
constexpr auto quietly = failure_reporter::run_quietly;

// Both handlers capture this, so the editor must stay at its address while it is subscribed.
area_editor::area_editor(editor_state& state, area_table& table, entry_fields& fields, ui_services& ui,
                         failure_reporter& reporter)
    : state_(state), table_(table), fields_(fields), ui_(ui), reporter_(reporter), history_(table) {
  notifications_ = table_.subscribe([this](const table_change& c) {
    if (c.notifies()) ListView1Change();
  });
  field_notifications_ = fields_.subscribe([this](const table_change& c) {
    if (changed_field(c) != field::name) no_w_Change(changed_field(c));
  });
}

void area_editor::refresh_zone_label() { ui_.set_zone_label(zone_label_text(state_)); }

void area_editor::Glyxbtn_addClick() {
  failure_reporter::silence quiet(reporter_);
  // One step covers the new row, its caption and its sub-items, so a single undo takes the whole
  // area away.
  edit_history::step step(history_);
  quietly([&] {
    const int i = table_.append_row();
    // The table-changed handler runs here, while the row has no sub-items yet;
    // the overlay failure it meets is silenced.
    table_.set_caption(i, fields_.text(field::name));
    for (field f : numeric_fields) table_.append_sub_item(i, fields_.text(f));
  });
  // Draw the finished row: the repaint above stopped at the incomplete one.
  ui_.repaint_overlay();
}

void area_editor::no_w_Keydown(int key) {
  quietly([&] {
    edit_history::step step(history_);
    const int i = table_.selected();
    // This leaves only the lambda: the overlay is repainted for any key, also when nothing was
    // applied.
    if (key != key_enter || i < 0) return;
    table_.set_caption(i, fields_.text(field::name));
    for (int s = 0; s < 5; ++s)
      table_.set_sub_item(i, s, fields_.text(numeric_fields[static_cast<std::size_t>(s)]));
  });
  ui_.repaint_overlay();
}

void area_editor::ListView1Click() {
  quietly([&] {
    const area_row* row = table_.row(table_.selected());
    if (!row) return;
    // Copy first: setting a field can run handlers that change the table.
    const area_row copy = *row;
    fields_.set_text(field::name, copy.caption);
    // at() throws on a row with too few sub-items, which ends the loading there: with two
    // sub-items, the name and the first two numbers are loaded and the other fields keep their
    // text.
    for (std::size_t s = 0; s < 5; ++s) fields_.set_text(numeric_fields[s], copy.sub_items.at(s));
  });
}

void area_editor::ListView1KeyUp() { ListView1Click(); }

void area_editor::ListView1Change() {
  ui_.repaint_overlay();
  state_.area_count = table_.count();
  refresh_zone_label();
}

void area_editor::Glyxbtn1Click() {
  quietly([&] {
    edit_history::step step(history_);
    const int i = table_.selected();
    if (i >= 0) {
      table_.remove_row(i);
      state_.area_count = table_.count();
      refresh_zone_label();
    }
    table_.select(i);  // the row that followed; none past the end or when none was selected
    ui_.focus_table();
    ui_.repaint_overlay();
  });
}

void area_editor::ListView1KeyDown(int key) {
  quietly([&] {
    edit_history::step step(history_);
    const int i = table_.selected();
    if (i >= 0) {
      if (key == key_delete) table_.remove_row(i);
      state_.area_count = table_.count();
      refresh_zone_label();
    }
    // Any key moves the selection one row up, not just Delete: from row 3 to row 2. From row 0 the
    // index becomes -1, which clears the selection.
    table_.select(i >= 0 ? i - 1 : -1);
    ui_.focus_table();
    ui_.repaint_overlay();
  });
}

void area_editor::upClick() { move_selected(-1); }
void area_editor::downClick() { move_selected(+1); }

// Moves the row by removing it and building it again at the target. The target needs no correction
// for the removal: moving row 2 down inserts at 3, which is just after the old row 3, now at 2.
void area_editor::move_selected(int direction) {
  failure_reporter::silence quiet(reporter_);
  quietly([&] {
    edit_history::step step(history_);
    const int i = table_.selected();
    if (i < 0) return;
    if (direction < 0 && i == 0) return;
    if (direction > 0 && i + 1 == table_.count()) return;
    const int target = i + direction;
    table_.suspend_redraw();
    // The inner guard keeps a failure in rebuilding the row from skipping the lines below that
    // resume redrawing and select the row.
    quietly([&] {
      const area_row copy = *table_.row(i);
      quietly([&] { table_.remove_row(i); });
      table_.insert_row(target);
      table_.set_caption(target, copy.caption);
      for (const auto& text : copy.sub_items) table_.append_sub_item(target, text);
    });
    ui_.repaint_overlay();
    table_.resume_redraw();
    table_.select(target);
    ui_.focus_table();
  });
}

void area_editor::ListView1Edited(int index, std::string caption) {
  quietly([&] {
    edit_history::step step(history_);
    table_.set_caption(index, std::move(caption));
  });
}

// Unlike the commands above, this lets exceptions through to the caller. The braces end the
// history step before the table-changed handler runs.
void area_editor::set_row(int index, area_row row) {
  {
    edit_history::step step(history_);
    table_.replace_row(index, std::move(row));
  }
  ListView1Change();
}

bool area_editor::undo() {
  if (!history_.undo()) return false;
  ListView1Change();
  return true;
}

bool area_editor::redo() {
  if (!history_.redo()) return false;
  ListView1Change();
  return true;
}

void area_editor::no_w_Change(field f) {
  if (f == field::name) return;
  std::string clamped = clamped_value_text(fields_.text(f));
  // Writing the field can bring this handler back, but a clamped text clamps to itself, so the
  // second run writes nothing.
  if (clamped != fields_.text(f)) fields_.set_text(f, std::move(clamped));
}

}  // namespace navareo
