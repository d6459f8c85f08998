// Pieces of the controls' look: the "Arial" that the buttons, the window and
// its About and help tabs are set in, and what TKPX_edit and TKPX_caretmemo
// share: their text alignment setting, the thin sunken edge of their flat
// look, and the style that lets a field hide Qt's own text caret while it
// paints a bitmap caret instead.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QProxyStyle>

class QPainter;
class QRect;

namespace navareo {

// "Arial" at pixel_size pixels (the layout's point sizes at 96 dpi: 8 points
// are 11 pixels), bold or not.
QFont arial_font(int pixel_size, bool bold = false);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

Qt::Alignment horizontal_alignment(TAlignment alignment);

// One-pixel sunken edge on the outermost pixels of rect: shadow on the top
// and left, highlight on the bottom and right. On a scaled desktop the lines
// are device_line_width device pixels wide on every side.
void draw_static_edge(QPainter& painter, const QRect& rect);

// The picture caret with its top-left corner at a logical point: at a scaled
// desktop each of its pixels covers the device pixels of device_edge (sharp,
// never blended), and a picture made for the device's ratio is used as it is.
void draw_input_caret(QPainter& painter, QPoint at, const QImage& caret);
// The logical size the caret covers.
QSize input_caret_size(const QImage& caret);

// Answers a text-cursor width of 0 while hide_caret is set; everything else
// comes from the application's style.
class caret_style : public QProxyStyle {
 public:
  bool hide_caret = false;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace navareo
