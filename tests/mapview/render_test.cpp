// navareo-cli render, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <cstdio>
#include <string>

#include "map_builder.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace {

using navareo::testing::map_builder;
using navareo::testing::temp_dir;
namespace testing = navareo::testing;

testing::cli_result render(const std::string& args, const temp_dir& dir) {
  return testing::run_cli("render " + args, dir);
}

using testing::shell_quoted;

struct fixture_map {
  temp_dir dir;
  std::string map;
  fixture_map() {
    map_builder m;
    m.base_table.assign(256 * 256, 0x00102030);  // top byte zero, as map files have it
    m.base_table[256 * 100 + 200] = 0x00ABCDEF;
    m.records = {{10, 20, 30, 5, 0, "A"}, {100, 100, 20, 20, 1, "B"}};
    map = dir.write("m.cmp", m.build());
  }
};

TEST(navareo_cli_render, draws_the_base_table_with_the_areas_outlined) {
  fixture_map f;
  const std::string out = f.dir.file("out.png");
  ASSERT_EQ(render(shell_quoted(f.map) + " -o " + shell_quoted(out) + " --select 2", f.dir).status, 0);
  const QImage png(QString::fromStdString(out));
  ASSERT_EQ(png.size(), QSize(256, 256));
  EXPECT_EQ(png.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
  EXPECT_EQ(png.pixel(200, 100), qRgb(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(png.pixel(10, 20), qRgb(0, 255, 0));
  EXPECT_EQ(png.pixel(39, 24), qRgb(0, 255, 0));
  EXPECT_EQ(png.pixel(40, 25), qRgb(0x10, 0x20, 0x30));
  EXPECT_EQ(png.pixel(100, 100), qRgb(255, 0, 0));
  EXPECT_EQ(png.pixel(119, 119), qRgb(255, 0, 0));
}

TEST(navareo_cli_render, draws_over_a_picture_file_and_the_panel_around_a_small_one) {
  fixture_map f;
  QImage picture(100, 100, QImage::Format_RGB32);
  picture.fill(QColor(9, 8, 7));
  const std::string bmp = f.dir.file("p.bmp"), out = f.dir.file("out.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(bmp), "BMP"));
  ASSERT_EQ(render(shell_quoted(f.map) + " --bitmap " + shell_quoted(bmp) + " -o " + shell_quoted(out), f.dir)
                .status,
            0);
  const QImage png(QString::fromStdString(out));
  EXPECT_EQ(png.pixel(50, 50), qRgb(9, 8, 7));
  EXPECT_EQ(png.pixel(200, 200), qRgb(240, 240, 240));
  EXPECT_EQ(png.pixel(100, 100), qRgb(0, 255, 0));  // no --select: every area in lime
}

TEST(navareo_cli_render, reports_errors_and_usage_errors) {
  fixture_map f;
  const std::string out = f.dir.file("out.png");
  struct row {
    std::string args;
    int status;
    std::string err_contains;
  };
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
       }) {
    const testing::cli_result res = render(r.args, f.dir);
    EXPECT_EQ(res.status, r.status) << r.args;
    EXPECT_NE(res.err.find(r.err_contains), std::string::npos) << r.args << ": " << res.err;
  }
}

}  // namespace
