#include "field_look.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QRect>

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
  const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
  painter.fillRect(QRect(l, t, rect.width(), 1), shadow);
  painter.fillRect(QRect(l, t, 1, rect.height()), shadow);
  painter.fillRect(QRect(l + 1, b, rect.width() - 1, 1), light);
  painter.fillRect(QRect(r, t + 1, 1, rect.height() - 1), light);
}

int caret_style::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_TextCursorWidth && hide_caret) return 0;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace navareo
