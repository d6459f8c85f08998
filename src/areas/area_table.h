// The ordered table of areas: rows of a caption and sub-item texts, a
// selection of rows, and a focus row (where the arrow keys move from). The
// main window's table shows only the first selected row and its commands keep
// a single one; the map window selects several. The list view
// in the window, the map views and the undo history are views of this object
// and never hold data of their own.
//
// Every change is announced as one typed table_change to every subscriber, at
// once, before the changing call returns. The list view's own "row changed"
// notification (that the table-changed handler hangs on) is the subset for
// which table_change::notifies() is true: a caption was set, or a row's
// selected or focus state changed.
#pragma once

#include <string>
#include <vector>

#include "areas/change_event.h"
#include "areas/sub_item_list.h"

namespace navareo {

struct area_row {
  std::string caption;      // the name, bytes of the 8-bit code page
  sub_item_list sub_items;  // left, top, width, height, fxt once complete
  friend bool operator==(const area_row&, const area_row&) = default;
};

class area_table {
 public:
  area_table();
  // Copies and moves carry the rows and the selection, never the subscribers.
  area_table(const area_table& other);
  area_table(area_table&& other) noexcept;
  area_table& operator=(const area_table& other);
  area_table& operator=(area_table&& other) noexcept;
  ~area_table();

  int count() const { return static_cast<int>(rows_.size()); }
  // The row at index, or nullptr outside 0 .. count - 1.
  const area_row* row(int index) const;
  const std::vector<area_row>& rows() const { return rows_; }

  // The first selected row (the one the main window shows); -1: none.
  int selected() const { return selection_.empty() ? -1 : selection_.front(); }
  int focus() const { return focus_; }  // -1: none
  // Selects the row at index alone (only its selected state; the others lose
  // theirs). An index outside the rows clears the selection.
  void select(int index);
  void clear_selection() { select(-1); }
  // Every selected row, ascending. Inserting or removing a row shifts them
  // (a removed row leaves the selection), at the cost of the selected rows.
  const std::vector<int>& selected_rows() const { return selection_; }
  bool is_selected(int index) const;
  // Replaces the selection by rows (any order; duplicates and rows outside
  // the table are dropped).
  void select_rows(std::vector<int> rows);
  void set_focus(int index);

  int append_row();            // a new row with an empty caption, at the end
  void insert_row(int index);  // a new row at index (0 .. count)
  // A complete row at index (0 .. count), announced as inserted only: no
  // caption is set on it, so it raises no change notification by itself.
  void insert_row(int index, area_row row);
  // Complete rows at index (0 .. count), in their order, announced as
  // inserted once for all of them (as insert_row(index, row) for one).
  void insert_rows(int index, std::vector<area_row> rows);
  void remove_row(int index);  // throws std::out_of_range outside the rows
  // Rows first .. first + n - 1 at once; throws std::out_of_range unless all are rows.
  void remove_rows(int first, int n);
  // Every row listed (any order, duplicates ignored) in one pass over the
  // table: the cost is that of one removal, however scattered the rows.
  // Rows that are all neighbours are removed and announced as
  // remove_rows(first, n) does; others are announced once as rows_removing
  // and rows_removed. Throws std::out_of_range, before anything changed,
  // unless all are rows.
  void remove_rows_at(std::vector<int> rows);
  // Complete rows put in at once, rows[i] ending up at index at[i]: at is
  // ascending, unique, and every index lies within the grown table. One pass
  // over the table; neighbouring indexes are announced as inserting and
  // inserted (no captions set, see insert_row), others once as
  // rows_inserting and rows_inserted. Throws std::out_of_range (or
  // std::invalid_argument when the sizes differ), before anything changed.
  void insert_rows_at(std::vector<int> at, std::vector<area_row> rows);
  // Replaces a whole row (captions_set is not announced, see insert_row).
  void replace_row(int index, area_row row);
  void clear();
  // Removes every row as clear() does and hands the rows over, so that a
  // table filled elsewhere (a load) moves into this one without a copy.
  std::vector<area_row> take_rows();
  // Appends many complete rows at once (loading); their captions count as set,
  // so the change notification is raised once for all of them.
  void append_rows(std::vector<area_row> rows);

  void set_caption(int index, std::string caption);
  void append_sub_item(int index, std::string text);
  void set_sub_item(int index, int sub_item, std::string text);

  void suspend_redraw();
  void resume_redraw();
  bool redraw_suspended() const { return suspend_depth_ > 0; }

  // Listeners run in the order they subscribed. One may subscribe or drop a
  // subscription while a change is being announced.
  // Listening changes nothing of the table, so a read-only view may subscribe.
  [[nodiscard]] table_subscription subscribe(table_listener listener) const;

 private:
  area_row& at(int index);
  void announce(const table_change& change);
  // The selection is now rows (ascending, unique, all rows of the table).
  void set_selection(std::vector<int> rows);
  // What a change of the selection announces, given the first row before.
  void announce_selection(int previous);

  std::vector<area_row> rows_;
  std::vector<int> selection_;  // ascending
  int focus_ = -1;
  int suspend_depth_ = 0;
  mutable change_notifier listeners_;
};

// Where a row is after the rows listed in removed (ascending) went; a removed
// row gives the row that took its place.
int row_after_removal(const std::vector<int>& removed, int row);
// Where a row is after rows appeared at the indexes listed in inserted
// (ascending, as they are after).
int row_after_insertion(const std::vector<int>& inserted, int row);

// Keeps the views of table from drawing while it lives: a command that
// changes many rows is drawn once, at its end.
class redraw_pause {
 public:
  explicit redraw_pause(area_table& table) : table_(table) { table_.suspend_redraw(); }
  ~redraw_pause() { table_.resume_redraw(); }
  redraw_pause(const redraw_pause&) = delete;
  redraw_pause& operator=(const redraw_pause&) = delete;

 private:
  area_table& table_;
};

}  // namespace navareo
