#include "mapview/name_halo.h"

#include <QPainter>
#include <array>

namespace navareo {
namespace {

// The eight neighbours of a pixel: the halo is the text drawn at each of
// them, which keeps the glyphs' own hinting (a stroked outline would not).
constexpr std::array<QPointF, 8> around{QPointF(-1, -1), QPointF(0, -1), QPointF(1, -1), QPointF(-1, 0),
                                        QPointF(1, 0),   QPointF(-1, 1), QPointF(0, 1),  QPointF(1, 1)};

template <typename Draw>
void with_halo(QPainter& painter, const QColor& colour, Draw draw) {
  painter.save();
  painter.setPen(halo_colour(colour));
  for (const QPointF& d : around) draw(d);
  painter.setPen(colour);
  draw(QPointF(0, 0));
  painter.restore();
}

}  // namespace

QColor halo_colour(const QColor& text) {
  // Relative luminance weights (ITU-R BT.709) of the colour as shown.
  const QColor c = text.toRgb();
  const double luminance = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
  return luminance > 0.5 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

void draw_haloed_text(QPainter& painter, QPointF baseline, const QString& text, const QColor& colour) {
  with_halo(painter, colour, [&](QPointF d) { painter.drawText(baseline + d, text); });
}

void draw_haloed_text(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                      const QColor& colour) {
  with_halo(painter, colour, [&](QPointF d) { painter.drawText(rect.translated(d), flags, text); });
}

}  // namespace navareo
