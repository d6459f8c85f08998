// The editing commands on a large table, without a window: add, delete and
// move a row among 10,000 (and 100,000) rows, with the table-changed handler,
// the label and an overlay repaint request on every change; undo and redo of
// those commands, and the memory that 1,000 steps keep in the history.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <functional>
#include <string>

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

// One undo and one redo of a command per iteration, the command having run
// once in the middle of the table.
void undo_redo(benchmark::State& s, const std::function<void(editor_setup&)>& command) {
  editor_setup e(static_cast<int>(s.range(0)));
  e.editor.history().clear();
  e.table.select(e.table.count() / 2);
  command(e);
  for (auto _ : s) {
    e.editor.undo();
    e.editor.redo();
  }
  s.SetItemsProcessed(2 * static_cast<std::int64_t>(s.iterations()));
}
BENCHMARK_CAPTURE(undo_redo, delete, [](editor_setup& e) { e.editor.Glyxbtn1Click(); })
    ->Name("undo_redo_delete")
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(undo_redo, move, [](editor_setup& e) { e.editor.upClick(); })
    ->Name("undo_redo_move")
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(undo_redo, add, [](editor_setup& e) { e.editor.Glyxbtn_addClick(); })
    ->Name("undo_redo_add")
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(undo_redo, apply,
                  [](editor_setup& e) {
                    e.fields.set_text(field::left, "77");
                    e.editor.no_w_Keydown(key_enter);
                  })
    ->Name("undo_redo_apply")
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// 1,000 steps of mixed commands on a 100,000-row table; the counter
// history_bytes is what forgetting them gives back to the allocator.
void history_memory_bench(benchmark::State& s) {
  for (auto _ : s) {
    editor_setup e(static_cast<int>(s.range(0)));
    e.editor.history().clear();
    e.table.select(e.table.count() / 2);
    for (int i = 0; i < 1000; ++i) {
      switch (i % 5) {
        case 0:
          e.fields.set_text(field::left, std::to_string(i % 256));
          e.editor.no_w_Keydown(key_enter);
          break;
        case 1:
          e.editor.upClick();
          break;
        case 2:
          e.editor.downClick();
          break;
        case 3:
          e.editor.Glyxbtn_addClick();
          break;
        case 4:
          e.editor.ListView1KeyDown(key_delete);
          e.table.select(e.table.count() / 2);
          break;
      }
    }
    s.PauseTiming();
    const auto steps = e.editor.history().step_count();
    const auto held = mallinfo2().uordblks;
    e.editor.history().clear();
    // A label, not counters: the CSV that scripts/run-bench reads needs the
    // same counters in every benchmark of a program, and the others have none.
    s.SetLabel("history_bytes=" + std::to_string(held - mallinfo2().uordblks) +
               " steps=" + std::to_string(steps));
    s.ResumeTiming();
  }
}
BENCHMARK(history_memory_bench)
    ->Name("history_1000_steps")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
