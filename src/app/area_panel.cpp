#include "app/area_panel.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/map_canvas.h"
#include "areas/area_table.h"
#include "base/cp1250.h"
#include "base/parse_int.h"
#include "document/map_document.h"

namespace navareo {
namespace {

constexpr std::size_t max_name_bytes = 30;

// The row's sub-item that holds a numeric field.
std::size_t sub_item_of(field f) {
  switch (f) {
    case field::left:
      return 0;
    case field::top:
      return 1;
    case field::width:
      return 2;
    case field::height:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

void panel_field::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && on_escape) {
    on_escape();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

area_panel::area_panel(map_document& document, QWidget* parent) : QWidget(parent), document_(document) {
  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  static constexpr std::array<std::pair<field, const char*>, 6> order = {{{field::name, "name"},
                                                                          {field::fxt, "fxt"},
                                                                          {field::left, "left"},
                                                                          {field::top, "top"},
                                                                          {field::width, "width"},
                                                                          {field::height, "height"}}};
  for (const auto& [f, label] : order) {
    auto* e = new panel_field(this);
    e->setObjectName(QStringLiteral("panel_") + QString::fromLatin1(label));
    edits_[static_cast<std::size_t>(f)] = e;
    form->addRow(QString::fromLatin1(label), e);
    const field which = f;
    e->on_escape = [this, which] { escape(which); };
    // Enter and the loss of the focus both end an edit.
    connect(e, &QLineEdit::editingFinished, this, [this, which] { apply(which); });
  }
  subscription_ = document_.subscribe([this](const table_change& c) {
    using k = table_change::kind;
    if (c.what == k::field_changed || c.what == k::unsaved_changed || c.what == k::saved ||
        c.what == k::colours_changed || c.what == k::picture_changed)
      return;
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          pending_ = false;
          show_selection();
        },
        Qt::QueuedConnection);
  });
  show_selection();
}

namespace {

// The text of a row's field, as the row holds it.
const std::string* text_of(const area_row& r, field f) {
  if (f == field::name) return &r.caption;
  const std::size_t i = sub_item_of(f);
  return i < r.sub_items.size() ? &r.sub_items[i] : nullptr;
}

}  // namespace

QString area_panel::value_of(field f) const {
  // The value all selected areas share; blank when they differ.
  const area_table& table = document_.table();
  const std::string* shared = nullptr;
  bool first = true;
  for (int row : document_.selected_rows()) {
    const area_row* r = table.row(row);
    if (!r) continue;
    const std::string* t = text_of(*r, f);
    if (first) {
      shared = t;
      first = false;
    } else if (!t || !shared || *t != *shared) {
      return {};
    }
  }
  if (!shared) return {};
  if (f == field::name) return QString::fromStdString(utf8_from_cp1250(*shared));
  return QString::fromStdString(*shared);
}

void area_panel::show_selection() {
  const bool any = document_.table().row(document_.table().selected()) != nullptr;
  for (field f : all_fields) {
    panel_field* e = edit(f);
    e->setEnabled(any);
    // What is being typed stays until it is applied or restored.
    if (e->hasFocus() && e->isModified()) continue;
    const QString v = value_of(f);
    if (e->text() != v) e->setText(v);
    e->setModified(false);
  }
}

void area_panel::restore(field f) {
  edit(f)->setText(value_of(f));
  edit(f)->setModified(false);
}

void area_panel::escape(field f) {
  // A first Escape takes back what was typed, the next one leaves the panel.
  if (edit(f)->isModified() || edit(f)->text() != value_of(f)) {
    restore(f);
    return;
  }
  if (on_done) on_done();
}

void area_panel::apply(field f) {
  panel_field* e = edit(f);
  const std::vector<int> rows = document_.selected_rows();
  if (rows.empty() || !e->isModified()) return;
  // Several areas: a field left blank keeps each one's own value.
  if (rows.size() > 1 && e->text().isEmpty()) {
    restore(f);
    return;
  }
  std::string text;
  if (f == field::name) {
    const auto bytes = cp1250_from_utf8(e->text().toStdString());
    if (!bytes) {
      if (on_refused)
        on_refused(QStringLiteral("The name has a character that the map's code page cannot hold."));
      return;
    }
    if (bytes->size() > max_name_bytes) {
      if (on_refused)
        on_refused(QStringLiteral("The name is %1 bytes long; a name holds at most %2.")
                       .arg(bytes->size())
                       .arg(max_name_bytes));
      return;
    }
    text = *bytes;
  } else {
    // Kept within 0 .. 255 as the entry fields keep their numbers.
    const auto n = try_parse_int(e->text().toStdString());
    text = std::to_string(n ? static_cast<int>(std::clamp<std::int64_t>(*n, 0, 255)) : 0);
  }
  e->setModified(false);
  std::vector<std::pair<int, area_row>> changed;
  for (int row : rows) {
    const area_row* r = document_.table().row(row);
    if (!r) continue;
    area_row next = *r;
    if (f == field::name) {
      next.caption = text;
    } else {
      const std::size_t i = sub_item_of(f);
      if (next.sub_items.size() <= i) next.sub_items.resize(i + 1);
      next.sub_items[i] = text;
    }
    if (next != *r) changed.emplace_back(row, std::move(next));
  }
  if (changed.size() == 1 && rows.size() == 1) {
    document_.reporter().run_guarded(
        [&] { document_.commands().set_row(changed.front().first, std::move(changed.front().second)); });
  } else if (!changed.empty()) {
    // One step for all of them.
    document_.reporter().run_guarded([&] { document_.replace_rows(std::move(changed)); });
  }
  restore(f);
}

}  // namespace navareo
