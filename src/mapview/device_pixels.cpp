#include "mapview/device_pixels.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace navareo {
namespace {

// Ratios come from the desktop as decimals (1.25, 1.5); a product such as
// 3 * 1.1 must not fall just short of a whole number.
constexpr qreal slack = 1e-6;

}  // namespace

device_frame device_frame_of(const QPainter& painter, QSize logical_size) {
  const QTransform t = painter.deviceTransform();
  device_frame f;
  f.ratio = std::max<qreal>(t.m11(), slack);
  f.line = device_line_width(f.ratio);
  // Qt's aliased fills round both edges, so the widget's rectangle covers
  // the device pixels from the rounded start up to the rounded end.
  const QPointF start = t.map(QPointF(0, 0));
  const QPointF end = t.map(QPointF(logical_size.width(), logical_size.height()));
  f.origin = QPoint(qRound(start.x()), qRound(start.y()));
  f.size = QSize(qRound(end.x()) - f.origin.x(), qRound(end.y()) - f.origin.y());
  return f;
}

void paint_in_device_pixels(QPainter& painter, const device_frame& frame) {
  // world * rest = device; the new world makes the whole map a translation.
  const QTransform rest = painter.worldTransform().inverted() * painter.deviceTransform();
  painter.setWorldTransform(QTransform::fromTranslate(frame.origin.x(), frame.origin.y()) * rest.inverted());
}

int device_edge(std::int64_t k, qreal ratio) {
  return static_cast<int>(std::floor(static_cast<qreal>(k) * ratio + slack));
}

std::int64_t logical_of_device(std::int64_t c, qreal ratio) {
  // device_edge(k) <= c < device_edge(k + 1) holds for k * ratio < c + 1 <= (k + 1) * ratio.
  return static_cast<std::int64_t>(std::ceil(static_cast<qreal>(c + 1) / ratio - slack)) - 1;
}

int device_line_width(qreal ratio) { return std::max(1, static_cast<int>(std::floor(ratio + slack))); }

QImage scale_to_device(const QImage& picture, qreal ratio) {
  if (picture.isNull() || std::abs(ratio - 1) < slack) return picture;
  const QImage src = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                       : QImage::Format_RGB32);
  const int w = device_edge(src.width(), ratio), h = device_edge(src.height(), ratio);
  if (w <= 0 || h <= 0) return {};
  QImage out(w, h, src.format());
  // The source column of each device column, and likewise for rows.
  std::vector<int> column(static_cast<std::size_t>(w)), row(static_cast<std::size_t>(h));
  for (int k = 0; k < src.width(); ++k)
    for (int c = device_edge(k, ratio); c < device_edge(k + 1, ratio); ++c)
      column[static_cast<std::size_t>(c)] = k;
  for (int k = 0; k < src.height(); ++k)
    for (int r = device_edge(k, ratio); r < device_edge(k + 1, ratio); ++r)
      row[static_cast<std::size_t>(r)] = k;
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(row[static_cast<std::size_t>(y)]));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = in[column[static_cast<std::size_t>(x)]];
  }
  return out;
}

}  // namespace navareo
