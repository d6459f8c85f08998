#include "mapview/name_halo.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <limits>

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

shaped_text shape_text(const QString& text, const QFont& font, QPaintDevice* device) {
  // Shaping the text is most of what drawing it costs, and the halo draws it
  // nine times: shaped once, its glyphs are drawn at each place, with the
  // very pixels drawText gives. A text that is more than one plain line
  // (control characters, line or paragraph separators) is left to drawText,
  // which lays such characters out its own way.
  shaped_text out;
  out.text = text;
  out.plain = std::none_of(text.begin(), text.end(), [](QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
  });
  if (!out.plain) return out;
  QTextLayout layout(text, font, device);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return out;
  }
  line.setLineWidth(std::numeric_limits<int>::max() / 4);
  layout.endLayout();
  out.runs = layout.glyphRuns();
  out.ascent = line.ascent();
  return out;
}

void draw_haloed_text(QPainter& painter, QPointF baseline, const shaped_text& text, const QColor& colour) {
  if (!text.plain) {
    with_halo(painter, colour, [&](QPointF d) { painter.drawText(baseline + d, text.text); });
    return;
  }
  const QPointF origin = baseline - QPointF(0, text.ascent);
  with_halo(painter, colour, [&](QPointF d) {
    for (const QGlyphRun& run : text.runs) painter.drawGlyphRun(origin + d, run);
  });
}

void draw_haloed_text(QPainter& painter, QPointF baseline, const QString& text, const QColor& colour) {
  draw_haloed_text(painter, baseline, shape_text(text, painter.font(), painter.device()), colour);
}

void draw_haloed_text(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                      const QColor& colour) {
  with_halo(painter, colour, [&](QPointF d) { painter.drawText(rect.translated(d), flags, text); });
}

}  // namespace navareo
