/*
 * Supplies the controls' font and alignment and paints their edge and caret. Both painting
 * functions move the origin to the target's corner, take the device frame there and then draw in
 * device pixels, between save and restore so that the caller's painter comes back unchanged.
 * caret_style works apart from them, through the style's metrics.
 */
#include "controls/field_look.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QRect>

#include "mapview/device_pixels.h"

namespace navareo {

QFont arial_font(int pixel_size, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixel_size);
  f.setBold(bold);
  return f;
}

Qt::Alignment horizontal_alignment(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return Qt::AlignRight;
    case taCenter:
      return Qt::AlignHCenter;
    case taLeftJustify:
      break;
  }
  return Qt::AlignLeft;
}

void draw_static_edge(QPainter& painter, const QRect& rect) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  const QPalette pal = QApplication::palette();
  const QColor shadow = pal.color(QPalette::Dark);
  const QColor light = pal.color(QPalette::Light);
  painter.save();
  painter.translate(rect.topLeft());
  const device_frame f = device_frame_of(painter, rect.size());
  paint_in_device_pixels(painter, f);
  const int t = f.line, w = f.size.width(), h = f.size.height();
  painter.fillRect(QRect(0, 0, w, t), shadow);
  painter.fillRect(QRect(0, 0, t, h), shadow);
  // The light strips start at t, which leaves the top-right and bottom-left corners in shadow:
  // with w 50, h 18 and t 1, this one covers x 1 to 49 at y 17.
  painter.fillRect(QRect(t, h - t, w - t, t), light);
  painter.fillRect(QRect(w - t, t, t, h - t), light);
  painter.restore();
}

QSize input_caret_size(const QImage& caret) { return caret.deviceIndependentSize().toSize(); }

void draw_input_caret(QPainter& painter, QPoint at, const QImage& caret) {
  if (caret.isNull()) return;
  painter.save();
  painter.translate(at);
  const device_frame f = device_frame_of(painter, input_caret_size(caret));
  paint_in_device_pixels(painter, f);
  QImage pixels = caret;
  if (!qFuzzyCompare(caret.devicePixelRatio(), f.ratio)) {
    // Cleared first so that the scaling works on the picture's own pixels.
    pixels.setDevicePixelRatio(1);
    pixels = caret.devicePixelRatio() == 1
                 ? scale_to_device(pixels, f.ratio)
                 : pixels.scaled(f.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // At ratio 1 each image pixel fills one painter unit, here a device pixel; a ratio of 2 would
  // draw it at half size.
  pixels.setDevicePixelRatio(1);
  painter.drawImage(0, 0, pixels);
  painter.restore();
}

int caret_style::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_TextCursorWidth && hide_caret) return 0;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace navareo
