// The map window's map and navareo-cli render come from one rasterizer: the
// map in full view at 1x and `render --scale 1` are the same picture, pixel
// for pixel, the blocks in no area, the dashed outlines and the names included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "app/editor_fixture.h"
#include "app/map_canvas.h"
#include "app/map_window.h"
#include "map_builder.h"
#include "support/cli_runner.h"

namespace navareo {
namespace {

using testing::editor_fixture;
using testing::map_builder;

// The sample city without the area that covers it all, so that blocks in
// no area show, and areas that draw in ways of their own: one hidden under
// another (dashed), one past the grid's edge, one of no size, a name in the
// map's code page, and two names that start at one place.
map_builder city() {
  map_builder m = testing::sample_city();
  m.records.erase(m.records.begin());
  for (std::size_t i = 0; i < m.base_table.size(); ++i)
    m.base_table[i] = static_cast<std::uint32_t>((i * 2654435761u) >> 8) & 0x00FFFFFFu;
  m.records.push_back({12, 200, 60, 40, 7, "Hidden below"});
  m.records.push_back({20, 210, 30, 20, 8, "Hidden"});
  m.records.push_back({230, 230, 40, 40, 9, "Past the edge"});
  m.records.push_back({100, 100, 0, 0, 10, "Point"});
  m.records.push_back({140, 180, 60, 30, 11, "\x8Alabsk\xE1 n\xE1m\x9Ast\xED"});
  m.records.push_back({140, 180, 60, 60, 12, "Under the other name"});
  return m;
}

QImage map_in_window(editor_fixture& f, const std::string& path) {
  f.window->open_map(path);
  f.window->show_map_window();
  auto* map = dynamic_cast<map_window*>(f.window->map_view());
  map->resize(1000, 800);
  QApplication::processEvents();
  f.window->document().select_row_and_load_fields(-1);
  map_canvas* canvas = map->canvas();
  canvas->set_zoom(1);
  canvas->set_coverage_shown(true);
  QApplication::processEvents();
  const zoom_view& view = canvas->view();
  const QImage shot = canvas->viewport()->grab().toImage();
  return shot.copy(static_cast<int>(view.origin_x()), static_cast<int>(view.origin_y()), grid_size, grid_size)
      .convertToFormat(QImage::Format_RGB32);
}

QImage render(editor_fixture& f, const std::string& map, const std::string& options) {
  const std::string out = f.dir.file("city.png");
  const auto r = testing::run_cli(
      "render " + testing::shell_quoted(map) + " -o " + testing::shell_quoted(out) + " " + options, f.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
}

int pixels_apart(const QImage& a, const QImage& b, QPoint* first = nullptr) {
  int n = 0;
  for (int y = 0; y < grid_size; ++y)
    for (int x = 0; x < grid_size; ++x)
      if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0 && first) *first = QPoint(x, y);
  return n;
}

TEST(map_window_render, the_window_at_1x_and_render_scale_1_are_the_same_picture) {
  editor_fixture f;
  const std::string path = f.dir.write("city.cmp", city().build());
  const QImage rendered = render(f, path, "--scale 1 --coverage --names");
  const QImage shown = map_in_window(f, path);
  ASSERT_EQ(rendered.size(), shown.size());
  QPoint first;
  EXPECT_EQ(pixels_apart(rendered, shown, &first), 0) << "first at " << first.x() << ", " << first.y();
  // Not two pictures without the parts that matter: the wash and the names
  // are there.
  EXPECT_GT(pixels_apart(rendered, render(f, path, "--scale 1 --names")), 300);
  EXPECT_GT(pixels_apart(rendered, render(f, path, "--scale 1 --coverage")), 300);
}

}  // namespace
}  // namespace navareo
