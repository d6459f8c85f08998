#include "app/area_list_model.h"

#include <QFont>
#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>
#include <algorithm>
#include <iterator>

#include "app/area_names.h"
#include "base/cp1250.h"
#include "document/map_document.h"

namespace navareo {
namespace {

const QString row_mime = QStringLiteral("application/x-navareo-area-row");

unsigned char ascii_lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Whether needle (already lower case) is in hay, ASCII letters of either case.
bool contains_folded(const std::string& hay, const std::string& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
           return ascii_lower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
         }) != hay.end();
}

}  // namespace

area_list_model::area_list_model(map_document& document, QObject* parent)
    : QAbstractListModel(parent), document_(document) {
  subscription_ = document_.subscribe([this](const document_change& change) {
    using k = table_change::kind;
    const table_change* c = table_change_of(change);
    if (c) {
      switch (c->what) {
        case k::inserted:
        case k::removed:
        case k::rows_inserted:
        case k::rows_removed:
        case k::row_changed:
        case k::captions_set:
          break;
        default:
          return;
      }
    } else if (!std::holds_alternative<file_opened>(change)) {
      return;
    }
    // A command announces many changes; the list is made again once it is done.
    if (refresh_pending_) return;
    refresh_pending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
  });
  rebuild_shown();
}

void area_list_model::refresh() {
  refresh_pending_ = false;
  const auto gone = [this](int r) { return r >= document_.table().count(); };
  // With no filter every row is shown, in order: the same count, the same rows.
  const bool same_rows =
      filter_.isEmpty() && shown_.size() == static_cast<std::size_t>(document_.table().count());
  std::vector<int> was;
  if (!same_rows) {
    was = shown_;
    rebuild_shown();
  }
  if (same_rows || shown_ == was) {
    // The same rows in the same places (an edit of a row's values or its
    // name): only the texts may have changed, the hidden marks of other rows
    // among them, and the view draws again only what it shows.
    pointer_rows_.erase(std::remove_if(pointer_rows_.begin(), pointer_rows_.end(), gone),
                        pointer_rows_.end());
    rows_look_changed(0, static_cast<int>(shown_.size()) - 1);
    return;
  }
  std::swap(was, shown_);
  beginResetModel();
  std::swap(was, shown_);
  pointer_rows_.erase(std::remove_if(pointer_rows_.begin(), pointer_rows_.end(), gone), pointer_rows_.end());
  endResetModel();
}

void area_list_model::set_filter(const QString& text) {
  if (text == filter_) return;
  filter_ = text;
  const QString trimmed = text.trimmed();
  bool number = false;
  trimmed.toInt(&number);
  filter_is_number_ = number;
  filter_bytes_ = cp1250_from_utf8(text.toStdString()).value_or(std::string());
  for (char& c : filter_bytes_) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
  if (filter_is_number_) filter_bytes_ = trimmed.toStdString();
  beginResetModel();
  rebuild_shown();
  endResetModel();
}

bool area_list_model::passes(int row) const {
  if (filter_.isEmpty()) return true;
  const area_row& r = document_.table().rows()[static_cast<std::size_t>(row)];
  if (filter_is_number_) {
    // An fxt number matches exactly; its digits may also be part of a name.
    if (r.sub_items.size() > 4 && r.sub_items[4] == filter_bytes_) return true;
  }
  return !filter_bytes_.empty() && contains_folded(r.caption, filter_bytes_);
}

void area_list_model::rebuild_shown() {
  shown_.clear();
  const int n = document_.table().count();
  shown_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (passes(i)) shown_.push_back(i);
}

int area_list_model::table_row(int list_row) const {
  if (list_row < 0 || static_cast<std::size_t>(list_row) >= shown_.size()) return -1;
  return shown_[static_cast<std::size_t>(list_row)];
}

int area_list_model::list_row(int table_row) const {
  const auto it = std::lower_bound(shown_.begin(), shown_.end(), table_row);
  if (it == shown_.end() || *it != table_row) return -1;
  return static_cast<int>(it - shown_.begin());
}

void area_list_model::set_pointer_rows(std::vector<int> rows) {
  if (rows == pointer_rows_) return;
  std::swap(rows, pointer_rows_);
  pointer_rows_sorted_ = std::is_sorted(pointer_rows_.begin(), pointer_rows_.end());
  // The rows that lost or gained the highlight are drawn again, and the
  // first of each list (it is bold); both lists are in table order, so the
  // rows in one only are found in one pass, however many lie under the
  // pointer.
  const auto redraw = [this](int r) {
    const int shown = list_row(r);
    if (shown >= 0) rows_look_changed(shown, shown);
  };
  const std::vector<int>& before = rows;
  const std::vector<int>& now = pointer_rows_;
  if (!before.empty()) redraw(before.front());
  if (!now.empty()) redraw(now.front());
  if (std::is_sorted(before.begin(), before.end()) && pointer_rows_sorted_) {
    std::vector<int> changed;
    std::set_symmetric_difference(before.begin(), before.end(), now.begin(), now.end(),
                                  std::back_inserter(changed));
    for (int r : changed) redraw(r);
  } else {
    for (const auto* list : {&before, &now})
      for (int r : *list) redraw(r);
  }
}

void area_list_model::rows_look_changed(int first, int last) {
  if (first > last) return;
  if (on_look_changed)
    on_look_changed();
  else
    emit dataChanged(index(first), index(last));
}

int area_list_model::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant area_list_model::data(const QModelIndex& index, int role) const {
  const int row = table_row(index.row());
  const area_row* r = document_.table().row(row);
  if (!r) return {};
  // The rows under the pointer come in table order, and may be thousands.
  const auto under = pointer_rows_sorted_ ? std::lower_bound(pointer_rows_.begin(), pointer_rows_.end(), row)
                                          : std::find(pointer_rows_.begin(), pointer_rows_.end(), row);
  const bool is_under = under != pointer_rows_.end() && *under == row;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      QString text = QString::number(row + 1) + QStringLiteral("  ") + area_name(*r);
      if (r->sub_items.size() > 4) text += QStringLiteral("  fxt ") + QString::fromStdString(r->sub_items[4]);
      if (document_.analysis().is_hidden(row)) text += QStringLiteral("  (hidden)");
      return text;
    }
    case Qt::BackgroundRole:
      if (!is_under) return {};
      return QGuiApplication::palette().color(QPalette::AlternateBase).darker(115);
    case Qt::FontRole: {
      if (!is_under || under != pointer_rows_.begin()) {
        if (!document_.analysis().is_hidden(row)) return {};
        QFont f;
        f.setItalic(true);
        return f;
      }
      // The area under the pointer that has priority.
      QFont f;
      f.setBold(true);
      return f;
    }
    default:
      return {};
  }
}

Qt::ItemFlags area_list_model::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList area_list_model::mimeTypes() const { return {row_mime}; }

QMimeData* area_list_model::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setData(row_mime, QByteArray::number(table_row(indexes.first().row())));
  return data;
}

bool area_list_model::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                   const QModelIndex& parent) {
  if (action != Qt::MoveAction || !data->hasFormat(row_mime)) return false;
  bool ok = false;
  const int from = data->data(row_mime).toInt(&ok);
  if (!ok || !document_.table().row(from)) return false;
  int list_before = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
  const int before = list_before >= rowCount() ? document_.table().count() : table_row(list_before);
  // The move is done once the drop has ended; false, so that the view takes
  // nothing away by itself.
  QMetaObject::invokeMethod(
      this,
      [this, from, before] {
        if (on_row_dropped) on_row_dropped(from, before);
      },
      Qt::QueuedConnection);
  return false;
}

}  // namespace navareo
