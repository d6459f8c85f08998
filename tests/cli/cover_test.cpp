// navareo-cli cover, run as a program on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "map_builder.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace {

using navareo::nav_record;
using navareo::testing::map_builder;
using navareo::testing::read_bytes;
using navareo::testing::run_cli;
using navareo::testing::shell_quoted;
using navareo::testing::temp_dir;

// Covers all but a ring of blocks around (10..13, 20..22) and the blocks
// x 100..103 on row 255 (the hole's block is covered by the last area).
map_builder ringed_map() {
  map_builder m;
  m.header.style_file = 2;
  // Sizes are single bytes, so one area spans at most 255 of the 256 blocks on a side. East and
  // the two Edge areas are there to reach column 255 and row 255.
  m.records = {{0, 0, 255, 20, 0, "North"},        {255, 0, 1, 255, 1, "East"},
               {0, 23, 255, 232, 2, "South"},      {0, 20, 10, 3, 3, "West"},
               {14, 20, 241, 3, 4, "Middle east"}, {0, 255, 100, 1, 5, "Edge"},
               {104, 255, 152, 1, 5, "Edge"},      {11, 21, 2, 1, 7, "Hole"}};
  return m;
}

// Each run of open blocks within a row is a gap area here, listed from the top down and from left
// to right. Row 21 gives two because Hole covers x 11 and 12. All five share fxt 6, the lowest
// number the map leaves free: its areas use 0 to 5 and 7.
const std::string ringed_gaps =
    "name,left,top,width,height,fxt\r\n"
    "gap,10,20,4,1,6\r\n"
    "gap,10,21,1,1,6\r\n"
    "gap,13,21,1,1,6\r\n"
    "gap,10,22,4,1,6\r\n"
    "gap,100,255,4,1,6\r\n";

std::vector<std::string> lines_of(const std::string& text) {
  // Cuts at the newline only, so a CSV line keeps its \r, and a newline at the very end adds no
  // empty line: "a\r\nb\n" gives "a\r" and "b". Empty text gives an empty vector.
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    // When no newline follows, end is npos and the length is far larger than the text, so substr
    // takes all that is left.
    const std::size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

TEST(navareo_cli_cover, dry_run_prints_the_rows_and_changes_nothing) {
  temp_dir dir;
  const auto original = ringed_map().build();
  const std::string map = dir.write("m.cmp", original);
  const auto r = run_cli("cover --dry-run " + shell_quoted(map), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ringed_gaps);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_bytes(map), original);
}

TEST(navareo_cli_cover, adds_the_gaps_and_check_finds_nothing_new) {
  // The fixed seed gives the same maps on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  // With fxt at most 20, the numbers from 21 up stay free in the random maps and cover cannot run
  // out. Areas may reach past the edge: x 255 with width 90 is allowed.
  std::uniform_int_distribution<int> coord(0, 255), size(1, 90), fxt(0, 20);
  std::vector<map_builder> maps = {ringed_map(), navareo::testing::sample_city(), map_builder{}};
  for (int k = 0; k < 3; ++k) {  // random maps with overlaps, hidden areas and an fxt conflict
    map_builder m;
    for (int i = 0; i < 40; ++i)
      m.records.push_back({static_cast<std::uint8_t>(coord(rng)), static_cast<std::uint8_t>(coord(rng)),
                           static_cast<std::uint8_t>(size(rng)), static_cast<std::uint8_t>(size(rng)),
                           static_cast<std::uint8_t>(fxt(rng)), i % 5 ? "Town" : "Other"});
    maps.push_back(m);
  }
  for (std::size_t k = 0; k < maps.size(); ++k) {
    SCOPED_TRACE(k);
    temp_dir dir;
    const std::string map = dir.write("m.cmp", maps[k].build());
    // The dry run has to come before the real one, as its rows are the prediction that the changed
    // file is held against.
    const auto dry = run_cli("cover " + shell_quoted(map) + " --dry-run", dir);
    ASSERT_EQ(dry.status, 0) << dry.err;
    const auto before = run_cli("check " + shell_quoted(map), dir);
    const auto r = run_cli("cover " + shell_quoted(map), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // One line is the CSV header: ringed_map prints 6 lines and so gets 5 gap areas.
    const std::size_t added = lines_of(dry.out).size() - 1;
    EXPECT_EQ(r.out, added == 0
                         ? "every block is in an area; there are no gaps to cover\n"
                         : "Added " + std::to_string(added) + (added == 1 ? " gap area\n" : " gap areas\n"));

    // The file is the old records, then the ones the dry run printed.
    const auto zones = run_cli("zones " + shell_quoted(map), dir);
    // The map was overwritten by now, so its old rows are read from a second file built from the
    // same map_builder.
    const auto old_zones =
        lines_of(run_cli("zones " + shell_quoted(dir.write("old.cmp", maps[k].build())), dir).out);
    std::vector<std::string> expected = old_zones;
    const auto gaps = lines_of(dry.out);
    // Leaves out the dry run's header, since old_zones already starts with one.
    expected.insert(expected.end(), gaps.begin() + 1, gaps.end());
    EXPECT_EQ(lines_of(zones.out), expected);

    // Every finding but the blocks in no area stays; nothing comes.
    const auto after = run_cli("check " + shell_quoted(map), dir);
    std::vector<std::string> kept;
    for (const std::string& line : lines_of(before.out))
      if (line.find("in no area") == std::string::npos) kept.push_back(line);
    const auto after_lines = lines_of(after.out);
    ASSERT_FALSE(after_lines.empty());
    // The summary counts the findings, and one may have gone with the gaps, so that line is
    // dropped on both sides. The assertion above keeps end() - 1 valid.
    kept.pop_back();  // the summary
    EXPECT_EQ(std::vector<std::string>(after_lines.begin(), after_lines.end() - 1), kept);
    // check exits with 3 when it has findings and 0 when it has none.
    EXPECT_EQ(after.status, kept.empty() ? 0 : 3) << after.out;

    // Covered once, there is nothing left to cover.
    const auto bytes = read_bytes(map);
    const auto again = run_cli("cover " + shell_quoted(map), dir);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "every block is in an area; there are no gaps to cover\n");
    EXPECT_EQ(read_bytes(map), bytes);
  }
}

TEST(navareo_cli_cover, refusals_leave_the_file_as_it_was) {
  map_builder truncated = ringed_map();
  map_builder every_fxt = ringed_map();
  every_fxt.records.clear();
  // Area f is the single block at x f on row 0 with fxt f. That takes all 256 numbers and leaves
  // the other 255 rows open, so gaps exist but none can get a number.
  for (int f = 0; f < 256; ++f)
    every_fxt.records.push_back({static_cast<std::uint8_t>(f), 0, 1, 1, static_cast<std::uint8_t>(f), "A"});
  map_builder covered;
  // Four areas are the fewest that fill the map, as none can be 256 wide or high: 65025 + 255 +
  // 255 + 1 = 65536 blocks.
  covered.records = {{0, 0, 255, 255, 1, "Centre"},
                     {255, 0, 1, 255, 2, "East"},
                     {0, 255, 255, 1, 3, "South"},
                     {255, 255, 1, 1, 4, "Corner"}};
  struct refusal {
    const char* what;
    std::vector<std::uint8_t> file;
    std::string options;
    int status;
    std::string out, err;
    bool read_only = false;
  };
  auto cut = truncated.build();
  // The 8 records of 35 bytes make 280 bytes from offset 262280, so a whole file has 262560 bytes
  // and this one 262550.
  cut.resize(cut.size() - 10);  // the navigation data runs past the end
  const std::string header = "name,left,top,width,height,fxt\r\n";
  const std::string no_fxt =
      "navareo-cli: every fxt number from 0 to 255 is in use; no gap area can be added\n";
  const std::string nothing = "every block is in an area; there are no gaps to cover\n";
  // With no gaps, a dry run keeps standard output to the bare CSV header and sends the sentence to
  // standard error, while a real run prints the sentence on standard output.
  const std::vector<refusal> cases = {
      {"a map that does not load", cut, "", 1, "",
       "navareo-cli: its navigation data (280 bytes at offset 262280) does not fit in the file (262550 "
       "bytes)\n"},
      {"a map that does not load, dry run", cut, " --dry-run", 1, "",
       "navareo-cli: its navigation data (280 bytes at offset 262280) does not fit in the file (262550 "
       "bytes)\n"},
      {"every fxt number in use", every_fxt.build(), "", 1, "", no_fxt},
      {"every fxt number in use, dry run", every_fxt.build(), " --dry-run", 1, "", no_fxt},
      {"no gaps", covered.build(), "", 0, nothing, ""},
      {"no gaps, dry run", covered.build(), " --dry-run", 0, header, nothing},
      {"no gaps in a map that cannot be written", covered.build(), "", 0, nothing, "", true},
      {"an unknown option", ringed_map().build(), " --json", 2, "", "navareo-cli: unknown option --json\n"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    const std::string map = dir.write("m.cmp", c.file);
    // Having nothing to add, cover must succeed even though it could not open this map for
    // writing.
    if (c.read_only) {
      ASSERT_EQ(::chmod(map.c_str(), 0444), 0);
    }
    const auto r = run_cli("cover " + shell_quoted(map) + c.options, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // Only the start is compared, so a case lists just the opening of the message; the status, the
    // output and the file are compared whole.
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    EXPECT_EQ(read_bytes(map), c.file);
  }
}

// A summary that cannot be printed comes after the map was written: the
// command has done its work and says so, so that a script does not take the
// map for unchanged.
TEST(navareo_cli_cover, a_summary_that_cannot_be_printed_does_not_fail_the_written_map) {
  temp_dir dir;
  const auto original = ringed_map().build();
  const std::string map = dir.write("m.cmp", original);
  const auto r = run_cli("cover " + shell_quoted(map) + " >/dev/full", dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "navareo-cli: Stream write error\nnavareo-cli: " + map +
                       " was changed all the same: the new zones are saved in it\n");
  EXPECT_NE(read_bytes(map), original);
  // Different bytes alone would not prove a good write. A dry run that prints only the header
  // shows that the map still loads and that its gaps are filled.
  EXPECT_EQ(run_cli("cover --dry-run " + shell_quoted(map), dir).out, "name,left,top,width,height,fxt\r\n");
}

}  // namespace
