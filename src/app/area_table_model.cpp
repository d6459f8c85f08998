#include "app/area_table_model.h"

#include "base/cp1250.h"

namespace navareo {
namespace {
const char* const headers[] = {"name", "left", "top", "width", "height", "fxt"};
}

area_table_model::area_table_model(area_table& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  table_.set_observer(this);
}

area_table_model::~area_table_model() { table_.set_observer(nullptr); }

int area_table_model::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.count();
}

int area_table_model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant area_table_model::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const area_row* row = table_.row(index.row());
  if (!row) return {};
  if (index.column() == 0) return QString::fromStdString(utf8_from_cp1250(row->caption));
  const auto sub = static_cast<std::size_t>(index.column() - 1);
  return sub < row->sub_items.size() ? QString::fromStdString(row->sub_items[sub]) : QString();
}

QVariant area_table_model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
    return QString::fromLatin1(headers[section]);
  return {};
}

Qt::ItemFlags area_table_model::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsEditable;
  return f;
}

bool area_table_model::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || index.column() != 0 || !table_.row(index.row())) return false;
  table_.set_caption(index.row(), cp1250_from_utf8_lossy(value.toString().toStdString()));
  return true;
}

void area_table_model::rows_about_to_be_inserted(int first, int count) {
  beginInsertRows({}, first, first + count - 1);
}
void area_table_model::rows_inserted() { endInsertRows(); }
void area_table_model::rows_about_to_be_removed(int first, int count) {
  beginRemoveRows({}, first, first + count - 1);
}
void area_table_model::rows_removed() { endRemoveRows(); }
void area_table_model::row_changed(int index) {
  emit dataChanged(this->index(index, 0), this->index(index, 5));
}
void area_table_model::selection_changed() {
  if (on_selection_changed) on_selection_changed();
}
void area_table_model::redraw_suspended(bool suspended) {
  if (on_redraw_suspended) on_redraw_suspended(suspended);
}

}  // namespace navareo
