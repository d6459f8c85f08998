// The map window's list of all areas, in table (priority) order: a list
// model over the document's rows that shows the rows passing a filter (part
// of the name, or the fxt number), marks hidden areas (the document's
// analysis: areas that win no block though they cover some) and highlights the
// areas under the pointer. It never holds rows of its own, only the table
// indices the filter lets through; the map window's list view shows it.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "areas/change_event.h"

namespace navareo {

class map_document;

class area_list_model : public QAbstractListModel {
 public:
  // document must outlive the model.
  area_list_model(map_document& document, QObject* parent);

  // Called when shown rows changed their look (texts, highlight) but not
  // their places. Unset: the model's dataChanged. A list view lays out all of
  // its rows again on any dataChanged, so the map window draws its view
  // again instead, which a list of many rows feels on every edit.
  std::function<void()> on_look_changed;
  // A row dragged in the list was dropped before table row `before`
  // (count(): at the end).
  std::function<void(int row, int before)> on_row_dropped;

  // Keeps the rows whose name contains text (letters of either case), or
  // whose fxt number is text. Empty: every row.
  void set_filter(const QString& text);
  const QString& filter() const { return filter_; }
  // The table row shown at list row, or -1; the list row showing a table
  // row, or -1 when the filter hides it.
  int table_row(int list_row) const;
  int list_row(int table_row) const;
  // The table rows under the pointer, in priority order; they are highlighted.
  void set_pointer_rows(std::vector<int> rows);
  const std::vector<int>& pointer_rows() const { return pointer_rows_; }
  // The rows changed: the list is made again from them.
  void refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 private:
  bool passes(int row) const;
  void rows_look_changed(int first, int last);
  void rebuild_shown();

  map_document& document_;
  subscription subscription_;
  QString filter_;
  std::string filter_bytes_;  // lower-case bytes of the code page; empty when it has none
  bool filter_is_number_ = false;
  std::vector<int> shown_;
  std::vector<int> pointer_rows_;
  bool pointer_rows_sorted_ = true;
  bool refresh_pending_ = false;
};

}  // namespace navareo
