// The editing commands of the area table: add, apply on Enter, load the
// fields, delete (button and Delete key), move up, move down, the 0..255 clamp
// of the numeric fields and the table-changed handler. Plain C++: the window
// calls these from its event handlers, and tests call them directly.
#pragma once

#include "areas/area_table.h"
#include "areas/entry_fields.h"
#include "base/failure_reporter.h"
#include "base/ui_services.h"
#include "mapfile/editor_state.h"

namespace navareo {

inline constexpr int key_enter = 13;
inline constexpr int key_delete = 46;

class area_editor {
 public:
  // Hooks the table-changed handler onto table.on_change and the clamp onto
  // the fields' change.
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

  void refresh_zone_label();

 private:
  void move_selected(int direction);

  editor_state& state_;
  area_table& table_;
  entry_fields& fields_;
  ui_services& ui_;
  failure_reporter& reporter_;
};

}  // namespace navareo
