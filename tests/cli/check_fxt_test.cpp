// navareo-cli check and fxt, run as a program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map_builder.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace {

using navareo::nav_record;
using navareo::testing::map_builder;
using navareo::testing::run_cli;
using navareo::testing::shell_quoted;
using navareo::testing::temp_dir;

// Four areas that cover the map exactly: one area is at most 255 blocks wide.
const std::vector<nav_record> whole_map = {{0, 0, 255, 255, 1, "Centre"},
                                           {255, 0, 1, 255, 2, "East"},
                                           {0, 255, 255, 1, 3, "South"},
                                           {255, 255, 1, 1, 4, "Corner"}};

// Each call writes to the name m.cmp, so a second call in the same temp_dir replaces the map that
// an earlier path still points to. Finish the commands on one map before building the next.
std::string map_file(const temp_dir& dir, std::vector<nav_record> records, std::uint16_t style = 1,
                     std::int32_t version = 331) {
  map_builder m;
  m.header.version = version;
  m.header.style_file = style;
  m.records = std::move(records);
  return dir.write("m.cmp", m.build());
}

// The added rows follow the four of whole_map, so reports, which count from 1, show them as rows 5
// and up. whole_map already covers the map, so an added area wins no block.
std::vector<nav_record> with(std::vector<nav_record> more) {
  std::vector<nav_record> all = whole_map;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

TEST(navareo_cli_check, findings_exit_status_and_forms) {
  const std::string version_warning =
      "Warning ! map format vrsion is not 331 !!!\n\npress ok to continue loading ...\n";
  struct check_case {
    const char* what;
    std::vector<nav_record> records;
    std::int32_t version;
    int status;
    std::string out;
    std::string err;
  };
  // Row 7 starts at x 250 and is 10 wide, so it ends at 260, past the 256 blocks of a side; its
  // part on the map lies under Centre and East, so it is hidden too. Row 6 has width 0 and is
  // listed as flat but not as hidden. A finding is a kind of fault, not a row: five hidden areas
  // make one warning. Warnings alone are enough for status 3, but the version warning goes to
  // stderr and leaves the status at 0.
  const check_case cases[] = {
      {"a clean map", whole_map, 331, 0, "no findings\n", ""},
      {"a clean map of another version", whole_map, 330, 0, "no findings\n", version_warning},
      {"no areas",
       {},
       331,
       3,
       "warning: 65536 blocks are in no area, the first at x 0, y 0\n1 finding: 0 errors, 1 warning\n",
       ""},
      {"each kind of finding",
       with({{10, 10, 5, 5, 9, "Hidden"},
             {200, 3, 0, 4, 5, "Flat"},
             {250, 250, 10, 1, 6, "Over"},
             {1, 1, 1, 1, 7, ""},
             {2, 2, 1, 1, 1, "Centre again"},
             {3, 3, 1, 1, 8, "Tab\there"}}),
       331, 3,
       "warning: 5 areas win no block: earlier areas cover all of it (rows 5, 7, 8, 9, 10)\n"
       "warning: 1 area has no width or no height (row 6)\n"
       "warning: 1 area runs past the edge of the map, where the game cannot show it (row 7)\n"
       "warning: 1 area has no name (row 8)\n"
       "error: fxt 1 has 2 names: \"Centre\", \"Centre again\" (rows 1, 9)\n"
       "error: 1 name holds a control character (row 10)\n"
       "6 findings: 2 errors, 4 warnings\n",
       ""},
  };
  for (const auto& c : cases) {
    temp_dir dir;
    const auto r = run_cli("check " + shell_quoted(map_file(dir, c.records, 1, c.version)), dir);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }

  temp_dir dir;
  // The area lies inside Centre, so it is hidden, and its number 2 already belongs to East, so one
  // row gives both a warning and an error. The stored byte 8A has to come out as UTF-8 in the
  // JSON.
  const std::string map = shell_quoted(map_file(dir, with({{10, 10, 5, 5, 2,
                                                            "\x8A"
                                                            "koda"}})));
  auto r = run_cli("check --json " + map, dir);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(
      r.out,
      "{\n  \"areas\": 5,\n  \"uncovered_blocks\": 0,\n  \"findings\": [\n"
      "    {\"severity\":\"warning\",\"check\":\"hidden-area\",\"message\":\"1 area wins no block: earlier "
      "areas cover all of it\",\"rows\":[5]},\n"
      "    {\"severity\":\"error\",\"check\":\"fxt-conflict\",\"message\":\"fxt 2 has 2 names: \\\"East\\\", "
      "\\\"Škoda\\\"\",\"rows\":[2,5]}\n"
      "  ],\n  \"errors\": 1,\n  \"warnings\": 1\n}\n");
  // This overwrites the map used above with the clean one, and puts the option after the file to
  // show that either order works.
  r = run_cli("check " + shell_quoted(map_file(dir, whole_map)) + " --json", dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "{\n  \"areas\": 4,\n  \"uncovered_blocks\": 0,\n  \"findings\": [],\n  \"errors\": 0,\n  "
            "\"warnings\": 0\n}\n");
}

TEST(navareo_cli_fxt, one_line_per_fxt_number_with_the_style_of_the_header) {
  temp_dir dir;
  // Number 10 occurs twice and keeps its first name, Woodside. Lines follow first appearance, not
  // numeric order, so 10 comes before 3. Style and number are padded to three digits, as in
  // [002area003], and an empty name still gets its line.
  const std::string map = shell_quoted(map_file(dir,
                                                {{0, 0, 1, 1, 10, "Woodside"},
                                                 {0, 0, 1, 1, 3,
                                                  "\x8A"
                                                  "koda"},
                                                 {0, 0, 1, 1, 10, "Elsewhere"},
                                                 {0, 0, 1, 1, 200, ""}},
                                                2));
  auto r = run_cli("fxt " + map, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[002area010]Woodside\n[002area003]Škoda\n[002area200]\n");
  EXPECT_EQ(r.err, "");
  r = run_cli("fxt --raw " + map, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "[002area010]Woodside\n[002area003]\x8A"
            "koda\n[002area200]\n");
  // A map without areas is no failure here: the output is empty and the status 0, while check
  // gives 3 for such a map.
  r = run_cli("fxt " + shell_quoted(map_file(dir, {})), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// A line break in a name would forge a line of the game's text file (and of
// check's own report): fxt refuses the map, naming the rows, unless --raw.
TEST(navareo_cli_fxt, names_with_control_characters_are_refused_unless_raw) {
  temp_dir dir;
  const std::string forged = "Good\n[001area200]Evil";
  const std::string map = shell_quoted(
      map_file(dir, {{0, 0, 1, 1, 1, "Good"}, {0, 0, 1, 1, 2, forged}, {0, 0, 1, 1, 3, "Tab\t"}}));
  auto r = run_cli("fxt " + map, dir);
  EXPECT_EQ(r.status, 1);
  // Row 1 has a good name, yet it is not printed either: a refused map gives no partial list. A
  // tab counts as a control character too, which is why row 3 is named.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "navareo-cli: the names of rows 2, 3 hold a control character; fxt --raw prints names as they are "
      "stored\n");
  r = run_cli("fxt --raw " + map, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[001area001]Good\n[001area002]" + forged + "\n[001area003]Tab\t\n");
  r = run_cli("check " + map, dir);
  EXPECT_EQ(r.status, 3);
  // Only parts of the report are compared, since these three areas share one block and leave the
  // rest of the map uncovered, which adds findings. The leading \n in the next search limits it to
  // a line that starts with the forged label.
  EXPECT_NE(r.out.find("error: 2 names hold a control character (rows 2, 3)\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\n[001area200]"), std::string::npos) << r.out;
  // A name in a message shows its control characters escaped.
  r = run_cli("check " + shell_quoted(map_file(dir, with({{0, 0, 1, 1, 1, forged}}))), dir);
  EXPECT_NE(r.out.find("error: fxt 1 has 2 names: \"Centre\", \"Good\\x0A[001area200]Evil\" (rows 1, 5)\n"),
            std::string::npos)
      << r.out;
}

TEST(navareo_cli_check, usage_and_load_failures) {
  temp_dir dir;
  const std::string map = shell_quoted(map_file(dir, whole_map));
  map_builder cut;
  cut.records = whole_map;
  auto bytes = cut.build();
  bytes.resize(bytes.size() - 10);
  const std::string short_map = shell_quoted(dir.write("short.cmp", bytes));
  // The message states the size of the shortened file, so this text must be built after the
  // resize.
  const std::string misfit = "its navigation data (140 bytes at offset 262280) does not fit in the file (" +
                             std::to_string(bytes.size()) + " bytes)\n";
  struct usage_case {
    std::string args;
    int status;
    std::string err;
  };
  const std::string hint = "Try 'navareo-cli --help'.\n";
  // Mistakes in the arguments give status 2 and the hint; failures to open or load a map give 1
  // without it. --raw belongs to fxt and --json to check, so each is unknown to the other command.
  const usage_case cases[] = {
      {"check", 2, "navareo-cli: check takes one FILE\n" + hint},
      {"fxt " + map + " " + map, 2, "navareo-cli: fxt takes one FILE\n" + hint},
      {"check --raw " + map, 2, "navareo-cli: unknown option --raw\n" + hint},
      {"fxt --json " + map, 2, "navareo-cli: unknown option --json\n" + hint},
      {"check " + shell_quoted(dir.file("none.cmp")), 1,
       "navareo-cli: Cannot open file " + dir.file("none.cmp") + "\n"},
      {"fxt " + short_map, 1, "navareo-cli: " + misfit},
      {"check " + short_map, 1, "navareo-cli: " + misfit},
      // "--" ends the options: a file may begin with a dash.
      {"check -- -x.cmp", 1, "navareo-cli: Cannot open file -x.cmp\n"},
  };
  for (const auto& c : cases) {
    const auto r = run_cli(c.args, dir);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  const auto help = run_cli("check --help", dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("3 check found something"), std::string::npos) << help.out;
  // Both commands print the same help text, and --help needs no FILE.
  EXPECT_EQ(run_cli("replace --help", dir).out, help.out);
}

}  // namespace
