// Area names written over the map with a thin halo: the text is ringed by a
// one-pixel line in a colour that contrasts with its own (black around light
// text, white around dark), so a name reads over any picture, the park's
// green and the coverage hatching included. Used by the large map window and
// navareo-cli render --names; QtGui only, so the command line draws it
// without a display.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace navareo {

// Black for a light colour, white for a dark one.
QColor halo_colour(const QColor& text);

// The text with its baseline starting at `baseline`, in the painter's font.
void draw_haloed_text(QPainter& painter, QPointF baseline, const QString& text, const QColor& colour);
// The text placed in a rectangle by Qt's alignment flags.
void draw_haloed_text(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                      const QColor& colour);

}  // namespace navareo
