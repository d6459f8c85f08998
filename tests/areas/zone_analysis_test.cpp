/*
 * Checks which area owns each block of the grid, the first in table order that covers it, and the
 * findings drawn from that map and the list of areas. Areas made with box go through
 * build_coverage, and expect_matches_reference compares the result with a slow block-by-block
 * version of the same rule. The findings tests pass the same list and its coverage to check_zones,
 * or feed areas one by one to coverage_builder and then zone_checker. The rest covers reading
 * table rows and file records, the fxt text lines and the byte checks on names.
 */
#include "areas/zone_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace navareo {
namespace {

// Every box has row 0. Tests that compare row numbers in findings must pass the list through
// numbered first.
zone_area box(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
              std::int32_t fxt = 0, std::string name = "a") {
  return {0, left, top, width, height, fxt, std::move(name)};
}

// Works on its own copy and sets each row to the area's position, as in a table where every row
// could be read.
std::vector<zone_area> numbered(std::vector<zone_area> areas) {
  for (std::size_t i = 0; i < areas.size(); ++i) areas[i].row = static_cast<int>(i);
  return areas;
}

// The rule itself, block by block: the first area in order that covers it.
std::vector<std::int32_t> reference_owner(const std::vector<zone_area>& areas) {
  // Painted from the last area to the first, so an earlier area overwrites a later one and the
  // index that remains is the first area covering the block. Blocks no area touches keep -1.
  std::vector<std::int32_t> owner(grid_blocks, -1);
  // The test comes before the decrement, so the unsigned index handles an empty list and stops
  // after 0.
  for (std::size_t i = areas.size(); i-- > 0;) {
    const auto& a = areas[i];
    // The sum is taken in 64 bits because left and width may both be 2147483647, which would
    // overflow 32. Ends are cut to the grid and starts raised to 0: left -5 with width 10 paints
    // columns 0 to 4.
    const std::int64_t x_end = std::min<std::int64_t>(std::int64_t{a.left} + a.width, grid_size);
    const std::int64_t y_end = std::min<std::int64_t>(std::int64_t{a.top} + a.height, grid_size);
    for (std::int64_t y = std::max(a.top, 0); y < y_end; ++y)
      for (std::int64_t x = std::max(a.left, 0); x < x_end; ++x)
        owner[static_cast<std::size_t>(y * grid_size + x)] = static_cast<std::int32_t>(i);
  }
  return owner;
}

// Compares the whole owner map first, then recounts from the reference what build_coverage reports
// as totals, and last checks the uncovered runs against the map. The label goes into each failure
// message, since many lists pass through here.
void expect_matches_reference(const std::vector<zone_area>& areas, const std::string& what) {
  const coverage c = build_coverage(areas);
  const auto owner = reference_owner(areas);
  ASSERT_EQ(c.owner, owner) << what;
  std::vector<std::int32_t> won(areas.size(), 0);
  std::int32_t uncovered = 0;
  // The condition picks which counter gets the 1: the shared one for a block without an owner,
  // otherwise that of the owning area.
  for (const auto o : owner) (o < 0 ? uncovered : won[static_cast<std::size_t>(o)]) += 1;
  EXPECT_EQ(c.won, won) << what;
  EXPECT_EQ(c.uncovered, uncovered) << what;
  // The run lengths must add up to the uncovered count. x_end is one past the last block, so the
  // length is a plain difference and x_end - 1 is the last block of the run.
  std::int32_t in_runs = 0;
  for (const block_run& r : uncovered_runs(c)) {
    in_runs += r.x_end - r.x_first;
    EXPECT_EQ(c.owner_at(r.x_first, r.y), -1) << what;
    EXPECT_EQ(c.owner_at(r.x_end - 1, r.y), -1) << what;
    // The block before the run must have an owner, or the run should have started earlier. At the
    // left edge there is no such block; the right side is handled the same way.
    if (r.x_first > 0) {
      EXPECT_GE(c.owner_at(r.x_first - 1, r.y), 0) << what;
    }
    if (r.x_end < grid_size) {
      EXPECT_GE(c.owner_at(r.x_end, r.y), 0) << what;
    }
  }
  EXPECT_EQ(in_runs, uncovered) << what;
}

TEST(zone_analysis, priority_goes_to_the_first_area_in_table_order) {
  struct probe {
    int x, y;
    std::int32_t owner;
  };
  // won holds one count per area in list order. The probes sit on or near borders, where an end
  // that is off by one would show.
  struct priority_case {
    const char* what;
    std::vector<zone_area> areas;
    std::vector<std::int32_t> won;
    std::int32_t uncovered;
    std::vector<probe> probes;
  };
  // The counts follow from the sizes. Two 10 x 10 boxes set 5 apart share 5 x 5 blocks, so the
  // later one wins 100 - 25 = 75. A box at 250 keeps columns and rows 250 to 255, which is 6 x 6 =
  // 36. The box from 60 to 69 crosses the border between blocks 63 and 64, so both sides of it are
  // probed.
  const priority_case cases[] = {
      {"no areas", {}, {}, grid_blocks, {{0, 0, -1}, {255, 255, -1}}},
      {"one area over the whole map", {box(0, 0, 256, 256)}, {grid_blocks}, 0, {{0, 0, 0}, {255, 255, 0}}},
      {"overlap: the earlier wins the shared blocks",
       {box(0, 0, 10, 10), box(5, 5, 10, 10)},
       {100, 75},
       grid_blocks - 175,
       {{9, 9, 0}, {10, 10, 1}, {14, 14, 1}, {15, 15, -1}}},
      {"a nested area after its outer one wins nothing",
       {box(0, 0, 20, 20), box(5, 5, 5, 5)},
       {400, 0},
       grid_blocks - 400,
       {{6, 6, 0}}},
      {"a nested area before its outer one keeps its blocks",
       {box(5, 5, 5, 5), box(0, 0, 20, 20)},
       {25, 375},
       grid_blocks - 400,
       {{6, 6, 0}, {4, 4, 1}}},
      {"cut at the grid's edge",
       {box(250, 250, 255, 255)},
       {36},
       grid_blocks - 36,
       {{255, 255, 0}, {249, 250, -1}}},
      {"no width or no height covers nothing",
       {box(10, 10, 0, 5), box(10, 10, 5, 0), box(10, 10, 1, 1)},
       {0, 0, 1},
       grid_blocks - 1,
       {{10, 10, 2}}},
      {"across the 64-block words",
       {box(60, 0, 10, 1), box(0, 0, 256, 1)},
       {10, 246},
       grid_blocks - 256,
       {{59, 0, 1}, {63, 0, 0}, {64, 0, 0}, {69, 0, 0}, {70, 0, 1}, {0, 1, -1}}},
      {"numbers outside 0 to 255 from table texts",
       {box(-5, -5, 10, 10), box(2147483647, 0, 2147483647, 1), box(0, 0, -3, 4)},
       {25, 0, 0},
       grid_blocks - 25,
       {{4, 4, 0}, {5, 5, -1}}},
  };
  for (const auto& c : cases) {
    const coverage cover = build_coverage(c.areas);
    EXPECT_EQ(cover.won, c.won) << c.what;
    EXPECT_EQ(cover.uncovered, c.uncovered) << c.what;
    for (const probe& p : c.probes)
      EXPECT_EQ(cover.owner_at(p.x, p.y), p.owner) << c.what << " at " << p.x << "," << p.y;
    expect_matches_reference(c.areas, c.what);
  }
  // A position outside the grid gives -1, the same answer as a block in no area.
  EXPECT_EQ(build_coverage({}).owner_at(-1, 0), -1);
  EXPECT_EQ(build_coverage({}).owner_at(0, 256), -1);
}

TEST(zone_analysis, priority_map_matches_the_rule_on_random_lists) {
  std::mt19937 random(7);
  // The lower limits used below are negative, so areas can start left of or above the grid and can
  // have negative sizes, which cover nothing.
  auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int round = 0; round < 120; ++round) {
    std::vector<zone_area> areas;
    const int count = number(0, 30);
    // Small, large and out-of-range areas, so that rows fill up and empty
    // rows are skipped.
    const int spread = round % 3 == 0 ? 300 : round % 3 == 1 ? 64 : 256;
    // With a spread of 64 nothing reaches past block 127, since 64 + 64 = 128, so the lower half
    // of the grid stays empty. The compiler may evaluate the four calls in any order; the
    // comparison does not depend on which number becomes which side.
    for (int k = 0; k < count; ++k)
      areas.push_back(box(number(-20, spread), number(-20, spread), number(-2, spread), number(-2, spread)));
    expect_matches_reference(areas, "round " + std::to_string(round));
  }
}

TEST(zone_analysis, a_hundred_thousand_small_areas) {
  std::mt19937 random(11);
  std::vector<zone_area> areas;
  // Sides run from 0 to 5, so an area paints at most 25 blocks and the slow reference stays
  // affordable. The list is still long enough to cover the grid many times over.
  for (int k = 0; k < 100000; ++k)
    areas.push_back(box(static_cast<std::int32_t>(random() % 256), static_cast<std::int32_t>(random() % 256),
                        static_cast<std::int32_t>(random() % 6), static_cast<std::int32_t>(random() % 6)));
  expect_matches_reference(areas, "100000 areas");
}

TEST(zone_analysis, uncovered_runs_hidden_areas_and_areas_under_a_block) {
  // The first area leaves only row 255 free, and the third takes its first 100 blocks, so 256 -
  // 100 = 156 blocks from x 100 on are uncovered. The second lies wholly inside the first.
  const auto areas = numbered(
      {box(0, 0, 256, 255), box(10, 10, 5, 5), box(0, 255, 100, 1), box(0, 255, 0, 1), box(300, 0, 5, 5)});
  const coverage cover = build_coverage(areas);
  EXPECT_EQ(cover.uncovered, 156);
  EXPECT_EQ(uncovered_runs(cover), (std::vector<block_run>{{255, 100, 256}}));
  // The zero-width area and the one off the map cover nothing: not hidden.
  EXPECT_EQ(hidden_areas(areas, cover), (std::vector<std::int32_t>{1}));
  // areas_at lists every area over a block, not just the owner, so the hidden area 1 appears too.
  // Area 0 ends at row 254 and is therefore missing from the answers for row 255.
  EXPECT_EQ(areas_at(areas, 12, 12), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(areas_at(areas, 0, 255), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(areas_at(areas, 200, 255), (std::vector<std::int32_t>{}));
  // Runs do not continue from one row to the next, so an empty map gives one per row.
  EXPECT_EQ(uncovered_runs(build_coverage({})).size(), 256u);
  EXPECT_TRUE(uncovered_runs(build_coverage(std::vector{box(0, 0, 256, 256)})).empty());
}

TEST(zone_analysis, rows_are_read_with_parse_int_and_unreadable_ones_reported) {
  // Row C fails only at its missing fifth cell, index 4; \"$10\" and \" 7\" before it are
  // accepted. Row D shows that reading does not limit numbers to a byte: -1 and 300 are kept as
  // they are.
  const std::vector<area_row> rows = {
      {"A", {"1", "2", "3", "4", "5"}},
      {"B", {"1", "x", "3", "4", "5"}},
      {"C", {"$10", " 7", "3", "4"}},
      {"D", {"0", "0", "-1", "300", "255"}},
  };
  const zone_list z = zones_of_rows(rows);
  // An area keeps its place in the table, so D has row 3 although it is the second area in the
  // list.
  EXPECT_EQ(z.areas, (std::vector<zone_area>{{0, 1, 2, 3, 4, 5, "A"}, {3, 0, 0, -1, 300, 255, "D"}}));
  EXPECT_EQ(z.unreadable, (std::vector<unreadable_row>{{1, "'x' is not a valid integer value"},
                                                       {2, "List index out of bounds (4)"}}));
  // Records: the numbers are bytes, the name ends at its first zero byte.
  nav_record r{250, 1, 255, 2, 9, "Woodside"};
  const record_bytes b = encode_record(r);
  // Two copies of the same record laid end to end. Both must decode alike, with rows 0 and 1
  // counted from their position.
  std::vector<std::uint8_t> two(b.begin(), b.end());
  two.insert(two.end(), b.begin(), b.end());
  const zone_list fromfile = zones_of_records(two, 2);
  EXPECT_EQ(fromfile.areas,
            (std::vector<zone_area>{{0, 250, 1, 255, 2, 9, "Woodside"}, {1, 250, 1, 255, 2, 9, "Woodside"}}));
}

// Fed one area at a time with a limit on the rows listed, as navareo-cli check
// runs on a map of any size: the counts stay whole, the lists stop.
TEST(zone_analysis, a_streamed_check_lists_the_first_rows_and_counts_the_rest) {
  // Built with false, the builder keeps no count per area, which is why won is empty at the end.
  // The checker lists at most 3 rows for each finding.
  coverage_builder cover(false);
  zone_checker checker(3);
  std::vector<zone_area> areas = {box(0, 0, 256, 256, 1, "Whole")};
  // The seven small areas lie in the top row under the first one, so each wins nothing. All share
  // fxt 1 and take turns with two names.
  for (int k = 0; k < 7; ++k) areas.push_back(box(k, 0, 1, 1, 1, k % 2 ? "Whole" : "Other"));
  // Each area goes to the builder first, because the checker needs what that call returns. The
  // areas must come in table order, as priority follows the order of the calls.
  for (const zone_area& a : numbered(areas)) checker.add(a, cover.add(a));
  const auto found = checker.findings(cover.cover());
  // Seven hidden areas give 3 listed rows and 4 more. The name conflict also counts the first
  // area, so its eight rows give 3 and 5. Names appear in the order they were first seen.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].message, "7 areas win no block: earlier areas cover all of it");
  EXPECT_EQ(found[0].rows, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(found[0].more_rows, 4u);
  EXPECT_EQ(found[1].message, "fxt 1 has 2 names: \"Whole\", \"Other\"");
  EXPECT_EQ(found[1].rows, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(found[1].more_rows, 5u);
  EXPECT_TRUE(cover.cover().won.empty());
  // The same areas in one piece list every row.
  const auto all = check_zones(zone_list{numbered(areas), {}}, build_coverage(numbered(areas)));
  EXPECT_EQ(all[0].rows.size(), 7u);
  EXPECT_EQ(all[0].more_rows, 0u);
}

// Findings are compared by position, so the order of the kinds is part of what is tested.
// Conflicts come in order of their number: fxt 4 is reported before fxt 10, although 10 is used
// first.
TEST(zone_analysis, each_check_finds_its_rows) {
  struct expected {
    check_kind kind;
    severity level;
    std::vector<int> rows;
    std::string message;  // empty: not compared
  };
  struct check_case {
    const char* what;
    std::vector<zone_area> areas;
    std::vector<expected> findings;
  };
  // Covers every block, so a case that starts with it gets no finding about uncovered blocks and
  // shows only what its other areas cause.
  const zone_area whole = box(0, 0, 256, 256, 1, "Whole");
  // Some numbers worked out: a strip 56 rows high lacks 256 * 56 - 3 * 56 = 14168 blocks. Past the
  // edge means a sum above 256, as in 2 + 255 = 257 or 250 + 7 = 257, while 100 + 156 = 256 is
  // inside. One name under two numbers, such as Woodside under 10 and 11, is no conflict. A tab is
  // reported as a control character and not as a code page problem as well. Byte 0x8A is a letter
  // in Windows-1250, and the message shows that letter.
  const check_case cases[] = {
      {"a clean map", {whole}, {}},
      {"no areas at all",
       {},
       {{check_kind::uncovered_blocks,
         severity::warning,
         {},
         "65536 blocks are in no area, the first at x 0, y 0"}}},
      {"uncovered blocks",
       {box(0, 0, 256, 200, 1, "A"), box(0, 200, 3, 56, 2, "B")},
       {{check_kind::uncovered_blocks,
         severity::warning,
         {},
         "14168 blocks are in no area, the first at x 3, y 200"}}},
      {"hidden behind earlier areas",
       {whole, box(5, 5, 5, 5, 2, "B"), box(0, 0, 256, 256, 3, "C")},
       {{check_kind::hidden_area,
         severity::warning,
         {1, 2},
         "2 areas win no block: earlier areas cover all of it"}}},
      {"zero sizes",
       {whole, box(3, 3, 0, 4, 2, "Z"), box(3, 3, 4, 0, 3, "Y")},
       {{check_kind::zero_size, severity::warning, {1, 2}, "2 areas have no width or no height"}}},
      {"past the edge",
       {whole, box(2, 0, 255, 10, 2, "B"), box(0, 250, 10, 7, 3, "C")},
       {{check_kind::hidden_area, severity::warning, {1, 2}, ""},
        {check_kind::past_edge, severity::warning, {1, 2}, ""}}},
      {"left + width of exactly 256 is inside",
       {box(100, 100, 156, 156, 1, "A"), box(0, 0, 256, 256, 2, "B")},
       {}},
      {"an empty name",
       {box(0, 0, 256, 256, 1, "")},
       {{check_kind::empty_name, severity::warning, {0}, "1 area has no name"}}},
      {"one fxt number, two names",
       {box(0, 0, 256, 128, 10, "Woodside"), box(0, 128, 256, 128, 10, "Hill"),
        box(0, 0, 1, 1, 10, "Woodside"), box(0, 0, 1, 1, 11, "Woodside"),
        box(0, 0, 1, 1, 4,
            "\x8A"
            "koda"),
        box(0, 0, 1, 1, 4, "Skoda")},
       {{check_kind::hidden_area, severity::warning, {2, 3, 4, 5}, ""},
        {check_kind::fxt_conflict, severity::error, {4, 5}, "fxt 4 has 2 names: \"Škoda\", \"Skoda\""},
        {check_kind::fxt_conflict,
         severity::error,
         {0, 1, 2},
         "fxt 10 has 2 names: \"Woodside\", \"Hill\""}}},
      {"names the code page cannot hold",
       {box(0, 0, 256, 256, 1, "Tab\there"), box(0, 0, 1, 1, 2, "\x81"), box(0, 0, 1, 1, 3, "\x8A\xFF ok")},
       {{check_kind::hidden_area, severity::warning, {1, 2}, ""},
        {check_kind::code_page,
         severity::error,
         {1},
         "1 name holds characters that the map's code page cannot hold"},
        {check_kind::control_character, severity::error, {0}, "1 name holds a control character"}}},
      {"control characters that would break a line of text output",
       {box(0, 0, 256, 256, 1, "Fake\n[001area002]Evil"), box(0, 0, 1, 1, 1, "Fake\n[001area002]Evil"),
        box(0, 0, 1, 1, 3, "Del\x7F"), box(0, 0, 1, 1, 4, "Esc\x1B[2J")},
       {{check_kind::hidden_area, severity::warning, {1, 2, 3}, ""},
        {check_kind::control_character, severity::error, {0, 1, 2, 3}, "4 names hold a control character"}}},
  };
  for (const auto& c : cases) {
    const auto areas = numbered(c.areas);
    const zone_list zones{areas, {}};
    const auto found = check_zones(zones, build_coverage(areas));
    // The counts must agree before the loop, which uses one index for both lists. The first
    // message is printed only if there is one.
    ASSERT_EQ(found.size(), c.findings.size()) << c.what << ": " << (found.empty() ? "" : found[0].message);
    for (std::size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(found[k].kind, c.findings[k].kind) << c.what << " #" << k;
      EXPECT_EQ(found[k].level, c.findings[k].level) << c.what << " #" << k;
      EXPECT_EQ(found[k].rows, c.findings[k].rows) << c.what << " #" << k;
      if (!c.findings[k].message.empty()) {
        EXPECT_EQ(found[k].message, c.findings[k].message) << c.what;
      }
    }
  }
}

TEST(zone_analysis, unreadable_rows_and_table_rows_in_findings) {
  // Row 1 cannot be read, so area index 1 is table row 2: findings name rows.
  const auto analysis =
      analyse_zones(zones_of_rows(std::vector<area_row>{{"A", {"0", "0", "256", "256", "1"}},
                                                        {"B", {"0", "0", "", "1", "2"}},
                                                        {"C", {"0", "0", "1", "1", "3"}}}));
  ASSERT_EQ(analysis.findings.size(), 2u);
  EXPECT_EQ(analysis.findings[0].kind, check_kind::unreadable_row);
  EXPECT_EQ(analysis.findings[0].rows, std::vector<int>{1});
  EXPECT_EQ(analysis.findings[0].message,
            "1 area has numbers that cannot be read: '' is not a valid integer value");
  EXPECT_EQ(analysis.findings[1].kind, check_kind::hidden_area);
  EXPECT_EQ(analysis.findings[1].rows, std::vector<int>{2});
  // The coverage speaks of area indexes, not table rows.
  EXPECT_EQ(analysis.cover.owner_at(0, 0), 0);
}

TEST(zone_analysis, many_names_for_one_fxt_are_cut_in_the_message) {
  // Eight areas of the same size with the same number and different names. The message shows five
  // names and counts the other 8 - 5 = 3, while the rows are listed in full.
  std::vector<zone_area> areas;
  for (int k = 0; k < 8; ++k)
    areas.push_back(box(0, 0, 256, 256, 7, std::string("n").append(std::to_string(k))));
  // Coverage goes by position in the list, so it can be built from the areas without row numbers.
  // Only the list given to the checks needs them, for the rows in the findings.
  const auto found = check_zones(zone_list{numbered(areas), {}}, build_coverage(areas));
  // The last seven areas are hidden as well, so the conflict is taken from the end of the
  // findings.
  ASSERT_EQ(found.back().kind, check_kind::fxt_conflict);
  EXPECT_EQ(found.back().message, "fxt 7 has 8 names: \"n0\", \"n1\", \"n2\", \"n3\", \"n4\" and 3 more");
  EXPECT_EQ(found.back().rows.size(), 8u);
}

TEST(zone_analysis, fxt_lines_one_per_number_in_order_of_first_use) {
  // Both numbers are padded with zeros to three digits, and a longer one is not cut: 1234 keeps
  // all four.
  EXPECT_EQ(fxt_key(2, 10), "[002area010]");
  EXPECT_EQ(fxt_key(1234, 255), "[1234area255]");
  EXPECT_EQ(fxt_key(0, 0), "[000area000]");
  // Five areas use three numbers, so there are three lines. The first name for a number stays:
  // Hill and x, which come later for 10 and 3, are left out. An empty name still gets its line,
  // and byte 0x8A is passed on unchanged.
  const auto areas = numbered({box(0, 0, 1, 1, 10, "Woodside"),
                               box(0, 0, 1, 1, 3,
                                   "\x8A"
                                   "koda"),
                               box(0, 0, 1, 1, 10, "Hill"), box(0, 0, 1, 1, 0, ""), box(0, 0, 1, 1, 3, "x")});
  EXPECT_EQ(fxt_lines(areas, 2), (std::vector<std::string>{"[002area010]Woodside",
                                                           "[002area003]\x8A"
                                                           "koda",
                                                           "[002area000]"}));
  EXPECT_TRUE(fxt_lines({}, 2).empty());
}

// Names are checked eight bytes at a time: a byte that matters must be found
// at every place in the name, next to every other kind of byte.
TEST(zone_analysis, every_byte_of_a_name_is_checked_wherever_it_stands) {
  // The cast matters because plain char may be signed: bytes from 0x80 up would then be negative
  // and count as below 0x20.
  const auto reference_control = [](const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b < 0x20 || b == 0x7F;
    });
  };
  // Control characters do not fit either, so a name can fail both checks.
  const auto reference_fits = [](const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      // Windows-1250 leaves these five bytes undefined.
      return b >= 0x20 && b != 0x7F && b != 0x81 && b != 0x83 && b != 0x88 && b != 0x90 && b != 0x98;
    });
  };
  // The bytes stand on both sides of each limit: 0x1F and 0x20, then 0x7E, 0x7F and 0x80, with
  // some undefined and some ordinary high bytes. Lengths up to 20 give two full groups of eight
  // and a rest of four, so the odd byte passes through every place in a group and in the rest.
  for (const unsigned char odd : {0x00, 0x01, 0x0A, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0x81, 0x98, 0xE9, 0xFF})
    for (std::size_t length = 1; length <= 20; ++length)
      for (std::size_t at = 0; at < length; ++at) {
        // Built from a length and not from a literal, so a zero byte stays part of the name and
        // does not end it.
        std::string name(length, 'a');
        name[at] = static_cast<char>(odd);
        SCOPED_TRACE("byte " + std::to_string(odd) + " at " + std::to_string(at) + " of " +
                     std::to_string(length));
        EXPECT_EQ(has_control_character(name), reference_control(name));
        EXPECT_EQ(name_fits_code_page(name), reference_fits(name));
      }
  // An empty name has no byte that could fail.
  EXPECT_TRUE(name_fits_code_page(""));
  // 24 bytes, exactly three groups of eight with no rest. Space and ~ are the lowest and highest
  // plain characters, right next to the control characters.
  EXPECT_TRUE(name_fits_code_page("Downtown ~ Liberty City!"));
}

}  // namespace
}  // namespace navareo
