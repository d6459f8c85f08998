#include "format/nav_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map_builder.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::map_builder;
using testing::temp_dir;

// More records than one piece holds, and a remainder that holds none: every
// record arrives once, in order, with its index.
TEST(nav_reader, gives_every_record_in_order_across_pieces) {
  temp_dir dir;
  map_builder m;
  const std::size_t count = 2 * nav_reader::records_per_piece + 7;
  for (std::size_t k = 0; k < count; ++k)
    m.records.push_back({static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), 1, 2,
                         static_cast<std::uint8_t>(k % 7), "zone " + std::to_string(k)});
  m.extra_nav_bytes = {1, 2};
  nav_reader map(dir.write("m.cmp", m.build()));
  EXPECT_EQ(map.check_records(), count);
  std::size_t seen = 0;
  map.for_each_record([&](std::size_t k, const nav_record& r) {
    EXPECT_EQ(k, seen++);
    EXPECT_EQ(r, m.records[k]);
  });
  EXPECT_EQ(seen, count);
}

// What a header claims sizes nothing: the claim is checked against the file
// before a byte of records is read, and the reason names both.
TEST(nav_reader, refuses_what_the_file_does_not_hold) {
  temp_dir dir;
  struct refusal {
    const char* what;
    std::int32_t nav_size;
    std::int32_t route_size;
    std::string reason;
  };
  const refusal cases[] = {
      {"the largest claim", 0x7FFFFFFF, 0,
       "its navigation data (2147483647 bytes at offset 262280) does not fit in the file (262315 bytes)"},
      {"a start that wraps below zero", 35, 0x7FFFFFF0,
       "its navigation data (35 bytes at offset -2147221384) does not fit in the file (262315 bytes)"},
      {"a negative size", -35, 0, "its navigation data has a negative size (-35)"},
  };
  for (const auto& c : cases) {
    map_builder m;
    m.records = {{1, 2, 3, 4, 5, "A"}};
    auto bytes = m.build();
    write_i32le(bytes, 8, c.route_size);
    write_i32le(bytes, 24, c.nav_size);
    nav_reader map(dir.write("m.cmp", bytes));
    try {
      map.check_records();
      ADD_FAILURE() << c.what;
    } catch (const map_file_error& e) {
      EXPECT_EQ(e.reason(), c.reason) << c.what;
    }
  }
  nav_reader tiny(dir.write("tiny.cmp", {1, 2, 3}));
  EXPECT_THROW(tiny.header(), map_file_error);
}

// A file cut while it is read: the reader stops with a failure rather than
// handing out bytes that are not there.
TEST(nav_reader, a_file_cut_after_the_check_fails_the_read) {
  temp_dir dir;
  map_builder m;
  m.records.assign(10, {1, 1, 1, 1, 1, "A"});
  const std::string path = dir.write("m.cmp", m.build());
  nav_reader map(path);
  ASSERT_EQ(map.check_records(), 10u);
  ASSERT_EQ(::truncate(path.c_str(), 262280 + 35 * 5), 0);
  EXPECT_THROW(map.for_each_record([](std::size_t, const nav_record&) {}), std::runtime_error);
}

}  // namespace
}  // namespace navareo
