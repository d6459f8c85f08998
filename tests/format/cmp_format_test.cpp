/*
 * Pins the byte layout of map headers and 35-byte area records by encoding and decoding literal
 * values in memory. The same header fields then feed the arithmetic that finds where navigation
 * data starts, how many whole records it holds and how many bytes follow it. No file is read; file
 * sizes are passed as plain numbers.
 */
#include "format/cmp_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace navareo {
namespace {

TEST(cmp_format, header_round_trips_byte_for_byte) {
  // version 330, bytes 4 to 7 = 01 00 02 00, and negative sizes.
  const header_bytes raw = {0x4A, 0x01, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x10, 0x00,
                            0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80,
                            0x03, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00};
  const cmp_header h = decode_header(raw);
  EXPECT_EQ(h.version, 330);
  EXPECT_EQ(h.style_file, 1);
  EXPECT_EQ(h.sample_number, 2);
  EXPECT_EQ(h.route_size, 16);
  EXPECT_EQ(h.object_size, -1);
  // Bytes 00 00 00 80 are little-endian 0x80000000, the lowest 32-bit value. It is written as a
  // subtraction because 2147483648 does not fit in an int.
  EXPECT_EQ(h.column_size, -2147483647 - 1);
  EXPECT_EQ(h.block_size, 3);
  EXPECT_EQ(h.nav_size, 72);
  EXPECT_EQ(encode_header(h), raw);
}

TEST(cmp_format, nav_start_wraps_in_32_bits) {
  EXPECT_EQ(nav_start(cmp_header{}), 262280);
  EXPECT_EQ(nav_start(cmp_header{331, 0, 0, 10, 20, 30, 40, 0}), 262380);
  // 2147483647 + 262280 passes the 32-bit maximum and continues from the minimum, landing 262279
  // above it.
  EXPECT_EQ(nav_start(cmp_header{331, 0, 0, 2147483647, 0, 0, 0, 0}), -2147483647 - 1 + 262279);
  EXPECT_EQ(nav_start(cmp_header{331, 0, 0, -262280, 0, 0, 0, 0}), 0);
}

TEST(cmp_format, record_count_and_trailing_bytes) {
  struct row {
    std::int32_t nav_size;
    std::int32_t records;
  };
  for (auto [size, records] : {row{0, 0}, row{34, 0}, row{35, 1}, row{70, 2}, row{72, 2}}) {
    cmp_header h;
    h.nav_size = size;
    EXPECT_EQ(record_count(h), records) << size;
  }
  cmp_header h;
  h.nav_size = 70;
  EXPECT_EQ(trailing_bytes(h, 262280 + 70 + 60), 60);
  // The navigation data would end at 262350, so a file of 262340 bytes gives a negative count, not
  // zero.
  EXPECT_EQ(trailing_bytes(h, 262280 + 60), -10);
}

TEST(cmp_format, names_of_0_4_30_and_31_characters) {
  struct name_case {
    std::string name;
    std::string stored;
  };
  const name_case cases[] = {
      {"", ""},
      {"Park", "Park"},
      {std::string(30, 'a'), std::string(30, 'a')},
      {std::string(30, 'b') + "c", std::string(30, 'b')},
  };
  for (const auto& c : cases) {
    const nav_record r{1, 2, 3, 4, 5, c.name};
    const record_bytes b = encode_record(r);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[4], 5);
    // The name fills bytes 5 to 34, and what a shorter name leaves over must be zero.
    for (std::size_t i = 0; i < 30; ++i)
      EXPECT_EQ(b[5 + i], i < c.stored.size() ? static_cast<std::uint8_t>(c.stored[i]) : 0)
          << c.name << " byte " << i;
    const nav_record back = decode_record(b);
    EXPECT_EQ(back.name, c.stored);
    EXPECT_EQ(back.left, 1);
    EXPECT_EQ(back.fxt, 5);
  }
}

TEST(cmp_format, name_ends_at_the_first_zero_byte) {
  record_bytes b{};
  b[5] = 'A';
  b[6] = 0;
  b[7] = 'B';
  EXPECT_EQ(decode_record(b).name, "A");
}

TEST(cmp_format, signature_text_ends_at_zero_or_after_60) {
  std::vector<std::uint8_t> t(60, 'x');
  EXPECT_EQ(signature_text(t), std::string(60, 'x'));
  t[3] = 0;
  EXPECT_EQ(signature_text(t), "xxx");
}

}  // namespace
}  // namespace navareo
