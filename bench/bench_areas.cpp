// The editing commands on a large table, without a window: add, delete and
// move a row among 10,000 (and 100,000) rows, with the table-changed handler,
// the label and an overlay repaint request on every change.
#include <benchmark/benchmark.h>

#include "areas/area_editor.h"

namespace {

using namespace navareo;

struct editor_setup {
  editor_state state;
  area_table table;
  entry_fields fields;
  null_ui_services ui;
  failure_reporter reporter;
  area_editor editor{state, table, fields, ui, reporter};

  explicit editor_setup(int rows) {
    std::vector<area_row> all(static_cast<std::size_t>(rows), area_row{"area", {"1", "2", "3", "4", "5"}});
    table.append_rows(std::move(all));
  }
};

void add_bench(benchmark::State& s) {
  editor_setup e(static_cast<int>(s.range(0)));
  for (auto _ : s) {
    e.editor.Glyxbtn_addClick();
    s.PauseTiming();
    e.table.remove_row(e.table.count() - 1);
    s.ResumeTiming();
  }
}
BENCHMARK(add_bench)->Name("area_add")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void delete_bench(benchmark::State& s) {
  editor_setup e(static_cast<int>(s.range(0)));
  for (auto _ : s) {
    e.table.select(e.table.count() / 2);
    e.editor.Glyxbtn1Click();
    s.PauseTiming();
    e.table.insert_row(e.table.count() / 2);
    e.table.set_caption(e.table.count() / 2, "area");
    s.ResumeTiming();
  }
}
BENCHMARK(delete_bench)->Name("area_delete_middle")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void move_bench(benchmark::State& s) {
  editor_setup e(static_cast<int>(s.range(0)));
  e.table.select(e.table.count() / 2);
  bool up = true;
  for (auto _ : s) {
    if (up)
      e.editor.upClick();
    else
      e.editor.downClick();
    up = !up;
  }
}
BENCHMARK(move_bench)->Name("area_move")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
