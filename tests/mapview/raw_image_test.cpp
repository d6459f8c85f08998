/*
 * Checks how a headered raw file becomes a bitmap in memory. load_raw_file copies the bytes after
 * the header into a scratch file, lays them row by row over a white bitmap, passes the bitmap to a
 * callback while the scratch file still exists, and removes that file once the callback returns.
 * The tests pin this order through what is left on disk: a failure before the copy leaves no
 * scratch file, while one in decoding or in the callback leaves it for the next load to replace.
 * Row length in the file and stride in memory are separate values, so both are tested on their
 * own.
 */
#include "mapview/raw_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace {

using namespace navareo;
using navareo::testing::read_bytes;
using navareo::testing::temp_dir;
using bytes = std::vector<std::uint8_t>;

// The values run 1, 8, 15 and so on, and start over after 251 bytes, a period that matches none of
// the row lengths used here, so a row read from the wrong offset shows. The remainder is at most
// 250, so a byte taken from the file can never be mistaken for the 0xFF of a white row.
bytes pattern(std::size_t n, std::uint8_t seed = 1) {
  bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + seed) % 251);
  return b;
}

// The header is filled with 0xEE rather than zero, so that a load which skips too few bytes brings
// visible junk into the first row. With empty data the result is the header alone.
bytes with_header(std::size_t header, const bytes& data) {
  bytes b(header + data.size(), 0xEE);
  std::copy(data.begin(), data.end(), b.begin() + static_cast<std::ptrdiff_t>(header));
  return b;
}

// Takes the full stride, padding included, so a comparison also catches bytes written past the
// part of the row that the file supplies.
bytes row_bytes(const raw_bitmap& b, std::int32_t r) { return bytes(b.row(r), b.row(r) + b.stride); }

using navareo::testing::failure_of;

// A load into a temp folder, remembering what it installed and what the
// scratch file held while the bitmap was installed.
struct raw_load {
  temp_dir dir;
  // The order is format, width, height, header size. At 4 bytes a pixel these defaults give rows
  // of 1024 bytes, the number the short-data cases are built around.
  raw_settings settings{pf32bit, 256, 256, 28};
  // Stays empty unless the callback ran, which is how the failure tests tell that no bitmap was
  // handed over.
  std::optional<raw_bitmap> installed;
  std::optional<bytes> scratch_seen;

  std::string scratch() const { return dir.file("temp.raw"); }
  // The scratch file has to be read inside the callback, because a successful load has removed it
  // by the time load_raw_file returns. The result is false when there was nothing to load;
  // exceptions pass through to the caller.
  bool run(const std::string& file) {
    return load_raw_file(file, settings, scratch(), [&](raw_bitmap&& b) {
      scratch_seen = read_bytes(scratch());
      installed = std::move(b);
    });
  }
};

TEST(raw_row_length, follows_the_bytes_of_each_format) {
  struct row {
    pixel_format format;
    std::int32_t width;
    std::int64_t length;
  };
  // The length is width times bits per pixel, divided by 8 and rounded down: 7 one-bit pixels give
  // 0 bytes, and 5 four-bit pixels give 2. The widest case is 8589934588 bytes, which does not fit
  // in 32 bits, so the product must be formed in 64.
  for (const row& r :
       std::vector<row>{{pfDevice, 10, 0},
                        {pf1bit, 10, 1},
                        {pf1bit, 7, 0},
                        {pf1bit, 16, 2},
                        {pf4bit, 10, 5},
                        {pf4bit, 5, 2},
                        {pf8bit, 10, 10},
                        {pf15bit, 10, 20},
                        {pf16bit, 10, 20},
                        {pf24bit, 10, 30},
                        {pf32bit, 10, 40},
                        {pf32bit, std::numeric_limits<std::int32_t>::max(), 4LL * 2147483647}}) {
    EXPECT_EQ(raw_row_length(r.format, r.width), r.length) << r.format << " " << r.width;
  }
  // A format without a fixed pixel size and a value outside the named formats are refused alike,
  // instead of giving a length of 0 as pfDevice does.
  EXPECT_EQ(failure_of([] { raw_row_length(pfCustom, 10); }), "Invalid pixel format");
  EXPECT_EQ(failure_of([] { raw_row_length(static_cast<pixel_format>(42), 10); }), "Invalid pixel format");
}

TEST(make_white_bitmap, starts_white_in_every_format_with_aligned_rows) {
  struct row {
    pixel_format format;
    std::size_t stride;
    bytes first_bytes;  // of each row
  };
  // Strides round up to a multiple of 4 bytes: ten 4-bit pixels need 5 bytes and get 8, ten 24-bit
  // pixels need 30 and get 32. A 15-bit white pixel is 0x7FFF, stored low byte first as FF 7F.
  // pfDevice takes nothing from a file but still has 4 bytes a pixel in memory.
  for (const row& r : std::vector<row>{{pfDevice, 40, {0xFF, 0xFF, 0xFF, 0xFF}},
                                       {pf1bit, 4, {0xFF, 0xFF}},
                                       {pf4bit, 8, {0xFF, 0xFF}},
                                       {pf8bit, 12, {0xFF, 0xFF}},
                                       {pf15bit, 20, {0xFF, 0x7F, 0xFF, 0x7F}},
                                       {pf16bit, 20, {0xFF, 0xFF, 0xFF, 0xFF}},
                                       {pf24bit, 32, {0xFF, 0xFF, 0xFF}},
                                       {pf32bit, 40, {0xFF, 0xFF, 0xFF, 0xFF}}}) {
    const raw_bitmap b = make_white_bitmap(r.format, 10, 3);
    EXPECT_EQ(b.stride, r.stride) << r.format;
    ASSERT_EQ(b.bits.size(), r.stride * 3);
    // The last row is the one read, so a fill that stopped early or used the wrong stride would
    // show.
    EXPECT_EQ(bytes(b.row(2), b.row(2) + r.first_bytes.size()), r.first_bytes) << r.format;
  }
  EXPECT_EQ(failure_of([] { make_white_bitmap(pfCustom, 10, 3); }), "Invalid pixel format");
  // Refused before any memory is asked for.
  EXPECT_EQ(failure_of([] { make_white_bitmap(pf32bit, 1 << 20, 1 << 20); }), "Out of memory");
}

TEST(load_raw_file, map_setting_turns_the_base_table_into_pixels_and_removes_the_scratch_file) {
  raw_load load;
  bytes data(256 * 256 * 4, 0);
  data[0] = 0x10, data[1] = 0x20, data[2] = 0x30, data[3] = 0xFF;
  // Block (x 3, y 2) is value 256 * 2 + 3.
  const std::size_t at = 4 * (256 * 2 + 3);
  data[at] = 0xAA, data[at + 1] = 0xBB, data[at + 2] = 0xCC;
  const bytes source = with_header(28, data);
  const auto file = load.dir.write("m.cmp", source);

  // Both must hold before the bitmap is dereferenced, so they end the test on failure.
  ASSERT_TRUE(load.run(file));
  ASSERT_TRUE(load.installed);
  const raw_bitmap& b = *load.installed;
  EXPECT_EQ(b.format, pf32bit);
  EXPECT_EQ(bytes(b.row(0), b.row(0) + 4), (bytes{0x10, 0x20, 0x30, 0xFF}));
  // Row 2 starts at byte 2048 and x 3 lies 12 bytes further on, which is offset 2060, the value of
  // at.
  EXPECT_EQ(bytes(b.row(2) + 12, b.row(2) + 15), (bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(load.scratch_seen, data);  // the copy is the file without its header
  EXPECT_FALSE(file_exists(load.scratch()));
}

TEST(load_raw_file, short_data_fills_what_it_has_and_leaves_the_rest_white) {
  struct row {
    std::size_t data_size;
    std::size_t bytes_in_row0;  // taken from the file; the rest of every row stays white
  };
  // 1000 bytes end inside row 0, 0 bytes is a file with nothing after its header and still loads,
  // and 1026 bytes run 2 past the first row of 1024.
  for (const row& r : std::vector<row>{{1000, 1000}, {0, 0}, {1026, 1024}}) {
    raw_load load;
    const bytes data = pattern(r.data_size);
    const auto file = load.dir.write("m.cmp", with_header(28, data));
    ASSERT_TRUE(load.run(file));
    const raw_bitmap& b = *load.installed;
    // Starts white and is overwritten only as far as the data reaches, so the comparison covers
    // both the copied bytes and the untouched tail.
    bytes expected_row0(1024, 0xFF);
    std::copy_n(data.begin(), r.bytes_in_row0, expected_row0.begin());
    EXPECT_EQ(row_bytes(b, 0), expected_row0) << r.data_size;
    if (r.data_size == 1026) {
      // Two bytes are half a pixel of row 1: read, the rest of it white.
      EXPECT_EQ(b.row(1)[0], data[1024]);
      EXPECT_EQ(b.row(1)[2], 0xFF);
    } else {
      EXPECT_EQ(row_bytes(b, 1), bytes(1024, 0xFF));
    }
    EXPECT_EQ(row_bytes(b, 255), bytes(1024, 0xFF));
    EXPECT_EQ(load.scratch_seen, data);
  }
}

TEST(load_raw_file, each_format_takes_its_row_length_and_nothing_more) {
  struct row {
    pixel_format format;
    std::size_t length;  // bytes a row of width 10 takes from the file
  };
  // These are the rounded-down lengths. Ten 1-bit pixels take a single byte, so the last two
  // pixels of each row never come from the file.
  for (const row& r : std::vector<row>{{pf1bit, 1},
                                       {pf4bit, 5},
                                       {pf8bit, 10},
                                       {pf15bit, 20},
                                       {pf16bit, 20},
                                       {pf24bit, 30},
                                       {pf32bit, 40}}) {
    raw_load load;
    load.settings = {r.format, 10, 3, 4};
    // The 7 spare bytes must be ignored; they would turn up in a row's padding if the loader read
    // whole strides.
    const bytes data = pattern(r.length * 3 + 7);  // more than the rows use
    const auto file = load.dir.write("m.raw", with_header(4, data));
    ASSERT_TRUE(load.run(file));
    const raw_bitmap& b = *load.installed;
    // Serves as the background of each expected row, so padding and pixels that the file does not
    // reach are compared as well.
    const raw_bitmap white = make_white_bitmap(r.format, 10, 3);
    for (std::int32_t y = 0; y < 3; ++y) {
      bytes expected = row_bytes(white, y);
      // Rows lie end to end in the file but are padded in memory. For 24-bit, row 1 starts at byte
      // 30 of the data and at byte 32 of the bitmap.
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(r.length * static_cast<std::size_t>(y)),
                  r.length, expected.begin());
      EXPECT_EQ(row_bytes(b, y), expected) << r.format << " row " << y;
    }
  }
}

TEST(load_raw_file, device_format_reads_nothing) {
  raw_load load;
  load.settings = {pfDevice, 4, 2, 0};
  const auto file = load.dir.write("m.raw", pattern(64));
  ASSERT_TRUE(load.run(file));
  // The load succeeds and installs a bitmap of 4 x 2 pixels at 4 bytes, all white, although the
  // file held 64 bytes.
  EXPECT_EQ(load.installed->bits, bytes(32, 0xFF));
  EXPECT_FALSE(file_exists(load.scratch()));
}

TEST(load_raw_file, missing_file_empty_name_or_empty_size_change_nothing) {
  struct row {
    std::string name;  // "" or a name in the folder ("*" = an existing file)
    std::int32_t width, height;
  };
  // Each of these returns false without throwing and without creating the scratch file. Zero and
  // negative sizes count as empty, down to the smallest 32-bit value.
  for (const row& r : std::vector<row>{{"", 256, 256},
                                       {"absent.cmp", 256, 256},
                                       {"*", 0, 256},
                                       {"*", 256, 0},
                                       {"*", -5, 256},
                                       {"*", 256, std::numeric_limits<std::int32_t>::min()}}) {
    raw_load load;
    load.settings.raw_width = r.width;
    load.settings.raw_height = r.height;
    // The existing file is long enough for its header, so in those rows the size alone stops the
    // load. An empty name is passed on as it is, not joined to the folder, which would name the
    // folder itself.
    const std::string file = r.name == "*"    ? load.dir.write("m.cmp", pattern(100))
                             : r.name.empty() ? ""
                                              : load.dir.file(r.name);
    EXPECT_FALSE(load.run(file)) << r.name;
    EXPECT_FALSE(load.installed);
    EXPECT_FALSE(file_exists(load.scratch()));
  }
}

TEST(load_raw_file, failures_before_the_copy_leave_no_scratch_file) {
  struct row {
    std::size_t file_size;
    std::int32_t header;
  };
  // One byte short of the header, an empty file, and a negative header size all give the same
  // error.
  for (const row& r : std::vector<row>{{27, 28}, {0, 28}, {100, -1}}) {
    raw_load load;
    load.settings.raw_header_size = r.header;
    const auto file = load.dir.write("m.cmp", pattern(r.file_size));
    EXPECT_EQ(failure_of([&] { load.run(file); }), "Stream read error") << r.file_size << " " << r.header;
    EXPECT_FALSE(load.installed);
    EXPECT_FALSE(file_exists(load.scratch()));
  }
}

TEST(load_raw_file, failures_after_the_copy_leave_the_scratch_file_for_the_next_load) {
  {
    raw_load load;
    // The format is looked at only when rows are decoded, after the copy has been written.
    load.settings.Format = pfCustom;
    const bytes source = pattern(60);
    const auto file = load.dir.write("m.cmp", source);
    EXPECT_EQ(failure_of([&] { load.run(file); }), "Invalid pixel format");
    EXPECT_FALSE(load.installed);
    // The copy is complete: 60 bytes less the header of 28 leaves 32.
    EXPECT_EQ(read_bytes(load.scratch()), bytes(source.begin() + 28, source.end()));
  }
  {
    raw_load load;
    // One row would be 8589934588 bytes, and there are 256 of them, so the bitmap is refused after
    // the copy is made.
    load.settings.raw_width = std::numeric_limits<std::int32_t>::max();
    const auto file = load.dir.write("m.cmp", pattern(60));
    EXPECT_EQ(failure_of([&] { load.run(file); }), "Out of memory");
    EXPECT_TRUE(file_exists(load.scratch()));
  }
  {
    raw_load load;
    const auto file = load.dir.write("m.cmp", pattern(60));
    EXPECT_EQ(failure_of([&] {
                load_raw_file(file, load.settings, load.scratch(),
                              [](raw_bitmap&&) { throw std::runtime_error("cannot show it"); });
              }),
              "cannot show it");
    EXPECT_TRUE(file_exists(load.scratch()));
    // The next load replaces the copy left behind and cleans up after itself.
    const auto second = load.dir.write("n.cmp", with_header(28, bytes{1, 2, 3, 4}));
    ASSERT_TRUE(load.run(second));
    // The new data is 4 bytes and the copy left behind was 32, so equality shows that the old
    // content was replaced, not overwritten in part.
    EXPECT_EQ(load.scratch_seen, (bytes{1, 2, 3, 4}));
    EXPECT_FALSE(file_exists(load.scratch()));
  }
}

TEST(load_raw_file, scratch_file_that_cannot_be_created_is_reported_with_its_path) {
  raw_load load;
  const auto file = load.dir.write("m.cmp", pattern(60));
  // The parent folder does not exist, so creating the file fails while the source itself is
  // readable.
  const std::string scratch = load.dir.file("no-such-folder/temp.raw");
  EXPECT_EQ(failure_of([&] { load_raw_file(file, load.settings, scratch, [](raw_bitmap&&) {}); }),
            "Cannot create file " + scratch);
}

TEST(decode_raw, reads_rows_from_memory_like_the_scratch_file) {
  // At 30 bytes a row, 50 bytes fill row 0 and the first 20 bytes of row 1; the last 10 stay
  // white.
  const bytes data = pattern(50);
  const raw_bitmap b = decode_raw(data, pf24bit, 10, 2);
  EXPECT_EQ(bytes(b.row(0), b.row(0) + 30), bytes(data.begin(), data.begin() + 30));
  EXPECT_EQ(bytes(b.row(1), b.row(1) + 20), bytes(data.begin() + 30, data.end()));
  EXPECT_EQ(bytes(b.row(1) + 20, b.row(1) + 30), bytes(10, 0xFF));
}

}  // namespace
