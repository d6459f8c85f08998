// The list view's model: a thin view of the area table. It never holds rows of
// its own and never edits them: the table announces its changes and this turns
// them into Qt's model notifications, and an edit in place is handed on to
// on_caption_edited. Names are bytes of Windows-1250 in the table and are
// converted here, at the display boundary.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>

#include "areas/area_table.h"

namespace navareo {

class area_table_model : public QAbstractTableModel {
 public:
  // The model may outlive the table (the window's children go after its members).
  explicit area_table_model(const area_table& table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Editing in place changes the name only; it has no length limit.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // A name edited in place: the row and its new caption, in the table's bytes.
  std::function<void(int row, std::string caption)> on_caption_edited;
  // Called when the table's selection changed (to mirror it into the view).
  std::function<void()> on_selection_changed;
  std::function<void(bool)> on_redraw_suspended;
  // Many scattered rows going or coming at once are shown by resetting the
  // model (one pass, instead of one per run of rows), which loses the view's
  // current row, selection and scrolling: this runs with the rows_removing or
  // rows_inserting change before the reset, and with rows_removed or
  // rows_inserted after it, so that the window can put them back.
  std::function<void(const table_change&)> on_rows_reset;

 private:
  void table_changed(const table_change& change);

  const area_table& table_;
  table_subscription subscription_;
};

}  // namespace navareo
