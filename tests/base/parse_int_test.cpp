/*
 * Checks which texts are read as 32-bit integers, through the call that returns an optional and
 * the one that throws.
 */
#include "base/parse_int.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace navareo {
namespace {

struct parse_case {
  const char* text;
  std::optional<std::int32_t> value;
};

TEST(parse_int, reads_decimal_and_hex_and_refuses_everything_else) {
  // Leading spaces are accepted, but not a tab or trailing spaces. Hex takes no sign and is read
  // as a 32-bit pattern, so $FFFFFFFF gives -1 and x80000000 the minimum, while decimal 2147483648
  // is refused. The minimum is written as -2147483647 - 1 because 2147483648 does not fit an int.
  // '/' and ':' are the neighbours of the digits in ASCII.
  const parse_case cases[] = {
      {"0", 0},
      {"7", 7},
      {"12", 12},
      {"255", 255},
      {"999", 999},
      {"-1", -1},
      {"x1", 1},
      {"$1f", 31},
      {" 12", 12},
      {"   -7", -7},
      {"+5", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$ff", 255},
      {"$FF", 255},
      {"x10", 16},
      {"X10", 16},
      {"0x1f", 31},
      {"0X7FFFFFFF", 2147483647},
      {"x80000000", -2147483647 - 1},
      {"$FFFFFFFF", -1},
      {"$00000001", 1},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"12a", std::nullopt},
      {"a1", std::nullopt},
      {"1:", std::nullopt},
      {"/5", std::nullopt},
      {"9/9", std::nullopt},
      {"9:9", std::nullopt},
      {"12 ", std::nullopt},
      {"1 2", std::nullopt},
      {"\t12", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$123456789", std::nullopt},
      {"-$10", std::nullopt},
      {"+0x10", std::nullopt},
      {"$fg", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(try_parse_int(c.text), c.value) << "text: \"" << c.text << "\"";
  }
}

TEST(parse_int, failure_names_the_text) {
  EXPECT_EQ(parse_int("$ff"), 255);
  // Caught by hand to compare the message, which must quote the text; FAIL covers a call that
  // returns.
  try {
    parse_int("12a");
    FAIL() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
  }
  EXPECT_THROW(parse_int(""), std::runtime_error);
}

}  // namespace
}  // namespace navareo
