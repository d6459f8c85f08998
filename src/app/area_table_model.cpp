/*
 * Presents the area table to a Qt view by reading rows on demand and turning the table's
 * announcements into model signals. Structural changes come as a pair, one before and one after
 * the table changes, which table_changed maps to Qt's begin and end calls. Each begin therefore
 * needs its end before the next change starts. Edits travel the other way, from setData to a
 * callback.
 */
#include "app/area_table_model.h"

#include "areas/entry_fields.h"
#include "base/cp1250.h"

namespace navareo {

area_table_model::area_table_model(const area_table& table, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      subscription_(table_.subscribe([this](const table_change& c) { table_changed(c); })) {}

int area_table_model::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.count();
}

int area_table_model::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(column_names.size());
}

QVariant area_table_model::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const area_row* row = table_.row(index.row());
  if (!row) return {};
  if (index.column() == 0) return QString::fromStdString(utf8_from_cp1250(row->caption));
  // Column 0 is the caption, so column n reads sub_items[n - 1]: column 5 reads sub_items[4]. A
  // row with fewer sub-items shows an empty cell.
  const auto sub = static_cast<std::size_t>(index.column() - 1);
  return sub < row->sub_items.size() ? QString::fromStdString(row->sub_items[sub]) : QString();
}

QVariant area_table_model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < static_cast<int>(column_names.size()))
    return QString::fromLatin1(column_names[static_cast<std::size_t>(section)]);
  return {};
}

Qt::ItemFlags area_table_model::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsEditable;
  return f;
}

bool area_table_model::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || index.column() != 0 || !table_.row(index.row())) return false;
  // With nobody to take the edit it is refused, and the view keeps the old name.
  if (!on_caption_edited) return false;
  on_caption_edited(index.row(), cp1250_from_utf8_lossy(value.toString().toStdString()));
  return true;
}

void area_table_model::table_changed(const table_change& c) {
  using k = table_change::kind;
  switch (c.what) {
    case k::inserting:
      // Qt wants the last row inclusive: first 3 and count 2 announce rows 3 to 4.
      beginInsertRows({}, c.first, c.first + c.count - 1);
      break;
    case k::inserted:
      endInsertRows();
      break;
    case k::removing:
      beginRemoveRows({}, c.first, c.first + c.count - 1);
      break;
    case k::removed:
      endRemoveRows();
      break;
    case k::rows_removing:
    case k::rows_inserting:
      // Must run before beginResetModel, while the view still has its scroll position to be read.
      if (on_rows_reset) on_rows_reset(c);
      beginResetModel();
      break;
    case k::rows_removed:
    case k::rows_inserted:
      endResetModel();
      // Must run after endResetModel, when the view accepts indices of the new rows.
      if (on_rows_reset) on_rows_reset(c);
      break;
    case k::row_changed:
      emit dataChanged(index(c.first, 0), index(c.first, 5));
      break;
    case k::selection_changed:
      if (on_selection_changed) on_selection_changed();
      break;
    case k::redraw_suspended:
    case k::redraw_resumed:
      if (on_redraw_suspended) on_redraw_suspended(c.what == k::redraw_suspended);
      break;
    case k::row_changing:
    case k::captions_set:
    case k::row_state_changed:
    case k::rows_selection_changed:
    case k::focus_changed:
    case k::field_changed:
      break;
  }
}

}  // namespace navareo
