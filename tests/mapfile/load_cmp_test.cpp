/*
 * Runs load_cmp on files in a temporary directory and checks what it leaves in the editor state,
 * the area table and the recorded user interface. The tests build map bytes, sometimes damage
 * them, and load them through a helper that turns a thrown runtime_error into text. Together the
 * checks fix the order of a load: the file is opened, its path becomes the current file, the
 * header is reported, and the records are read last. What a failed load leaves behind depends on
 * which of these steps it reached.
 */
#include "mapfile/load_cmp.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "map_builder.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::map_builder;
using testing::recording_ui;
using testing::temp_dir;

struct loaded {
  editor_state state;
  area_table table;
  recording_ui ui;
  std::string error;
};

// Catching the error here lets a test inspect state, table and report after a failed load. An
// exception of another type still escapes and fails the test.
void load(loaded& l, const std::string& path) {
  try {
    load_cmp(path, l.state, l.table, l.ui);
  } catch (const std::runtime_error& e) {
    l.error = e.what();
  }
}

map_builder two_areas() {
  map_builder m;
  m.records = {{10, 20, 30, 5, 7, "Park"}, {0, 0, 255, 255, 1, "All"}};
  return m;
}

TEST(load_cmp, valid_file_fills_report_table_label_and_state) {
  temp_dir dir;
  map_builder m = two_areas();
  m.header.style_file = 3;
  // 65535 is the largest unsigned 16-bit value; read as signed it would be reported as -1.
  m.header.sample_number = 65535;
  // Eight route bytes move the navigation data from 262280 to 262288, which nav_start must show
  // below.
  m.header.route_size = 8;
  const auto path = dir.write("city.cmp", m.build());
  loaded l;
  l.state.loading = false;
  load(l, path);
  EXPECT_EQ(l.error, "");
  const std::vector<std::string> expected = {
      " ",
      " ",
      " ",
      "city.cmp",
      "file format version (must be 331) : 331",
      "style file : 3",
      "sample number : 65535",
      "size of route data : 8",
      "size of object data : 0",
      "size of colmuns data : 0",
      "size of block colmuns data 0",
      "size of navigation data : 70",
      "trash after end : 0 bytes",
  };
  EXPECT_EQ(l.ui.report, expected);
  ASSERT_EQ(l.table.count(), 2);
  EXPECT_EQ(*l.table.row(0), (area_row{"Park", {"10", "20", "30", "5", "7"}}));
  EXPECT_EQ(*l.table.row(1), (area_row{"All", {"0", "0", "255", "255", "1"}}));
  EXPECT_EQ(l.state.area_count, 2);
  EXPECT_EQ(l.state.nav_start, 262288);
  EXPECT_EQ(l.state.current_file, path);
  EXPECT_EQ(l.state.header.style_file, 3);
  EXPECT_FALSE(l.state.loading);
  EXPECT_EQ(l.ui.zone_label, "file : \"" + path + "\" zones : 2");
  EXPECT_TRUE(l.ui.messages.empty());
  EXPECT_GE(l.ui.repaints, 1);
}

TEST(load_cmp, the_overlay_is_never_drawn_while_rows_are_loading) {
  temp_dir dir;
  const auto path = dir.write("a.cmp", two_areas().build());
  loaded l;
  std::vector<bool> loading_at_change;
  const auto sub = l.table.subscribe([&](const table_change& c) {
    if (c.notifies()) loading_at_change.push_back(l.state.loading);
  });
  // Starts as true so that a load that never repaints fails the final check too.
  bool loading_at_last_repaint = true;
  l.ui.on_repaint = [&] { loading_at_last_repaint = l.state.loading; };
  load(l, path);
  for (bool b : loading_at_change) EXPECT_TRUE(b);
  EXPECT_FALSE(loading_at_last_repaint);
}

TEST(load_cmp, navigation_sizes_0_70_and_72) {
  struct size_case {
    std::size_t extra;
    int records;
    bool empty;
  };
  for (auto c : {size_case{0, 0, true}, size_case{0, 2, false}, size_case{2, 2, false}}) {
    temp_dir dir;
    map_builder m = c.empty ? map_builder{} : two_areas();
    // The extra bytes count as navigation data: 70 + 2 = 72 still gives two records, and the
    // remainder is not reported as trash.
    m.extra_nav_bytes.assign(c.extra, 0xEE);
    const auto path = dir.write("a.cmp", m.build());
    loaded l;
    load(l, path);
    EXPECT_EQ(l.error, "");
    EXPECT_EQ(l.table.count(), c.records);
    EXPECT_EQ(l.ui.report.back(), "trash after end : 0 bytes");
    EXPECT_TRUE(l.ui.zone_label.ends_with(" zones : " + std::to_string(c.records)));
  }
}

TEST(load_cmp, version_330_warns_and_loads_all_the_same) {
  temp_dir dir;
  map_builder m = two_areas();
  m.header.version = 330;
  const auto path = dir.write("old.cmp", m.build());
  loaded l;
  load(l, path);
  EXPECT_EQ(l.error, "");
  EXPECT_EQ(l.ui.messages, std::vector<std::string>{version_warning_text});
  EXPECT_EQ(l.ui.report[4], "WARNING !!!");
  EXPECT_EQ(l.ui.report[5],
            "file format version is : 330 instead of 331 ! file is probably not valid cmp !!!");
  // The warning takes two lines where a matching version takes one, so the style file line moves
  // from index 5 to 6.
  EXPECT_EQ(l.ui.report[6], "style file : 1");
  for (const auto& line : l.ui.report) EXPECT_FALSE(line.starts_with("file format version (must be 331) : "));
  EXPECT_EQ(l.table.count(), 2);
  EXPECT_EQ(l.state.header.version, 330);
}

TEST(load_cmp, signature_only_with_exactly_60_trailing_bytes) {
  struct trailer_case {
    std::size_t length;
    bool signature;
  };
  for (auto c : {trailer_case{59, false}, trailer_case{60, true}, trailer_case{61, false}}) {
    temp_dir dir;
    map_builder m = two_areas();
    // In Windows-1250 the bytes 0x8A and 0xE8 are Š and č, so the expected line also checks the
    // conversion of the text.
    m.trailer = testing::signature("made by \x8A\xE8 tools");
    // Cuts or pads the trailer, so that the two wrong lengths miss 60 by a single byte.
    m.trailer.resize(c.length, 'z');
    const auto path = dir.write("a.cmp", m.build());
    loaded l;
    load(l, path);
    EXPECT_EQ(l.error, "");
    const auto& r = l.ui.report;
    if (c.signature) {
      ASSERT_GE(r.size(), 3u);
      EXPECT_EQ(r[r.size() - 3], "trash after end : 60 bytes");
      EXPECT_EQ(r[r.size() - 2], "");
      EXPECT_EQ(r.back(), "junction 25 signature : made by Šč tools");
    } else {
      EXPECT_EQ(r.back(), "trash after end : " + std::to_string(c.length) + " bytes");
    }
  }
}

TEST(load_cmp, navigation_data_past_the_end_fails_after_the_report) {
  temp_dir dir;
  auto bytes = two_areas().build();
  // The header still claims 70 bytes from 262280, up to 262350, but the file now ends at 262340,
  // hence the -10 in the report.
  bytes.resize(bytes.size() - 10);
  const auto path = dir.write("short.cmp", bytes);
  loaded l;
  l.state.area_count = 5;
  l.ui.zone_label = "before";
  load(l, path);
  EXPECT_EQ(l.error, "Stream read error");
  EXPECT_EQ(l.ui.report.back(), "trash after end : -10 bytes");
  EXPECT_EQ(l.table.count(), 0);
  // The area count and the label keep the values set before the load, while the path and nav_start
  // below already belong to the new file.
  EXPECT_EQ(l.state.area_count, 5);
  EXPECT_EQ(l.ui.zone_label, "before");
  EXPECT_EQ(l.state.current_file, path);
  EXPECT_EQ(l.state.nav_start, 262280);
  EXPECT_FALSE(l.state.loading);
}

TEST(load_cmp, negative_sizes_never_read_outside_the_file) {
  struct size_case {
    std::int32_t route, nav;
    bool fails;
  };
  const size_case cases[] = {
      {0, -35, true},          // negative navigation size
      {-262280, 35, false},    // nav_start 0: the header's own bytes are a record
      {-300000, 35, true},     // nav_start below 0
      {2147483647, 35, true},  // nav_start wraps to a negative value
      {1000000, 0, false},     // empty navigation data past the end: no failure
  };
  for (const auto& c : cases) {
    temp_dir dir;
    auto bytes = map_builder{}.build();
    bytes.resize(262280 + 35, 0);
    write_i32le(bytes, 8, c.route);
    write_i32le(bytes, 24, c.nav);
    const auto path = dir.write("n.cmp", bytes);
    loaded l;
    load(l, path);
    EXPECT_EQ(!l.error.empty(), c.fails) << c.route << " " << c.nav;
  }
}

TEST(load_cmp, sixty_trailing_bytes_counted_past_a_short_file_show_no_signature) {
  // nav_start 28 and nav_size -35 make "60 trailing bytes" of a 53-byte file.
  temp_dir dir;
  std::vector<std::uint8_t> bytes(53, 'a');
  // The navigation data would end at 28 - 35 = -7, and 53 - (-7) = 60. Going by the count alone, a
  // loader would look for a signature before the start of the file.
  const auto head = encode_header({331, 1, 0, 28 - fixed_part_size, 0, 0, 0, -35});
  std::copy(head.begin(), head.end(), bytes.begin());
  loaded l;
  load(l, dir.write("s.cmp", bytes));
  EXPECT_EQ(l.error, "Stream read error");
  EXPECT_EQ(l.ui.report.back(), "trash after end : 60 bytes");
}

TEST(load_cmp, short_files_and_missing_files) {
  temp_dir dir;
  {
    // One byte less than the 28-byte header, so the load stops after the file name line, before a
    // header value is reported.
    const auto path = dir.write("tiny.cmp", std::vector<std::uint8_t>(27, 1));
    loaded l;
    load(l, path);
    EXPECT_EQ(l.error, "Stream read error");
    EXPECT_EQ(l.ui.report, (std::vector<std::string>{" ", " ", " ", "tiny.cmp"}));
    EXPECT_EQ(l.state.current_file, path);
  }
  {
    loaded l;
    l.state.current_file = "/previous.cmp";
    load(l, dir.file("missing.cmp"));
    EXPECT_EQ(l.error, "Cannot open file " + dir.file("missing.cmp"));
    EXPECT_EQ(l.state.current_file, "/previous.cmp");
    EXPECT_TRUE(l.ui.report.empty());
    EXPECT_FALSE(l.state.loading);
  }
}

TEST(load_cmp, name_without_zero_byte_and_all_zero_name) {
  temp_dir dir;
  map_builder m;
  // The first name has no terminator, so a read that ran on would pick up the next record's first
  // byte, a 2.
  m.records = {{1, 1, 1, 1, 1, std::string(30, 'Q')}, {2, 2, 2, 2, 2, ""}};
  const auto path = dir.write("n.cmp", m.build());
  loaded l;
  load(l, path);
  EXPECT_EQ(l.table.row(0)->caption, std::string(30, 'Q'));
  EXPECT_EQ(l.table.row(1)->caption, "");
}

}  // namespace
}  // namespace navareo
