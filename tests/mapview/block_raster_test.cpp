// The map's blocks as the map window and render draw them: outlines on the
// inside of their edge blocks, hidden areas dashed, the line between blocks
// from 4x, the wash over blocks in no area, and a part drawn again equal to
// the same part of the whole.
#include "mapview/block_raster.h"

#include <gtest/gtest.h>

namespace navareo {
namespace {

constexpr argb ink = 0xFF00FF00u, ground = 0xFF102030u, around = 0xFF303030u;

struct raster {
  int side;
  std::vector<argb> pixels;
  zoom_view view;
  explicit raster(int zoom, int margin = 0) : side(grid_size * zoom + 2 * margin) {
    pixels.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    view.zoom = zoom;
    view.width = view.height = side;
  }
  pixel_rows rows() { return {pixels.data(), static_cast<std::size_t>(side), side, side}; }
  argb at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)];
  }
};

// A plain picture, area 0 solid at blocks 10..19 x 20..24, area 1 hidden
// under it (dashed), area 2 past the grid's right edge.
struct scene {
  std::vector<argb> picture = std::vector<argb>(std::size_t{grid_size} * grid_size, ground);
  block_outlines outlines = block_outlines::of({grid_box_of({10, 20, 10, 5}, false).outline(),
                                                grid_box_of({40, 40, 12, 12}, true).outline(),
                                                grid_box_of({250, 100, 20, 3}, false).outline()});
  std::vector<argb> wash;
  block_look look() const {
    return {{picture.data(), grid_size, grid_size, grid_size},
            wash.empty() ? nullptr : &wash,
            &outlines,
            ink,
            around};
  }
};

constexpr block_range whole{0, 0, grid_size, grid_size};

TEST(block_raster, outlines_at_1x_enclose_their_blocks) {
  scene s;
  raster r(1);
  draw_blocks(r.rows(), r.view, {0, 0, r.side, r.side}, whole, s.look());
  EXPECT_EQ(r.at(10, 20), ink);
  EXPECT_EQ(r.at(19, 24), ink);
  EXPECT_EQ(r.at(15, 22), ground);
  EXPECT_EQ(r.at(20, 24), ground);
  // Past the edge: the outline closes along the grid's last column.
  EXPECT_EQ(r.at(255, 101), ink);
  // Dashed: four pixels on, two off, counted from the map's edge.
  for (int x = 40; x < 52; ++x) EXPECT_EQ(r.at(x, 40), x % 6 < 4 ? ink : ground) << x;
}

TEST(block_raster, from_4x_a_line_runs_between_blocks_and_outlines_stay_one_pixel) {
  scene s;
  raster r(4);
  draw_blocks(r.rows(), r.view, {0, 0, r.side, r.side}, whole, s.look());
  EXPECT_EQ(r.at(40, 80), ink);  // block (10, 20)'s top-left pixel
  EXPECT_EQ(r.at(79, 81), ink);  // right edge: the last pixel of block 19
  EXPECT_EQ(r.at(42, 82), ground);
  const argb line = r.at(4, 5);
  EXPECT_NE(line, ground);
  EXPECT_EQ(r.at(5, 4), line);
  EXPECT_EQ(r.at(6, 6), ground);
  raster plain(3);
  draw_blocks(plain.rows(), plain.view, {0, 0, plain.side, plain.side}, whole, s.look());
  EXPECT_EQ(plain.at(3, 4), ground) << "no line below 4x";
}

TEST(block_raster, the_wash_covers_only_blocks_in_no_area) {
  scene s;
  coverage_builder cover;
  cover.add(zone_area{0, 0, 0, 128, 256, 0, {}});
  s.wash = coverage_wash(cover.cover());
  raster r(1);
  draw_blocks(r.rows(), r.view, {0, 0, r.side, r.side}, whole, s.look());
  EXPECT_EQ(r.at(100, 100), ground);
  const argb washed = r.at(200, 100);
  EXPECT_GT(washed >> 16 & 0xFF, 0x80u);
  EXPECT_LT(washed >> 8 & 0xFF, 0x20u);
}

TEST(block_raster, a_part_drawn_again_is_that_part_of_the_whole) {
  scene s;
  for (const int zoom : {1, 3, 4, 8}) {
    raster whole_view(zoom, 7), part(zoom, 7);
    draw_blocks(whole_view.rows(), whole_view.view, {0, 0, whole_view.side, whole_view.side}, whole,
                s.look());
    EXPECT_EQ(whole_view.at(3, 3), around) << "the background around the map";
    part.pixels.assign(part.pixels.size(), 0xDEADBEEFu);
    // As the window draws again the blocks whose look changed.
    const screen_rect box = blocks_on_screen(part.view, 4, 16, 60, 28);
    draw_blocks(part.rows(), part.view, box, {4, 16, 60, 28}, s.look());
    for (std::int64_t y = 0; y < part.side; ++y)
      for (std::int64_t x = 0; x < part.side; ++x) {
        const bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
        const argb want = inside ? whole_view.at(static_cast<int>(x), static_cast<int>(y)) : 0xDEADBEEFu;
        ASSERT_EQ(part.at(static_cast<int>(x), static_cast<int>(y)), want)
            << "zoom " << zoom << " at " << x << ", " << y;
      }
  }
}

}  // namespace
}  // namespace navareo
