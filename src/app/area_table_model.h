// The list view's model: a thin view of the area table. It never holds rows of
// its own; the table announces its changes and this turns them into Qt's
// model notifications. Names are bytes of Windows-1250 in the table and are
// converted here, at the display boundary.
#pragma once

#include <QAbstractTableModel>

#include "areas/area_table.h"

namespace navareo {

class area_table_model : public QAbstractTableModel, private area_table_observer {
 public:
  explicit area_table_model(area_table& table, QObject* parent = nullptr);
  ~area_table_model() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Editing in place changes the name only; it has no length limit.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Called when the table's selection changed (to mirror it into the view).
  std::function<void()> on_selection_changed;
  std::function<void(bool)> on_redraw_suspended;

 private:
  void rows_about_to_be_inserted(int first, int count) override;
  void rows_inserted() override;
  void rows_about_to_be_removed(int first, int count) override;
  void rows_removed() override;
  void row_changed(int index) override;
  void selection_changed() override;
  void redraw_suspended(bool suspended) override;

  area_table& table_;
};

}  // namespace navareo
