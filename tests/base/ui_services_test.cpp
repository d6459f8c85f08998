/*
 * Runs message_with_newlines over a table of texts and checks that a carriage return, alone or
 * before a line feed, comes out as a single line feed.
 */
#include "base/ui_services.h"

#include <gtest/gtest.h>

#include <string>

namespace navareo {
namespace {

TEST(message_with_newlines, turns_each_break_into_one_newline) {
  struct line_case {
    std::string text;
    std::string shown;
  };
  // Only the order \r\n counts as one break, so \n\r gives two. The explicit length 4 keeps the
  // zero byte inside the string.
  const line_case cases[] = {
      {"", ""},
      {"no break", "no break"},
      {"Cannot load map file a.cmp\rStream read error", "Cannot load map file a.cmp\nStream read error"},
      {"Warning !\r\rpress ok", "Warning !\n\npress ok"},
      {"one\r\ntwo", "one\ntwo"},
      {"one\r\r\ntwo", "one\n\ntwo"},
      {"one\n\rtwo", "one\n\ntwo"},
      {"one\ntwo", "one\ntwo"},
      {"\r", "\n"},
      {"end\r", "end\n"},
      {std::string("a\0\rb", 4), std::string("a\0\nb", 4)},
      {"\xC5\xA0koda\r\x8A", "\xC5\xA0koda\n\x8A"},
  };
  for (const line_case& c : cases) EXPECT_EQ(message_with_newlines(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace navareo
