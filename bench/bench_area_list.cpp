// The map window's area list, offscreen, over 100,000 areas: one keystroke in
// the filter box, from the text changing to the list drawn again (goal: under
// 16 ms), for a filter by name and by fxt number.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>

#include "app/area_list_model.h"
#include "app/editor.h"
#include "app/map_window.h"
#include "bench_maps.h"
#include "bench_window.h"

namespace {

using namespace navareo;
using bench::silent_dialogs;

void filter_keystroke(benchmark::State& s, bool by_name) {
  TEditor editor{std::make_unique<silent_dialogs>()};
  editor.show();
  editor.open_map(bench::map_with_areas(static_cast<int>(s.range(0))));
  editor.show_map_window();
  auto* map = dynamic_cast<map_window*>(editor.map_view());
  QApplication::processEvents();
  // Two texts one keystroke apart: "zone 12" and "zone 123" by name, "12"
  // and "123" by fxt number (and the names that hold those digits).
  const QString shorter = by_name ? QStringLiteral("zone 12") : QStringLiteral("12");
  const QString longer = shorter + QLatin1Char('3');
  int i = 0;
  for (auto _ : s) {
    map->filter_box()->setText(i++ % 2 ? shorter : longer);
    map->area_list()->viewport()->repaint();
  }
  s.counters["shown"] = map->list_model()->rowCount();
}
BENCHMARK_CAPTURE(filter_keystroke, by_name, true)
    ->Name("map_window_filter_by_name")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(filter_keystroke, by_fxt, false)
    ->Name("map_window_filter_by_fxt")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return navareo::bench::run_window_benchmarks(argc, argv); }
