#include "document/map_problems.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "document/map_document.h"
#include "format/nav_reader.h"
#include "map_builder.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::map_builder;
using testing::recording_ui;
using testing::temp_dir;

// A map with one finding of every kind that a file can hold: uncovered
// blocks, a hidden area, no width, past the edge, no name, an fxt number
// with two names, a byte the code page leaves undefined, a line break.
std::vector<nav_record> every_kind() {
  return {{0, 0, 200, 200, 1, "Big"},       {10, 10, 5, 5, 1, "Other"},    {250, 0, 10, 10, 2, "Edge"},
          {0, 210, 0, 5, 3, "Flat"},        {5, 5, 3, 3, 4, ""},           {100, 220, 10, 10, 5, "Bad\nName"},
          {120, 220, 10, 10, 6, "\x81odd"}, {210, 210, 20, 20, 7, "Quiet"}};
}

// Thirty areas behind a large one, every one named apart under fxt 9: the
// findings have more rows than check lists.
std::vector<nav_record> many_rows() {
  std::vector<nav_record> r{{0, 0, 255, 255, 9, "Whole"}};
  for (int k = 0; k < 30; ++k)
    r.push_back(
        {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k), 4, 4, 9, "part " + std::to_string(k)});
  return r;
}

// Every block covered, nothing else to say.
std::vector<nav_record> clean() {
  return {{0, 0, 255, 255, 1, "Town"},
          {255, 0, 1, 255, 1, "Town"},
          {0, 255, 255, 1, 1, "Town"},
          {255, 255, 1, 1, 1, "Town"}};
}

struct problems_fixture {
  temp_dir dir;
  recording_ui ui;
  map_document doc{ui};
  std::string path;

  explicit problems_fixture(std::vector<nav_record> records) {
    doc.prepare_scratch_files(dir.file("scratch"));
    map_builder m;
    m.records = std::move(records);
    path = dir.write("m.cmp", m.build());
    EXPECT_TRUE(doc.open(path).opened);
  }
  ~problems_fixture() { doc.delete_scratch_files(); }
};

std::vector<std::string> lines_of(const map_problems& p) {
  std::vector<std::string> out;
  for (const finding& f : p.findings()) out.push_back(problem_line(f));
  return out;
}

// What navareo-cli check prints for the file, without its summary line.
std::vector<std::string> check_lines(const std::string& path, std::size_t* errors = nullptr,
                                     std::size_t* warnings = nullptr) {
  nav_reader map(path);
  const check_result result = check_map(map);
  if (errors) *errors = result.errors();
  if (warnings) *warnings = result.warnings();
  std::vector<std::string> out;
  std::istringstream text(check_text(result));
  for (std::string line; std::getline(text, line);) out.push_back(line);
  out.pop_back();
  return out;
}

// The document's findings, kept by one map_problems across every edit, are
// what check finds in the file once the rows are saved.
void expect_as_check_finds(problems_fixture& f, map_problems& problems) {
  problems.update(f.doc.analysis(), f.doc.table());
  ASSERT_TRUE(f.doc.save());
  std::size_t errors = 0, warnings = 0;
  EXPECT_EQ(lines_of(problems), check_lines(f.path, &errors, &warnings));
  EXPECT_EQ(problems.errors(), errors);
  EXPECT_EQ(problems.warnings(), warnings);
}

TEST(map_problems, are_what_check_finds_in_the_saved_file_after_every_edit) {
  for (const auto& records : {every_kind(), many_rows(), clean()}) {
    problems_fixture f(records);
    map_problems problems;
    SCOPED_TRACE(f.doc.table().row(0)->caption);
    expect_as_check_finds(f, problems);

    // Moved: the big area away from the small one, which wins its blocks
    // then; then back over it.
    f.doc.set_row_values(0, {40, 40, 100, 100});
    expect_as_check_finds(f, problems);
    f.doc.set_row_values(0, {0, 0, 255, 255});
    expect_as_check_finds(f, problems);
    // Renamed: the second row takes the first one's name and fxt number.
    f.doc.select_row_and_load_fields(1);
    f.doc.set_field_text(field::name, f.doc.table().row(0)->caption);
    f.doc.set_field_text(field::fxt, f.doc.table().row(0)->sub_items[4]);
    f.doc.apply_fields(key_enter);
    expect_as_check_finds(f, problems);
    // Deleted, moved in the order, undone.
    f.doc.select_row_and_load_fields(0);
    f.doc.delete_selected();
    expect_as_check_finds(f, problems);
    f.doc.select_row_and_load_fields(f.doc.table().count() - 1);
    f.doc.move_selected_to(0);
    expect_as_check_finds(f, problems);
    while (f.doc.undo()) expect_as_check_finds(f, problems);
  }
}

TEST(map_problems, list_every_row_of_a_finding_and_show_the_first_as_check_does) {
  problems_fixture f(many_rows());
  map_problems problems;
  problems.update(f.doc.analysis(), f.doc.table());
  const std::vector<finding>& found = problems.findings();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].kind, check_kind::uncovered_blocks);
  EXPECT_EQ(found[1].kind, check_kind::hidden_area);
  EXPECT_EQ(found[1].rows.size(), 30u);
  EXPECT_EQ(found[1].more_rows, 0u);
  EXPECT_EQ(found[2].kind, check_kind::fxt_conflict);
  EXPECT_EQ(found[2].rows.size(), 31u);
  EXPECT_EQ(
      problem_line(found[1]),
      "warning: 30 areas win no block: earlier areas cover all of it (rows 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, "
      "12, 13, 14, 15, 16, 17, 18, 19, 20, 21 and 10 more)");
}

TEST(map_problems, hold_rows_whose_numbers_do_not_read) {
  problems_fixture f(every_kind());
  // Texts that no file can hold: numbers that do not read, and one that reads
  // but lies far outside the grid.
  for (const auto& [row, column, text] : {std::tuple{1, 0, "abc"}, {3, 2, ""}, {5, 1, "-40"}}) {
    area_row changed = *f.doc.table().row(row);
    changed.sub_items[static_cast<std::size_t>(column)] = text;
    f.doc.replace_rows({{row, changed}});
  }
  map_problems problems;
  problems.update(f.doc.analysis(), f.doc.table());
  const zone_list zones = zones_of_rows(f.doc.table());
  std::vector<std::string> expected;
  for (const finding& x : check_zones(zones, build_coverage(zones.areas)))
    expected.push_back(problem_line(x));
  EXPECT_EQ(lines_of(problems), expected);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(
      expected[0],
      "error: 2 areas have numbers that cannot be read: 'abc' is not a valid integer value (rows 2, 4)");
  // The row that turns readable again leaves the finding.
  area_row fixed = *f.doc.table().row(1);
  fixed.sub_items[0] = "10";
  f.doc.replace_rows({{1, fixed}});
  EXPECT_TRUE(problems.update(f.doc.analysis(), f.doc.table()));
  EXPECT_EQ(problem_line(problems.findings()[0]),
            "error: 1 area has numbers that cannot be read: '' is not a valid integer value (row 4)");
}

TEST(map_problems, are_worked_out_again_only_when_the_rows_changed) {
  problems_fixture f(every_kind());
  map_problems problems;
  EXPECT_TRUE(problems.update(f.doc.analysis(), f.doc.table()));
  const auto before = problems.findings();
  f.doc.select_row_and_load_fields(2);
  EXPECT_FALSE(problems.update(f.doc.analysis(), f.doc.table()));
  // An edit that leaves the findings as they were.
  f.doc.set_row_values(7, {211, 211, 20, 20});
  EXPECT_FALSE(problems.update(f.doc.analysis(), f.doc.table()));
  EXPECT_EQ(problems.findings(), before);
  problems.forget();
  EXPECT_TRUE(problems.findings().empty());
  EXPECT_TRUE(problems.update(f.doc.analysis(), f.doc.table()));
  EXPECT_EQ(problems.findings(), before);
}

TEST(map_problems, count_in_words) {
  const std::vector<std::tuple<std::size_t, std::size_t, std::string>> cases{
      {0, 0, "no problems"},        {1, 0, "1 error"},   {0, 1, "1 warning"}, {2, 3, "2 errors, 3 warnings"},
      {1, 1, "1 error, 1 warning"}, {0, 4, "4 warnings"}};
  for (const auto& [errors, warnings, text] : cases) EXPECT_EQ(problem_counts_text(errors, warnings), text);
}

}  // namespace
}  // namespace navareo
