// The map as the large map window and navareo-cli render draw it, on QtGui
// alone: the blocks of block_raster, the areas' names with their halo, and
// the selected area's outline. The window keeps a layer and the names' shapes
// from paint to paint; render draws a whole map at once with draw_whole_map.
// Both go through the same functions, so they give the same pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "mapview/block_raster.h"
#include "mapview/name_halo.h"
#include "mapview/overlay.h"

class QPainter;

namespace navareo {

// The font of the names on the map, the same on every desktop.
QFont map_name_font();

// Where an area shows on the screen: its blocks on the grid, or one pixel
// where it starts when it covers none.
QRect area_on_screen(const zoom_view& view, const rect_values& r);

// The selected area's outline: two pixels wide, on the inside of screen.
void draw_selection_outline(QPainter& p, const QRect& screen, const QColor& colour);

// The blocks of target (32-bit, premultiplied or opaque) where view puts the
// map, as draw_blocks draws them.
void draw_blocks(QImage& target, const zoom_view& view, const QRect& box, const block_range& blocks,
                 const block_look& look);
// The picture in the premultiplied 32-bit format block_look reads (itself
// when it is in it already), and its rows.
QImage premultiplied_picture(const QImage& picture);
const_pixel_rows picture_rows(const QImage& premultiplied);

// The names of the areas over the map, in map_name_font and the areas'
// colour. A name goes inside the visible part of its area when there is room
// for a line of it, so that a zoomed-in view still names what it shows;
// names that start at one place go one below the other, and a name that
// would fall on one already drawn is left out, so earlier areas (which win
// the blocks they share) keep theirs readable. The shapes of the names drawn
// are kept for the next paint.
class map_names {
 public:
  // boxes: the areas in priority order; name(i) the text of boxes[i]. Only
  // names whose pixels meet clip are drawn; the places of the others count
  // all the same.
  void paint(QPainter& p, const zoom_view& view, const QRect& clip, std::span<const grid_box> boxes,
             const std::function<QString(std::size_t)>& name, const QColor& colour);
  // The name of box i changed.
  void forget(std::size_t i);
  // Every name may have changed; count boxes from now on.
  void forget_all(std::size_t count);

 private:
  struct name_text {
    QString text;
    int shaped_width = -1;  // as last shaped: -1 whole, else cut to fit this width
    shaped_text shaped;
  };
  std::vector<int> widths_;  // per box, in pixels of the font; -1 not measured yet
  std::unordered_map<std::size_t, name_text> texts_;
  std::vector<std::uint16_t> names_at_;  // kept to spare an allocation a paint
};

// Whether an area of box can ever hold a name at this zoom: the window and
// render look up names only for those.
bool has_name_room(const grid_box& box, int zoom);

// A whole map at zoom pixels a block, as the map window shows it with the
// map in full view.
struct whole_map {
  const QImage* picture = nullptr;
  const block_outlines* outlines = nullptr;  // every area's
  const std::vector<argb>* wash = nullptr;   // coverage_wash, or nothing
  rgb_colour area_colour = default_area_colour;
  QColor background;
  // The boxes that may be named and their names, in table order.
  std::span<const grid_box> named;
  std::function<QString(std::size_t)> name;
};
QImage draw_whole_map(const whole_map& map, int zoom);

}  // namespace navareo
