// The ordered table of areas: rows of a caption and sub-item texts, at most one
// selected row, and a focus row (where the arrow keys move from). The list view
// in the window is a view of this object and never holds data of its own.
//
// Notifications run at once, before the changing call returns:
//  - on_change: a row's caption was set, or a row's selected or focus state
//    changed (the table-changed handler hangs here);
//  - the observer: structural changes, for the view adapter.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace navareo {

struct area_row {
  std::string caption;                 // the name, bytes of the 8-bit code page
  std::vector<std::string> sub_items;  // left, top, width, height, fxt once complete
  friend bool operator==(const area_row&, const area_row&) = default;
};

class area_table_observer {
 public:
  virtual ~area_table_observer() = default;
  virtual void rows_about_to_be_inserted(int first, int count) = 0;
  virtual void rows_inserted() = 0;
  virtual void rows_about_to_be_removed(int first, int count) = 0;
  virtual void rows_removed() = 0;
  virtual void row_changed(int index) = 0;
  virtual void selection_changed() = 0;
  virtual void redraw_suspended(bool suspended) = 0;
};

class area_table {
 public:
  int count() const { return static_cast<int>(rows_.size()); }
  // The row at index, or nullptr outside 0 .. count - 1.
  const area_row* row(int index) const;
  const std::vector<area_row>& rows() const { return rows_; }

  int selected() const { return selected_; }  // -1: none
  int focus() const { return focus_; }        // -1: none
  // Selects the row at index (only its selected state; the others lose
  // theirs). An index outside the rows clears the selection.
  void select(int index);
  void clear_selection() { select(-1); }
  void set_focus(int index);

  int append_row();            // a new row with an empty caption, at the end
  void insert_row(int index);  // a new row at index (0 .. count)
  void remove_row(int index);  // throws std::out_of_range outside the rows
  void clear();
  // Appends many complete rows at once (loading).
  void append_rows(std::vector<area_row> rows);

  void set_caption(int index, std::string caption);
  void append_sub_item(int index, std::string text);
  void set_sub_item(int index, int sub_item, std::string text);

  void suspend_redraw();
  void resume_redraw();
  bool redraw_suspended() const { return suspend_depth_ > 0; }

  std::function<void()> on_change;
  void set_observer(area_table_observer* observer) { observer_ = observer; }

 private:
  area_row& at(int index);
  void changed();

  std::vector<area_row> rows_;
  int selected_ = -1;
  int focus_ = -1;
  int suspend_depth_ = 0;
  area_table_observer* observer_ = nullptr;
};

}  // namespace navareo
