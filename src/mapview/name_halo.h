// Area names written over the map with a thin halo: the text is ringed by a
// one-pixel line in a colour that contrasts with its own (black around light
// text, white around dark), so a name reads over any picture, the park's
// green and the coverage tint included. Used by the large map window and
// navareo-cli render --names; QtGui only, so the command line draws it
// without a display.
#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QPaintDevice;
class QFont;

namespace navareo {

// Black for a light colour, white for a dark one.
QColor halo_colour(const QColor& text);

// The text with its baseline starting at `baseline`, in the painter's font.
void draw_haloed_text(QPainter& painter, QPointF baseline, const QString& text, const QColor& colour);

// A text shaped once in a font, to be drawn with its halo again and again
// (the map window draws the same names on every paint).
struct shaped_text {
  QString text;
  QList<QGlyphRun> runs;
  qreal ascent = 0;
  bool plain = true;  // one plain line: drawn from runs; else by drawText
};
shaped_text shape_text(const QString& text, const QFont& font, QPaintDevice* device);
// Draws it as draw_haloed_text draws its text, in the font it was shaped in.
void draw_haloed_text(QPainter& painter, QPointF baseline, const shaped_text& text, const QColor& colour);
// The text placed in a rectangle by Qt's alignment flags.
void draw_haloed_text(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                      const QColor& colour);

}  // namespace navareo
