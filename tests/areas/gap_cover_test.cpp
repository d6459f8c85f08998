/*
 * Checks two steps: covering a set of grid blocks with as few rectangles as possible, and turning
 * the blocks in no area into new areas. Sets are drawn as text or made from seeded random numbers
 * and go through cover_blocks; expect_exact_cover then checks the geometry, and the count is held
 * against a known number, fewest_rectangles or an exhaustive search. The plan tests build a
 * coverage from a list of areas, record the fxt numbers in use, and hand both to plan_gaps.
 */
#include "areas/gap_cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace navareo {
namespace {

// A block set drawn as text: '#' marks a block of the set.
block_set drawn(const std::vector<std::string>& lines) {
  // The first line sets the width, so every other line must be at least as long, or the loop would
  // index past its end. An empty list gives a 0 x 0 set.
  block_set b(static_cast<int>(lines.empty() ? 0 : lines[0].size()), static_cast<int>(lines.size()));
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      b.cells[static_cast<std::size_t>(y * b.width + x)] =
          lines[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
  return b;
}

// Each block is drawn on its own, in storage order, with the given chance of being in the set. The
// generator is taken by reference and moves on, so successive calls give different sets while a
// fixed seed repeats the whole series.
block_set random_set(int width, int height, double density, std::mt19937& rng) {
  block_set b(width, height);
  std::bernoulli_distribution in(density);
  for (auto& c : b.cells) c = in(rng);
  return b;
}

// The rectangles lie on the grid, with storable sides, do not overlap, and
// cover exactly the blocks of the set; they come top to bottom, then left to right.
void expect_exact_cover(const block_set& blocks, const std::vector<gap_rect>& rects) {
  // Counts how many rectangles lie on each block. A block of the set must end at 1 and any other
  // at 0, so an overlap shows up as 2 and a missed block as 0.
  std::vector<int> times(blocks.cells.size(), 0);
  for (const gap_rect& r : rects) {
    // These limits are asserted before the loop below uses them as indexes. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_GE(r.left, 0);
    ASSERT_GE(r.top, 0);
    ASSERT_GE(r.width, 1);
    ASSERT_GE(r.height, 1);
    ASSERT_LE(r.width, longest_side);
    ASSERT_LE(r.height, longest_side);
    ASSERT_LE(r.left + r.width, blocks.width);
    ASSERT_LE(r.top + r.height, blocks.height);
    for (int y = r.top; y < r.top + r.height; ++y)
      for (int x = r.left; x < r.left + r.width; ++x) ++times[static_cast<std::size_t>(y * blocks.width + x)];
  }
  for (std::size_t i = 0; i < times.size(); ++i)
    ASSERT_EQ(times[i], blocks.cells[i] ? 1 : 0) << "block " << i % static_cast<std::size_t>(blocks.width)
                                                 << ", " << i / static_cast<std::size_t>(blocks.width);
  EXPECT_TRUE(std::is_sorted(rects.begin(), rects.end(), [](const gap_rect& a, const gap_rect& b) {
    return std::pair(a.top, a.left) < std::pair(b.top, b.left);
  }));
}

// The fewest rectangles by trying them all: the first block left (row by
// row) is the top-left block of its rectangle. For grids of up to 32 blocks.
int brute_force_minimum(const block_set& b) {
  // Keyed by the mask of blocks still to cover, since different choices of earlier rectangles can
  // leave the same blocks.
  std::unordered_map<std::uint32_t, int> memo;
  const auto solve = [&](auto& self, std::uint32_t left) -> int {
    if (left == 0) return 0;
    if (const auto it = memo.find(left); it != memo.end()) return it->second;
    // Bit y * width + x stands for a block, so the lowest set bit is the first block left: with
    // width 4, bit 6 gives x 2, y 1. Nothing above it or to its left in the row remains, so its
    // rectangle can only grow right and down.
    const int first = std::countr_zero(left);
    const int x0 = first % b.width, y0 = first / b.width;
    // Larger than any real count, which is 32 at most. The 1 x 1 rectangle always fits, so this
    // value never survives the loops.
    int best = 1 << 20;
    for (int w = 1; x0 + w <= b.width && (left >> (y0 * b.width + x0 + w - 1) & 1u); ++w) {
      std::uint32_t rect = 0;
      for (int h = 1; y0 + h <= b.height; ++h) {
        std::uint32_t row = 0;
        for (int x = x0; x < x0 + w; ++x) row |= 1u << ((y0 + h - 1) * b.width + x);
        // A row with a block missing also rules out every greater height at this width, so the
        // search moves on to the next width.
        if ((left & row) != row) break;
        rect |= row;
        best = std::min(best, 1 + self(self, left & ~rect));
      }
    }
    return memo[left] = best;
  };
  std::uint32_t all = 0;
  for (std::size_t i = 0; i < b.cells.size(); ++i)
    if (b.cells[i]) all |= 1u << i;
  return solve(solve, all);
}

TEST(gap_cover, shapes_with_a_known_minimum) {
  struct shape {
    const char* what;
    std::vector<std::string> lines;
    std::size_t minimum;
  };
  // The minimum can be counted by hand. The facing notches are cut from corner to corner into 3 x
  // 3, 1 x 1 and 3 x 3 blocks, hence 3. The crossing shape has 8 inward corners; each needs a cut,
  // a chord serves two of them, and only two chords avoid crossing, which gives 8 - 2 + 1 = 7.
  const std::vector<shape> shapes = {
      {"nothing", {"...", "..."}, 0},
      {"one block", {"#"}, 1},
      {"a full rectangle", {"####", "####"}, 1},
      {"an L", {"#..", "#..", "###"}, 2},
      {"a plus", {".#.", "###", ".#."}, 3},
      {"a ring around a hole", {"####", "#..#", "####"}, 4},
      {"a ring around a one-block hole", {"###", "#.#", "###"}, 4},
      {"two blocks touching at a corner", {"#.", ".#"}, 2},
      {"a hole touching the border at a corner", {"###.", "##.#", "####"}, 4},
      {"a checkerboard", {"#.#.", ".#.#", "#.#.", ".#.#"}, 8},
      {"notches facing each other: chords beat cutting every corner", {"###.###", "#######", "###.###"}, 3},
      {"crossing chords: only two of the four can be cut", {"##.##", "#####", ".###.", "#####", "##.##"}, 7},
      {"a staircase", {"#...", "##..", "###.", "####"}, 4},
  };
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.what);
    const block_set b = drawn(s.lines);
    const std::vector<gap_rect> rects = cover_blocks(b);
    expect_exact_cover(b, rects);
    EXPECT_EQ(rects.size(), s.minimum);
    EXPECT_EQ(fewest_rectangles(b), s.minimum);
    // The bound is only held to be no more than the minimum; it need not reach it.
    EXPECT_LE(corner_bound(b), s.minimum);
    // The search keeps one bit per block in a 32-bit mask, so a larger shape must not get there.
    // The largest shape above has 25 blocks.
    if (b.cells.size() <= 32) {
      EXPECT_EQ(brute_force_minimum(b), static_cast<int>(s.minimum));
    }
  }
  // An L can be cut in two ways with two rectangles. This fixes which one is returned: the 1 x 2
  // column on top of the full 3 x 1 bottom row.
  EXPECT_EQ(cover_blocks(drawn({"#..", "#..", "###"})), (std::vector<gap_rect>{{0, 0, 1, 2}, {0, 2, 3, 1}}));
}

// Small random sets against trying every partition: the cover is always the
// true minimum, corner-touching blocks and holes included.
TEST(gap_cover, small_random_sets_get_the_true_minimum) {
  std::mt19937 rng(2024);
  for (int k = 0; k < 400; ++k) {
    // Twelve sizes and five densities combine into 60 cases before they repeat. The largest set
    // has 30 blocks and fits the mask of the exhaustive search.
    const int width = 3 + k % 4, height = 3 + (k / 4) % 3;  // up to 6 x 5
    const block_set b = random_set(width, height, 0.35 + 0.1 * (k % 5), rng);
    SCOPED_TRACE(k);
    const std::vector<gap_rect> rects = cover_blocks(b);
    expect_exact_cover(b, rects);
    const int minimum = brute_force_minimum(b);
    ASSERT_EQ(static_cast<int>(rects.size()), minimum);
    ASSERT_EQ(static_cast<int>(fewest_rectangles(b)), minimum);
  }
}

// The grid is far too large for the exhaustive search, so the cover is compared with the
// separately computed count. The two agree only while no rectangle is too long to store, because a
// split adds rectangles that fewest_rectangles does not count.
TEST(gap_cover, the_whole_grid_on_random_maps) {
  std::mt19937 rng(7);
  for (const double density : {0.05, 0.5, 0.95}) {
    SCOPED_TRACE(density);
    const block_set b = random_set(grid_size, grid_size, density, rng);
    const std::vector<gap_rect> rects = cover_blocks(b);
    expect_exact_cover(b, rects);
    EXPECT_EQ(rects.size(), fewest_rectangles(b));
    EXPECT_GE(rects.size(), corner_bound(b));
    EXPECT_EQ(cover_blocks(b), rects);  // the same set, the same rectangles
  }
}

// An area's sides are bytes: a gap that spans the grid is split, and only then
// does the cover use more rectangles than the region needs.
TEST(gap_cover, gaps_that_span_the_grid_are_split) {
  // Both sides of 256 are too long, so each is halved into 128 + 128, giving 2 x 2 rectangles. The
  // region itself still counts as one.
  block_set all(grid_size, grid_size);
  std::fill(all.cells.begin(), all.cells.end(), 1);
  EXPECT_EQ(cover_blocks(all),
            (std::vector<gap_rect>{
                {0, 0, 128, 128}, {128, 0, 128, 128}, {0, 128, 128, 128}, {128, 128, 128, 128}}));
  EXPECT_EQ(fewest_rectangles(all), 1u);

  block_set row(grid_size, grid_size);
  // Row 5 starts at cell 5 * grid_size. Only the width is too long here, so the row is split once
  // and its height stays 1.
  std::fill_n(row.cells.begin() + 5 * grid_size, grid_size, 1);
  EXPECT_EQ(cover_blocks(row), (std::vector<gap_rect>{{0, 5, 128, 1}, {128, 5, 128, 1}}));

  block_set almost(grid_size, grid_size);
  // Leaving out the first block makes the run 255 wide, which is still storable and stays whole.
  std::fill_n(almost.cells.begin() + 1, grid_size - 1, 1);
  EXPECT_EQ(cover_blocks(almost), (std::vector<gap_rect>{{1, 0, 255, 1}}));
}

zone_area area(int row, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
               std::int32_t fxt, std::string name) {
  return {row, left, top, width, height, fxt, std::move(name)};
}

TEST(gap_plan, outcomes_and_the_fxt_number) {
  fxt_use used;
  used.add(0);
  used.add(1);
  used.add(259);  // a row's 259 is stored as 3
  used.add(-1);   // and -1 as 255
  EXPECT_EQ(used.lowest_free(), std::optional<std::uint8_t>(2));
  // With 2 taken as well, the next free number is 4, as 3 is already held by 259.
  used.add(2);
  EXPECT_EQ(used.lowest_free(), std::optional<std::uint8_t>(4));

  // A 255 x 255 square, the last column and the last row. The last two share the corner block, and
  // together the three leave no block uncovered.
  const std::vector<zone_area> full = {area(0, 0, 0, 255, 255, 0, "a"), area(1, 255, 0, 1, 256, 0, "a"),
                                       area(2, 0, 255, 256, 1, 0, "a")};
  const gap_plan nothing = plan_gaps(build_coverage(full), used);
  EXPECT_EQ(nothing.result, gap_plan::outcome::nothing_to_cover);
  EXPECT_EQ(nothing.message(), "every block is in an area; there are no gaps to cover");

  // Only the square is left, so the gap is an L: a column 255 high, and a row 256 wide that has to
  // be split into two halves. That makes the three rectangles.
  const std::vector<zone_area> some = {area(0, 0, 0, 255, 255, 0, "a")};
  const gap_plan plan = plan_gaps(build_coverage(some), used);
  EXPECT_EQ(plan.result, gap_plan::outcome::add);
  EXPECT_EQ(plan.fxt, 4);
  EXPECT_EQ(plan.rects, (std::vector<gap_rect>{{255, 0, 1, 255}, {0, 255, 128, 1}, {128, 255, 128, 1}}));
  EXPECT_EQ(plan.message(), "Added 3 gap areas");
  EXPECT_EQ(added_gaps_text(1), "Added 1 gap area");

  // With all 256 numbers taken the plan is refused outright, and no rectangles are returned
  // although the gaps are there.
  fxt_use all;
  for (int f = 0; f < 256; ++f) all.add(f);
  const gap_plan refused = plan_gaps(build_coverage(some), all);
  EXPECT_EQ(refused.result, gap_plan::outcome::no_free_fxt);
  EXPECT_TRUE(refused.rects.empty());
  EXPECT_EQ(refused.message(), "every fxt number from 0 to 255 is in use; no gap area can be added");
}

// After the gap areas are added at the end, the checks find what they found
// before, less the blocks in no area.
TEST(gap_plan, the_checks_find_nothing_new) {
  std::mt19937 rng(99);
  // Sizes may be 0 and areas may hang over the edge, so the lists already give findings before the
  // plan. Numbers 0 to 9 leave 10 free at the latest.
  std::uniform_int_distribution<int> coord(0, 255), size(0, 60), fxt(0, 9);
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    zone_list zones;
    const int count = 1 + k * 3;
    for (int i = 0; i < count; ++i)
      zones.areas.push_back(
          area(i, coord(rng), coord(rng), size(rng), size(rng), fxt(rng), i % 3 ? "b" : ""));
    const coverage before_cover = build_coverage(zones.areas);
    fxt_use used;
    for (const zone_area& a : zones.areas) used.add(a.fxt);
    const gap_plan plan = plan_gaps(before_cover, used);
    ASSERT_EQ(plan.result, gap_plan::outcome::add);
    for (const zone_area& a : zones.areas) EXPECT_NE(a.fxt, plan.fxt);
    // Every number below the chosen one is in use, which makes it the lowest free one.
    for (int lower = 0; lower < plan.fxt; ++lower)
      EXPECT_TRUE(std::any_of(zones.areas.begin(), zones.areas.end(),
                              [&](const zone_area& a) { return a.fxt == lower; }));

    std::vector<finding> expected = check_zones(zones, before_cover);
    // Removing this one kind keeps the others in order, so the two lists can be compared whole.
    std::erase_if(expected, [](const finding& f) { return f.kind == check_kind::uncovered_blocks; });
    // The new areas go after the existing ones and so have the lowest priority: they win only
    // blocks that no earlier area covers and cannot hide one. The size is read before each push,
    // so row numbers continue without a gap.
    for (const gap_rect& r : plan.rects)
      zones.areas.push_back(
          area(static_cast<int>(zones.areas.size()), r.left, r.top, r.width, r.height, plan.fxt, gap_name));
    const coverage after_cover = build_coverage(zones.areas);
    EXPECT_EQ(after_cover.uncovered, 0);
    EXPECT_EQ(check_zones(zones, after_cover), expected);
  }
}

}  // namespace
}  // namespace navareo
