/*
 * Compares the complete output of check_text and check_json with literal strings, so a change in
 * wording, spacing or key order fails here. The check_result is filled in by hand and no map is
 * loaded, which means its counts and messages have to be kept in step with each other when a case
 * is edited.
 */
#include "cli/check_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace navareo;

// The two forms of check's findings, built from a result directly: a finding
// with more rows than it lists, one with a single row, one with none.
TEST(check_report, text_and_json_count_the_rows_they_do_not_list) {
  check_result result;
  result.areas = 30;
  result.uncovered = 4;
  // Rows are counted from 0 here and printed from 1: {6} comes out as row 7. The last number is
  // how many rows go unlisted, so 3 listed and 22 more make the 25 of the message.
  result.findings = {
      {severity::warning,
       check_kind::uncovered_blocks,
       "4 blocks are in no area, the first at x 0, y 0",
       {},
       0},
      {severity::warning, check_kind::zero_size, "25 areas have no width or no height", {0, 1, 2}, 22},
      {severity::error, check_kind::control_character, "1 name holds a control character", {6}, 0},
  };
  EXPECT_EQ(check_text(result),
            "warning: 4 blocks are in no area, the first at x 0, y 0\n"
            "warning: 25 areas have no width or no height (rows 1, 2, 3 and 22 more)\n"
            "error: 1 name holds a control character (row 7)\n"
            "3 findings: 1 error, 2 warnings\n");
  // An empty rows list is still written in JSON, while more_rows is left out when it is 0.
  EXPECT_EQ(
      check_json(result),
      "{\n  \"areas\": 30,\n  \"uncovered_blocks\": 4,\n  \"findings\": [\n"
      "    {\"severity\":\"warning\",\"check\":\"uncovered-blocks\",\"message\":\"4 blocks are in no area, "
      "the "
      "first at x 0, y 0\",\"rows\":[]},\n"
      "    {\"severity\":\"warning\",\"check\":\"zero-size\",\"message\":\"25 areas have no width or no "
      "height\",\"rows\":[1,2,3],\"more_rows\":22},\n"
      "    {\"severity\":\"error\",\"check\":\"control-character\",\"message\":\"1 name holds a control "
      "character\",\"rows\":[7]}\n"
      "  ],\n  \"errors\": 1,\n  \"warnings\": 2\n}\n");
  EXPECT_EQ(check_text(check_result{}), "no findings\n");
}

}  // namespace
