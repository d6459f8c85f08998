/*
 * Feeds CSV and JSON text to the zone readers and compares the records they return, or the
 * zones_error they throw, with written-out values. Text goes in as a whole string through
 * zones_from_csv and zones_from_json, or through a callback that hands out bytes, so that a reader
 * also meets input split at awkward places. Fault tests are tables of text, line and message run
 * through one loop, where a text that is accepted counts as a failure. The last two tests need no
 * hand-written results: one reads back what zones_json printed, the other compares two ways of
 * reading the same pseudo-random text.
 */
#include "zonetext/zones_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "format/cmp_format.h"
#include "support/utf16_text.h"
#include "zonetext/zones_text.h"

namespace navareo {
namespace {

using testing::utf16;

TEST(zones_readers, csv_with_either_line_end_quotes_and_blank_lines) {
  // A record lists its numbers first and its name last, while the text puts the name first. The
  // second record shows the number forms a field may take: 0x10 gives 16, a space before 7 is
  // dropped, $FF gives 255 and -0 gives 0. Names are held as Windows-1250 bytes, so the Š of the
  // text is the single byte 8A here.
  const std::vector<nav_record> expected = {{10, 20, 30, 5, 7, "Park, \"Old\""},
                                            {44, 16, 7, 255, 0,
                                             "\x8A"
                                             "koda"},
                                            {1, 2, 3, 4, 5, "two\r\nlines"}};
  // The empty third line must yield no record, and the doubled quotes in the first name stand for
  // one quote each. The last name holds a CRLF inside its quotes, which has to survive as part of
  // the name and not end the row.
  const std::string body =
      "\"Park, \"\"Old\"\"\",10,20,30,5,7\n"
      "Škoda,44,0x10, 7,$FF,-0\n"
      "\n"
      "\"two\r\nlines\",1,2,3,4,5\n";
  std::string crlf;
  // A line feed that already follows a carriage return is copied as it is, since doubling it would
  // alter the name and the same expected records would no longer fit. The test for index 0 keeps
  // body[i - 1] from reaching before the start.
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Only the record ends become CRLF; the line break inside the quotes stays.
    if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r'))
      crlf += "\r\n";
    else
      crlf += body[i];
  }
  const std::string header = "name,left,top,width,height,fxt";
  EXPECT_EQ(zones_from_csv(header + "\n" + body), expected);
  EXPECT_EQ(zones_from_csv(header + "\r\n" + crlf), expected);
  EXPECT_EQ(zones_from_csv("\xEF\xBB\xBF" + header + "\r\n" + crlf), expected);
  // A header with no line end and no rows after it is a valid text with zero zones, not a fault.
  EXPECT_EQ(zones_from_csv(header), std::vector<nav_record>{});
}

TEST(zones_readers, json_with_numbers_as_numbers_or_strings) {
  const std::string text =
      "[\n"
      "  {\"name\": \"Park, \\\"Old\\\"\", \"left\": 10, \"top\": \"20\", \"width\": 30, \"height\": 5, "
      "\"fxt\": 7},\n"
      "  {\"fxt\": 255, \"name\": \"\\u0160koda\\t/\\/\", \"left\": 44, \"top\": \"0x10\", \"width\": 0,\n"
      "   \"height\": 255}\n"
      "]\n";
  EXPECT_EQ(zones_from_json(text), (std::vector<nav_record>{{10, 20, 30, 5, 7, "Park, \"Old\""},
                                                            {44, 16, 0, 255, 255,
                                                             "\x8A"
                                                             "koda\t//"}}));
  EXPECT_EQ(zones_from_json(" [ ] "), std::vector<nav_record>{});
  // Many pieces of the text, read one after the other.
  std::string many = "[";
  // The first zone follows a line feed and the others a comma and a line feed, so zone k, counted
  // from 0, sits on line k + 2. The array is left open so that it can be closed properly once and
  // then be continued with a fault.
  for (int k = 0; k < 3000; ++k)
    many += std::string(k ? ",\n" : "\n") +
            R"({"name": "Z", "left": 1, "top": 2, "width": 3, "height": 4, "fxt": 5})";
  const std::vector<nav_record> zones = zones_from_json(many + "]");
  EXPECT_EQ(zones.size(), 3000u);
  EXPECT_EQ(zones.back(), (nav_record{1, 2, 3, 4, 5, "Z"}));
  try {
    zones_from_json(many + ",\n5]");
    ADD_FAILURE() << "accepted";
  } catch (const zones_error& e) {
    EXPECT_EQ(e.line(), 3002);
  }
  EXPECT_EQ(zones_from_json("\xEF\xBB\xBF" + text), zones_from_json(text));  // a byte order mark
}

TEST(zones_readers, faults_name_their_line) {
  // The flag picks the reader, and line and message are compared apart, because the message of
  // most faults does not hold the line. Faults of encoding are the exception: their message names
  // the line as well.
  struct fault_case {
    bool json;
    std::string text;
    int line;
    std::string message;
  };
  const std::string head = "name,left,top,width,height,fxt\r\n";
  // Texts with a NUL pass a length to std::string, because building one from a bare literal would
  // stop at the NUL: A, NUL, B, five comma and digit pairs and CRLF make 15 characters. Range
  // faults name the column as well as the value, while a text that is no integer is quoted without
  // its column.
  const std::vector<fault_case> cases = {
      {false, head + "A,1,2,3,4,5\r\nB,1,2,3y,4,5\r\n", 3, "'3y' is not a valid integer value"},
      {false, head + "A,1,2,3,4,\r\n", 2, "'' is not a valid integer value"},
      {false, head + "日本,1,2,3,4,5\r\n", 2, "the name \"日本\" cannot be written in Windows-1250"},
      {false, head + "\"A\"x,1,2,3,4,5\r\n", 2, "text after the closing quote of a field"},
      {false, head + "A\"b,1,2,3,4,5\r\n", 2, "a quote inside a field that does not start with one"},
      {false, head + "A,1,2,3,4,5\r\n\"open,1,2,3,4,5\r\n", 3, "a quoted field is not closed"},
      {false, head + "A,1,2,3,4\r\n", 2, "expected 6 fields, found 5"},
      {false, head + "A,1,2,3,4,5\r", 2, "a carriage return that does not end the line"},
      {false, "A,1,2,3,4,5\r\n", 1, "the first line must be the header name,left,top,width,height,fxt"},
      {false, "", 1, "the first line must be the header name,left,top,width,height,fxt"},
      {true, "[\n{\"name\": \"A\", \"left\": 1, \"top\": 2, \"width\": 3, \"height\": 4}\n]", 2,
       "the zone has no \"fxt\""},
      {true, "[\n{\"name\": \"A\", \"left\": 1.5, \"top\": 2, \"width\": 3, \"height\": 4, \"fxt\": 5}]", 2,
       "'1.5' is not a valid integer value"},
      {true, "[{\"name\": \"A\",\n \"lft\": 1}]", 2, "unknown key \"lft\""},
      {true,
       "[{\"name\": \"\\ud83d\\ude00\", \"left\": 1, \"top\": 2, \"width\": 3, \"height\": 4, \"fxt\": 5}]",
       1, "the name \"\xF0\x9F\x98\x80\" cannot be written in Windows-1250"},
      {true, "[{\"name\": 5}]", 1, "a name must be a string"},
      {true, "[{\"name\": \"A\", \"left\": true}]", 1, "expected a number or a string"},
      {true, "[\n\n{\"name\": \"A\"", 3, "expected \",\" or \"}\" in a zone"},
      {true, "{}", 1, "the zones must be an array"},
      {true, "[] []", 1, "text after the end of the array"},
      // What a record cannot hold as written is refused, not changed.
      {false, head + "A,1,2,3,4,5\r\nB,256,2,3,4,5\r\n", 3, "left 256 is outside 0 to 255"},
      {false, head + "A,1,2,3,4,300\r\n", 2, "fxt 300 is outside 0 to 255"},
      {false, head + "A,1,-1,3,4,5\r\n", 2, "top -1 is outside 0 to 255"},
      {false, head + std::string("A\0B,1,2,3,4,5\r\n", 15), 2, "a name holds a NUL character"},
      {false, head + std::string("A,1,2,3,4\0,5\r\n", 15), 2, "height holds a NUL character"},
      {false, head + "\xC0\xAF,1,2,3,4,5\r\n", 2, "line 2 is not UTF-8; save the file as UTF-8"},
      {true,
       "[\n{\"name\": \"A\\u0000B\", \"left\": 1, \"top\": 2, \"width\": 3, \"height\": 4, \"fxt\": 5}]", 2,
       "a name holds a NUL character"},
      {true, "[\n\n{\"name\": \"A\", \"left\": 1, \"top\": 2, \"width\": 999, \"height\": 4, \"fxt\": 5}]", 3,
       "width 999 is outside 0 to 255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // The result is dropped, since the call is expected to throw. If it returns, ADD_FAILURE
      // records that without leaving the loop, so the remaining cases still run.
      c.json ? zones_from_json(c.text) : zones_from_csv(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const zones_error& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// What a record cannot hold is refused with its line, and a message shows at
// most the first 40 characters of a value.
TEST(zones_readers, unstorable_values_and_long_texts) {
  struct fault_case {
    bool json;
    std::string text;
    int line;
    std::string message;
  };
  const std::string head = "name,left,top,width,height,fxt\r\n";
  const std::string a30(30, 'a');
  std::string s31;  // 31 characters of two UTF-8 bytes each, one byte each in the map
  for (int i = 0; i < 31; ++i) s31 += "Š";
  // Exactly as many characters as a message shows, in 80 bytes of UTF-8. With xyz added there are
  // 43, and the message must drop just those three: the cut counts characters, and a cut after 40
  // bytes would show only 20 of them.
  std::string s40;
  for (int i = 0; i < 40; ++i) s40 += "Š";
  const std::string zone_tail = R"(, "left": 1, "top": 2, "width": 3, "height": 4, "fxt": 5})";
  const std::vector<fault_case> cases = {
      {false, head + a30 + "b,1,2,3,4,5\r\n", 2,
       "the name \"" + a30 + "b\" is longer than 30 bytes in Windows-1250"},
      {false, head + s31 + ",1,2,3,4,5\r\n", 2,
       "the name \"" + s31 + "\" is longer than 30 bytes in Windows-1250"},
      {false, head + s40 + "xyz,1,2,3,4,5\r\n", 2,
       "the name \"" + s40 + "…\" is longer than 30 bytes in Windows-1250"},
      // Far longer than any value: refused when it passes the length kept,
      // whatever follows.
      {false, head + "\"" + std::string(5000, 'n'), 2,
       "the name \"" + std::string(40, 'n') + "…\" is longer than 30 bytes in Windows-1250"},
      {false, head + "A," + std::string(5000, ' ') + "1,2,3,4,5\r\n", 2,
       "left \"" + std::string(40, ' ') + "…\" is too long for a number"},
      {false, std::string(5000, 'h'), 1, "the first line must be the header name,left,top,width,height,fxt"},
      {false, head + "A,1,2,3,4," + std::string(45, '7') + "\r\n", 2,
       "'" + std::string(40, '7') + "…' is not a valid integer value"},
      {false, head + "\"a\nb\tc" + std::string(40, 'd') + "\",1,2,3,4,5\r\n", 2,
       "the name \"a\\nb\\tc" + std::string(35, 'd') + "…\" is longer than 30 bytes in Windows-1250"},
      {false, head + "日本" + std::string(2000, 'x') + ",1,2,3,4,5\r\n", 2,
       "the name \"日本" + std::string(38, 'x') + "…\" cannot be written in Windows-1250"},
      // Text in another code page is named as such, not read as names.
      {false, head + "A,1,2,3,4,5\r\nCaf\xE9,1,2,3,4,5\r\n", 3,
       "line 3 is not UTF-8; save the file as UTF-8"},
      {false, head + "\"two\r\nlines\xE9\",1,2,3,4,5\r\n", 3, "line 3 is not UTF-8; save the file as UTF-8"},
      {false, head + "A,1,2,3,4,5\xC5", 2, "line 2 is not UTF-8; save the file as UTF-8"},
      {true, "[\n{\"name\": \"" + a30 + "b\"" + zone_tail + "]", 2,
       "the name \"" + a30 + "b\" is longer than 30 bytes in Windows-1250"},
      {true, "[{\"" + std::string(50, 'k') + "\": 1}]", 1, "unknown key \"" + std::string(40, 'k') + "…\""},
      // Strings far longer than any value: refused when they pass the length
      // kept, before they have been read to their end.
      {true, "[{\"name\": \"" + std::string(5000, 'n'), 1,
       "the name \"" + std::string(40, 'n') + "…\" is longer than 30 bytes in Windows-1250"},
      {true, "[{\"name\": \"A\",\n\"top\": \"" + std::string(5000, ' '), 2,
       "top \"" + std::string(40, ' ') + "…\" is too long for a number"},
      {true, "[{\"" + std::string(5000, 'k'), 1, "unknown key \"" + std::string(40, 'k') + "…\""},
      {true, "[\"" + std::string(5000, 'k'), 1, "each zone must be an object"},
      {true, "[{\"name\": \"A\", \"fxt\": 1" + std::string(5000, '0'), 1,
       "fxt \"1" + std::string(39, '0') + "…\" is too long for a number"},
      {true, "[{\"name\": " + std::string(5000, '1'), 1, "a name must be a string"},
      {true, "[{\"name\": \"A\", \"left\": 1e" + std::string(50, '9') + "}]", 1,
       "'1e" + std::string(38, '9') + "…' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    // Some of these texts run to thousands of characters, so the trace shows the start of each.
    // For a shorter text substr simply returns all of it.
    SCOPED_TRACE(c.text.substr(0, 200));
    try {
      c.json ? zones_from_json(c.text) : zones_from_csv(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const zones_error& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The accepted side of the limit: 30 bytes fit where 31 were refused above.
  EXPECT_EQ(zones_from_csv(head + a30 + ",1,2,3,4,5\r\n").at(0).name, a30);
  // The first 60 bytes are 30 whole characters of two bytes each. They are accepted because the
  // limit applies after conversion, when each takes one byte.
  EXPECT_EQ(zones_from_csv(head + s40.substr(0, 60) + ",1,2,3,4,5\r\n").at(0).name, std::string(30, '\x8A'));
}

// The count of zones is checked as they are read: the first line over the
// limit is the fault, whatever follows it.
TEST(zones_readers, the_first_zone_over_the_limit_is_refused) {
  const std::string zone = R"({"name": "A", "left": 1, "top": 2, "width": 3, "height": 4, "fxt": 5})";
  const std::string csv = "name,left,top,width,height,fxt\nA,1,2,3,4,5\n\nB,1,2,3,4,5\nC,1,2,3,4,5\nD,x\n";
  const std::string json = "[\n" + zone + ",\n" + zone + ",\n\n" + zone + ",\n{\"name\": 5}]";
  for (const bool is_json : {false, true}) {
    SCOPED_TRACE(is_json);
    try {
      is_json ? zones_from_json(json, 2) : zones_from_csv(csv, 2);
      ADD_FAILURE() << "accepted";
    } catch (const zones_error& e) {
      EXPECT_EQ(e.line(), is_json ? 5 : 5);
      EXPECT_EQ(std::string(e.what()), "more areas than a map can hold (2)");
    }
  }
  // The text is cut just before C, leaving two zones. A count equal to the limit is accepted.
  EXPECT_EQ(zones_from_csv(csv.substr(0, csv.find("C,")), 2).size(), 2u);
  // Fixes the value that the refusal messages expected in the zone_rows tests spell out, so a
  // change here has to be made there too.
  EXPECT_EQ(most_areas, 61356675u);
}

TEST(zones_readers, csv_in_utf16_and_with_tabs) {
  const std::vector<nav_record> expected = {{10, 20, 30, 5, 7, "Park, \"Old\""},
                                            {44, 16, 7, 255, 0,
                                             "\x8A"
                                             "koda"},
                                            {1, 2, 3, 4, 5, "two\r\nlines"}};
  // The same three records as in the UTF-8 test. The text is held as 16-bit units so that utf16
  // can write it in either byte order.
  const std::u16string commas =
      u"name,left,top,width,height,fxt\r\n\"Park, \"\"Old\"\"\",10,20,30,5,7\r\nŠkoda,44,0x10,7,$FF,0\r\n"
      u"\"two\r\nlines\",1,2,3,4,5\r\n";
  // With tabs between the fields a quoted name still follows the CSV rule here: doubled quotes
  // become one, and the line break inside the quotes stays in the name.
  const std::u16string tabs =
      u"name\tleft\ttop\twidth\theight\tfxt\r\n\"Park, "
      u"\"\"Old\"\"\"\t10\t20\t30\t5\t7\r\nŠkoda\t44\t0x10\t7\t$FF\t0\r\n"
      u"\"two\r\nlines\"\t1\t2\t3\t4\t5\r\n";
  // Read in pieces of one byte, as from a file whose reads come short: a byte
  // order mark, a character or a UTF-16 unit may be split anywhere.
  const auto byte_by_byte = [](std::string_view text) {
    std::vector<nav_record> out;
    // The reader pulls its input through the callback and hands over each zone through the last
    // argument, so the zones have to be collected here. The callback shortens the lambda's own
    // copy of the view, which lasts until the read is over.
    read_zones_csv(
        [&text](std::span<char> into) {
          // A count of zero tells the reader that the text has ended. The check also keeps the
          // next line from writing into an empty span.
          if (text.empty() || into.empty()) return std::size_t{0};
          into[0] = text[0];
          text.remove_prefix(1);
          return std::size_t{1};
        },
        most_areas, [&out](const nav_record& r) { out.push_back(r); });
    return out;
  };
  for (const bool little_endian : {true, false}) {
    EXPECT_EQ(zones_from_csv(utf16(commas, little_endian)), expected);
    EXPECT_EQ(zones_from_csv(utf16(tabs, little_endian)), expected);
    EXPECT_EQ(byte_by_byte(utf16(tabs, little_endian)), expected);
  }
  // Turns the tab text into UTF-8 unit by unit. This works because Š is its one character beyond
  // ASCII: the cast keeps a single byte, so another such letter added to the text would need its
  // own case.
  std::string utf8_tabs;
  for (const char16_t unit : tabs)
    utf8_tabs += unit == u'Š' ? std::string("Š") : std::string(1, static_cast<char>(unit));
  EXPECT_EQ(zones_from_csv(utf8_tabs), expected);
  EXPECT_EQ(byte_by_byte("\xEF\xBB\xBF" + utf8_tabs), expected);
  // A character beyond the 16-bit range comes as a surrogate pair.
  try {
    // In a UTF-16 literal this character takes two units. The message has to show it as one
    // character of four UTF-8 bytes, which proves that the halves were joined before the name was
    // refused.
    zones_from_csv(utf16(u"name,left,top,width,height,fxt\r\n\U0001F600,1,2,3,4,5\r\n", true));
    ADD_FAILURE() << "accepted";
  } catch (const zones_error& e) {
    EXPECT_EQ(std::string(e.what()), "the name \"\xF0\x9F\x98\x80\" cannot be written in Windows-1250");
  }
  struct broken_case {
    std::string text;
    int line;
  };
  // Starts with a byte order mark, as the whole text does. Pieces added to it later drop their
  // first two bytes with substr(2), or a second mark would land in the middle of the text.
  const std::string head = utf16(u"name,left,top,width,height,fxt\r\n", true);
  const broken_case broken[] = {
      {head + utf16(u"A,1,2,3,4,5\r\n", true).substr(2) + std::string("\x00\xD8", 2) + "A",
       3},                                            // lone high half
      {head + std::string("\x00\xDC", 2), 2},         // lone low half
      {head + utf16(u"A", true).substr(2) + "x", 2},  // an odd byte
  };
  for (const auto& b : broken) {
    try {
      zones_from_csv(b.text);
      ADD_FAILURE() << "accepted";
    } catch (const zones_error& e) {
      EXPECT_EQ(e.line(), b.line);
      EXPECT_EQ(std::string(e.what()),
                "line " + std::to_string(b.line) + " is not valid UTF-16; save the file as UTF-8");
    }
  }
}

// Faults in JSON text: what was wanted at the place of the fault, and the line
// it is on.
TEST(zones_readers, json_faults_name_what_was_wanted) {
  struct fault_case {
    std::string text;
    int line;
    std::string message;
  };
  // Holds no line feed, so the lines in the cases come from the pieces put around it.
  const std::string zone = R"({"name": "A", "left": 1, "top": 2, "width": 3, "height": 4, "fxt": 5})";
  const std::vector<fault_case> cases = {
      {"", 1, "the zones must be an array"},
      {"\n\n  x", 3, "the zones must be an array"},
      {"\xEF\xBB", 1, "the zones must be an array"},
      {"[\n" + zone + ",\n]", 3, "each zone must be an object"},
      {"[\n[]]", 2, "each zone must be an object"},
      {"[" + zone + "\n" + zone + "]", 2, "expected \",\" or \"]\" after a zone"},
      {"[" + zone + "]\n,", 2, "text after the end of the array"},
      {"[" + zone + "]\n" + std::string("\0x", 2), 2, "text after the end of the array"},
      {std::string("[]\0", 3), 1, "text after the end of the array"},
      {std::string("[\0]", 3), 1, "each zone must be an object"},
      {"[{\"name\" \"A\"}]", 1, "expected \":\" after a key"},
      {"[{\"name\": \"A\",\n}]", 2, "expected a string"},
      {"[{\n5: 1}]", 2, "expected a string"},
      {"[{\"name\": \"A\" \"left\": 1}]", 1, "expected \",\" or \"}\" in a zone"},
      {"[{\"name\":\n}]", 2, "a name must be a string"},
      {"[{\"name\": [\"A\"]}]", 1, "a name must be a string"},
      {"[{\"name\": \"A\", \"left\": {}}]", 1, "expected a number or a string"},
      {"[{\"name\": \"A\", \"left\": null}]", 1, "expected a number or a string"},
      {"[{\"name\": \"A\", \"left\": 01}]", 1, "expected \",\" or \"}\" in a zone"},
      {"[{\"name\": \"A\",\n \"name\": \"B\"}]", 2, "the key \"name\" appears twice"},
      // Lines go on counting past the zones before the fault.
      {"[\n" + zone + ",\n" + zone + ",\n\n" + R"({"name": "A", "left": 1, "top": 2, "width": 999,)" +
           "\n\"height\": 4, \"fxt\": 5},\n" + zone + "]",
       5, "width 999 is outside 0 to 255"},
      {"[\n" + zone + ",\n" + zone + ",\n{\"name\": \"A\",\n\n\"lft\": 1}]", 6, "unknown key \"lft\""},
      {"[{\"name\": \"A\", \"left\": 1e999, \"top\": 2}]", 1, "'1e999' is not a valid integer value"},
      {"[{\"name\": \"A\", \"left\": 99999999999999999999, \"top\": 2, \"width\": 3, \"height\": 4, \"fxt\": "
       "5}]",
       1, "'99999999999999999999' is not a valid integer value"},
      // Inside strings, keys and values alike.
      {"[{\"name\": \"A", 1, "a string is not closed"},
      {"[{\"name\": \"A\nB\"}]", 1, "a control character inside a string"},
      {"[\n{\"na\tme\": \"A\"}]", 2, "a control character inside a string"},
      {"[{\"name\": \"A\\qB\"}]", 1, "an unknown escape in a string"},
      {"[{\"name\": \"A\", \"left\": \"\\u12G4\"}]", 1, "a \\u escape needs four hexadecimal digits"},
      {"[{\"name\": \"\\ud83d\"}]", 1, "a lone surrogate in a string"},
      {"[{\"name\": \"\\ude00\"}]", 1, "a lone surrogate in a string"},
      {"[\n\n{\"name\": \"\xC0\xAF\"}]", 3, "a string is not valid UTF-8"},
      {"[{\"name\": \"\xED\xA0\x80\"}]", 1, "a string is not valid UTF-8"},
      {"[{\"name\": \"\xF4\x90\x80\x80\"}]", 1, "a string is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      zones_from_json(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const zones_error& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Every name a map can hold, with every byte of the code page, comes back from
// the JSON that navareo-cli zones prints.
TEST(zones_readers, json_reads_back_every_name_the_zones_command_prints) {
  std::vector<nav_record> records;
  std::vector<area_row> rows;
  // Starts at 1 because a name may not hold a NUL. Steps of 15 from 1 to 241 give 17 names that
  // together cover the bytes 1 to 255 once each, and every name stays well under 30 bytes.
  for (int first = 1; first < 256; first += 15) {
    std::string name;
    for (int b = first; b < first + 15 && b < 256; ++b) name += static_cast<char>(b);
    // Each zone is stored twice, as the record expected back and as the table row it is printed
    // from, so the two lists must stay in step.
    records.push_back({1, 2, 3, 4, 5, name});
    rows.push_back({name, {"1", "2", "3", "4", "5"}});
  }
  area_table table;
  table.append_rows(std::move(rows));
  EXPECT_EQ(zones_from_json(zones_json(table)), records);
}

// A text that comes in large pieces is read a run of bytes at a time; one that
// comes a byte at a time is read byte by byte. Both must give the same zones,
// or the same error on the same line, whatever the line holds and wherever
// its separators, quotes and other bytes fall.
TEST(zones_readers, lines_read_at_once_and_byte_by_byte_agree) {
  // The zones read, one line each, then the error if there is one. as_records:
  // read as the bytes a map stores, which may leave off the zones read just
  // before an error.
  const auto outcome = [](std::string_view text, bool at_once, bool as_records) {
    std::string out;
    const auto show = [&out](const nav_record& r) {
      out += r.name + "|" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.width) + "," + std::to_string(r.height) + "," + std::to_string(r.fxt) + "\n";
    };
    // Copies as much as the span can take, or one byte at a time, and returns 0 once the text is
    // used up. It works on the lambda's own view, so each call of outcome starts again from the
    // full text.
    const byte_reader read = [&text, at_once](std::span<char> into) {
      const std::size_t n = std::min(text.size(), at_once ? into.size() : std::size_t{1});
      std::copy_n(text.begin(), n, into.begin());
      text.remove_prefix(n);
      return n;
    };
    try {
      if (as_records)
        read_zone_records_csv(read, most_areas, [&show](std::span<const std::uint8_t> records) {
          // One call may bring several records end to end, so the span is walked in steps of
          // record_size and each record is decoded on its own.
          for (std::size_t at = 0; at < records.size(); at += record_size)
            show(decode_record(records.subspan(at, record_size)));
        });
      else
        read_zones_csv(read, most_areas, show);
    } catch (const zones_error& e) {
      // Zones shown before the error are thrown away, because how many of them arrive is not fixed
      // in this mode. What remains is the error alone, which the comparison below can rely on.
      if (as_records) out.clear();
      out += "error " + std::to_string(e.line()) + ": " + e.what();
    }
    return out;
  };
  // Names around the longest a record holds, and lines around the longest
  // read at once.
  const std::string longest(30, 'n'), one_too_long(31, 'n'), long_line(70, 'w'), control(44, 'L');
  // A mix of names that are accepted and names that are refused, such as a lone FF byte, a stray
  // carriage return or a quote in the middle. Some depend on the separator: the name with a tab is
  // one field between commas but splits in two when tabs separate the fields.
  const std::vector<std::string> names = {
      "",      "a",       "Downtown", "Liberty City 1", "\"q,uoted\"", "tab\tx",  "\xC5\xA0koda",
      "cr\rx", "quo\"te", "\xFF",     longest,          one_too_long,  long_line, control + "\x01"};
  // The first six are accepted in some spelling of 0 to 255, and $1F is too. The others are out of
  // range or no number at all.
  const std::vector<std::string> numbers = {"0",   "7",  "42",  "255", "007", " 5",
                                            "256", "-1", "$1F", "x",   "",    "1234"};
  // The seed is fixed and the values are reduced with %, not with a library distribution, so each
  // run builds the same texts and a failure can be repeated.
  std::mt19937 random(2026);
  const auto pick = [&random](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  int zones_read = 0;
  // Every fourth round separates with tabs and the rest with commas. Odd rounds end the header
  // with CRLF, so the tab rounds, being odd, all do.
  for (int round = 0; round < 400; ++round) {
    const char separator = round % 4 == 3 ? '\t' : ',';
    const std::string sep(1, separator);
    std::string text = "name" + sep + "left" + sep + "top" + sep + "width" + sep + "height" + sep + "fxt" +
                       (round % 2 ? "\r\n" : "\n");
    for (int line = 0; line < 6; ++line) {
      // Mostly good lines, some with a field too many or too few.
      const int fields = random() % 8 == 0 ? 5 + static_cast<int>(random() % 3) * 1 : 6;
      std::string row = pick(names);
      // About a quarter of the numbers come from the list with the awkward spellings and the rest
      // are plain values from 0 to 255, so that a fair share of lines can be read before one is
      // refused.
      for (int f = 1; f < fields; ++f)
        row += sep + (random() % 4 == 0 ? pick(numbers) : std::to_string(random() % 256));
      // The line end is drawn anew for each line, so one text can mix LF and CRLF.
      text += row + (random() % 2 ? "\r\n" : "\n");
    }
    const std::string whole = outcome(text, true, false);
    EXPECT_EQ(whole, outcome(text, false, false)) << text;
    // The records: the same zones, or the same error.
    const std::size_t error = whole.find("error ");
    // If there was an error, the part from it onward is expected, since outcome clears the zones
    // before it when reading records. Without one, both modes must show every zone.
    const std::string expected = error == std::string::npos ? whole : whole.substr(error);
    EXPECT_EQ(outcome(text, true, true), expected) << text;
    EXPECT_EQ(outcome(text, false, true), expected) << text;
    // Each zone shown ends in one line feed and the error is added without one, so this counts
    // zones and not errors.
    zones_read += static_cast<int>(std::count(whole.begin(), whole.end(), '\n'));
  }
  EXPECT_GT(zones_read, 100);  // many lines were read, not all refused at once
}

}  // namespace
}  // namespace navareo
