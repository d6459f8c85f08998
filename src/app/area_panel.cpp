/*
 * Shows the selected areas' values in six line edits and writes an edit back through the document.
 * Values come in through show_selection, which the constructor calls once and the document's
 * announcements queue again. They go out through apply, which editingFinished starts. The edit's
 * modified flag joins the two paths: typing sets it, show_selection then leaves a focused field
 * alone, and apply does nothing without it.
 */
#include "app/area_panel.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <optional>
#include <string>

#include "areas/area_rules.h"
#include "base/cp1250.h"
#include "document/map_document.h"

namespace navareo {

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
  subscription_ = document_.subscribe([this](const document_change& change) {
    // The rows, the selection or the file changed.
    const table_change* c = table_change_of(change);
    if (c ? c->what == table_change::kind::field_changed : !std::holds_alternative<file_opened>(change))
      return;
    // Several announcements in a row give one refresh. The flag is cleared before show_selection
    // runs, so a change announced from then on queues another.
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

QString area_panel::value_of(field f) const {
  // The value all selected areas share; blank when they differ.
  const area_table& table = document_.table();
  // Null means there is nothing to show: no selected row exists, or the first one lacks this
  // field. Widths 10, 10 and 12 end at the third row with a blank.
  const std::string* shared = nullptr;
  bool first = true;
  for (int row : document_.selected_rows()) {
    const area_row* r = table.row(row);
    if (!r) continue;
    const std::string* t = row_field(*r, f);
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
    // setText moves the cursor to the end, so an unchanged text is not set again.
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
  // editingFinished also comes when the focus leaves an untouched field. Without the modified
  // check, the blank shown for differing values would be written into all selected areas.
  if (document_.selected_rows().empty() || !e->isModified()) return;
  std::optional<std::string> refused;
  document_.reporter().run_guarded(
      [&] { refused = document_.set_selected_areas_field(f, e->text().toStdString()); });
  if (refused) {
    if (on_refused) on_refused(QString::fromStdString(*refused));
    // The typed text and its modified flag stay, so it can be corrected or taken back with Escape.
    return;
  }
  // Shows what the document now holds and clears the modified flag, so that losing the focus after
  // Enter does not apply the value twice.
  restore(f);
}

}  // namespace navareo
