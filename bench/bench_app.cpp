// Opening a map in the window, offscreen: both loads, the table filled and
// shown, and the map picture read, as the "Open" command does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>

#include "app/editor.h"
#include "bench_maps.h"
#include "bench_window.h"

namespace {

using namespace navareo;
using bench::note_peak_memory;
using bench::silent_dialogs;

void open_map_bench(benchmark::State& s) {
  const std::string& map = bench::map_with_areas(static_cast<int>(s.range(0)));
  double peak = 0;
  for (auto _ : s) {
    // A window that has no map yet, as at start-up: its making and
    // unmaking are not counted.
    s.PauseTiming();
    auto editor = std::make_unique<TEditor>(std::make_unique<silent_dialogs>());
    editor->show();
    QApplication::processEvents();
    bench::reset_peak_memory();
    s.ResumeTiming();
    editor->open_map(map);
    // The table lays out and paints its visible rows.
    QApplication::processEvents();
    s.PauseTiming();
    peak = std::max(peak, bench::peak_memory_mb());
    editor.reset();
    s.ResumeTiming();
  }
  // The whole program's memory while the map opened, the window's own
  // included.
  note_peak_memory(s, peak);
}
BENCHMARK(open_map_bench)
    ->Name("window_open_map")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The "save" button on a loaded map: the records, the scratch files with the
// window's event rounds between rows, the map file replaced, the message.
void save_bench(benchmark::State& s) {
  const int areas = static_cast<int>(s.range(0));
  const std::string copy = bench::bench_path("window-save-" + std::to_string(areas) + ".cmp");
  std::filesystem::copy_file(bench::map_with_areas(areas), copy,
                             std::filesystem::copy_options::overwrite_existing);
  TEditor editor(std::make_unique<silent_dialogs>());
  editor.show();
  editor.open_map(copy);
  QApplication::processEvents();
  for (auto _ : s) editor.Glyxbtn_saveClick();
  note_peak_memory(s);
}
BENCHMARK(save_bench)
    ->Name("window_save")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The editing commands in the window on a loaded table: each one updates the
// list view and redraws the map with every outline.
void editing_bench(benchmark::State& s) {
  const std::string& map = bench::map_with_areas(static_cast<int>(s.range(0)));
  TEditor editor(std::make_unique<silent_dialogs>());
  editor.show();
  editor.open_map(map);
  QApplication::processEvents();
  for (auto _ : s) {
    editor.Glyxbtn_addClick();  // add at the end
    editor.document().select_row(editor.table().count() / 2);
    editor.upClick();        // move a middle row up
    editor.Glyxbtn1Click();  // and delete it
    QApplication::processEvents();
  }
  note_peak_memory(s);
}
BENCHMARK(editing_bench)
    ->Name("window_add_move_delete")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return navareo::bench::run_window_benchmarks(argc, argv); }
