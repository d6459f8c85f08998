// The editing commands of the area table: add, apply on Enter, load the
// fields, delete (button and Delete key), move up, move down, the 0..255 clamp
// of the numeric fields and the table-changed handler, and undo and redo of
// the commands that change rows. Plain C++: the window calls these from its
// event handlers, and tests call them directly.
#pragma once

#include "areas/area_table.h"
#include "areas/edit_history.h"
#include "areas/entry_fields.h"
#include "base/failure_reporter.h"
#include "base/ui_services.h"
#include "format/editor_state.h"

namespace navareo {

inline constexpr int key_enter = 13;
inline constexpr int key_delete = 46;

class area_editor {
 public:
  // Hooks the table-changed handler onto the table's change notification and
  // the clamp onto the fields' change.
  area_editor(editor_state& state, area_table& table, entry_fields& fields, ui_services& ui,
              failure_reporter& reporter);
  area_editor(const area_editor&) = delete;
  area_editor& operator=(const area_editor&) = delete;

  void Glyxbtn_addClick();         // add
  void no_w_Keydown(int key);      // apply on Enter, then repaint
  void ListView1Click();           // load the fields from the selected row
  void ListView1KeyUp();           // same as a click
  void ListView1Change();          // table changed
  void Glyxbtn1Click();            // delete the selected row
  void ListView1KeyDown(int key);  // Delete key and re-selection, before the table's own handling
  void upClick();                  // move up
  void downClick();                // move down
  void no_w_Change(field f);       // clamp a numeric field
  // The name of a row edited in place in the table.
  void ListView1Edited(int index, std::string caption);
  // Replaces a whole row as one step (a map view that moves or resizes an
  // area). Throws std::out_of_range outside the rows. To make several calls
  // one step, hold an edit_history::step of history() around them.
  void set_row(int index, area_row row);

  // Each returns false when there was nothing to undo or redo. The rows and
  // the selection come back; the entry fields and the input focus stay.
  bool undo();
  bool redo();
  edit_history& history() { return history_; }
  const edit_history& history() const { return history_; }

  void refresh_zone_label();

 private:
  void move_selected(int direction);

  editor_state& state_;
  area_table& table_;
  entry_fields& fields_;
  ui_services& ui_;
  failure_reporter& reporter_;
  edit_history history_;
  table_subscription notifications_;
  table_subscription field_notifications_;
};

}  // namespace navareo
