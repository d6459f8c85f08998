/*
 * Checks the conversion between Windows-1250 bytes and UTF-8 both ways: the strict call gives
 * nullopt for text it cannot convert, the lossy one puts '?' in its place.
 */
#include "base/cp1250.h"

#include <gtest/gtest.h>

namespace navareo {
namespace {

TEST(cp1250, every_byte_round_trips) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const auto back = cp1250_from_utf8(utf8_from_cp1250(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(cp1250, maps_the_east_european_letters) {
  EXPECT_EQ(utf8_from_cp1250("\x8A\xE8\x9E\xB9"), "Ščžą");
  EXPECT_EQ(utf8_from_cp1250("\x80"), "€");
  EXPECT_EQ(cp1250_from_utf8("Łódź"), std::optional<std::string>("\xA3\xF3"
                                                                 "d\x9F"));
}

TEST(cp1250, characters_outside_the_code_page) {
  EXPECT_EQ(cp1250_from_utf8("日本"), std::nullopt);
  EXPECT_EQ(cp1250_from_utf8_lossy("a日b"), "a?b");
  EXPECT_EQ(cp1250_from_utf8("\xff"), std::nullopt);  // not UTF-8
  // The two bytes begin a three-byte sequence that is cut short, and each gives its own '?'.
  EXPECT_EQ(cp1250_from_utf8_lossy("a\xe2\x82"), "a??");
}

}  // namespace
}  // namespace navareo
