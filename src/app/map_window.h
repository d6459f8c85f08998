// The large map window, "Navareo — map": a second, resizable view of the
// map document (its picture, rows, selection and colours) at 1 to 32 pixels a
// block, beside the main window. It changes the document only through the
// document's commands, so both windows, the unsaved-changes state and the
// table always agree, and it follows every change the document announces.
//
// This file is the window: the canvas in the middle (map_canvas), the list
// of the areas under the pointer beside it and the status line below.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "areas/change_event.h"
#include "mapview/zoom_view.h"

class QLabel;
class QListWidget;

namespace navareo {

class map_canvas;
class map_document;

class map_window : public QWidget {
 public:
  // show_main_window: Ctrl+M, back to the main window.
  map_window(map_document& document, std::function<void()> show_main_window);

  map_canvas* canvas() const { return canvas_; }
  QListWidget* hover_list() const { return hover_list_; }
  QLabel* block_label() const { return block_label_; }
  QLabel* zoom_label() const { return zoom_label_; }
  QLabel* coverage_label() const { return coverage_label_; }

  void update_status();
  void show_hover(std::optional<block_point> block);

 private:
  void document_changed(const table_change& change);

  map_document& document_;
  std::function<void()> show_main_window_;
  table_subscription subscription_;
  bool status_pending_ = false;
  map_canvas* canvas_ = nullptr;
  QListWidget* hover_list_ = nullptr;
  QLabel* block_label_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QLabel* coverage_label_ = nullptr;
};

}  // namespace navareo
