// navareo-cli render, run as a program.
#include "cli/render.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <cstdio>
#include <string>

#include "base/file_io.h"
#include "map_builder.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace {

using navareo::testing::map_builder;
using navareo::testing::temp_dir;
namespace testing = navareo::testing;

// The arguments travel as one string, so each path put into them goes through shell_quoted first.
testing::cli_result render(const std::string& args, const temp_dir& dir) {
  return testing::run_cli("render " + args, dir);
}

using navareo::file_exists;
using testing::shell_quoted;

struct fixture_map {
  temp_dir dir;
  std::string map;
  fixture_map() {
    map_builder m;
    m.base_table.assign(256 * 256, 0x00102030);  // top byte zero, as map files have it
    // The table is indexed as 256 * y + x, so this block is x 200, y 100.
    m.base_table[256 * 100 + 200] = 0x00ABCDEF;
    // A record begins with left, top, width and height. Area A covers blocks 10..39 by 20..24 and
    // area B covers 100..119 by 100..119; the pixel checks below rest on these ranges.
    m.records = {{10, 20, 30, 5, 0, "A"}, {100, 100, 20, 20, 1, "B"}};
    map = dir.write("m.cmp", m.build());
  }
};

TEST(navareo_cli_render, draws_the_base_table_with_the_areas_outlined) {
  fixture_map f;
  const std::string out = f.dir.file("out.png");
  // Areas are numbered from 1 on the command line, so 2 picks area B, which is drawn in red while
  // A stays lime.
  ASSERT_EQ(render(shell_quoted(f.map) + " -o " + shell_quoted(out) + " --select 2", f.dir).status, 0);
  const QImage png(QString::fromStdString(out));
  ASSERT_EQ(png.size(), QSize(256, 256));
  EXPECT_EQ(png.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
  EXPECT_EQ(png.pixel(200, 100), qRgb(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(png.pixel(10, 20), qRgb(0, 255, 0));
  // The bottom right block of area A: 10 + 30 - 1 = 39 and 20 + 5 - 1 = 24. The outline lies on
  // the area's own last blocks, so (40, 25) is already plain ground.
  EXPECT_EQ(png.pixel(39, 24), qRgb(0, 255, 0));
  EXPECT_EQ(png.pixel(40, 25), qRgb(0x10, 0x20, 0x30));
  EXPECT_EQ(png.pixel(100, 100), qRgb(255, 0, 0));
  EXPECT_EQ(png.pixel(119, 119), qRgb(255, 0, 0));
}

TEST(navareo_cli_render, draws_over_a_picture_file_and_the_panel_around_a_small_one) {
  fixture_map f;
  // Smaller than the 256 x 256 map, so part of the output has no picture under it.
  QImage picture(100, 100, QImage::Format_RGB32);
  picture.fill(QColor(9, 8, 7));
  const std::string bmp = f.dir.file("p.bmp"), out = f.dir.file("out.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(bmp), "BMP"));
  ASSERT_EQ(render(shell_quoted(f.map) + " --bitmap " + shell_quoted(bmp) + " -o " + shell_quoted(out), f.dir)
                .status,
            0);
  const QImage png(QString::fromStdString(out));
  EXPECT_EQ(png.pixel(50, 50), qRgb(9, 8, 7));
  // Outside the 100 x 100 picture the panel's grey shows, not the map's base table.
  EXPECT_EQ(png.pixel(200, 200), qRgb(240, 240, 240));
  // The picture ends at pixel 99, so this corner of area B shows that outlines are drawn beyond it
  // too.
  EXPECT_EQ(png.pixel(100, 100), qRgb(0, 255, 0));  // no --select: every area in lime
}

TEST(navareo_cli_render, reports_errors_and_usage_errors) {
  fixture_map f;
  const std::string out = f.dir.file("out.png");
  // Kept to prove at the end that no run wrote to its own input, whether named directly or through
  // the link.
  const auto map_before = testing::read_bytes(f.map);
  ASSERT_EQ(::symlink(f.map.c_str(), f.dir.file("link.cmp").c_str()), 0);
  // Opening a FIFO with nothing at the other end can block, so these cases would hang if the
  // program opened one like an ordinary file.
  ASSERT_EQ(::mkfifo(f.dir.file("fifo.cmp").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(f.dir.file("fifo.png").c_str(), 0600), 0);
  testing::write_bytes(out, {1, 2, 3});  // an existing picture, for --bitmap
  struct row {
    std::string args;
    int status;
    std::string err_contains;
  };
  // Status 2 is for a command line that cannot be accepted, status 1 for work that failed. An
  // output that is also an input counts as the first kind, and the link to the map is recognised
  // as the map.
  for (const row& r : std::vector<row>{
           {shell_quoted(f.map), 2, "render needs -o OUT.png"},
           {"-o " + shell_quoted(out), 2, "render takes one FILE"},
           {shell_quoted(f.map) + " -o " + shell_quoted(out) + " --select 0", 2, "--select"},
           {shell_quoted(f.map) + " -o " + shell_quoted(out) + " --frob", 2, "unknown option --frob"},
           {shell_quoted(f.map) + " -o " + shell_quoted(out) + " --select 3", 1, "there is no area 3"},
           {shell_quoted(f.dir.file("absent.cmp")) + " -o " + shell_quoted(out), 1,
            "Cannot open file " + f.dir.file("absent.cmp")},
           {shell_quoted(f.map) + " -o " + shell_quoted(out) + " --bitmap " + shell_quoted(f.map), 1,
            "Unknown picture file extension (.cmp)"},
           {shell_quoted(f.map) + " -o " + shell_quoted(f.dir.file("no/such/out.png")), 1,
            "Cannot create file"},
           {shell_quoted(f.map) + " -o " + shell_quoted(f.map), 2, "-o names an input file"},
           {shell_quoted(f.map) + " -o " + shell_quoted(f.dir.file("link.cmp")), 2, "-o names an input file"},
           {shell_quoted(f.map) + " -o " + shell_quoted(out) + " --bitmap " + shell_quoted(out), 2,
            "-o names an input file"},
           {shell_quoted(f.dir.file("fifo.cmp")) + " -o " + shell_quoted(out), 1,
            "Cannot open file " + f.dir.file("fifo.cmp") + ": it is not a regular file"},
           {shell_quoted(f.map) + " -o " + shell_quoted(f.dir.file("fifo.png")), 1,
            "Cannot create file " + f.dir.file("fifo.png") + ": it is not a regular file"},
       }) {
    const testing::cli_result res = render(r.args, f.dir);
    EXPECT_EQ(res.status, r.status) << r.args;
    EXPECT_NE(res.err.find(r.err_contains), std::string::npos) << r.args << ": " << res.err;
  }
  EXPECT_EQ(testing::read_bytes(f.map), map_before);
  // No run, whichever way it failed, may leave a working file of its own beside the map.
  for (const auto& name : testing::folder_entries(f.dir.path())) EXPECT_FALSE(name.starts_with(".navareo"));
}

TEST(navareo_cli_render, a_failed_write_exits_1_and_leaves_no_picture) {
  fixture_map f;
  const std::string out = f.dir.file("out.png");
  navareo::injected_io_faults().disk_full = true;
  // Called inside the test process, because the injected fault is state of this process and a
  // separately started program would not see it.
  const int status = navareo::run_render({f.map, "-o", out});
  // Reset before the checks, so the fault cannot reach later tests.
  navareo::injected_io_faults() = {};
  EXPECT_EQ(status, 1);
  // The map is the only entry left, which rules out a half-written picture as well as a temporary
  // file under another name.
  EXPECT_EQ(testing::folder_entries(f.dir.path()), std::vector<std::string>{"m.cmp"});
}

TEST(navareo_cli_render, an_output_name_that_is_not_utf8_is_written_as_given) {
  fixture_map f;
  // The byte 0xFF never occurs in UTF-8, so this name would not survive a round trip through
  // QString. That is why the output is read back as plain bytes here and not as a QImage.
  const std::string name = f.dir.file("map-\xE9\xFF.png");
  const auto res = render(shell_quoted(f.map) + " -o " + shell_quoted(name), f.dir);
  EXPECT_EQ(res.status, 0) << res.err;
  EXPECT_TRUE(file_exists(name));
  const auto png = testing::read_bytes(name);
  // Guards the iterators below. A PNG file begins with 8 signature bytes, and the letters are
  // bytes 1 to 3.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

// The fixture's areas cover two rectangles; everything else is in no area.
TEST(navareo_cli_render, scale_coverage_names_and_size) {
  fixture_map f;
  const std::string out = f.dir.file("out.png");
  // Each call writes over the same output file and returns the picture just drawn, so a result
  // needed later has to be kept in a variable of its own.
  const auto draw = [&](const std::string& options) {
    const auto r = render(shell_quoted(f.map) + " -o " + shell_quoted(out) + " " + options, f.dir);
    EXPECT_EQ(r.status, 0) << options << ": " << r.err;
    return QImage(QString::fromStdString(out));
  };
  const QRgb ground = qRgb(0x10, 0x20, 0x30), lime = qRgb(0, 255, 0);

  // One block is 3 x 3 pixels, as the map window shows it at 3x: the
  // outline runs along the first pixels of the corner block (10, 20), and the
  // rest of that block and the block beside it keep the picture.
  QImage png = draw("--scale 3");
  ASSERT_EQ(png.size(), QSize(768, 768));
  EXPECT_EQ(png.pixel(30, 60), lime);
  EXPECT_EQ(png.pixel(32, 60), lime);
  EXPECT_EQ(png.pixel(30, 62), lime);
  // Block (10, 20) covers pixels 30..32 by 60..62. Its top row and left column are lime; this
  // pixel is on neither, and x 29 belongs to the block before it.
  EXPECT_EQ(png.pixel(32, 62), ground);
  EXPECT_EQ(png.pixel(29, 60), ground);
  // The opposite corners of block (200, 100), which spans 600..602 by 300..302, so the whole block
  // keeps one colour.
  EXPECT_EQ(png.pixel(600, 300), qRgb(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(png.pixel(602, 302), qRgb(0xAB, 0xCD, 0xEF));
  // From 4x on, a darker line runs between the blocks.
  png = draw("--scale 4");
  // Block 20 starts at x 80, so the line takes that first pixel and leaves x 81 alone. y 41 is the
  // second pixel row of block 10, clear of the line that runs across.
  EXPECT_NE(png.pixel(80, 41), ground);
  EXPECT_EQ(png.pixel(81, 41), ground);

  // Blocks in no area are washed with magenta; blocks in an area and the
  // outlines stay as they were.
  png = draw("--coverage");
  // The exact shade is not fixed, only that red and blue stand well above green, which the ground
  // colour does not satisfy. The value is reused below to compare other blocks.
  const QRgb washed = png.pixel(0, 0);
  EXPECT_GT(qRed(washed), qGreen(washed) + 100);
  EXPECT_GT(qBlue(washed), qGreen(washed) + 100);
  EXPECT_EQ(png.pixel(40, 20), washed);  // just outside the first area
  EXPECT_EQ(png.pixel(15, 22), ground);
  EXPECT_EQ(png.pixel(10, 20), lime);

  // Names are written inside the outlines that have room for a line; the
  // 5-block-high first area has none.
  const QImage plain = draw("--scale 2");
  png = draw("--scale 2 --names");
  // Counts differing pixels in a rectangle whose right and bottom limits are excluded. It reads
  // png by reference, so it compares whichever picture was drawn last.
  const auto changed = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += png.pixel(x, y) != plain.pixel(x, y);
    return n;
  };
  // At this scale area B spans pixels 200..239; the rectangle stays 2 pixels inside to leave out
  // the outline.
  EXPECT_GT(changed(202, 202, 238, 238), 10);  // area B, 100..119 at 2 pixels a block
  // Every changed pixel lies within area B, so the name neither spills over the outline nor
  // appears in area A.
  EXPECT_EQ(changed(0, 0, 512, 512) - changed(202, 202, 238, 238), 0);

  png = draw("--size 128");
  EXPECT_EQ(png.size(), QSize(128, 128));
  // 512 pixels are 2 a block, and the wash has the same colour as at 1 pixel a block.
  png = draw("--size 512 --coverage");
  EXPECT_EQ(png.size(), QSize(512, 512));
  EXPECT_EQ(png.pixel(0, 0), washed);
}

TEST(navareo_cli_render, option_errors) {
  fixture_map f;
  const std::string base = shell_quoted(f.map) + " -o " + shell_quoted(f.dir.file("out.png"));
  for (const auto& [options, message] : std::vector<std::pair<std::string, std::string>>{
           {"--scale 0", "--scale takes a whole number from 1 to 16"},
           {"--scale 17", "--scale takes a whole number from 1 to 16"},
           {"--scale 2.5", "--scale takes a whole number from 1 to 16"},
           {"--size 0", "--size takes a number of pixels from 1 to 4096"},
           {"--scale 2 --size 64", "--scale and --size cannot be used together"},
           {"--scale", "--scale needs a value"},
       }) {
    const auto r = render(base + " " + options, f.dir);
    EXPECT_EQ(r.status, 2) << options;
    // The whole error text is compared, so an extra warning or a second message would fail the
    // test too.
    EXPECT_EQ(r.err, "navareo-cli: " + message + "\nTry 'navareo-cli --help'.\n") << options;
  }
  // Checked after all the runs, so it covers every refused option at once.
  EXPECT_FALSE(file_exists(f.dir.file("out.png")));
}

}  // namespace
