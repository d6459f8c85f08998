// The map window's panel of the selected areas' properties: name, fxt, left,
// top, width and height, each edited in place. A field's change applies when
// Enter is pressed or the field loses the focus, as one undo step of the
// document; Escape puts the area's value back into the field. The main
// window's entry fields are never touched: the panel writes the row itself.
// With several areas selected, a field shows the value they all share (blank
// when they differ), and a value typed there goes into all of them as one
// step; a field left blank keeps each area's own value.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <array>
#include <functional>

#include "areas/change_event.h"
#include "areas/entry_fields.h"

namespace navareo {

class map_document;

// A field of the panel: Escape restores, and is not passed on while it did.
class panel_field : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> on_escape;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class area_panel : public QWidget {
 public:
  // document must outlive the panel.
  area_panel(map_document& document, QWidget* parent);

  // A change was refused; the text says why (the window's status bar shows it).
  std::function<void(const QString&)> on_refused;
  // Escape in a field that holds the area's value: the keyboard goes back to the map.
  std::function<void()> on_done;

  panel_field* edit(field f) const { return edits_[static_cast<std::size_t>(f)]; }
  // The fields take the selected row's values (a field being edited keeps its text).
  void show_selection();

 private:
  void apply(field f);
  void restore(field f);
  void escape(field f);
  QString value_of(field f) const;

  map_document& document_;
  subscription subscription_;
  std::array<panel_field*, 6> edits_{};
  bool pending_ = false;
};

}  // namespace navareo
