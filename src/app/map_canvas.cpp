#include "app/map_canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <exception>
#include <limits>

#include "areas/row_numbers.h"
#include "base/cp1250.h"
#include "base/flag_scope.h"
#include "document/map_document.h"
#include "mapview/label_spots.h"
#include "mapview/name_halo.h"

namespace navareo {

namespace {

std::int32_t to_int32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

QRect to_qrect(const screen_rect& s) {
  return QRect(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.w), static_cast<int>(s.h));
}

// An area's blocks on the grid, cut at its edge; nothing when none is left.
std::optional<block_range> on_grid(const rect_values& r) {
  const block_rect b = covered_blocks(r.left, r.top, r.width, r.height);
  if (b.empty()) return std::nullopt;
  return block_range{b.x_first, b.y_first, b.x_end, b.y_end};
}

// Around the map.
const QColor background(48, 48, 48);

}  // namespace

map_canvas::map_canvas(map_document& document, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document) {
  setFocusPolicy(Qt::StrongFocus);
  // No frame: the map starts at the window's left and top edge.
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  requests_ = document_.subscribe([this](const document_change& change) {
    if (const auto* show = std::get_if<show_blocks_request>(&change)) {
      if (show->show_coverage) set_coverage_shown(true);
      show_area(show->frame, show->zoom_out);
    }
  });
}

void map_canvas::invalidate() {
  dirty_ = true;
  viewport()->update();
}

const rect_list& map_canvas::areas() { return document_.analysis().areas; }

map_canvas::row_box map_canvas::box_of(const map_analysis& a, std::size_t row) {
  if (row >= a.areas.size() || !a.areas[row]) return {};
  const auto g = on_grid(*a.areas[row]);
  if (!g) return {};
  return {static_cast<std::uint16_t>(g->x1), static_cast<std::uint16_t>(g->y1),
          static_cast<std::uint16_t>(g->x2), static_cast<std::uint16_t>(g->y2),
          static_cast<bool>(a.hidden[row])};
}

block_outlines::area map_canvas::row_box::outline() const { return {block_range{x1, y1, x2, y2}, dashed}; }

void map_canvas::rebuild() {
  const map_analysis& a = document_.analysis();
  const auto rows = static_cast<std::size_t>(document_.table().count());
  if (a.whole != seen_whole_ || a.touched.size() < seen_touched_ || boxes_.size() != rows ||
      name_widths_.size() != rows) {
    rebuild_all(a);
  } else {
    for (std::size_t k = seen_touched_; k < a.touched.size(); ++k) {
      const auto row = static_cast<std::size_t>(a.touched[k]);
      if (row >= rows) continue;
      name_texts_.erase(static_cast<int>(row));
      name_widths_[row] = -1;
      const row_box now = box_of(a, row);
      row_box& was = boxes_[row];
      if (was == now) continue;
      if (was.on_grid()) {
        outlines_.change(was.outline(), -1);
        layer_stale_.push_back(was.outline().blocks);
      }
      if (now.on_grid()) {
        outlines_.change(now.outline(), +1);
        layer_stale_.push_back(now.outline().blocks);
      }
      was = now;
    }
  }
  seen_whole_ = a.whole;
  seen_touched_ = a.touched.size();
  coverage_mask_ = QImage(grid_size, grid_size, QImage::Format_ARGB32_Premultiplied);
  coverage_mask_.fill(Qt::transparent);
  const QRgb mark = qPremultiply(qRgba(255, 0, 255, 150));
  for (const block_run& run : uncovered_runs(a.cover)) {
    auto* line = reinterpret_cast<QRgb*>(coverage_mask_.scanLine(run.y));
    std::fill(line + run.x_first, line + run.x_end, mark);
  }
  dirty_ = false;
}

void map_canvas::rebuild_all(const map_analysis& a) {
  const auto rows = static_cast<std::size_t>(document_.table().count());
  layer_drawn_.reset();
  name_texts_.clear();
  name_widths_.assign(rows, -1);
  boxes_.assign(rows, row_box{});
  std::vector<block_outlines::area> outlined;
  outlined.reserve(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    boxes_[row] = box_of(a, row);
    if (boxes_[row].on_grid()) outlined.push_back(boxes_[row].outline());
  }
  outlines_ = block_outlines::of(outlined);
}

std::vector<int> map_canvas::rows_under(block_point block) {
  return document_.analysis().rows_under(block.x, block.y);
}

QPoint map_canvas::block_centre(int x, int y) const {
  const screen_rect s = blocks_on_screen(view_, x, y, x + 1, y + 1);
  return QPoint(static_cast<int>(s.x + s.w / 2), static_cast<int>(s.y + s.h / 2));
}

void map_canvas::set_coverage_shown(bool on) {
  coverage_ = on;
  viewport()->update();
}

void map_canvas::sync_scroll_bars() {
  view_.width = viewport()->width();
  view_.height = viewport()->height();
  clamp_scroll(view_);
  const std::int64_t sx = view_.scroll_x, sy = view_.scroll_y;
  horizontalScrollBar()->setRange(0, static_cast<int>(view_.max_scroll_x()));
  horizontalScrollBar()->setPageStep(view_.width);
  horizontalScrollBar()->setSingleStep(view_.zoom * 4);
  verticalScrollBar()->setRange(0, static_cast<int>(view_.max_scroll_y()));
  verticalScrollBar()->setPageStep(view_.height);
  verticalScrollBar()->setSingleStep(view_.zoom * 4);
  horizontalScrollBar()->setValue(static_cast<int>(sx));
  verticalScrollBar()->setValue(static_cast<int>(sy));
  view_.scroll_x = sx;
  view_.scroll_y = sy;
  viewport()->update();
  if (on_view_changed) on_view_changed();
}

void map_canvas::set_zoom_at(int zoom, QPoint p) {
  view_.width = viewport()->width();
  view_.height = viewport()->height();
  zoom_at(view_, zoom, p.x(), p.y());
  sync_scroll_bars();
}

void map_canvas::set_zoom(int zoom) { set_zoom_at(zoom, viewport()->rect().center()); }

void map_canvas::fit() {
  view_.zoom = fit_zoom(viewport()->width(), viewport()->height());
  view_.scroll_x = view_.scroll_y = 0;
  sync_scroll_bars();
}

void map_canvas::show_area(const rect_values& area, bool zoom_out) {
  const auto b = on_grid(area);
  if (!b) return;
  const auto fits = [&](int zoom) {
    return (b->x2 - b->x1) * zoom <= viewport()->width() && (b->y2 - b->y1) * zoom <= viewport()->height();
  };
  if (zoom_out)
    while (view_.zoom > 1 && !fits(view_.zoom)) view_.zoom = zoom_step(view_.zoom, -1);
  // One axis at a time: the least scrolling that shows the whole extent, or
  // its start when it is longer than the view.
  const auto scrolled = [](std::int64_t now, std::int64_t from, std::int64_t to, std::int64_t room) {
    if (to - from > room) return from;
    if (from < now) return from;
    if (to > now + room) return to - room;
    return now;
  };
  view_.width = viewport()->width();
  view_.height = viewport()->height();
  view_.scroll_x = scrolled(view_.scroll_x, b->x1 * view_.zoom, b->x2 * view_.zoom, view_.width);
  view_.scroll_y = scrolled(view_.scroll_y, b->y1 * view_.zoom, b->y2 * view_.zoom, view_.height);
  sync_scroll_bars();
}

void map_canvas::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (!fitted_once_ && viewport()->width() > 0 && isVisible()) {
    fitted_once_ = true;
    fit();
    return;
  }
  sync_scroll_bars();
}

void map_canvas::scrollContentsBy(int, int) {
  view_.scroll_x = horizontalScrollBar()->value();
  view_.scroll_y = verticalScrollBar()->value();
  viewport()->update();
}

QRect map_canvas::screen_of(const rect_values& r) const {
  const auto b = on_grid(r);
  if (!b) {
    // An area of no size: a point where it starts.
    const screen_rect s = blocks_on_screen(view_, r.left, r.top, r.left + 1, r.top + 1);
    return QRect(static_cast<int>(s.x), static_cast<int>(s.y), 1, 1);
  }
  return to_qrect(blocks_on_screen(view_, b->x1, b->y1, b->x2, b->y2));
}

// The map under the names and the selection, drawn pixel by pixel into a
// layer of the viewport's size and put on the screen in one piece: the
// picture (one colour a block), the blocks in no area when coverage is shown,
// the lines between blocks, and the outlines of all areas from the outline
// bytes. A hidden area's outline is dashed (four pixels on, two off, counted
// from the map's edge so that the dashes line up), the others are solid. The
// cost follows the pixels on the screen, not the number of areas.
void map_canvas::paint_blocks(QPainter& p, const QRect& clip, bool loading) {
  if (layer_.size() != viewport()->size()) {
    layer_ = QImage(viewport()->size(), QImage::Format_RGB32);
    layer_drawn_.reset();
  }
  const QRect box = clip.intersected(layer_.rect());
  if (box.isEmpty()) return;
  const map_picture& picture = document_.picture();
  if (picture.generation != picture_generation_) {
    picture_generation_ = picture.generation;
    picture_ = QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                      picture.width * 4, QImage::Format_ARGB32_Premultiplied)
                   .copy();
  }
  const rgb area = document_.area_colour();
  const layer_key key{view_.zoom,
                      view_.origin_x(),
                      view_.origin_y(),
                      picture_generation_,
                      coverage_ && !loading,
                      loading,
                      qRgb(area.r, area.g, area.b)};
  // The layer is kept from paint to paint: drawn whole when what it shows
  // changed as a whole, else only where areas changed since.
  const auto on_screen = [&](const block_range& b) {
    QRect r = to_qrect(blocks_on_screen(view_, b.x1, b.y1, b.x2, b.y2));
    // The line along the map's right or bottom edge lies just past the last block.
    if (b.x2 == grid_size) r.setRight(r.right() + 1);
    if (b.y2 == grid_size) r.setBottom(r.bottom() + 1);
    return r.intersected(layer_.rect());
  };
  const block_range whole_map{0, 0, grid_size, grid_size};
  if (layer_drawn_ != key || layer_stale_.size() > 64) {
    draw_layer(layer_.rect(), whole_map, key);
    layer_drawn_ = key;
  } else {
    for (const block_range& b : layer_stale_) {
      const QRect stale = on_screen(b);
      if (!stale.isEmpty()) draw_layer(stale, b, key);
    }
  }
  layer_stale_.clear();
  p.drawImage(box.topLeft(), layer_, box);
}

// The blocks of range `blocks` into the part `box` of the layer, every pixel
// of which is drawn again: the background first, then the blocks.
void map_canvas::draw_layer(const QRect& box, const block_range& visible, const layer_key& key) {
  const bool loading = key.loading;
  // Only the blocks that reach into the box.
  const block_point a = block_at(view_, box.left(), box.top());
  const block_point b = block_at(view_, box.right(), box.bottom());
  const block_range blocks{
      std::max<std::int64_t>(visible.x1, std::clamp<std::int64_t>(a.x, 0, grid_size)),
      std::max<std::int64_t>(visible.y1, std::clamp<std::int64_t>(a.y, 0, grid_size)),
      std::min<std::int64_t>(visible.x2, std::clamp<std::int64_t>(b.x + 1, 0, grid_size)),
      std::min<std::int64_t>(visible.y2, std::clamp<std::int64_t>(b.y + 1, 0, grid_size))};
  const bool coverage = key.coverage;
  const bool grid = view_.zoom >= grid_min_zoom;
  const bool outlines = !loading;
  const QRgb ink = key.ink;
  // Source over, both premultiplied.
  auto over = [](QRgb top, QRgb under) {
    const std::uint32_t keep = 255 - qAlpha(top);
    auto mix = [&](int shift) {
      return ((under >> shift & 0xFF) * keep + 127) / 255 + (top >> shift & 0xFF);
    };
    return QRgb{0xFF000000u | mix(16) << 16 | mix(8) << 8 | mix(0)};
  };
  const QRgb line_shade = qPremultiply(qRgba(0, 0, 0, 70));
  // The layer's rows, found once: scanLine() checks for sharing on every call.
  QRgb* const pixels = reinterpret_cast<QRgb*>(layer_.bits());
  const auto stride = static_cast<std::size_t>(layer_.bytesPerLine()) / sizeof(QRgb);
  auto row_at = [&](std::int64_t y) { return pixels + static_cast<std::size_t>(y) * stride; };

  const std::int64_t zoom = view_.zoom;
  const std::int64_t ox = view_.origin_x(), oy = view_.origin_y();
  const QRgb bg = background.rgb();
  std::array<QRgb, grid_size> colours{};
  for (int y = box.top(); y <= box.bottom(); ++y) {
    auto* row = row_at(y);
    std::fill(row + box.left(), row + box.right() + 1, bg);
  }
  for (std::int64_t by = blocks.y1; by < blocks.y2; ++by) {
    for (std::int64_t bx = blocks.x1; bx < blocks.x2; ++bx) {
      QRgb c = bg;
      if (bx < picture_.width() && by < picture_.height())
        c = over(reinterpret_cast<const QRgb*>(picture_.constScanLine(static_cast<int>(by)))[bx], bg);
      if (coverage)
        c = over(reinterpret_cast<const QRgb*>(coverage_mask_.constScanLine(static_cast<int>(by)))[bx], c);
      colours[static_cast<std::size_t>(bx)] = c;
    }
    const std::int64_t sy = oy + by * zoom;
    // The rows of a block row are all alike but its grid line: the first is
    // made block by block, the others copied from it.
    const QRgb* made = nullptr;
    for (std::int64_t y = std::max<std::int64_t>(sy, box.top());
         y < std::min<std::int64_t>(sy + zoom, box.bottom() + 1); ++y) {
      auto* row = row_at(y);
      const bool line_row = grid && y == sy;
      if (!line_row && made) {
        std::copy(made + box.left(), made + box.right() + 1, row + box.left());
        continue;
      }
      if (!line_row) made = row;
      for (std::int64_t bx = blocks.x1; bx < blocks.x2; ++bx) {
        const std::int64_t sx = ox + bx * zoom;
        const std::int64_t from = std::max<std::int64_t>(sx, box.left());
        const std::int64_t to = std::min<std::int64_t>(sx + zoom, std::int64_t{box.right()} + 1);
        if (from >= to) continue;
        const QRgb c = colours[static_cast<std::size_t>(bx)];
        std::fill(row + from, row + to, line_row ? over(line_shade, c) : c);
        if (grid && !line_row && from == sx) row[sx] = over(line_shade, c);
      }
    }
  }
  // The lines after the last block, along the map's right and bottom edge.
  if (grid) {
    const std::int64_t edge_x = ox + blocks.x2 * zoom, edge_y = oy + blocks.y2 * zoom;
    const std::int64_t top = oy + blocks.y1 * zoom, left = ox + blocks.x1 * zoom;
    if (edge_x >= box.left() && edge_x <= box.right())
      for (std::int64_t y = std::max<std::int64_t>(top, box.top());
           y <= std::min<std::int64_t>(edge_y, box.bottom()); ++y) {
        QRgb& px = row_at(y)[edge_x];
        px = over(line_shade, px);
      }
    if (edge_y >= box.top() && edge_y <= box.bottom()) {
      auto* row = row_at(edge_y);
      for (std::int64_t x = std::max<std::int64_t>(left, box.left());
           x < std::min<std::int64_t>(edge_x, box.right() + 1); ++x)
        row[x] = over(line_shade, row[x]);
    }
  }

  if (outlines) {
    auto on = [](std::int64_t map_pixel, bool dashed) { return !dashed || map_pixel % 6 < 4; };
    auto across = [&](std::int64_t x, std::int64_t y, std::int64_t len, bool dashed) {
      if (y < box.top() || y > box.bottom()) return;
      auto* row = row_at(y);
      const std::int64_t from = std::max<std::int64_t>(x, box.left());
      const std::int64_t to = std::min<std::int64_t>(x + len, std::int64_t{box.right()} + 1);
      for (std::int64_t px = from; px < to; ++px)
        if (on(px - ox, dashed)) row[px] = ink;
    };
    auto down = [&](std::int64_t x, std::int64_t y, std::int64_t len, bool dashed) {
      if (x < box.left() || x > box.right()) return;
      const std::int64_t from = std::max<std::int64_t>(y, box.top());
      const std::int64_t to = std::min<std::int64_t>(y + len, std::int64_t{box.bottom()} + 1);
      for (std::int64_t py = from; py < to; ++py)
        if (on(py - oy, dashed)) row_at(py)[x] = ink;
    };
    for (std::int64_t by = blocks.y1; by < blocks.y2; ++by) {
      const std::int64_t sy = oy + by * zoom;
      for (std::int64_t bx = blocks.x1; bx < blocks.x2; ++bx) {
        if (!outlines_.any(bx, by)) continue;
        const std::int64_t sx = ox + bx * zoom;
        for (const bool dashed : {false, true}) {
          const std::uint8_t e = dashed ? outlines_.dashed(bx, by) : outlines_.solid(bx, by);
          if (e & edge_top) across(sx, sy, zoom, dashed);
          if (e & edge_bottom) across(sx, sy + zoom - 1, zoom, dashed);
          if (e & edge_left) down(sx, sy, zoom, dashed);
          if (e & edge_right) down(sx + zoom - 1, sy, zoom, dashed);
        }
      }
    }
  }
}

void map_canvas::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect clip = event->rect();
  view_.width = viewport()->width();
  view_.height = viewport()->height();

  // The blocks under the part to paint.
  const block_point a = block_at(view_, clip.left(), clip.top());
  const block_point b = block_at(view_, clip.right(), clip.bottom());
  const std::int64_t bx1 = std::clamp<std::int64_t>(a.x, 0, grid_size);
  const std::int64_t by1 = std::clamp<std::int64_t>(a.y, 0, grid_size);
  const std::int64_t bx2 = std::clamp<std::int64_t>(b.x + 1, 0, grid_size);
  const std::int64_t by2 = std::clamp<std::int64_t>(b.y + 1, 0, grid_size);
  // The layer covers every pixel it is drawn over; only a part with no map
  // in it is filled here.
  if (bx1 >= bx2 || by1 >= by2) {
    p.fillRect(clip, background);
    return;
  }

  const bool loading = document_.state().loading;
  if (!loading && dirty_) rebuild();
  const block_range blocks{bx1, by1, bx2, by2};
  paint_blocks(p, clip, loading);
  if (loading) return;
  paint_names(p, clip, blocks);
  paint_selection(p);
}

void map_canvas::paint_names(QPainter& p, const QRect& clip, const block_range& blocks) {
  const rgb area = document_.area_colour();
  const QColor area_colour(area.r, area.g, area.b);
  const std::int64_t bx1 = blocks.x1, by1 = blocks.y1, bx2 = blocks.x2, by2 = blocks.y2;
  const area_table& table = document_.table();

  // The names, inside the visible part of an area when there is room for a
  // line of it, so that a zoomed-in view still names what it shows. Names
  // that start at the same place go one below the other; a name that would
  // fall on one already drawn is left out, so earlier rows (which win the
  // blocks they share) keep theirs readable.
  const QFontMetrics metrics(font());
  const int text_height = metrics.height();
  if (name_font_ != font()) {
    name_font_ = font();
    std::fill(name_widths_.begin(), name_widths_.end(), -1);
    name_texts_.clear();
  }
  // Only the names drawn are kept as texts; they are few, but a long
  // session must not gather every row's.
  if (name_texts_.size() > 16384) name_texts_.clear();
  // How many names already start at each place. A place is a corner of the
  // visible part of an area; at a whole zoom each block edge has a screen
  // position of its own, so a place is known by the blocks of the area's
  // left and top edges, or 0 where the edge lies at or before the viewport's.
  constexpr std::size_t places = grid_size + 1;
  std::vector<std::uint16_t>& names_at = names_at_;
  names_at.assign(places * places, 0);
  const std::int64_t view_w = viewport()->width(), view_h = viewport()->height();
  label_spots taken(0, view_h, view_w);
  const std::int64_t zoom = view_.zoom, ox = view_.origin_x(), oy = view_.origin_y();
  // Every row is looked at, so what is done for each must be little: the
  // blocks from the per-row boxes, the visible part in whole numbers, and a
  // name whose first pixel is already under another is given up before it
  // is measured.
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const row_box& g = boxes_[i];
    if (!g.on_grid() || g.x2 <= bx1 || g.x1 >= bx2 || g.y2 <= by1 || g.y1 >= by2) continue;
    const std::int64_t sx = ox + g.x1 * zoom, sy = oy + g.y1 * zoom;
    const std::int64_t seen_x = std::max<std::int64_t>(sx, 0), seen_y = std::max<std::int64_t>(sy, 0);
    const std::int64_t seen_w = std::min<std::int64_t>(ox + g.x2 * zoom, view_w) - seen_x;
    const std::int64_t seen_h = std::min<std::int64_t>(oy + g.y2 * zoom, view_h) - seen_y;
    if (seen_w < 24 || seen_h < text_height + 4) continue;
    const auto place_x = sx <= 0 ? 0 : static_cast<std::size_t>(g.x1) + 1;
    const auto place_y = sy <= 0 ? 0 : static_cast<std::size_t>(g.y1) + 1;
    // Held at its largest: so many lines below a place are far past any view.
    std::uint16_t& at_place = names_at[place_y * places + place_x];
    const int line = at_place;
    if (at_place < 0xFFFF) ++at_place;
    const std::int64_t inside_x = seen_x + 3, inside_y = seen_y + 2 + std::int64_t{line} * text_height;
    const std::int64_t inside_w = seen_w - 6, inside_h = seen_h - 4 - std::int64_t{line} * text_height;
    if (inside_h < text_height || taken.taken_at(inside_x, inside_y)) continue;
    int& measured = name_widths_[i];
    if (measured < 0) measured = metrics.horizontalAdvance(area_name(*table.row(static_cast<int>(i))));
    const int width = static_cast<int>(std::min<std::int64_t>(measured, inside_w));
    const QRect label(static_cast<int>(inside_x), static_cast<int>(inside_y), width + 1, text_height);
    if (width <= 0 || !taken.take({label.x(), label.y(), label.width(), label.height()}) ||
        !label.intersects(clip))
      continue;
    name_text& name = name_texts_[static_cast<int>(i)];
    if (name.text.isNull()) name.text = area_name(*table.row(static_cast<int>(i)));
    // Shaped once for the width it is shown at, whole or cut.
    const int shown_width = measured <= inside_w ? -1 : static_cast<int>(inside_w);
    if (name.shaped_width != shown_width || name.shaped.text.isNull()) {
      const QString shown =
          shown_width < 0 ? name.text : metrics.elidedText(name.text, Qt::ElideRight, shown_width);
      name.shaped = shape_text(shown, p.font(), p.device());
      name.shaped_width = shown_width;
    }
    if (name.shaped.text.isEmpty()) continue;
    const QPoint baseline(static_cast<int>(inside_x), static_cast<int>(inside_y) + metrics.ascent());
    draw_haloed_text(p, baseline, name.shaped, area_colour);
  }
}

void map_canvas::paint_selection(QPainter& p) {
  const rgb colour = document_.selection_colour();
  const QColor selection_colour(colour.r, colour.g, colour.b);
  const auto& values = areas();
  const std::vector<int>& rows = document_.selected_rows();
  const bool moving_group = gesture_ == gesture_kind::move && gesture_rows_.size() > 1;

  if (rows.size() > 1 || moving_group) {
    // Every selected area (or where the move would put it), without grips.
    p.setPen(QPen(selection_colour, 2));
    p.setBrush(Qt::NoBrush);
    const QRect view_rect = viewport()->rect().adjusted(-2, -2, 2, 2);
    const auto outline = [&](const rect_values& r) {
      const QRect s = screen_of(r);
      if (s.intersects(view_rect)) p.drawRect(s.adjusted(1, 1, -1, -1));
    };
    if (moving_group) {
      for (std::size_t i = 0; i < gesture_starts_.size(); ++i) outline(group_member(i));
    } else {
      for (int row : rows)
        if (static_cast<std::size_t>(row) < values.size() && values[static_cast<std::size_t>(row)])
          outline(*values[static_cast<std::size_t>(row)]);
    }
  } else {
    // The selected area (or where a drag would put it), its grips on top.
    const int selected = rows.empty() ? -1 : rows.front();
    std::optional<rect_values> sel;
    if (preview_)
      sel = preview_;
    else if (selected >= 0 && static_cast<std::size_t>(selected) < values.size())
      sel = values[static_cast<std::size_t>(selected)];
    if (sel) {
      const QRect s = screen_of(*sel);
      p.setPen(QPen(selection_colour, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRect(s.adjusted(1, 1, -1, -1));
      if (s.width() >= 4 * grip_reach && s.height() >= 4 * grip_reach) {
        const int h = 3;
        const QPoint points[] = {s.topLeft(),
                                 s.topRight(),
                                 s.bottomLeft(),
                                 s.bottomRight(),
                                 {s.center().x(), s.top()},
                                 {s.center().x(), s.bottom()},
                                 {s.left(), s.center().y()},
                                 {s.right(), s.center().y()}};
        for (const QPoint& pt : points)
          p.fillRect(QRect(pt.x() - h, pt.y() - h, 2 * h + 1, 2 * h + 1), selection_colour);
      }
    }
  }
  if (band_) {
    const std::int64_t x1 = std::min(band_->x1, band_->x2), x2 = std::max(band_->x1, band_->x2);
    const std::int64_t y1 = std::min(band_->y1, band_->y2), y2 = std::max(band_->y1, band_->y2);
    if (x2 > x1 && y2 > y1) {
      p.setPen(QPen(selection_colour, 1, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(to_qrect(blocks_on_screen(view_, x1, y1, x2, y2)).adjusted(0, 0, -1, -1));
    }
  }
}

void map_canvas::update_area(const std::optional<rect_values>& a, const std::optional<rect_values>& b) {
  // The grips and the 2-pixel outline reach a few pixels beyond the area.
  constexpr int margin = 6;
  QRegion region;
  if (a) region += screen_of(*a).adjusted(-margin, -margin, margin, margin);
  if (b) region += screen_of(*b).adjusted(-margin, -margin, margin, margin);
  viewport()->update(region);
}

void map_canvas::select_row(int row) {
  const std::vector<int>& rows = document_.selected_rows();
  if (rows.size() == 1 && rows.front() == row) return;
  // As a click on the row does: select it, then load the entry fields.
  document_.select_row_and_load_fields(row);
}

void map_canvas::apply_values(int row, const rect_values& values) {
  // One command, one undo step, whatever the drag or key changed.
  document_.set_row_values(row, values);
}

void map_canvas::take_group() {
  gesture_rows_.clear();
  gesture_starts_.clear();
  gesture_shift_ = {};
  const auto& vals = areas();
  for (int row : document_.selected_rows()) {
    if (static_cast<std::size_t>(row) >= vals.size() || !vals[static_cast<std::size_t>(row)]) continue;
    gesture_rows_.push_back(row);
    gesture_starts_.push_back(*vals[static_cast<std::size_t>(row)]);
  }
}

rect_values map_canvas::group_member(std::size_t i) const {
  return moved(gesture_starts_[i], gesture_shift_.x, gesture_shift_.y);
}

std::optional<rect_values> map_canvas::gesture_values(QPoint pos) const {
  if (gesture_ != gesture_kind::move && gesture_ != gesture_kind::resize) return std::nullopt;
  // In map pixels at the zoom of the press, so that a view scrolled or zoomed
  // during the drag still measures the pointer's movement over the map.
  const auto at_press_zoom = [&](std::int64_t map_px) { return map_px * gesture_zoom_ / view_.zoom; };
  return dragged(gesture_start_values_, gesture_, grip_, gesture_zoom_, gesture_press_.x, gesture_press_.y,
                 at_press_zoom(pos.x() - view_.origin_x()), at_press_zoom(pos.y() - view_.origin_y()));
}

bool map_canvas::cancel_gesture() {
  if (gesture_ == gesture_kind::none) return false;
  const gesture_kind kind = gesture_;
  gesture_ = gesture_kind::none;
  if (kind == gesture_kind::create || kind == gesture_kind::band) {
    // The release that follows finds no drag and adds nothing.
    create_.dragging = false;
    band_.reset();
    viewport()->update();
  } else if (kind == gesture_kind::move && gesture_rows_.size() > 1) {
    gesture_shift_ = {};
    viewport()->update();
  } else {
    const auto before = preview_;
    preview_.reset();
    update_area(before, gesture_start_values_);
  }
  return true;
}

void map_canvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  window()->activateWindow();
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && space_held_)) {
    panning_ = true;
    pan_from_ = pos;
    viewport()->setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (event->button() != Qt::LeftButton || document_.state().loading) return;
  document_.reporter().run_guarded([&] {
    const std::vector<int> under = rows_under(block_at(view_, pos.x(), pos.y()));
    const Qt::KeyboardModifiers mods = event->modifiers();
    const press_outcome o =
        map_press(view_, areas(), under, document_.selected_rows(), pos.x(), pos.y(),
                  mods & Qt::ControlModifier, mods & Qt::AltModifier, mods & Qt::ShiftModifier);
    if (o.select >= 0) select_row(o.select);
    const block_point b = block_at(view_, pos.x(), pos.y());
    gesture_ = o.kind;
    grip_ = o.g;
    toggle_row_ = o.toggle;
    gesture_press_ = {pos.x() - view_.origin_x(), pos.y() - view_.origin_y()};
    gesture_zoom_ = view_.zoom;
    if (o.kind == gesture_kind::move || o.kind == gesture_kind::resize) {
      take_group();
      gesture_row_ = document_.table().selected();
      const auto& vals = areas();
      if (gesture_row_ < 0 || !vals[static_cast<std::size_t>(gesture_row_)] || gesture_rows_.empty()) {
        gesture_ = gesture_kind::none;
        return;
      }
      gesture_start_values_ = *vals[static_cast<std::size_t>(gesture_row_)];
    } else if (o.kind == gesture_kind::create) {
      drag_press(create_, to_int32(b.x), to_int32(b.y));
      band_ = area_rect{b.x, b.y, b.x + 1, b.y + 1};
      viewport()->update();
    } else if (o.kind == gesture_kind::band) {
      band_start_ = b;
      band_ = area_rect{b.x, b.y, b.x + 1, b.y + 1};
      viewport()->update();
    }
  });
}

void map_canvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (panning_) {
    const QPoint d = pos - pan_from_;
    pan_from_ = pos;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
    return;
  }
  hover_at(pos);
  if (gesture_ == gesture_kind::move && gesture_rows_.size() > 1) {
    const auto at_press_zoom = [&](std::int64_t map_px) { return map_px * gesture_zoom_ / view_.zoom; };
    const block_point d =
        drag_distance(gesture_zoom_, gesture_press_.x, gesture_press_.y,
                      at_press_zoom(pos.x() - view_.origin_x()), at_press_zoom(pos.y() - view_.origin_y()));
    const block_point shift = group_shift(gesture_starts_, d.x, d.y);
    if (shift != gesture_shift_) {
      gesture_shift_ = shift;
      viewport()->update();
    }
  } else if (gesture_ == gesture_kind::move || gesture_ == gesture_kind::resize) {
    const auto next = gesture_values(pos);
    if (next != (preview_ ? preview_ : std::optional<rect_values>(gesture_start_values_))) {
      const auto before = preview_ ? preview_ : std::optional<rect_values>(gesture_start_values_);
      preview_ = next;
      update_area(before, next);
    }
  } else if (gesture_ == gesture_kind::create) {
    const block_point b = block_at(view_, pos.x(), pos.y());
    const auto view = drag_move(create_, to_int32(b.x), to_int32(b.y));
    if (view.rubber_band && view.rubber_band != band_) {
      band_ = view.rubber_band;
      viewport()->update();
    }
  } else if (gesture_ == gesture_kind::band) {
    const block_point b = block_at(view_, pos.x(), pos.y());
    const area_rect next{band_start_.x, band_start_.y, b.x + 1, b.y + 1};
    if (next != band_) {
      band_ = next;
      viewport()->update();
    }
  }
}

void map_canvas::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (panning_ && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
    panning_ = false;
    viewport()->setCursor(space_held_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  finish_gesture(pos);
}

void map_canvas::finish_gesture(QPoint pos) {
  const gesture_kind kind = gesture_;
  const auto values = gesture_values(pos);
  gesture_ = gesture_kind::none;
  const auto before = preview_;
  preview_.reset();
  if (kind == gesture_kind::move && gesture_rows_.size() > 1) {
    // The group goes where the pointer leaves it, as one step.
    viewport()->update();
    if (gesture_shift_ == block_point{}) return;
    std::vector<std::pair<int, rect_values>> moved_rows;
    moved_rows.reserve(gesture_rows_.size());
    for (std::size_t i = 0; i < gesture_rows_.size(); ++i)
      moved_rows.emplace_back(gesture_rows_[i], group_member(i));
    gesture_shift_ = {};
    document_.reporter().run_guarded([&] { document_.set_rows_values(moved_rows); });
  } else if (kind == gesture_kind::move || kind == gesture_kind::resize) {
    update_area(before, values);
    // A press without a move changes nothing.
    if (values && *values != gesture_start_values_)
      document_.reporter().run_guarded([&] { apply_values(gesture_row_, *values); });
  } else if (kind == gesture_kind::band) {
    finish_band(pos);
  } else if (kind == gesture_kind::create) {
    band_.reset();
    viewport()->update();
    const block_point b = block_at(view_, pos.x(), pos.y());
    const bool moved_off = b.x != create_.drag_start_x || b.y != create_.drag_start_y;
    const auto texts = drag_release(create_, to_int32(b.x), to_int32(b.y));
    if (!texts) return;
    // A click that never left its block draws nothing; with Ctrl it takes
    // the area under it into the selection or out of it.
    if (!moved_off) {
      const flag_scope here(selecting_here_, true);
      if (toggle_row_ >= 0) document_.reporter().run_guarded([&] { document_.toggle_row(toggle_row_); });
      return;
    }
    // The drag ends its own failures silently, as the map column's does.
    // The new area is the selected one, so the keys and the grips go on with it.
    failure_reporter::run_quietly([&] { document_.add_drawn_area(*texts); });
  }
}

void map_canvas::finish_band(QPoint pos) {
  band_.reset();
  viewport()->update();
  const block_point b = block_at(view_, pos.x(), pos.y());
  const auto grid = [](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, grid_size - 1); };
  const std::int64_t x1 = std::min(band_start_.x, grid(b.x)), x2 = std::max(band_start_.x, grid(b.x)) + 1;
  const std::int64_t y1 = std::min(band_start_.y, grid(b.y)), y2 = std::max(band_start_.y, grid(b.y)) + 1;
  const flag_scope here(selecting_here_, true);
  document_.reporter().run_guarded([&] {
    document_.select_rows(rows_inside(areas(), block_range{x1, y1, x2, y2}));
  });
}

void map_canvas::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) return;
  set_zoom_at(zoom_step(view_.zoom, notches), event->position().toPoint());
  hover_at(event->position().toPoint());
  event->accept();
}

void map_canvas::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    if (!event->isAutoRepeat()) {
      space_held_ = true;
      viewport()->setCursor(Qt::OpenHandCursor);
    }
    return;
  }
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // The first Escape drops the drag under way, the next the selection.
    event->accept();
    if (cancel_gesture() || document_.state().loading) return;
    if (!document_.selected_rows().empty())
      document_.reporter().run_guarded([&] { document_.clear_selection(); });
    return;
  }
  std::optional<arrow> a;
  switch (event->key()) {
    case Qt::Key_Left:
      a = arrow::left;
      break;
    case Qt::Key_Right:
      a = arrow::right;
      break;
    case Qt::Key_Up:
      a = arrow::up;
      break;
    case Qt::Key_Down:
      a = arrow::down;
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
  if (document_.state().loading || gesture_ != gesture_kind::none) return;
  document_.reporter().run_guarded([&] {
    const int step = event->modifiers() & Qt::ShiftModifier ? 8 : 1;
    const bool resize = event->modifiers() & Qt::AltModifier;
    const auto how = resize ? map_document::value_edit::key_resize : map_document::value_edit::nudge;
    if (document_.selected_rows().size() > 1) {
      // The group moves as one and keeps its shape; Alt+arrow resizes each area.
      take_group();
      const block_point d = arrow_shift(*a, step);
      const block_point shift = group_shift(gesture_starts_, d.x, d.y);
      std::vector<std::pair<int, rect_values>> next;
      next.reserve(gesture_rows_.size());
      for (std::size_t i = 0; i < gesture_rows_.size(); ++i)
        next.emplace_back(gesture_rows_[i], resize ? grown(gesture_starts_[i], *a, step)
                                                   : moved(gesture_starts_[i], shift.x, shift.y));
      document_.set_rows_values(next, how);
      return;
    }
    const int row = document_.table().selected();
    const auto& vals = areas();
    if (row < 0 || static_cast<std::size_t>(row) >= vals.size() || !vals[static_cast<std::size_t>(row)])
      return;
    const rect_values& now = *vals[static_cast<std::size_t>(row)];
    const rect_values next = resize ? grown(now, *a, step) : nudged(now, *a, step);
    // A run of presses on one area is one undo step.
    document_.set_row_values(row, next, how);
  });
}

void map_canvas::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    space_held_ = false;
    if (!panning_) viewport()->setCursor(Qt::ArrowCursor);
    return;
  }
  QAbstractScrollArea::keyReleaseEvent(event);
}

void map_canvas::leaveEvent(QEvent* event) {
  hover_block_.reset();
  if (on_hover) on_hover(std::nullopt);
  QAbstractScrollArea::leaveEvent(event);
}

void map_canvas::hover_at(QPoint pos) {
  const block_point b = block_at(view_, pos.x(), pos.y());
  std::optional<block_point> inside;
  if (b.x >= 0 && b.y >= 0 && b.x < grid_size && b.y < grid_size) inside = b;
  if (inside == hover_block_) return;
  hover_block_ = inside;
  if (on_hover) on_hover(inside);
}

bool map_canvas::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const block_point b = block_at(view_, help->pos().x(), help->pos().y());
    const auto under = document_.state().loading ? std::vector<int>{} : rows_under(b);
    if (under.empty()) {
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    const int row = under.front();
    const area_row& r = *document_.table().row(row);
    const row_numbers z = read_row_numbers(r);
    const QString text = row_label(row) + QStringLiteral(": ") + area_name(r) +
                         QStringLiteral("\nleft %1, top %2, width %3, height %4, fxt %5")
                             .arg(z.value[0])
                             .arg(z.value[1])
                             .arg(z.value[2])
                             .arg(z.value[3])
                             .arg(z.value[4]) +
                         QStringLiteral("\n") +
                         QString::fromStdString(fxt_key(document_.state().header.style_file, z.value[4]) +
                                                utf8_from_cp1250(r.caption));
    QToolTip::showText(help->globalPos(), text, viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace navareo
