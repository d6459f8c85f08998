// The zoomable map of the large map window: the Qt binding of the map view.
// It paints the document's map through the map rasterizer (mapview/map_raster,
// the one navareo-cli render uses), keeping the layer of blocks and the names'
// shapes between paints, and hands pointer and key events to the gesture
// machine (mapview/map_gestures), whose commands it runs on the document.
// Zoom, scrolling, panning, hover and tooltips are its own.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/area_names.h"
#include "areas/change_event.h"
#include "mapview/map_gestures.h"
#include "mapview/map_raster.h"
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
  // What the map shows of the document for the gestures.
  map_facts facts();
  // Asks for the repaints of a gesture's step and runs its commands on the
  // document; a failure of a command drops the gesture.
  void run(const gesture_result& r);
  void run_command(const map_command& c);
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
  void paint_selection(QPainter& p);
  // The outlines, the coverage wash and the names, made again after the rows
  // changed: only the rows the analysis touched since the last time when it
  // continues the same whole analysis, else all of them.
  void rebuild();
  void rebuild_all(const map_analysis& a);
  static grid_box box_of(const map_analysis& a, std::size_t row);

  map_document& document_;
  // The document's requests to the map views ("show these blocks").
  subscription requests_;
  zoom_view view_;
  bool coverage_ = false;
  bool fitted_once_ = false;

  bool dirty_ = true;
  std::vector<argb> wash_;  // the blocks in no area
  block_outlines outlines_;
  std::vector<grid_box> boxes_;   // per row: what outlines_ holds of it
  std::uint64_t seen_whole_ = 0;  // the whole analysis the caches were made from
  std::size_t seen_touched_ = 0;  // and how many of its touched rows they follow
  map_names names_;
  QImage layer_;                          // what paint_blocks draws, the viewport's size
  std::optional<layer_key> layer_drawn_;  // nothing: to be drawn whole
  std::vector<block_range> layer_stale_;  // blocks whose look changed since it was drawn
  QImage picture_;                        // the document's map picture
  std::uint64_t picture_generation_ = 0;

  map_gestures gestures_;
  bool selecting_here_ = false;
  bool space_held_ = false;
  bool panning_ = false;
  QPoint pan_from_;
  std::optional<block_point> hover_block_;
};

}  // namespace navareo
