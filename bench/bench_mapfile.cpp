// Loading a map file and saving its table, for 100 to 100,000 areas.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "areas/area_table.h"
#include "base/failure_reporter.h"
#include "bench_maps.h"
#include "format/editor_state.h"
#include "mapfile/load_cmp.h"
#include "mapfile/save_cmp.h"

namespace {

using namespace navareo;

void load_cmp_bench(benchmark::State& s) {
  const std::string& path = bench::map_with_areas(static_cast<int>(s.range(0)));
  for (auto _ : s) {
    editor_state state;
    area_table table;
    null_ui_services ui;
    load_cmp(path, state, table, ui);
    benchmark::DoNotOptimize(table.count());
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
BENCHMARK(load_cmp_bench)->Name("load_cmp")->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The save writes the same table back each time, so every round does the
// same work on a file of the same size.
void save_bench(benchmark::State& s) {
  const int areas = static_cast<int>(s.range(0));
  const std::string path = bench::bench_path("save-" + std::to_string(areas) + ".cmp");
  std::filesystem::copy_file(bench::map_with_areas(areas), path,
                             std::filesystem::copy_options::overwrite_existing);
  editor_state state;
  area_table table;
  null_ui_services ui;
  const failure_reporter reporter;
  prepare_scratch_files(state, reporter, bench::bench_path("scratch"));
  load_cmp(path, state, table, ui);
  for (auto _ : s) save_navigation_data(state, table, ui);
  s.SetItemsProcessed(s.iterations() * areas);
}
BENCHMARK(save_bench)
    ->Name("save_navigation_data")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
