// The map window's list of problems after an edit of one row (goal: under
// 5 ms with 10,000 areas): the findings worked out again from the rows'
// analysis, which the document has already brought up to date (not timed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "document/map_analysis.h"
#include "document/map_problems.h"

namespace {

using namespace navareo;

// Areas of varied size and place (the first few hundred cover the map, the
// rest are hidden behind them), with fxt numbers drawn at random: almost
// every fxt number has several names, so there are hundreds of findings.
area_table varied_rows(int count) {
  std::vector<area_row> rows;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 16) & 0xFF);
  };
  for (int k = 0; k < count; ++k) {
    const std::int32_t left = next(), top = next();
    const std::int32_t width = next() % (256 - left), height = next() % (256 - top);
    rows.push_back({"zone " + std::to_string(k + 1),
                    {std::to_string(left), std::to_string(top), std::to_string(width), std::to_string(height),
                     std::to_string(next())}});
  }
  area_table table;
  table.append_rows(std::move(rows));
  return table;
}

void problems_after_edit(benchmark::State& s) {
  const int count = static_cast<int>(s.range(0));
  area_table table = varied_rows(count);
  map_analysis analysis = analyse_rows(table);
  map_problems problems;
  problems.update(analysis, table);
  int edit = 0;
  for (auto _ : s) {
    // A row moved one block to the right, and back at the next edit.
    const int row = (edit / 2 * 7919) % count;
    area_row changed = *table.row(row);
    changed.sub_items[0] = std::to_string(std::stoi(changed.sub_items[0]) + (edit % 2 == 0 ? 1 : -1));
    table.replace_row(row, std::move(changed));
    if (!update_row(analysis, table, row)) analysis = analyse_rows(table);
    ++edit;

    const auto start = std::chrono::steady_clock::now();
    problems.update(analysis, table);
    benchmark::DoNotOptimize(problems.findings().data());
    s.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(problems_after_edit)
    ->Name("problems_after_edit")
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
