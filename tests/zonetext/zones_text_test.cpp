#include "zonetext/zones_text.h"

#include <gtest/gtest.h>

#include <string>

#include "areas/area_table.h"

namespace navareo {
namespace {

// The JSON form escapes quotes, backslashes and every control character, DEL
// included, and nothing else: "/" and letters beyond ASCII stay as they are.
// Numbers are written as numbers only when they are plain decimal ones.
TEST(zones_json, escapes_control_characters_and_keeps_plain_numbers) {
  area_table table;
  table.append_rows({{"\x08\x0C\t\n\r\"\\/\x7F\x01\x1F"
                      "\x8A",
                      {"1", "0x10", " 2", "-0", "255"}},
                     {"", {"0", "0", "0", "0", "0"}}});
  EXPECT_EQ(zones_json(table),
            "[\n"
            "  {\"name\": \"\\u0008\\u000c\\t\\n\\r\\\"\\\\/\\u007f\\u0001\\u001fŠ\", \"left\": 1, "
            "\"top\": \"0x10\", \"width\": \" 2\", \"height\": \"-0\", \"fxt\": 255},\n"
            "  {\"name\": \"\", \"left\": 0, \"top\": 0, \"width\": 0, \"height\": 0, \"fxt\": 0}\n"
            "]\n");
  EXPECT_EQ(zones_json(area_table{}), "[]\n");
}

}  // namespace
}  // namespace navareo
