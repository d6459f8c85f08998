// Painting in whole device pixels. At a device pixel ratio other than 1 (a
// scaled desktop: 150 %, 200 %) Qt scales every logical pixel, so a 1-pixel
// line may land on one device pixel or two depending on where the widget
// stands, and a picture painted at its logical size is stretched. The
// controls and the map column that are drawn pixel by pixel use these helpers
// to draw straight into the device pixels their widget covers instead.
// Used by TGlyxbtn, TKPX_edit, TKPX_caretmemo, Traw_Image and overlay_box.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstdint>

class QPainter;

namespace navareo {

// The device pixels of a widget's rectangle as Qt's own fills cover them.
struct device_frame {
  qreal ratio = 1;  // device pixels a logical pixel
  QPoint origin;    // the widget's top-left device pixel, in the painter's device
  QSize size;       // device pixels across and down
  // The width of a line that is one logical pixel wide: the same everywhere,
  // one device pixel at ratios below 2.
  int line = 1;
};

// The frame of a logical_size rectangle at the painter's origin, read from
// the painter's device transform (a scale and a translation).
device_frame device_frame_of(const QPainter& painter, QSize logical_size);

// Sets the painter's world transform so that one unit is one device pixel and
// (0, 0) is the frame's origin. Clipping stays as it was.
void paint_in_device_pixels(QPainter& painter, const device_frame& frame);

// Where the device pixels of logical pixel k start, counted from the frame's
// origin: logical pixel k covers device pixels device_edge(k) up to, not
// including, device_edge(k + 1). A picture scaled this way and a line drawn
// on these edges agree pixel for pixel.
int device_edge(std::int64_t k, qreal ratio);

// The logical pixel whose device pixels (device_edge) hold device pixel c.
std::int64_t logical_of_device(std::int64_t c, qreal ratio);

// The line width of device_frame::line at this ratio.
int device_line_width(qreal ratio);

// The picture enlarged (or shrunk) so that each of its pixels covers the
// device pixels of device_edge, without any blending. Ratio 1: the picture.
QImage scale_to_device(const QImage& picture, qreal ratio);

}  // namespace navareo
