// navareo-cli on map files built to cost much or to mislead: a header that
// claims more than the file holds, sparse files with a great many records,
// names that would forge lines. Each command must refuse with the reason or
// give a bounded, honest result. Big files are made sparse, so nothing big is
// written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "format/cmp_format.h"
#include "map_builder.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace {

using navareo::testing::map_builder;
using navareo::testing::run_cli;
using navareo::testing::shell_quoted;
using navareo::testing::temp_dir;

constexpr std::int64_t nav_offset = 262280;

// A map whose header declares `areas` records of zero bytes (all-zero
// records: no size, no name), the file cut to hold them: sparse on disk.
std::string sparse_map(const temp_dir& dir, std::int32_t areas) {
  map_builder m;
  m.set_nav_size = false;
  m.header.nav_size = areas * 35;
  const std::string path = dir.write("sparse.cmp", m.build());
  EXPECT_EQ(::truncate(path.c_str(), nav_offset + std::int64_t{areas} * 35), 0);
  return path;
}

std::string rows_upto_20() {
  std::string rows;
  for (int k = 1; k <= 20; ++k) rows += (k == 1 ? "" : ", ") + std::to_string(k);
  return rows;
}

TEST(hostile_maps, a_header_that_claims_more_than_the_file_holds_is_refused_by_every_command) {
  temp_dir dir;
  map_builder m;
  m.records = {{1, 2, 3, 4, 5, "A"}};
  m.set_nav_size = false;
  m.header.nav_size = std::numeric_limits<std::int32_t>::max();
  const auto bytes = m.build();
  const std::string map = shell_quoted(dir.write("liar.cmp", bytes));
  const std::string reason =
      "navareo-cli: its navigation data (2147483647 bytes at offset 262280) does not fit "
      "in the file (" +
      std::to_string(bytes.size()) + " bytes)\n";
  const std::vector<std::string> commands = {
      "zones", "zones --json", "check",  "check --json",
      "fxt",   "fxt --raw",    "report", "render -o " + shell_quoted(dir.file("out.png"))};
  for (const std::string& command : commands) {
    const auto r = run_cli(command + " " + map, dir);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, reason) << command;
    if (command != "report") {
      EXPECT_EQ(r.out, "") << command;
    }
  }
  EXPECT_FALSE(::access(dir.file("out.png").c_str(), F_OK) == 0);
}

// An empty navigation data past the end loads (with no areas), but a report
// cannot say how many bytes follow it: the reason replaces a negative count.
TEST(hostile_maps, report_never_prints_a_negative_amount_of_trash) {
  temp_dir dir;
  map_builder m;
  m.header.route_size = 1000;
  auto bytes = m.build();
  bytes.resize(nav_offset);
  const auto r = run_cli("report " + shell_quoted(dir.write("m.cmp", bytes)), dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("size of navigation data : 0\n")) << r.out;
  EXPECT_EQ(r.out.find("trash"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "navareo-cli: its navigation data (0 bytes at offset 263280) does not fit in the file (" +
                       std::to_string(nav_offset) + " bytes)\n");
  EXPECT_EQ(run_cli("zones " + shell_quoted(dir.file("m.cmp")), dir).status, 0);
}

// Many records: check lists 20 rows a finding and counts the rest; zones
// and render go through to the end.
TEST(hostile_maps, a_sparse_map_of_many_areas_gives_bounded_findings) {
  temp_dir dir;
  constexpr std::int32_t areas = 300000;
  const std::string map = shell_quoted(sparse_map(dir, areas));
  const std::string rows = " (rows " + rows_upto_20() + " and 299980 more)\n";
  auto r = run_cli("check " + map, dir);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.out,
            "warning: 65536 blocks are in no area, the first at x 0, y 0\n"
            "warning: 300000 areas have no width or no height" +
                rows + "warning: 300000 areas have no name" + rows + "3 findings: 0 errors, 3 warnings\n");
  r = run_cli("check --json " + map, dir);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("\"rows\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20],\"more_rows\":299980}"),
            std::string::npos);

  r = run_cli("zones --json " + map, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), areas + 2);
  EXPECT_TRUE(r.out.starts_with(
      "[\n  {\"name\": \"\", \"left\": 0, \"top\": 0, \"width\": 0, \"height\": 0, \"fxt\": 0},\n"));

  const std::string png = dir.file("thumb.png");
  r = run_cli("render -o " + shell_quoted(png) + " --size 64 --coverage -- " + map, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(::access(png.c_str(), F_OK), 0);
}

}  // namespace
