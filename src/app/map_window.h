// The large map window, "Navareo — map": a second, resizable view of the main
// window's map picture and area table at 1 to 32 pixels a block. It reads the
// table, the selection, the colours and the picture from the main window and
// changes them only through the main window's commands, so both windows,
// the unsaved-changes state and the table always agree.
//
// The geometry and the rules of every press, drag and key live in
// mapview/zoom_view; this file turns Qt events into those calls and paints.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "areas/zone_analysis.h"
#include "mapview/drag.h"
#include "mapview/zoom_view.h"

class QLabel;
class QPainter;
class QListWidget;

namespace navareo {

class TEditor;
class map_canvas;

class map_window : public QWidget {
 public:
  explicit map_window(TEditor& editor);

  // The table, the selection, the colours or the picture changed: redraw
  // from them. Cheap; the work waits for the next paint or hover.
  void refresh();

  map_canvas* canvas() const { return canvas_; }
  QListWidget* hover_list() const { return hover_list_; }
  QLabel* block_label() const { return block_label_; }
  QLabel* zoom_label() const { return zoom_label_; }
  QLabel* coverage_label() const { return coverage_label_; }

  void update_status();
  void show_hover(std::optional<block_point> block);

 private:
  TEditor& editor_;
  table_subscription table_subscription_;
  map_canvas* canvas_ = nullptr;
  QListWidget* hover_list_ = nullptr;
  QLabel* block_label_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QLabel* coverage_label_ = nullptr;
};

// The zoomable map: paints and takes the pointer and the keys.
class map_canvas : public QAbstractScrollArea {
 public:
  map_canvas(TEditor& editor, map_window& window);

  const zoom_view& view() const { return view_; }
  void set_zoom(int zoom);                            // about the viewport's centre
  void set_zoom_at(int zoom, QPoint viewport_point);  // keeping that point still
  void fit();                                         // Ctrl+0
  bool coverage_shown() const { return coverage_; }
  void set_coverage_shown(bool on);

  // The zone analysis of the current rows, brought up to date when needed:
  // every row's values (nothing for a row that does not read), the rows
  // under a block in priority order, whether a row wins no block though it
  // covers some, and the blocks in no area.
  const std::vector<std::optional<rect_values>>& areas();
  std::vector<int> rows_under(block_point block);
  bool hidden(int row);
  std::int64_t uncovered_blocks();

  void invalidate();
  // The viewport position of the centre of block (x, y), for tests and scripts.
  QPoint block_centre(int x, int y) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  // A quick second click (Alt+click cycling) is a press like any other.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void sync_scroll_bars();
  void select_row(int row);
  // Writes the area's four numbers into the row as one edit.
  void apply_values(int row, const rect_values& values);
  void finish_gesture(QPoint pos);
  std::optional<rect_values> gesture_values(QPoint pos) const;
  QRect screen_of(const rect_values& r) const;
  void update_area(const std::optional<rect_values>& a, const std::optional<rect_values>& b);
  void hover_at(QPoint pos);
  void paint_blocks(QPainter& p, const QRect& clip, const block_range& blocks, bool loading);

  TEditor& editor_;
  map_window& window_;
  zoom_view view_;
  bool coverage_ = false;
  bool fitted_once_ = false;

  bool dirty_ = true;
  zone_list zones_;
  coverage cover_;
  std::vector<std::optional<rect_values>> areas_;  // per row
  std::vector<int> zone_of_row_;                   // index into zones_.areas, -1 none
  std::vector<bool> hidden_;                       // per row
  QImage coverage_mask_;
  block_outlines outlines_;
  std::vector<QString> names_;    // per row, as shown
  std::vector<int> name_widths_;  // per row, in pixels of name_font_; -1 not measured yet
  QFont name_font_;
  QImage layer_;    // what paint_blocks draws, the viewport's size
  QImage picture_;  // the map picture, premultiplied
  qint64 picture_key_ = 0;

  // The gesture under way.
  gesture_kind gesture_ = gesture_kind::none;
  grip grip_ = grip::none;
  int gesture_row_ = -1;
  rect_values gesture_start_values_;
  block_point gesture_start_block_;
  std::optional<rect_values> preview_;
  drag_state create_;
  std::optional<area_rect> band_;
  bool space_held_ = false;
  bool panning_ = false;
  QPoint pan_from_;
  std::optional<block_point> hover_block_;
};

}  // namespace navareo
