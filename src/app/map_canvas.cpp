/*
 * Draws the zoomable map and turns mouse and key input into edits of the document. Changes mark
 * the caches stale; the next paint brings them up to date, mends a kept image of the blocks where
 * it can, then lays names and selection over it. Pointer and key events pass through the gesture
 * machine, whose answer is a set of repaints and commands carried out in run(). The zoom and
 * scroll position live in view_, which the scroll bars have to match. While a map loads, the layer
 * shows no outlines, and names and selection are left out.
 */
#include "app/map_canvas.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "areas/row_numbers.h"
#include "base/cp1250.h"
#include "base/flag_scope.h"
#include "document/map_document.h"

namespace navareo {

namespace {

// The casts narrow to int, so the rectangle has to be within int range; a fraction would be cut
// off.
QRect to_qrect(const screen_rect& s) {
  return QRect(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.w), static_cast<int>(s.h));
}

// An area's blocks on the grid, cut at its edge; nothing when none is left.
std::optional<block_range> on_grid(const rect_values& r) {
  // The ends are exclusive: an area over blocks 3, 4 and 5 has x_first 3 and x_end 6.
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
  // Without tracking, Qt sends move events only while a button is down, and hover_at would not
  // follow a free pointer.
  viewport()->setMouseTracking(true);
  // Qt no longer clears the viewport before a paint, so paintEvent has to cover the whole clip
  // itself, from the layer or with the background colour.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Other kinds of change pass by here without effect. A request can switch the coverage on but
  // not off, and it does so before the scrolling.
  requests_ = document_.subscribe([this](const document_change& change) {
    if (const auto* show = std::get_if<show_blocks_request>(&change)) {
      if (show->show_coverage) set_coverage_shown(true);
      show_area(show->frame, show->zoom_out);
    }
  });
}

// Several calls before a paint cost one rebuild, as they just set the same flag. During a load the
// flag stays set, so the first paint of the map after it catches up.
void map_canvas::invalidate() {
  dirty_ = true;
  viewport()->update();
}

const rect_list& map_canvas::areas() { return document_.analysis().areas; }

// A row out of range or without values gives a default box, which callers tell apart with
// on_grid(). The hidden list is indexed with no check of its own, so it needs an entry for each
// row of areas.
grid_box map_canvas::box_of(const map_analysis& a, std::size_t row) {
  if (row >= a.areas.size() || !a.areas[row]) return {};
  return grid_box_of(*a.areas[row], static_cast<bool>(a.hidden[row]));
}

// Follows the touched list from where the last rebuild stopped: with seen_touched_ 3 and five
// entries now, entries 3 and 4 are handled. Another whole analysis, a shorter list or a different
// row count means the old position no longer applies, and everything is made again.
void map_canvas::rebuild() {
  const map_analysis& a = document_.analysis();
  const auto rows = static_cast<std::size_t>(document_.table().count());
  if (a.whole != seen_whole_ || a.touched.size() < seen_touched_ || boxes_.size() != rows) {
    rebuild_all(a);
  } else {
    for (std::size_t k = seen_touched_; k < a.touched.size(); ++k) {
      const auto row = static_cast<std::size_t>(a.touched[k]);
      if (row >= rows) continue;
      // This comes before the comparison of boxes, so a touched row whose box stayed the same
      // still has its name made afresh.
      names_.forget(row);
      const grid_box now = box_of(a, row);
      grid_box& was = boxes_[row];
      // A row listed twice is handled once: both passes read the current analysis, so the second
      // finds the box already stored.
      if (was == now) continue;
      if (was.on_grid()) {
        // The old outline has to be taken out exactly as it was put in, which is why boxes_ keeps
        // it. Its blocks go stale as well as the new ones, or the layer would still show the area
        // at its former place.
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
  // Recorded once the caches match the analysis, so that the next rebuild starts after the last
  // entry handled here.
  seen_whole_ = a.whole;
  seen_touched_ = a.touched.size();
  wash_ = coverage_wash(a.cover);
  dirty_ = false;
}

void map_canvas::rebuild_all(const map_analysis& a) {
  const auto rows = static_cast<std::size_t>(document_.table().count());
  // With no key the next paint draws the whole layer, so no stale blocks need listing here.
  layer_drawn_.reset();
  names_.forget_all(rows);
  boxes_.assign(rows, grid_box{});
  std::vector<block_outlines::area> outlined;
  outlined.reserve(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    // Each row gets a box, on the grid or not, so that boxes_ can be indexed by row number; just
    // the ones on the grid are outlined.
    boxes_[row] = box_of(a, row);
    if (boxes_[row].on_grid()) outlined.push_back(boxes_[row].outline());
  }
  outlines_ = block_outlines::of(outlined);
}

// The analysis is read here, so a caller has to rule out a loading map first, as the press and the
// tooltip do.
std::vector<int> map_canvas::rows_under(block_point block) {
  return document_.analysis().rows_under(block.x, block.y);
}

QPoint map_canvas::block_centre(int x, int y) const {
  // The end is exclusive, so x + 1 and y + 1 give one block. Halves are cut: a block 5 pixels wide
  // at x 10 has its centre at 12.
  const screen_rect s = blocks_on_screen(view_, x, y, x + 1, y + 1);
  return QPoint(static_cast<int>(s.x + s.w / 2), static_cast<int>(s.y + s.h / 2));
}

// No rebuild is needed: rebuild() makes the wash whether it is shown or not, and the flag is part
// of the layer's key, so the next paint draws the layer whole.
void map_canvas::set_coverage_shown(bool on) {
  coverage_ = on;
  viewport()->update();
}

// Brings the view's size, its scrolling and both scroll bars into agreement. Whatever changes the
// zoom or scroll position in view_ directly ends with this call.
void map_canvas::sync_scroll_bars() {
  view_.width = viewport()->width();
  view_.height = viewport()->height();
  clamp_scroll(view_);
  // Copies are needed because a bar that changes its value calls scrollContentsBy, which
  // overwrites both positions in view_. Setting the horizontal bar would otherwise replace the new
  // vertical position with the old one.
  const std::int64_t sx = view_.scroll_x, sy = view_.scroll_y;
  horizontalScrollBar()->setRange(0, static_cast<int>(view_.max_scroll_x()));
  horizontalScrollBar()->setPageStep(view_.width);
  // Four blocks a step: at zoom 3 that is 12 pixels.
  horizontalScrollBar()->setSingleStep(view_.zoom * 4);
  verticalScrollBar()->setRange(0, static_cast<int>(view_.max_scroll_y()));
  verticalScrollBar()->setPageStep(view_.height);
  verticalScrollBar()->setSingleStep(view_.zoom * 4);
  horizontalScrollBar()->setValue(static_cast<int>(sx));
  verticalScrollBar()->setValue(static_cast<int>(sy));
  // Puts back the wanted position after the calls to scrollContentsBy made on the way.
  view_.scroll_x = sx;
  view_.scroll_y = sy;
  viewport()->update();
  if (on_view_changed) on_view_changed();
}

// The size is refreshed first so that zoom_at works on the present viewport. The scrolling is
// clamped afterwards, so near the map's edge the point may still shift.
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
  // An area wholly off the grid changes neither zoom nor scrolling.
  const auto b = on_grid(area);
  if (!b) return;
  // Both sides have to fit: 30 blocks at zoom 20 take 600 pixels, which fits a view of 800 but not
  // one of 500.
  const auto fits = [&](int zoom) {
    return (b->x2 - b->x1) * zoom <= viewport()->width() && (b->y2 - b->y1) * zoom <= viewport()->height();
  };
  // Steps down until the area fits or the zoom is 1. The loop relies on zoom_step giving a smaller
  // zoom each time.
  if (zoom_out)
    while (view_.zoom > 1 && !fits(view_.zoom)) view_.zoom = zoom_step(view_.zoom, -1);
  // One axis at a time: the least scrolling that shows the whole extent, or
  // its start when it is longer than the view.
  const auto scrolled = [](std::int64_t now, std::int64_t from, std::int64_t to, std::int64_t room) {
    // With room 800 and an extent from 1000 to 1200, a view at 0 moves to 400, one at 1100 moves
    // back to 1000, and one at 400 stays, as its end is exactly 1200.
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
  // The first resize while visible fits the map to the window; later ones keep the zoom and clamp
  // the scrolling. The flag is set before fit(), since changing the scroll bars there can resize
  // the viewport and come back here.
  if (!fitted_once_ && viewport()->width() > 0 && isVisible()) {
    fitted_once_ = true;
    fit();
    return;
  }
  sync_scroll_bars();
}

// Takes the positions from the bars, not the deltas, so a missed step cannot add up. The new
// origin changes the layer's key, and the layer is drawn again.
void map_canvas::scrollContentsBy(int, int) {
  view_.scroll_x = horizontalScrollBar()->value();
  view_.scroll_y = verticalScrollBar()->value();
  viewport()->update();
}

QRect map_canvas::screen_of(const rect_values& r) const { return area_on_screen(view_, r); }

// The map under the names and the selection, drawn by draw_blocks into a
// layer of the viewport's size and put on the screen in one piece: the
// picture, the blocks in no area when coverage is shown, the lines between
// blocks and the outlines of all areas, solid or dashed for a hidden one.
void map_canvas::paint_blocks(QPainter& p, const QRect& clip, bool loading) {
  // A new QImage has undefined pixels, so the key is dropped to have all of it drawn.
  if (layer_.size() != viewport()->size()) {
    layer_ = QImage(viewport()->size(), QImage::Format_RGB32);
    layer_drawn_.reset();
  }
  const QRect box = clip.intersected(layer_.rect());
  if (box.isEmpty()) return;
  const map_picture& picture = document_.picture();
  // The picture is converted once per generation. A QImage made over outside memory does not own
  // it, so copy() is needed to keep picture_ valid when the document's pixels change.
  if (picture.generation != picture_generation_) {
    picture_generation_ = picture.generation;
    picture_ = QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                      picture.width * 4, QImage::Format_ARGB32_Premultiplied)
                   .copy();
  }
  const rgb area = document_.area_colour();
  // Anything that alters the whole layer belongs in this key; a value left out would leave old
  // pixels standing until something else changed.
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
  // During a load the wash and outlines are passed as null, because rebuild() has not run for the
  // rows being read.
  const block_look look{picture_rows(picture_), key.coverage ? &wash_ : nullptr,
                        loading ? nullptr : &outlines_, key.ink, background.rgb()};
  const block_range whole_map{0, 0, grid_size, grid_size};
  // Up to 64 stale ranges are drawn one by one; from 65 on, a single whole drawing replaces them.
  if (layer_drawn_ != key || layer_stale_.size() > 64) {
    draw_blocks(layer_, view_, layer_.rect(), whole_map, look);
    layer_drawn_ = key;
  } else {
    // Stale blocks are drawn even outside the clip. The list is emptied below, so a block skipped
    // now would stay outdated when it is next exposed.
    for (const block_range& b : layer_stale_) {
      const QRect stale = on_screen(b);
      if (!stale.isEmpty()) draw_blocks(layer_, view_, stale, b, look);
    }
  }
  layer_stale_.clear();
  p.drawImage(box.topLeft(), layer_, box);
}

void map_canvas::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect clip = event->rect();
  view_.width = viewport()->width();
  view_.height = viewport()->height();

  // The blocks under the part to paint.
  const block_point a = block_at(view_, clip.left(), clip.top());
  const block_point b = block_at(view_, clip.right(), clip.bottom());
  // The + 1 makes the end exclusive: blocks 5 to 9 give 5 and 10. A clip wholly left of the map,
  // say blocks -4 to -1, gives 0 and 0, which counts as empty.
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
  // Has to come before paint_blocks, which reads the stale list, the wash and the outlines made
  // here.
  if (!loading && dirty_) rebuild();
  paint_blocks(p, clip, loading);
  if (loading) return;
  const rgb area = document_.area_colour();
  const area_table& table = document_.table();
  // Names are asked for by row number, so boxes_ and the table have to agree on the rows;
  // invalidate() after a table change sees to that.
  names_.paint(
      p, view_, clip, boxes_, [&](std::size_t row) { return area_name(*table.row(static_cast<int>(row))); },
      QColor(area.r, area.g, area.b));
  paint_selection(p);
}

void map_canvas::paint_selection(QPainter& p) {
  const rgb colour = document_.selection_colour();
  const QColor selection_colour(colour.r, colour.g, colour.b);
  const rect_list& values = document_.analysis().areas;
  const std::vector<int>& rows = document_.selected_rows();
  const bool moving_group = gestures_.moving_group();

  // A group move draws the previewed places in place of the stored ones, even when just one row is
  // selected.
  if (rows.size() > 1 || moving_group) {
    // Every selected area (or where the move would put it), without grips.
    const QRect view_rect = viewport()->rect().adjusted(-2, -2, 2, 2);
    const auto outline = [&](const rect_values& r) {
      const QRect s = screen_of(r);
      if (s.intersects(view_rect)) draw_selection_outline(p, s, selection_colour);
    };
    if (moving_group) {
      for (const rect_values& r : gestures_.group_preview()) outline(r);
    } else {
      for (int row : rows)
        if (static_cast<std::size_t>(row) < values.size() && values[static_cast<std::size_t>(row)])
          outline(*values[static_cast<std::size_t>(row)]);
    }
  } else {
    // The selected area (or where a drag would put it), its grips on top.
    const int selected = rows.empty() ? -1 : rows.front();
    std::optional<rect_values> sel;
    // A drag's preview wins over the stored values, which stay as they were until a command
    // changes them.
    if (gestures_.preview())
      sel = gestures_.preview();
    else if (selected >= 0 && static_cast<std::size_t>(selected) < values.size())
      sel = values[static_cast<std::size_t>(selected)];
    if (sel) {
      const QRect s = screen_of(*sel);
      draw_selection_outline(p, s, selection_colour);
      // On a small area the grips would run into each other and hide it, so it gets the outline
      // alone.
      if (s.width() >= 4 * grip_reach && s.height() >= 4 * grip_reach) {
        // Each grip is a square of 2 * 3 + 1 = 7 pixels, reaching 3 beyond the edge and so within
        // the margin that update_area repaints.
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
  if (const auto& band = gestures_.band()) {
    // The band can be dragged in any direction, so its corners are sorted first. One with no width
    // or height is not drawn.
    const std::int64_t x1 = std::min(band->x1, band->x2), x2 = std::max(band->x1, band->x2);
    const std::int64_t y1 = std::min(band->y1, band->y2), y2 = std::max(band->y1, band->y2);
    if (x2 > x1 && y2 > y1) {
      p.setPen(QPen(selection_colour, 1, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      // With a 1-pixel pen drawRect covers one pixel more than the given size, so 40 pixels are
      // passed as 39 to stay on the blocks.
      p.drawRect(to_qrect(blocks_on_screen(view_, x1, y1, x2, y2)).adjusted(0, 0, -1, -1));
    }
  }
}

// Either area may be missing; with neither, the region is empty and nothing is repainted.
void map_canvas::update_area(const std::optional<rect_values>& a, const std::optional<rect_values>& b) {
  // The grips and the 2-pixel outline reach a few pixels beyond the area.
  constexpr int margin = 6;
  QRegion region;
  if (a) region += screen_of(*a).adjusted(-margin, -margin, margin, margin);
  if (b) region += screen_of(*b).adjusted(-margin, -margin, margin, margin);
  viewport()->update(region);
}

map_facts map_canvas::facts() {
  // Static, so that facts referring to the empty list stay valid after the return.
  static const rect_list none;
  const bool loading = document_.state().loading;
  // While a map loads its rows are not analysed: nothing can be pressed.
  return map_facts{loading ? none : document_.analysis().areas, document_.selected_rows(), loading};
}

void map_canvas::run(const gesture_result& r) {
  if (r.repaint_all)
    viewport()->update();
  else
    for (const rect_values& a : r.repaint_areas) update_area(a, std::nullopt);
  // Set before the commands run, so that whoever hears of the selection change during them can
  // already ask selecting_here().
  const flag_scope here(selecting_here_, r.selecting_here);
  try {
    for (const map_command& c : r.commands) run_command(c);
  } catch (...) {
    // The failed gesture may have left a preview on the screen, so it is dropped and all is
    // repainted before the exception goes on to the caller.
    gestures_.reset();
    viewport()->update();
    throw;
  }
}

// Each kind needs its own part of the command filled in: the single-row kinds read rows.front(),
// set_row_values reads values.front(), and add_drawn_area dereferences texts. None of this is
// checked here.
void map_canvas::run_command(const map_command& c) {
  using kind = map_command::kind;
  const auto how = c.how == map_command::edit::nudge        ? map_document::value_edit::nudge
                   : c.how == map_command::edit::key_resize ? map_document::value_edit::key_resize
                                                            : map_document::value_edit::other;
  switch (c.what) {
    case kind::select_row:
      document_.select_row_and_load_fields(c.rows.front());
      break;
    case kind::toggle_row:
      document_.toggle_row(c.rows.front());
      break;
    case kind::select_rows:
      document_.select_rows(c.rows);
      break;
    case kind::clear_selection:
      document_.clear_selection();
      break;
    case kind::set_row_values:
      document_.set_row_values(c.values.front().first, c.values.front().second, how);
      break;
    case kind::set_rows_values:
      document_.set_rows_values(c.values, how);
      break;
    case kind::add_drawn_area:
      // The drag ends its own failures silently, as the map column's does.
      failure_reporter::run_quietly([&] { document_.add_drawn_area(*c.texts); });
      break;
  }
}

void map_canvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  window()->activateWindow();
  const QPoint pos = event->position().toPoint();
  // Panning is tested before the loading check, so the map can be moved while it loads.
  if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && space_held_)) {
    panning_ = true;
    pan_from_ = pos;
    viewport()->setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (event->button() != Qt::LeftButton || document_.state().loading) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  document_.reporter().run_guarded([&] {
    // The rows under the pointer come in priority order, and the gesture machine gets the whole
    // list to choose from.
    const std::vector<int> under = rows_under(block_at(view_, pos.x(), pos.y()));
    run(gestures_.press(
        view_, facts(), under, pos.x(), pos.y(),
        {static_cast<bool>(mods & Qt::ControlModifier), static_cast<bool>(mods & Qt::AltModifier),
         static_cast<bool>(mods & Qt::ShiftModifier)}));
  });
}

void map_canvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (panning_) {
    const QPoint d = pos - pan_from_;
    // The start moves along, so d is the step since the last event. A drag of 10 to the right
    // lowers the bar's value by 10, and the map follows the hand.
    pan_from_ = pos;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
    return;
  }
  hover_at(pos);
  // With tracking on, this also runs when no button is down, so the gesture machine has to cope
  // with moves outside a drag.
  run(gestures_.move(view_, pos.x(), pos.y()));
}

void map_canvas::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Either button ends the pan, whichever began it, and the release does not reach the gesture
  // machine.
  if (panning_ && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
    panning_ = false;
    viewport()->setCursor(space_held_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  document_.reporter().run_guarded([&] { run(gestures_.release(view_, facts(), pos.x(), pos.y())); });
}

void map_canvas::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 for one notch of a usual wheel: 240 gives 2, -120 gives -1, and 60 gives 0,
  // which leaves the zoom alone.
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) return;
  set_zoom_at(zoom_step(view_.zoom, notches), event->position().toPoint());
  // The pointer has not moved, but clamped scrolling can put another block under it.
  hover_at(event->position().toPoint());
  event->accept();
}

void map_canvas::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    // Repeats of a held key are skipped, or they would turn the closed hand of a running pan back
    // into the open one.
    if (!event->isAutoRepeat()) {
      space_held_ = true;
      viewport()->setCursor(Qt::OpenHandCursor);
    }
    return;
  }
  static const std::pair<int, map_key> keys[] = {{Qt::Key_Escape, map_key::escape},
                                                 {Qt::Key_Left, map_key::left},
                                                 {Qt::Key_Right, map_key::right},
                                                 {Qt::Key_Up, map_key::up},
                                                 {Qt::Key_Down, map_key::down}};
  const auto* k = std::find_if(std::begin(keys), std::end(keys),
                               [&](const auto& entry) { return entry.first == event->key(); });
  const Qt::KeyboardModifiers mods = event->modifiers();
  gesture_result r;
  // Keys not in the table keep this value and go on to the base class, as do those the gesture
  // machine declines.
  r.key_taken = false;
  if (k != std::end(keys))
    r = gestures_.key(
        facts(), k->second,
        {static_cast<bool>(mods & Qt::ControlModifier), static_cast<bool>(mods & Qt::AltModifier),
         static_cast<bool>(mods & Qt::ShiftModifier)});
  if (!r.key_taken) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
  document_.reporter().run_guarded([&] { run(r); });
}

void map_canvas::keyReleaseEvent(QKeyEvent* event) {
  // A held key also sends repeated releases, which must not end the space mode. During a pan the
  // cursor is left alone, and the mouse release picks it from space_held_.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    space_held_ = false;
    if (!panning_) viewport()->setCursor(Qt::ArrowCursor);
    return;
  }
  QAbstractScrollArea::keyReleaseEvent(event);
}

void map_canvas::leaveEvent(QEvent* event) {
  // Cleared so that coming back to the same block counts as a change and is reported again.
  hover_block_.reset();
  if (on_hover) on_hover(std::nullopt);
  QAbstractScrollArea::leaveEvent(event);
}

void map_canvas::hover_at(QPoint pos) {
  const block_point b = block_at(view_, pos.x(), pos.y());
  std::optional<block_point> inside;
  // Blocks run from 0 to grid_size - 1; a position beyond either end counts as off the map.
  if (b.x >= 0 && b.y >= 0 && b.x < grid_size && b.y < grid_size) inside = b;
  // Moves within one block end here, so on_hover is called on a change of block and not for each
  // pixel.
  if (inside == hover_block_) return;
  hover_block_ = inside;
  if (on_hover) on_hover(inside);
}

bool map_canvas::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const block_point b = block_at(view_, help->pos().x(), help->pos().y());
    // The list is left empty during a load, so the analysis is not asked for and any open tooltip
    // is hidden.
    const auto under = document_.state().loading ? std::vector<int>{} : rows_under(b);
    if (under.empty()) {
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    // The list is in priority order, so the tooltip describes the foremost area.
    const int row = under.front();
    const area_row& r = *document_.table().row(row);
    const row_numbers z = read_row_numbers(r);
    // The numbers are filled into the literal alone, before the joining, so a percent sign in a
    // name or caption is not taken for a placeholder.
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
