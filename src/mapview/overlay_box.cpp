#include "mapview/overlay_box.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include "mapview/device_pixels.h"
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

// Outlines on a scaled desktop, painted in device pixels: a block covers the
// device pixels of device_edge, as the map picture's pixels do, and each side
// of an outline is a line of device_line_width pixels on the inner side of
// the block edge it follows, so every line has the same width wherever it is.
class device_canvas : public overlay_canvas {
 public:
  device_canvas(QPainter& painter, qreal ratio) : painter_(painter), ratio_(ratio) {
    const int box = device_edge(grid_size, ratio_);
    painter_.setClipRect(QRect(0, 0, box, box), Qt::IntersectClip);
  }
  void draw_outline(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                    rgb_colour colour) override {
    // Beyond one block outside the box every side is clipped away alike.
    const auto held = [](std::int64_t v) { return std::clamp<std::int64_t>(v, -1, grid_size + 1); };
    const int left = device_edge(held(std::min(x1, x2)), ratio_),
              right = device_edge(held(std::max(x1, x2)), ratio_);
    const int top = device_edge(held(std::min(y1, y2)), ratio_),
              bottom = device_edge(held(std::max(y1, y2)), ratio_);
    if (right <= left || bottom <= top) return;
    const int t = device_line_width(ratio_);
    const QColor c = to_qcolor(colour);
    painter_.fillRect(QRect(left, top, t, bottom - top), c);
    painter_.fillRect(QRect(right - t, top, t, bottom - top), c);
    painter_.fillRect(QRect(left, top, right - left, t), c);
    painter_.fillRect(QRect(left, bottom - t, right - left, t), c);
  }

  bool takes_outline_union() const override { return false; }

 private:
  QPainter& painter_;
  qreal ratio_;
};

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
    const device_frame frame = device_frame_of(painter, size());
    std::optional<qpainter_canvas> logical;
    std::optional<device_canvas> device;
    if (frame.ratio == 1) {
      logical.emplace(painter);
    } else {
      paint_in_device_pixels(painter, frame);
      device.emplace(painter, frame.ratio);
    }
    overlay_canvas& canvas = logical ? static_cast<overlay_canvas&>(*logical) : *device;
    const rgb_colour area = area_colour ? to_rgb_colour(area_colour()) : default_area_colour;
    const rgb_colour selection =
        selection_colour ? to_rgb_colour(selection_colour()) : default_selection_colour;
    const auto* known = !state_.loading && known_areas ? known_areas() : nullptr;
    const outline_union* all = !state_.loading && all_outlines ? all_outlines() : nullptr;
    paint_overlay(table_, state_.loading, area, selection, canvas, known, all);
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

QPoint overlay_box::block_of(QPointF position) const {
  const qreal ratio = devicePixelRatioF();
  if (ratio == 1) return QPoint(pixel_of(position.x()), pixel_of(position.y()));
  // The device pixel under the pointer, counted from the device pixel the
  // box's painting starts at (its position rounded, as Qt's fills round it).
  const QPointF start = mapTo(window(), QPointF(0, 0)) * ratio;
  const QPointF device = position * ratio + start - QPointF(qRound(start.x()), qRound(start.y()));
  const auto block = [ratio](double v) {
    const double held = std::clamp(std::floor(v), -1e9, 1e9);
    return static_cast<int>(logical_of_device(static_cast<std::int64_t>(held), ratio));
  };
  return QPoint(block(device.x()), block(device.y()));
}

void overlay_box::mousePressEvent(QMouseEvent* event) {
  const QPoint at = block_of(event->position());
  const int x = at.x(), y = at.y();
  if (OnMouseDown) run_reporting_failures([&] { OnMouseDown(event->button(), event->modifiers(), x, y); });
}

void overlay_box::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = block_of(event->position());
  const int x = at.x(), y = at.y();
  if (OnMouseMove) run_reporting_failures([&] { OnMouseMove(event->modifiers(), x, y); });
}

void overlay_box::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = block_of(event->position());
  const int x = at.x(), y = at.y();
  if (OnMouseUp) run_reporting_failures([&] { OnMouseUp(event->button(), event->modifiers(), x, y); });
}

}  // namespace navareo
