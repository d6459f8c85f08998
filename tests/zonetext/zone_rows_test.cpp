#include "zonetext/zone_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "areas/area_table.h"
#include "support/utf16_text.h"

namespace navareo {
namespace {

using testing::utf16;

area_table fixture_table() {
  area_table table;
  table.append_rows({
      {"Main, north", {"007", "1", "2", "3", "4"}},
      {"\x8A"
       "koda",
       {"0x10", "255", "0", "1", "9"}},
      {"abcdefghijklmnopqrstuvwxyz0123456789", {"1", "1", "1", "1", "1"}},
      {"Say \"hi\"", {"300", "-1", "0", "0", "0"}},
  });
  return table;
}

// A copy is what `zones` prints once the rows are saved: numbers as the
// record's bytes, names in UTF-8 and cut to the record's 30 bytes, fields
// quoted as CSV needs, CRLF line ends, in the order asked for.
TEST(zone_rows, copied_rows_are_the_zones_text_of_their_saved_records) {
  const area_table table = fixture_table();
  const std::vector<int> rows = {3, 0, 1, 2};
  EXPECT_EQ(zones_csv_of_rows(table, rows),
            "name,left,top,width,height,fxt\r\n"
            "\"Say \"\"hi\"\"\",44,255,0,0,0\r\n"
            "\"Main, north\",7,1,2,3,4\r\n"
            "Škoda,16,255,0,1,9\r\n"
            "abcdefghijklmnopqrstuvwxyz0123,1,1,1,1,1\r\n");
  const std::vector<int> two = {1, 0};
  EXPECT_EQ(
      zones_json_of_rows(table, two),
      "[\n"
      "  {\"name\": \"Škoda\", \"left\": 16, \"top\": 255, \"width\": 0, \"height\": 1, \"fxt\": 9},\n"
      "  {\"name\": \"Main, north\", \"left\": 7, \"top\": 1, \"width\": 2, \"height\": 3, \"fxt\": 4}\n"
      "]\n");
  EXPECT_EQ(zones_csv_of_rows(table, {}), "name,left,top,width,height,fxt\r\n");

  area_table bad;
  bad.append_rows({{"x", {"1", "2", "three", "4", "5"}}});
  const std::vector<int> first = {0};
  EXPECT_THROW(zones_csv_of_rows(bad, first), std::runtime_error);
}

// Both forms of a copy paste back as the rows loading the saved map gives.
TEST(zone_rows, a_copy_pastes_back_as_the_saved_rows) {
  const area_table table = fixture_table();
  const std::vector<int> rows = {0, 1, 2, 3};
  const std::vector<area_row> expected = {
      {"Main, north", {"7", "1", "2", "3", "4"}},
      {"\x8A"
       "koda",
       {"16", "255", "0", "1", "9"}},
      {"abcdefghijklmnopqrstuvwxyz0123", {"1", "1", "1", "1", "1"}},
      {"Say \"hi\"", {"44", "255", "0", "0", "0"}},
  };
  EXPECT_EQ(rows_of_zones_text(zones_csv_of_rows(table, rows), zones_form::csv), expected);
  EXPECT_EQ(rows_of_zones_text(zones_json_of_rows(table, rows), zones_form::json), expected);
}

// Text from a spreadsheet: tabs or commas, with or without the header, LF or
// CRLF, UTF-8 (with or without a byte order mark) or UTF-16 with one.
TEST(zone_rows, spreadsheet_text_pastes_with_or_without_its_header) {
  const std::vector<area_row> two = {{"Old town, east", {"1", "2", "3", "4", "5"}},
                                     {"\x8A"
                                      "koda",
                                      {"10", "20", "30", "40", "50"}}};
  const std::string cases[] = {
      "name,left,top,width,height,fxt\r\n\"Old town, east\",1,2,3,4,5\r\nŠkoda,10,20,30,40,50\r\n",
      "\"Old town, east\",1,2,3,4,5\nŠkoda,10,20,30,40,50",
      "Old town, east\t1\t2\t3\t4\t5\nŠkoda\t10\t20\t30\t40\t50\n",
      "\n\r\nOld town, east\t1\t2\t3\t4\t5\r\nŠkoda\t10\t20\t30\t40\t50\r\n\r\n",
      "name\tleft\ttop\twidth\theight\tfxt\nOld town, east\t1\t2\t3\t4\t5\nŠkoda\t10\t20\t30\t40\t50\n",
      "\xEF\xBB\xBFOld town, east\t1\t2\t3\t4\t5\nŠkoda\t10\t20\t30\t40\t50\n",
      utf16(u"Old town, east\t1\t2\t3\t4\t5\r\nŠkoda\t10\t20\t30\t40\t50\r\n", true),
      utf16(u"name,left,top,width,height,fxt\r\n\"Old town, east\",1,2,3,4,5\r\nŠkoda,10,20,30,40,50", false),
  };
  for (const std::string& text : cases) EXPECT_EQ(rows_of_zones_text(text, zones_form::csv), two) << text;
  EXPECT_TRUE(rows_of_zones_text("", zones_form::csv).empty());
  EXPECT_TRUE(rows_of_zones_text("\r\n\n", zones_form::csv).empty());
}

// Spreadsheets copy cells with tabs between them and leave a quote in a cell
// as it is: a quote is a character unless it opens the cell and closes it
// before the next tab. Commas keep the CSV rule.
TEST(zone_rows, tab_separated_cells_keep_their_quotes) {
  const auto name_of = [](const std::string& line) {
    const std::vector<area_row> rows = rows_of_zones_text(line + "\t1\t2\t3\t4\t5\n", zones_form::csv);
    return rows.size() == 1 ? rows[0].caption : "(" + std::to_string(rows.size()) + " rows)";
  };
  const std::pair<std::string, std::string> cases[] = {
      {"Quoted \"x\"", "Quoted \"x\""},
      {"\"Quoted\"", "Quoted"},
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"\"open", "\"open"},
      {"\"ab\"cd", "\"ab\"cd"},
      {"\"\"", ""},
      {"\"tab\tinside\"", "(0 rows)"},  // the quote closes after a tab: two cells, a cell too many
      {"a\"", "a\""},
  };
  for (const auto& [cell, name] : cases) {
    try {
      EXPECT_EQ(name_of(cell), name) << cell;
    } catch (const zones_error& e) {
      EXPECT_EQ(name, "(0 rows)") << cell << ": " << e.what();
    }
  }
  // A quote that does not close its cell ends with the cell, and the next
  // line is a row of its own.
  const std::vector<area_row> two = {{"\"A", {"1", "2", "3", "4", "5"}}, {"B", {"6", "7", "8", "9", "10"}}};
  EXPECT_EQ(rows_of_zones_text("\"A\t1\t2\t3\t4\t5\nB\t6\t7\t8\t9\t10\n", zones_form::csv), two);
  EXPECT_EQ(
      rows_of_zones_text("name\tleft\ttop\twidth\theight\tfxt\r\n\"A\t1\t2\t3\t4\t5\r\nB\t6\t7\t8\t9\t10",
                         zones_form::csv),
      two);
  // A quote that the text ends before closing is a character too.
  try {
    rows_of_zones_text("B\t6\t7\t8\t9\t10\nA\t1\t2\t3\t4\t\"5", zones_form::csv);
    ADD_FAILURE() << "accepted";
  } catch (const zones_error& e) {
    EXPECT_EQ(zones_fault_text(e), "line 2: '\"5' is not a valid integer value");
  }
  // Commas: a quote inside a field is still refused.
  try {
    rows_of_zones_text("Quoted \"x\",1,2,3,4,5\n", zones_form::csv);
    ADD_FAILURE() << "accepted";
  } catch (const zones_error& e) {
    EXPECT_EQ(zones_fault_text(e), "line 1: a quote inside a field that does not start with one");
  }
}

// One line that replace refuses refuses the whole text, named by its line as
// the pasted text counts them, header or not.
TEST(zone_rows, a_refused_line_refuses_the_paste_and_is_named) {
  struct refused {
    std::string text;
    zones_form form;
    std::size_t already;
    std::string fault;
  };
  const refused cases[] = {
      {"a\t1\t2\t3\t4\t5\nb\t1\t2\t3\t4\t300\n", zones_form::csv, 0, "line 2: fxt 300 is outside 0 to 255"},
      {"name,left,top,width,height,fxt\na,1,2,3,4,5\n\nb,1,2,3,4\n", zones_form::csv, 0,
       "line 4: expected 6 fields, found 5"},
      {"a,1,2,3,4,5\nb,1,2,3,4,x\n", zones_form::csv, 0, "line 2: 'x' is not a valid integer value"},
      {"a,1,2,3,4,5\n\xE9,1,2,3,4,5\n", zones_form::csv, 0, "line 2 is not UTF-8; save the file as UTF-8"},
      {utf16(u"a\t1\t2\t3\t4\t5\n", true) + std::string("\x00\xDC", 2), zones_form::csv, 0,
       "line 2 is not valid UTF-16; save the file as UTF-8"},
      {"a,1,2,3,4,5\nabcdefghijklmnopqrstuvwxyz01234,1,2,3,4,5\n", zones_form::csv, 0,
       "line 2: the name \"abcdefghijklmnopqrstuvwxyz01234\" is longer than 30 bytes in Windows-1250"},
      {"[\n  {\"name\": \"a\", \"left\": 1, \"top\": 2, \"width\": 3, \"height\": 4, \"fxt\": 5},\n  "
       "{\"name\": 7}\n]\n",
       zones_form::json, 0, "line 3: a name must be a string"},
      // The map's limit counts the rows it already holds.
      {"a,1,2,3,4,5\nb,1,2,3,4,5\n", zones_form::csv, most_areas - 1,
       "line 2: more areas than a map can hold (61356675)"},
      {"[{\"name\": \"a\", \"left\": 1, \"top\": 2, \"width\": 3, \"height\": 4, \"fxt\": 5}]",
       zones_form::json, most_areas, "line 1: more areas than a map can hold (61356675)"},
  };
  for (const refused& c : cases) {
    try {
      rows_of_zones_text(c.text, c.form, c.already);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const zones_error& e) {
      EXPECT_EQ(zones_fault_text(e), c.fault) << c.text;
    }
  }
  EXPECT_EQ(rows_of_zones_text("a,1,2,3,4,5\n", zones_form::csv, most_areas - 1).size(), 1u);
}

}  // namespace
}  // namespace navareo
