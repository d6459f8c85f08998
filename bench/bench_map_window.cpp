// The large map window, offscreen, with a 1280 x 1024 map view: a full
// repaint at several zooms (goal: under 16 ms with 10,000 areas, under 8 ms
// with 5,000), the hover
// update when the pointer enters another block (goal: under 1 ms), and a
// nudge, an undo and a redo on a map of 100,000 areas from the edit to both
// windows drawn again, with the work the event loop does in between (goal:
// under 16 ms each), and the same for a group of 1,000 selected areas moved
// by an arrow key.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

#include "app/editor.h"
#include "app/map_canvas.h"
#include "app/map_window.h"
#include "bench_maps.h"
#include "bench_window.h"
#include "mapview/overlay_box.h"

namespace {

using namespace navareo;
using bench::silent_dialogs;

struct loaded_window {
  TEditor editor{std::make_unique<silent_dialogs>()};
  map_canvas* canvas = nullptr;

  explicit loaded_window(int areas) {
    editor.show();
    editor.open_map(bench::map_with_areas(areas));
    editor.show_map_window();
    auto* map = dynamic_cast<map_window*>(editor.map_view());
    // The side list and the status bar take their room; the map view gets 1280 x 1024.
    const QSize extra = map->size() - canvas_size(map);
    map->resize(QSize(1280, 1024) + extra);
    QApplication::processEvents();
    canvas = map->canvas();
  }
  static QSize canvas_size(map_window* map) { return map->canvas()->viewport()->size(); }
  void move_to(QPoint p) {
    QMouseEvent e(QEvent::MouseMove, p, canvas->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(canvas->viewport(), &e);
  }
};

void full_repaint(benchmark::State& s) {
  loaded_window w(static_cast<int>(s.range(0)));
  w.canvas->set_zoom(static_cast<int>(s.range(1)));
  w.canvas->set_coverage_shown(s.range(2) != 0);
  w.canvas->areas();  // the analysis runs once per change of the table, not per paint
  for (auto _ : s) w.canvas->viewport()->repaint();
  s.counters["view_w"] = w.canvas->viewport()->width();
  s.counters["view_h"] = w.canvas->viewport()->height();
}
BENCHMARK(full_repaint)
    ->Name("map_window_full_repaint")
    ->ArgNames({"areas", "zoom", "coverage"})
    ->Args({10000, 4, 0})
    ->Args({10000, 8, 0})
    ->Args({10000, 32, 0})
    ->Args({10000, 4, 1})
    ->Args({5000, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void hover(benchmark::State& s) {
  loaded_window w(static_cast<int>(s.range(0)));
  w.canvas->set_zoom(4);
  w.canvas->areas();
  int x = 0;
  for (auto _ : s) {
    // Every move enters another block: the list under the pointer is rebuilt.
    w.move_to(w.canvas->block_centre(10 + x % 150, 10 + (x / 150) % 150));
    ++x;
  }
}
BENCHMARK(hover)->Name("map_window_hover")->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Counts the paints of the widgets it watches.
class paint_counter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// What follows an edit in the windows, as the event loop runs it after the
// key: the area list brought up to date (its rows and the rows under the
// pointer, which rest on the nudged area), the status line, and both windows
// drawn again. Fails the benchmark when either window was not drawn.
struct after_edit {
  loaded_window& w;
  paint_counter map_paints, main_paints;
  explicit after_edit(loaded_window& window) : w(window) {
    w.canvas->viewport()->installEventFilter(&map_paints);
    w.editor.PaintBox1->installEventFilter(&main_paints);
  }
  bool run() {
    const int map_before = map_paints.paints, main_before = main_paints.paints;
    QApplication::processEvents();
    // The windows are drawn at once when nothing was waiting to be drawn.
    if (map_paints.paints == map_before) w.canvas->viewport()->repaint();
    if (main_paints.paints == main_before) w.editor.PaintBox1->repaint();
    return map_paints.paints > map_before && main_paints.paints > main_before;
  }
};

// One nudge of an area as the map window applies it: the edit through the
// document, the analysis brought up to date, the area list and the status
// line, and both windows drawn again; the pointer rests on the area.
void nudge(benchmark::State& s) {
  loaded_window w(static_cast<int>(s.range(0)));
  map_document& document = w.editor.document();
  document.select_row_and_load_fields(0);
  const rect_values start = *document.analysis().areas[0];
  w.move_to(w.canvas->block_centre(static_cast<int>(start.left), static_cast<int>(start.top)));
  after_edit after(w);
  after.run();
  bool moved = false;
  for (auto _ : s) {
    moved = !moved;
    document.set_row_values(0, moved ? nudged(start, arrow::right, 1) : start);
    if (!after.run()) s.SkipWithError("a window was not drawn");
  }
}
BENCHMARK(nudge)
    ->Name("map_window_nudge")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Undo and redo of a nudge, one after the other, each followed by what
// follows a nudge.
void undo_redo(benchmark::State& s) {
  loaded_window w(static_cast<int>(s.range(0)));
  map_document& document = w.editor.document();
  document.select_row_and_load_fields(0);
  const rect_values start = *document.analysis().areas[0];
  w.move_to(w.canvas->block_centre(static_cast<int>(start.left), static_cast<int>(start.top)));
  document.set_row_values(0, nudged(start, arrow::right, 1));
  after_edit after(w);
  after.run();
  bool undone = false;
  for (auto _ : s) {
    undone = !undone;
    if (!(undone ? document.undo() : document.redo())) s.SkipWithError("nothing to undo or redo");
    if (!after.run()) s.SkipWithError("a window was not drawn");
  }
}
BENCHMARK(undo_redo)->Name("map_window_undo_redo")->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A group of selected areas moved by one block, as an arrow key moves it:
// the edit of every area of the group as one step (merged with the last one,
// as a run of presses is), the analysis brought up to date and both windows
// drawn again; then the undo of a whole run.
void group_nudge(benchmark::State& s) {
  loaded_window w(static_cast<int>(s.range(0)));
  map_document& document = w.editor.document();
  const int selected = static_cast<int>(s.range(1));
  const int areas = document.table().count();
  std::vector<int> rows;
  for (int i = 0; i < selected; ++i) rows.push_back(static_cast<int>(std::int64_t{i} * areas / selected));
  document.select_rows(rows);
  std::vector<rect_values> start;
  for (int row : rows) start.push_back(*document.analysis().areas[static_cast<std::size_t>(row)]);
  bool moved = false;
  std::vector<std::pair<int, rect_values>> next(rows.size());
  for (auto _ : s) {
    moved = !moved;
    const block_point shift = group_shift(start, moved ? 1 : -1, 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
      next[i] = {rows[i], moved ? navareo::moved(start[i], shift.x, shift.y) : start[i]};
    document.set_rows_values(next, map_document::value_edit::nudge);
    w.canvas->areas();
    w.editor.PaintBox1->repaint();
    w.canvas->viewport()->repaint();
  }
}
BENCHMARK(group_nudge)
    ->Name("map_window_group_nudge")
    ->ArgNames({"areas", "selected"})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Undo and redo of a move of 1,000 selected areas among 100,000.
void group_undo_redo(benchmark::State& s) {
  loaded_window w(static_cast<int>(s.range(0)));
  map_document& document = w.editor.document();
  const int selected = static_cast<int>(s.range(1));
  const int areas = document.table().count();
  std::vector<std::pair<int, rect_values>> next;
  for (int i = 0; i < selected; ++i) {
    const int row = static_cast<int>(std::int64_t{i} * areas / selected);
    next.emplace_back(row,
                      nudged(*document.analysis().areas[static_cast<std::size_t>(row)], arrow::right, 1));
  }
  std::vector<int> rows;
  for (const auto& [row, v] : next) rows.push_back(row);
  document.select_rows(rows);
  document.set_rows_values(next);
  bool undone = false;
  for (auto _ : s) {
    undone = !undone;
    if (!(undone ? document.undo() : document.redo())) s.SkipWithError("nothing to undo or redo");
    w.canvas->areas();
    w.editor.PaintBox1->repaint();
    w.canvas->viewport()->repaint();
  }
}
BENCHMARK(group_undo_redo)
    ->Name("map_window_group_undo_redo")
    ->ArgNames({"areas", "selected"})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Delete of 1,000 selected areas spread over 100,000 (1,000 runs of one row)
// and its undo, one after the other, with both windows drawn again.
void group_delete_undo(benchmark::State& s) {
  loaded_window w(static_cast<int>(s.range(0)));
  map_document& document = w.editor.document();
  const int selected = static_cast<int>(s.range(1));
  const int areas = document.table().count();
  std::vector<int> rows;
  for (int i = 0; i < selected; ++i) rows.push_back(static_cast<int>(std::int64_t{i} * areas / selected));
  for (auto _ : s) {
    document.select_rows(rows);
    document.delete_selected_rows();
    w.canvas->areas();
    w.editor.PaintBox1->repaint();
    w.canvas->viewport()->repaint();
    if (!document.undo()) s.SkipWithError("nothing to undo");
    w.canvas->areas();
    w.editor.PaintBox1->repaint();
    w.canvas->viewport()->repaint();
  }
}
BENCHMARK(group_delete_undo)
    ->Name("map_window_group_delete_undo")
    ->ArgNames({"areas", "selected"})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return navareo::bench::run_window_benchmarks(argc, argv); }
