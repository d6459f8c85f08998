// Covering the blocks in no area: the rectangles of a map whose free blocks
// are scattered at random (the hardest case: thousands of reflex corners and
// short chords), and of one with a few hundred random rectangles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "areas/gap_cover.h"
#include "areas/zone_analysis.h"

namespace {

using namespace navareo;

// count 1 x 1 areas on distinct blocks picked at random: half the grid for
// count 32768.
std::vector<zone_area> random_blocks(int count) {
  std::vector<int> blocks(grid_blocks);
  for (int i = 0; i < grid_blocks; ++i) blocks[static_cast<std::size_t>(i)] = i;
  std::mt19937 rng(4242);
  std::shuffle(blocks.begin(), blocks.end(), rng);
  std::vector<zone_area> areas;
  for (int k = 0; k < count; ++k) {
    const int b = blocks[static_cast<std::size_t>(k)];
    areas.push_back({k, b % grid_size, b / grid_size, 1, 1, k % 200, "b"});
  }
  return areas;
}

std::vector<zone_area> random_rectangles(int count) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> at(0, 255), side(1, 24);
  std::vector<zone_area> areas;
  for (int k = 0; k < count; ++k) areas.push_back({k, at(rng), at(rng), side(rng), side(rng), k % 200, "r"});
  return areas;
}

// What the command and the window compute once the coverage is known: the
// free blocks, the rectangles and the fxt number.
void plan(benchmark::State& s, const std::vector<zone_area>& areas) {
  const coverage cover = build_coverage(areas);
  fxt_use used;
  for (const zone_area& a : areas) used.add(a.fxt);
  std::size_t rects = 0;
  for (auto _ : s) {
    const gap_plan p = plan_gaps(cover, used);
    rects = p.rects.size();
    benchmark::DoNotOptimize(rects);
  }
  const block_set free = uncovered_blocks(cover);
  s.counters["rectangles"] = static_cast<double>(rects);
  s.counters["lower_bound"] = static_cast<double>(fewest_rectangles(free));
  s.counters["uncovered"] = static_cast<double>(cover.uncovered);
}

void half_random(benchmark::State& s) { plan(s, random_blocks(static_cast<int>(s.range(0)))); }
BENCHMARK(half_random)->Name("gap_cover_half_random")->Arg(32768)->Unit(benchmark::kMillisecond);

void rectangles(benchmark::State& s) { plan(s, random_rectangles(static_cast<int>(s.range(0)))); }
BENCHMARK(rectangles)->Name("gap_cover_rectangles")->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
