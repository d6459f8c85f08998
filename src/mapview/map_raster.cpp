#include "mapview/map_raster.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "mapview/label_spots.h"

namespace navareo {
namespace {

QRect to_qrect(const screen_rect& s) {
  return QRect(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.w), static_cast<int>(s.h));
}

// The blocks under a part of the screen, cut to the grid.
block_range blocks_under(const zoom_view& view, const QRect& part) {
  const block_point a = block_at(view, part.left(), part.top());
  const block_point b = block_at(view, part.right(), part.bottom());
  const auto on_grid = [](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, grid_size); };
  return {on_grid(a.x), on_grid(a.y), on_grid(b.x + 1), on_grid(b.y + 1)};
}

// Fewer pixels than these across or down the visible part of an area leave
// no room for a name (beside the text's height and the margins).
constexpr int least_name_width = 24;
constexpr int name_margin_x = 3, name_margin_y = 2;

int name_line_height() {
  static const int height = QFontMetrics(map_name_font()).height();
  return height;
}

}  // namespace

QFont map_name_font() {
  // A desktop's usual text size; the cost of a paint follows the names that
  // fit, and a smaller font fits many more of them.
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(13);
  return f;
}

QRect area_on_screen(const zoom_view& view, const rect_values& r) {
  const grid_box b = grid_box_of(r, false);
  if (!b.on_grid()) {
    const screen_rect s = blocks_on_screen(view, r.left, r.top, r.left + 1, r.top + 1);
    return QRect(static_cast<int>(s.x), static_cast<int>(s.y), 1, 1);
  }
  return to_qrect(blocks_on_screen(view, b.x1, b.y1, b.x2, b.y2));
}

void draw_selection_outline(QPainter& p, const QRect& screen, const QColor& colour) {
  // Filled strips rather than a 2-pixel pen, which leaves out corner pixels.
  const int across = std::min(2, screen.width()), down = std::min(2, screen.height());
  const int x = screen.x(), y = screen.y(), w = screen.width(), h = screen.height();
  p.fillRect(QRect(x, y, w, down), colour);
  p.fillRect(QRect(x, y + h - down, w, down), colour);
  p.fillRect(QRect(x, y, across, h), colour);
  p.fillRect(QRect(x + w - across, y, across, h), colour);
}

QImage premultiplied_picture(const QImage& picture) {
  if (picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_RGB32)
    return picture;
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const_pixel_rows picture_rows(const QImage& premultiplied) {
  return {reinterpret_cast<const argb*>(premultiplied.constBits()),
          static_cast<std::size_t>(premultiplied.bytesPerLine()) / sizeof(argb), premultiplied.width(),
          premultiplied.height()};
}

void draw_blocks(QImage& target, const zoom_view& view, const QRect& box, const block_range& blocks,
                 const block_look& look) {
  // The rows found once: scanLine() checks for sharing on every call.
  const pixel_rows rows{reinterpret_cast<argb*>(target.bits()),
                        static_cast<std::size_t>(target.bytesPerLine()) / sizeof(argb), target.width(),
                        target.height()};
  draw_blocks(rows, view, screen_rect{box.x(), box.y(), box.width(), box.height()}, blocks, look);
}

bool has_name_room(const grid_box& box, int zoom) {
  return box.on_grid() && (box.x2 - box.x1) * std::int64_t{zoom} >= least_name_width &&
         (box.y2 - box.y1) * std::int64_t{zoom} >= name_line_height() + 2 * name_margin_y;
}

void map_names::forget(std::size_t i) {
  texts_.erase(i);
  if (i < widths_.size()) widths_[i] = -1;
}

void map_names::forget_all(std::size_t count) {
  texts_.clear();
  widths_.assign(count, -1);
}

void map_names::paint(QPainter& p, const zoom_view& view, const QRect& clip, std::span<const grid_box> boxes,
                      const std::function<QString(std::size_t)>& name, const QColor& colour) {
  const block_range blocks = blocks_under(view, clip);
  if (blocks.x1 >= blocks.x2 || blocks.y1 >= blocks.y2) return;
  p.save();
  p.setFont(map_name_font());
  const QFontMetrics metrics(p.font());
  const int text_height = metrics.height();
  if (widths_.size() != boxes.size()) forget_all(boxes.size());
  // Only the names drawn are kept as texts; they are few, but a long
  // session must not gather every row's.
  if (texts_.size() > 16384) texts_.clear();
  // How many names already start at each place. A place is a corner of the
  // visible part of an area; at a whole zoom each block edge has a screen
  // position of its own, so a place is known by the blocks of the area's
  // left and top edges, or 0 where the edge lies at or before the view's.
  constexpr std::size_t places = grid_size + 1;
  names_at_.assign(places * places, 0);
  const std::int64_t view_w = view.width, view_h = view.height;
  label_spots taken(0, view_h, view_w);
  const std::int64_t zoom = view.zoom, ox = view.origin_x(), oy = view.origin_y();
  // Every area is looked at, so what is done for each must be little: the
  // visible part in whole numbers, and a name whose first pixel is already
  // under another is given up before it is measured.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const grid_box& g = boxes[i];
    if (!g.on_grid() || g.x2 <= blocks.x1 || g.x1 >= blocks.x2 || g.y2 <= blocks.y1 || g.y1 >= blocks.y2)
      continue;
    const std::int64_t sx = ox + g.x1 * zoom, sy = oy + g.y1 * zoom;
    const std::int64_t seen_x = std::max<std::int64_t>(sx, 0), seen_y = std::max<std::int64_t>(sy, 0);
    const std::int64_t seen_w = std::min<std::int64_t>(ox + g.x2 * zoom, view_w) - seen_x;
    const std::int64_t seen_h = std::min<std::int64_t>(oy + g.y2 * zoom, view_h) - seen_y;
    if (seen_w < least_name_width || seen_h < text_height + 2 * name_margin_y) continue;
    const auto place_x = sx <= 0 ? 0 : static_cast<std::size_t>(g.x1) + 1;
    const auto place_y = sy <= 0 ? 0 : static_cast<std::size_t>(g.y1) + 1;
    // Held at its largest: so many lines below a place are far past any view.
    std::uint16_t& at_place = names_at_[place_y * places + place_x];
    const int line = at_place;
    if (at_place < 0xFFFF) ++at_place;
    const std::int64_t inside_x = seen_x + name_margin_x,
                       inside_y = seen_y + name_margin_y + line * text_height;
    const std::int64_t inside_w = seen_w - 2 * name_margin_x;
    const std::int64_t inside_h = seen_h - 2 * name_margin_y - std::int64_t{line} * text_height;
    if (inside_h < text_height || taken.taken_at(inside_x, inside_y)) continue;
    int& measured = widths_[i];
    if (measured < 0) measured = metrics.horizontalAdvance(name(i));
    const int width = static_cast<int>(std::min<std::int64_t>(measured, inside_w));
    const QRect label(static_cast<int>(inside_x), static_cast<int>(inside_y), width + 1, text_height);
    if (width <= 0 || !taken.take({label.x(), label.y(), label.width(), label.height()}) ||
        !label.intersects(clip))
      continue;
    name_text& text = texts_[i];
    if (text.text.isNull()) text.text = name(i);
    // Shaped once for the width it is shown at, whole or cut.
    const int shown_width = measured <= inside_w ? -1 : static_cast<int>(inside_w);
    if (text.shaped_width != shown_width || text.shaped.text.isNull()) {
      const QString shown =
          shown_width < 0 ? text.text : metrics.elidedText(text.text, Qt::ElideRight, shown_width);
      text.shaped = shape_text(shown, p.font(), p.device());
      text.shaped_width = shown_width;
    }
    if (text.shaped.text.isEmpty()) continue;
    const QPoint baseline(static_cast<int>(inside_x), static_cast<int>(inside_y) + metrics.ascent());
    draw_haloed_text(p, baseline, text.shaped, colour);
  }
  p.restore();
}

QImage draw_whole_map(const whole_map& map, int zoom) {
  const int side = grid_size * zoom;
  QImage image(side, side, QImage::Format_RGB32);
  zoom_view view;
  view.zoom = zoom;
  view.width = view.height = side;
  const QImage picture = premultiplied_picture(*map.picture);
  const block_look look{picture_rows(picture), map.wash, map.outlines, 0xFF000000u | map.area_colour,
                        0xFF000000u | map.background.rgb()};
  draw_blocks(image, view, image.rect(), block_range{0, 0, grid_size, grid_size}, look);
  if (!map.named.empty()) {
    QPainter p(&image);
    map_names().paint(p, view, image.rect(), map.named, map.name, QColor::fromRgb(map.area_colour));
  }
  return image;
}

}  // namespace navareo
