// The large map window, "Navareo — map": a second, resizable view of the
// map document (its picture, rows, selection and colours) at 1 to 32 pixels a
// block, beside the main window, and a workplace of its own: a menu bar of
// the file and edit commands, the selected area's properties and the list of
// all areas. It changes the document only through the document's commands,
// so both windows, the unsaved-changes state and the table always agree, and
// it follows every change the document announces.
//
// This file is the window: the canvas in the middle (map_canvas), the panel
// (area_panel) and the area list (area_list_model) beside it, the list of
// problems in a dock (problems_view), the status line below. The file commands go to map_window_actions,
// which the program carries out as the main window does.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/map_window_factory.h"
#include "document/document_change.h"
#include "mapview/zoom_view.h"

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMenuBar;
class QStatusBar;

namespace navareo {

class area_list_model;
class area_panel;
class map_canvas;
class map_document;
class problems_view;

class map_window : public QWidget {
 public:
  map_window(map_document& document, map_window_actions actions);
  ~map_window() override;

  map_canvas* canvas() const { return canvas_; }
  area_panel* panel() const { return panel_; }
  QListView* area_list() const { return area_list_; }
  area_list_model* list_model() const { return list_model_; }
  QLineEdit* filter_box() const { return filter_; }
  QMenuBar* menu_bar() const { return menu_bar_; }
  QStatusBar* status_bar() const { return status_; }
  QLabel* block_label() const { return block_label_; }
  QLabel* zoom_label() const { return zoom_label_; }
  QLabel* coverage_label() const { return coverage_label_; }
  problems_view* problems() const { return problems_; }
  QLabel* problems_label() const { return problems_label_; }

  void update_status();
  void show_hover(std::optional<block_point> block);
  // The areas under the pointer as the list marks them: "row 1  Big", the
  // first followed by "(has priority)".
  QStringList pointer_row_texts() const;
  // The menu of a right-click at a viewport point of the map: one entry per
  // area under it, in priority order; an entry's data is its row.
  std::unique_ptr<QMenu> areas_menu_at(QPoint viewport_point);

  // Page Up / Page Down / Home / End: the selected area one up, one down, to
  // the top or the bottom of the priority order.
  void raise_selected();
  void lower_selected();
  void selected_to_top();
  void selected_to_bottom();
  // File > Open: the document's open, with the file dialog over this window.
  void open_map();
  // Edit > Cover gaps: the document's command, its message in the status line.
  void cover_gaps();

  // Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+D: the selected areas to the system
  // clipboard; cut (copied, then deleted as one step); the clipboard's areas
  // put in after the last selected one; copies of the selected areas put in
  // after them. Pasted and duplicated areas are selected, one undo step. A
  // refusal is said in the status line. While one of the window's text fields
  // has the focus, the keys act on its text instead.
  void copy_areas();
  void cut_areas();
  void paste_areas();
  void duplicate_areas();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void document_changed(const document_change& change);
  // The panel, the filter and the area list beside the map.
  QWidget* build_side();
  void bind_area_list();
  // The status line, and the map with side beside it in the dock area of the Problems list.
  QWidget* build_docks(QWidget* side);
  void build_menus();
  void build_view_menus();
  QAction* add_action(QMenu* menu, const QString& text, const QList<QKeySequence>& keys,
                      std::function<void()> fn);
  void mirror_selection();
  void show_keys();
  // A text field of this window has the keyboard focus (the panel's, the filter).
  bool text_field_has_focus() const;
  void show_title();
  // Puts the selected areas on the clipboard; false, said in the status line, when they cannot be.
  bool copy_selected_areas();

  map_document& document_;
  map_window_actions actions_;
  subscription subscription_;
  bool status_pending_ = false;
  bool pan_pending_ = false;
  bool syncing_ = false;
  map_canvas* canvas_ = nullptr;
  area_panel* panel_ = nullptr;
  QListView* area_list_ = nullptr;
  area_list_model* list_model_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QMenuBar* menu_bar_ = nullptr;
  QStatusBar* status_ = nullptr;
  QLabel* block_label_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QLabel* coverage_label_ = nullptr;
  problems_view* problems_ = nullptr;
  QLabel* problems_label_ = nullptr;
};

}  // namespace navareo
