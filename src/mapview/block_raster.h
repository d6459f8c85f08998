// The map's blocks drawn pixel by pixel: the picture (one colour a block),
// the blocks in no area, the lines between blocks and every area's outline,
// at any zoom. The large map window draws its map with it (into a layer it
// keeps from paint to paint) and so does navareo-cli render (into the
// picture it writes), so the two look the same; map_raster (the Qt half)
// adds the names. No Qt here: pixels are 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areas/zone_analysis.h"
#include "mapview/zoom_view.h"

namespace navareo {

// A pixel as 0xAARRGGBB with its colour already multiplied by its alpha (the
// layout of Qt's premultiplied 32-bit images; an opaque one is plain RGB).
using argb = std::uint32_t;

// Where an area lies on the grid: the blocks it covers, cut at the grid's
// edge, and whether its outline is dashed (an area that wins no block).
// Small, as a map may have a million areas.
struct grid_box {
  std::uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool dashed = false;
  bool on_grid() const { return x2 > x1; }
  block_outlines::area outline() const { return {block_range{x1, y1, x2, y2}, dashed}; }
  friend bool operator==(const grid_box&, const grid_box&) = default;
};
// The box of an area; an empty one (on_grid() false) for an area that covers
// no block of the grid.
grid_box grid_box_of(const rect_values& r, bool dashed);

// Rows of 32-bit pixels in memory, stride pixels apart.
struct pixel_rows {
  argb* pixels = nullptr;
  std::size_t stride = 0;
  int width = 0, height = 0;
  argb* row(std::int64_t y) const { return pixels + static_cast<std::size_t>(y) * stride; }
};
struct const_pixel_rows {
  const argb* pixels = nullptr;
  std::size_t stride = 0;
  int width = 0, height = 0;
  const argb* row(std::int64_t y) const { return pixels + static_cast<std::size_t>(y) * stride; }
};

// The blocks in no area as the map marks them: a translucent magenta wash,
// one pixel a block (grid_size square, row by row); nothing over the others.
std::vector<argb> coverage_wash(const coverage& cover);

// What the blocks show.
struct block_look {
  const_pixel_rows picture;  // one pixel a block from block (0, 0); may be smaller than the grid
  const std::vector<argb>* wash = nullptr;   // coverage_wash, or nothing
  const block_outlines* outlines = nullptr;  // nothing: no outlines (while a map loads)
  argb ink = 0xFF00FF00u;                    // the outlines' colour, opaque
  argb background = 0xFF000000u;             // around the map and under a clear picture
};

// Draws every pixel of the part box of target anew: the background, then the
// blocks of `blocks` that reach into box, where view puts them. From
// grid_min_zoom on a line is drawn between blocks. An area's outline runs on
// the inside of its edge blocks; a dashed one is four pixels on and two off,
// counted from the map's edge so that dashes line up. The cost follows the
// pixels drawn, not the number of areas.
void draw_blocks(const pixel_rows& target, const zoom_view& view, const screen_rect& box,
                 const block_range& blocks, const block_look& look);

}  // namespace navareo
