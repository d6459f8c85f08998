// The map view's drawing on QtGui alone (no widgets, no display): raw bitmaps
// as QImages, picture files, and the overlay painted with a QPainter. Used by
// Traw_Image and the overlay widget, and by navareo-cli render.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <string>

#include "areas/area_table.h"
#include "mapview/overlay.h"
#include "mapview/raw_image.h"

namespace navareo {

// The colour tables of the indexed formats. The 16 colours are the classic
// VGA ones, white last; the 256-colour halftone table is a 3-3-2 colour cube
// (red in the top three bits of the index, blue in the low two), so index 255
// is white too.
QList<QRgb> sixteen_colour_table();
QList<QRgb> halftone_colour_table();

// The bitmap as a picture, taking over its memory where Qt has the same row
// layout (1, 8, 15, 16, 24 and 32 bits); 4-bit rows are spread out to one
// index a byte. pfDevice gives a white 32-bit picture. The ignored fourth byte
// of 32-bit pixels is made opaque, and bit 15 of 15-bit pixels cleared, since
// Qt reads both. Throws "Out of memory" when Qt cannot hold the picture.
QImage to_qimage(raw_bitmap&& bitmap);

// Reads a picture file, its kind chosen by the file name's extension among
// those Qt reads (bmp, png, jpg, gif, ...). Throws std::runtime_error:
// "Cannot open file <path>" when there is no such file, "Unknown picture file
// extension (.<ext>)" for a kind Qt does not read, and "Cannot read picture
// <path>: <reason>" when the content is not a picture of that kind.
QImage load_picture(const std::string& path);

inline QColor to_qcolor(rgb_colour c) { return QColor::fromRgb(static_cast<QRgb>(c)); }
inline rgb_colour to_rgb_colour(const QColor& c) { return static_cast<rgb_colour>(c.rgb() & 0xFFFFFFu); }

// Paints outlines into a painter whose origin is the box's top-left corner,
// one pixel a block, with a solid 1-pixel line and no fill.
class qpainter_canvas : public overlay_canvas {
 public:
  explicit qpainter_canvas(QPainter& painter) : painter_(painter) {}
  void draw_outline(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                    rgb_colour colour) override;
  void draw_outlines(const outline_union& outlines, rgb_colour colour) override;

 private:
  QPainter& painter_;
};

// The map box as the window shows it: background, the picture unscaled from
// the top-left corner, then the overlay paint. 256 by 256, 32-bit.
// Throws the overlay's failures.
QImage render_map_box(const QImage& picture, const area_table& table, rgb_colour area_colour,
                      rgb_colour selection_colour, const QColor& background);
// The map box before the overlay: background and picture. navareo-cli render
// draws a map file's outlines over it as it reads them.
QImage map_box_picture(const QImage& picture, const QColor& background);

}  // namespace navareo
