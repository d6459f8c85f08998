// The zoomable map of the large map window: paints the document's picture,
// the outlines, names and selection, and turns pointer and key events into
// the document's commands. The geometry and the rules of every press, drag
// and key live in mapview/zoom_view. Several areas can be selected (Ctrl+click,
// a Shift+drag band); a drag or an arrow key moves them all as one. Escape
// drops a drag under way (the areas stay as they were), and with no drag it
// clears the selection.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/area_names.h"
#include "areas/change_event.h"
#include "mapview/drag.h"
#include "mapview/name_halo.h"
#include "mapview/zoom_view.h"

class QPainter;

namespace navareo {

class map_document;
struct map_analysis;
struct area_row;
struct table_change;

// The zoomable map: paints and takes the pointer and the keys.
class map_canvas : public QAbstractScrollArea {
 public:
  // document must outlive the canvas.
  map_canvas(map_document& document, QWidget* parent);

  // The zoom or the scrolling changed; the block under the pointer changed
  // (nothing: the pointer left the map).
  std::function<void()> on_view_changed;
  std::function<void(std::optional<block_point>)> on_hover;

  const zoom_view& view() const { return view_; }
  void set_zoom(int zoom);                            // about the viewport's centre
  void set_zoom_at(int zoom, QPoint viewport_point);  // keeping that point still
  void fit();                                         // Ctrl+0
  // Scrolls so that the area is wholly in view when it fits at this zoom (its
  // top-left corner otherwise). With zoom_out, a smaller zoom is taken first
  // when the area does not fit at this one.
  void show_area(const rect_values& area, bool zoom_out);
  bool coverage_shown() const { return coverage_; }
  void set_coverage_shown(bool on);

  // From the document's analysis of the rows: every row's values (nothing
  // for a row that does not read) and the rows under a block in priority order.
  const rect_list& areas();
  std::vector<int> rows_under(block_point block);

  // The rows, the selection, the colours or the picture changed: redraw from
  // them. Cheap; the work waits for the next paint.
  void invalidate();
  // The viewport position of the centre of block (x, y), for tests and scripts.
  QPoint block_centre(int x, int y) const;
  // True while the canvas itself changes the selection (a Ctrl+click, a band):
  // the area is in view already, so the window does not scroll to it.
  bool selecting_here() const { return selecting_here_; }
  // The block under the pointer; nothing when it is off the map.
  const std::optional<block_point>& hover_block() const { return hover_block_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  // A quick second click (Alt+click cycling) is a press like any other.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void sync_scroll_bars();
  void select_row(int row);
  // The selected rows that read, with their values, as a move starts from them.
  void take_group();
  // Where a move has the group now; the areas as they would be.
  rect_values group_member(std::size_t i) const;
  void finish_band(QPoint pos);
  // Writes the area's four numbers into the row as one edit.
  void apply_values(int row, const rect_values& values);
  void finish_gesture(QPoint pos);
  // Drops the drag under way (move, resize or draw), leaving the area as it
  // was; false when there was none.
  bool cancel_gesture();
  std::optional<rect_values> gesture_values(QPoint pos) const;
  QRect screen_of(const rect_values& r) const;
  void update_area(const std::optional<rect_values>& a, const std::optional<rect_values>& b);
  void hover_at(QPoint pos);
  // What the layer of blocks was drawn for: when any of it changes, the
  // layer is drawn whole again.
  struct layer_key {
    std::int64_t zoom = 0, origin_x = 0, origin_y = 0;
    std::uint64_t picture = 0;
    bool coverage = false, loading = false;
    unsigned int ink = 0;
    friend bool operator==(const layer_key&, const layer_key&) = default;
  };
  void paint_blocks(QPainter& p, const QRect& clip, bool loading);
  void draw_layer(const QRect& box, const block_range& visible, const layer_key& key);
  void paint_names(QPainter& p, const QRect& clip, const block_range& blocks);
  void paint_selection(QPainter& p);
  // The outlines, the coverage tint and the names, made again after the rows
  // changed: only the rows the analysis touched since the last time when it
  // continues the same whole analysis, else all of them.
  void rebuild();
  void rebuild_all(const map_analysis& a);
  // Per row: the blocks its area covers on the grid (none when it is off the
  // grid or does not read) and whether its outline is dashed. Small, as a
  // map may have a million rows.
  struct row_box {
    std::uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool dashed = false;
    bool on_grid() const { return x2 > x1; }
    block_outlines::area outline() const;
    friend bool operator==(const row_box&, const row_box&) = default;
  };
  static row_box box_of(const map_analysis& a, std::size_t row);

  map_document& document_;
  // The document's requests to the map views ("show these blocks").
  subscription requests_;
  zoom_view view_;
  bool coverage_ = false;
  bool fitted_once_ = false;

  bool dirty_ = true;
  QImage coverage_mask_;
  block_outlines outlines_;
  std::vector<row_box> boxes_;    // per row: what outlines_ holds of it
  std::uint64_t seen_whole_ = 0;  // the whole analysis the caches were made from
  std::size_t seen_touched_ = 0;  // and how many of its touched rows they follow
  std::vector<int> name_widths_;  // per row, in pixels of name_font_; -1 not measured yet
  // The names paint_names has drawn, by row: the whole name, and as last
  // shown, shaped, whole (width -1) or cut to fit a width.
  struct name_text {
    QString text;
    int shaped_width = -1;
    shaped_text shaped;
  };
  std::unordered_map<int, name_text> name_texts_;
  std::vector<std::uint16_t>
      names_at_;  // paint_names' count of names per place, kept to spare an allocation a paint
  QFont name_font_;
  QImage layer_;                          // what paint_blocks draws, the viewport's size
  std::optional<layer_key> layer_drawn_;  // nothing: to be drawn whole
  std::vector<block_range> layer_stale_;  // blocks whose look changed since it was drawn
  QImage picture_;                        // the document's map picture
  std::uint64_t picture_generation_ = 0;

  // The gesture under way.
  gesture_kind gesture_ = gesture_kind::none;
  grip grip_ = grip::none;
  int gesture_row_ = -1;
  rect_values gesture_start_values_;
  // A move: the rows it moves, their values at the press, and how far the
  // group has gone.
  std::vector<int> gesture_rows_;
  std::vector<rect_values> gesture_starts_;
  block_point gesture_shift_;
  bool selecting_here_ = false;
  int toggle_row_ = -1;        // a Ctrl+click that stays in its block toggles this row
  block_point band_start_;     // a Shift+drag band's first block
  block_point gesture_press_;  // map pixels from block (0, 0)'s corner, at gesture_zoom_
  int gesture_zoom_ = 1;
  std::optional<rect_values> preview_;
  drag_state create_;
  std::optional<area_rect> band_;
  bool space_held_ = false;
  bool panning_ = false;
  QPoint pan_from_;
  std::optional<block_point> hover_block_;
};

}  // namespace navareo
