// The zone analysis on large tables: the priority map alone, and everything
// the large map window recomputes after a change of the table (reading the
// rows, the priority map and the checks).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "areas/zone_analysis.h"

namespace {

using namespace navareo;

// Areas of varied size and place, as in the benchmark maps: the first few
// hundred cover the map, the rest are hidden behind them.
std::vector<zone_area> varied_areas(int count) {
  std::vector<zone_area> areas;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 16) & 0xFF);
  };
  for (int k = 0; k < count; ++k) {
    const std::int32_t left = next(), top = next();
    areas.push_back(
        {k, left, top, next() % (256 - left), next() % (256 - top), next(), "zone " + std::to_string(k + 1)});
  }
  return areas;
}

// Small areas (1 to 8 blocks a side) that leave much of the map free, so that
// almost every area still has rows to look at.
std::vector<zone_area> small_areas(int count) {
  std::vector<zone_area> areas;
  std::uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 16) & 0xFF);
  };
  for (int k = 0; k < count; ++k)
    areas.push_back(
        {k, next(), next(), 1 + next() % 8, 1 + next() % 8, next(), "zone " + std::to_string(k + 1)});
  return areas;
}

void priority_map_bench(benchmark::State& s, std::vector<zone_area> (*make)(int)) {
  const auto areas = make(static_cast<int>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(build_coverage(areas).uncovered);
}
BENCHMARK_CAPTURE(priority_map_bench, varied, varied_areas)
    ->Name("priority_map")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(priority_map_bench, small, small_areas)
    ->Name("priority_map_small_areas")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// From the table's texts to the findings, as after every edit in the window.
void analysis_bench(benchmark::State& s) {
  std::vector<area_row> rows;
  for (const zone_area& a : varied_areas(static_cast<int>(s.range(0))))
    rows.push_back({a.name,
                    {std::to_string(a.left), std::to_string(a.top), std::to_string(a.width),
                     std::to_string(a.height), std::to_string(a.fxt)}});
  for (auto _ : s) benchmark::DoNotOptimize(analyse_zones(zones_of_rows(rows)).findings.size());
}
BENCHMARK(analysis_bench)
    ->Name("zone_analysis_of_rows")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
