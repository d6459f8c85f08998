// The overlay PaintBox1: a transparent 256 by 256 widget lying over the map
// image. It paints the areas' outlines (paint_overlay) and the rubber band of
// a drag, and hands the pointer events to the window's handlers through hooks.
// The window creates it over Traw_Image and wires the hooks; a "full redraw"
// of the map box is repaint() of this widget (Qt paints the picture under a
// widget that is not opaque first).
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "areas/area_table.h"
#include "base/failure_reporter.h"
#include "format/editor_state.h"
#include "mapview/overlay.h"

namespace navareo {

class overlay_box : public QWidget, public failure_route {
 public:
  // table and state (for `loading`) must outlive the widget.
  overlay_box(const area_table& table, const editor_state& state, QWidget* parent = nullptr);

  // Where the two outline colours come from (the window's swatches). Unset:
  // lime and red.
  std::function<QColor()> area_colour;
  std::function<QColor()> selection_colour;
  // The rows' numbers already read, per row (paint_overlay's known); unset
  // or null: the paint reads every row itself.
  std::function<const rect_list*()> known_areas;
  // The union of every row's outline when each row reads (paint_overlay's
  // all); unset or null: the paint gathers it.
  std::function<const outline_union*()> all_outlines;

  // Pointer events as delivered, in box coordinates. Moves are reported also
  // without a button held; while a button is held the positions may lie
  // outside the box. A hook that throws is caught; its message goes to the
  // window's failure reporter (failure_route).
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
  std::function<void(Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;

  // The rubber band, drawn in the selection colour over the outlines until it
  // is cleared. Setting it does not redraw; the caller asks for the redraw.
  void set_rubber_band(std::optional<area_rect> band) { rubber_band_ = band; }
  const std::optional<area_rect>& rubber_band() const { return rubber_band_; }

  // A failure of the paint pass never leaves paintEvent; it goes to the
  // window's failure reporter (failure_route) by one path. redraw() paints at
  // once and reports the failure before it returns, under the silence rules
  // of its caller; a paint the platform started on its own reports it once
  // the event loop runs again.
  void redraw();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void report_failure();
  // The block under a pointer position; on a scaled desktop the one whose
  // device pixels, as painted, hold it.
  QPoint block_of(QPointF position) const;

  const area_table& table_;
  const editor_state& state_;
  std::optional<area_rect> rubber_band_;
  std::optional<std::string> failure_;
};

}  // namespace navareo
