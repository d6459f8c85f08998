// The map view: decoding the map picture from a map file's base table, and
// the overlay's paint pass, into a plain pixel grid and (as a drag redraws the
// map box) through a QPainter into a QImage.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <vector>

#include "areas/area_table.h"
#include "base/file_io.h"
#include "bench_maps.h"
#include "format/editor_state.h"
#include "mapfile/load_cmp.h"
#include "mapview/overlay.h"
#include "mapview/raw_image.h"
#include "mapview/raw_qimage.h"

namespace {

using namespace navareo;

area_table loaded_table(int areas) {
  editor_state state;
  area_table table;
  null_ui_services ui;
  load_cmp(bench::map_with_areas(areas), state, table, ui);
  table.select(table.count() / 2);
  return table;
}

// The 256 x 256 table of 32-bit entries after the header, from memory.
void decode_raw_bench(benchmark::State& s) {
  const byte_buffer file = read_file(bench::map_with_areas(100));
  const std::span<const std::uint8_t> rows = std::span<const std::uint8_t>(file).subspan(28);
  for (auto _ : s) benchmark::DoNotOptimize(decode_raw(rows, pf32bit, 256, 256).bits.data());
}
BENCHMARK(decode_raw_bench)->Name("decode_raw_32bit_256x256")->Unit(benchmark::kMicrosecond);

// "read map": the copy without the header, the rows read from the scratch
// file, and the bitmap made a picture.
void read_map_bench(benchmark::State& s) {
  const std::string& map = bench::map_with_areas(100);
  const std::string scratch = bench::bench_path("temp.raw");
  for (auto _ : s) {
    QImage picture;
    load_raw_file(map, {pf32bit, 256, 256, 28}, scratch,
                  [&](raw_bitmap&& b) { picture = to_qimage(std::move(b)); });
    benchmark::DoNotOptimize(picture.constBits());
  }
}
BENCHMARK(read_map_bench)->Name("read_map_32bit_256x256")->Unit(benchmark::kMicrosecond);

// A canvas without a painter: the outline runs set pixels of a 256 x 256 grid.
class pixel_grid : public overlay_canvas {
 public:
  std::vector<rgb_colour> pixels = std::vector<rgb_colour>(256 * 256);
  void draw_outline(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                    rgb_colour c) override {
    const outline_runs o = outline_pixels(x1, y1, x2, y2);
    for (int i = 0; i < o.count; ++i) {
      const pixel_run& r = o.runs[static_cast<std::size_t>(i)];
      for (auto y = r.y_first; y <= r.y_last; ++y)
        for (auto x = r.x_first; x <= r.x_last; ++x) pixels[static_cast<std::size_t>(y * 256 + x)] = c;
    }
  }
};

void paint_plain_bench(benchmark::State& s) {
  const area_table table = loaded_table(static_cast<int>(s.range(0)));
  pixel_grid grid;
  for (auto _ : s) {
    paint_overlay(table, false, default_area_colour, default_selection_colour, grid);
    benchmark::DoNotOptimize(grid.pixels.data());
  }
}
BENCHMARK(paint_plain_bench)
    ->Name("overlay_paint_plain")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// What one step of a drag redraws: the map picture, every outline, the
// selection and the rubber band, through a QPainter.
void drag_redraw_bench(benchmark::State& s) {
  const area_table table = loaded_table(static_cast<int>(s.range(0)));
  QImage picture;
  load_raw_file(bench::map_with_areas(100), {pf32bit, 256, 256, 28}, bench::bench_path("temp.raw"),
                [&](raw_bitmap&& b) { picture = to_qimage(std::move(b)); });
  QImage box(256, 256, QImage::Format_RGB32);
  int step = 0;
  for (auto _ : s) {
    QPainter painter(&box);
    painter.drawImage(0, 0, picture);
    qpainter_canvas canvas(painter);
    paint_overlay(table, false, default_area_colour, default_selection_colour, canvas);
    ++step;
    canvas.draw_outline(40, 40, 40 + step % 200, 60 + step % 150, default_selection_colour);
    painter.end();
    benchmark::DoNotOptimize(box.constBits());
  }
}
BENCHMARK(drag_redraw_bench)
    ->Name("drag_redraw_qpainter")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
