#include "mapview/overlay_box.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include "mapview/raw_qimage.h"

namespace navareo {
namespace {

// Positions are whole pixels; a fractional one (scaled screens) belongs to the
// pixel it lies in.
int pixel_of(double v) {
  const double f = std::floor(v);
  if (f < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (f > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(f);
}

}  // namespace

overlay_box::overlay_box(const area_table& table, const editor_state& state, QWidget* parent)
    : QWidget(parent), table_(table), state_(state) {
  setFixedSize(grid_size, grid_size);
  setMouseTracking(true);
  // Transparent: whatever lies under the box shows through between the lines.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

void overlay_box::redraw() {
  repaint();
  report_failure();
}

void overlay_box::paintEvent(QPaintEvent*) {
  try {
    QPainter painter(this);
    qpainter_canvas canvas(painter);
    const rgb_colour area = area_colour ? to_rgb_colour(area_colour()) : default_area_colour;
    const rgb_colour selection =
        selection_colour ? to_rgb_colour(selection_colour()) : default_selection_colour;
    paint_overlay(table_, state_.loading, area, selection, canvas);
    if (rubber_band_)
      canvas.draw_outline(rubber_band_->x1, rubber_band_->y1, rubber_band_->x2, rubber_band_->y2, selection);
    return;
  } catch (const std::exception& e) {
    failure_ = e.what();
  } catch (...) {
    failure_ = "Unknown failure while drawing the areas";
  }
  // A paint inside redraw() is reported there; this is for the others.
  QMetaObject::invokeMethod(
      this, [this] { report_failure(); }, Qt::QueuedConnection);
}

void overlay_box::report_failure() {
  const auto failure = std::exchange(failure_, std::nullopt);
  if (!failure) return;
  run_reporting_failures([&] { throw std::runtime_error(*failure); });
}

void overlay_box::mousePressEvent(QMouseEvent* event) {
  const int x = pixel_of(event->position().x()), y = pixel_of(event->position().y());
  if (OnMouseDown) run_reporting_failures([&] { OnMouseDown(event->button(), event->modifiers(), x, y); });
}

void overlay_box::mouseMoveEvent(QMouseEvent* event) {
  const int x = pixel_of(event->position().x()), y = pixel_of(event->position().y());
  if (OnMouseMove) run_reporting_failures([&] { OnMouseMove(event->modifiers(), x, y); });
}

void overlay_box::mouseReleaseEvent(QMouseEvent* event) {
  const int x = pixel_of(event->position().x()), y = pixel_of(event->position().y());
  if (OnMouseUp) run_reporting_failures([&] { OnMouseUp(event->button(), event->modifiers(), x, y); });
}

}  // namespace navareo
