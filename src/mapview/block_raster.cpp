/*
 * Paints a rectangle of a pixel buffer with the block map in four passes, each working on what the
 * one before left. draw_blocks cuts the box to the target and the blocks to the grid, then hands
 * both on in one pass record. The background goes first, then the block colours with their grid
 * lines, then the closing lines at the right and bottom, and the outlines last so that nothing
 * covers them. coverage_wash makes a layer that block_look can carry, and nothing is kept between
 * calls.
 */
#include "mapview/block_raster.h"

#include <algorithm>
#include <array>

namespace navareo {
namespace {

// The channel times alpha, rounded as Qt rounds it, so that a wash made here
// and one made by Qt are the same pixels.
constexpr argb premultiplied(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // Divides by 255 without a division: for c = 255 and a = 150, t is 38250, t >> 8 is 149, and
  // 38527 >> 8 gives 150, so a full channel comes out equal to alpha.
  const auto times = [a](std::uint32_t c) {
    const std::uint32_t t = c * a;
    return (t + (t >> 8) + 0x80) >> 8;
  };
  return a << 24 | times(r) << 16 | times(g) << 8 | times(b);
}

constexpr argb wash_colour = premultiplied(150, 255, 0, 255);
constexpr argb line_shade = premultiplied(70, 0, 0, 0);

// Source over, both premultiplied; opaque when under is.
argb over(argb top, argb under) {
  // A premultiplied channel is at most its alpha, so each sum stays within 255 and cannot carry
  // into the next channel. A top of 0 keeps under as it is.
  const std::uint32_t keep = 255 - (top >> 24);
  const auto mix = [&](int shift) {
    return ((under >> shift & 0xFF) * keep + 127) / 255 + (top >> shift & 0xFF);
  };
  return 0xFF000000u | mix(16) << 16 | mix(8) << 8 | mix(0);
}

// One call of draw_blocks: the part of the target drawn (ends included) and
// the blocks that reach into it.
struct pass {
  // References to draw_blocks' arguments, so a pass must not outlive that call. It is filled by
  // position there: keep the order of the fields in step.
  const pixel_rows& target;
  const block_look& look;
  std::int64_t zoom, ox, oy;
  std::int64_t left, top, right, bottom;
  block_range blocks;
  bool grid;
};

void fill_background(const pass& s) {
  for (std::int64_t y = s.top; y <= s.bottom; ++y) {
    argb* row = s.target.row(y);
    std::fill(row + s.left, row + s.right + 1, s.look.background);
  }
}

// The colour of each block of row by, picture and wash over the background.
void block_colours(const pass& s, std::int64_t by, std::array<argb, grid_size>& colours) {
  const const_pixel_rows& picture = s.look.picture;
  for (std::int64_t bx = s.blocks.x1; bx < s.blocks.x2; ++bx) {
    argb c = s.look.background;
    // Blocks beyond a smaller picture keep the background.
    if (bx < picture.width && by < picture.height) c = over(picture.row(by)[bx], c);
    if (s.look.wash) c = over((*s.look.wash)[static_cast<std::size_t>(by * grid_size + bx)], c);
    colours[static_cast<std::size_t>(bx)] = c;
  }
}

void draw_block_rows(const pass& s) {
  std::array<argb, grid_size> colours{};
  for (std::int64_t by = s.blocks.y1; by < s.blocks.y2; ++by) {
    block_colours(s, by, colours);
    const std::int64_t sy = s.oy + by * s.zoom;
    // The rows of a block row are all alike but its grid line: the first is
    // made block by block, the others copied from it.
    const argb* made = nullptr;
    for (std::int64_t y = std::max(sy, s.top); y < std::min(sy + s.zoom, s.bottom + 1); ++y) {
      argb* row = s.target.row(y);
      // Only a block row whose top lies inside the box has a line row here; when the box starts
      // further down, its first visible row becomes the model.
      const bool line_row = s.grid && y == sy;
      // The copy spans the whole box width, including the background beside the blocks, which is
      // the same in each row because fill_background ran before.
      if (!line_row && made) {
        std::copy(made + s.left, made + s.right + 1, row + s.left);
        continue;
      }
      if (!line_row) made = row;
      for (std::int64_t bx = s.blocks.x1; bx < s.blocks.x2; ++bx) {
        const std::int64_t sx = s.ox + bx * s.zoom;
        const std::int64_t from = std::max(sx, s.left), to = std::min(sx + s.zoom, s.right + 1);
        if (from >= to) continue;
        const argb c = colours[static_cast<std::size_t>(bx)];
        std::fill(row + from, row + to, line_row ? over(line_shade, c) : c);
        // Only where the block's own left edge is visible: a block cut by the box has from > sx,
        // and sx then lies outside the box. A line row is shaded already, and a second shade would
        // darken the crossing.
        if (s.grid && !line_row && from == sx) row[sx] = over(line_shade, c);
      }
    }
  }
}

// The lines after the last block, along the map's right and bottom edge.
void draw_edge_lines(const pass& s) {
  // Blocks draw lines only at their top and left, so the far sides are left to do. When the box
  // cuts the blocks off, these edges fall outside it and nothing is drawn.
  const std::int64_t edge_x = s.ox + s.blocks.x2 * s.zoom, edge_y = s.oy + s.blocks.y2 * s.zoom;
  const std::int64_t top = s.oy + s.blocks.y1 * s.zoom, left = s.ox + s.blocks.x1 * s.zoom;
  if (edge_x >= s.left && edge_x <= s.right)
    for (std::int64_t y = std::max(top, s.top); y <= std::min(edge_y, s.bottom); ++y) {
      argb& px = s.target.row(y)[edge_x];
      px = over(line_shade, px);
    }
  if (edge_y >= s.top && edge_y <= s.bottom) {
    argb* row = s.target.row(edge_y);
    // Stops before edge_x, as the corner pixel belongs to the vertical line and must be shaded
    // once.
    for (std::int64_t x = std::max(left, s.left); x < std::min(edge_x, s.right + 1); ++x)
      row[x] = over(line_shade, row[x]);
  }
}

void draw_outlines(const pass& s) {
  const argb ink = s.look.ink;
  // Map pixels are never negative here, so the remainder is safe to compare. At zoom 8 block 1
  // covers pixels 8 to 15: 8 and 9 are on, 10 and 11 off, 12 to 15 on, carrying on the dash of
  // block 0.
  const auto on = [](std::int64_t map_pixel, bool dashed) { return !dashed || map_pixel % 6 < 4; };
  const auto across = [&](std::int64_t x, std::int64_t y, bool dashed) {
    if (y < s.top || y > s.bottom) return;
    argb* row = s.target.row(y);
    for (std::int64_t px = std::max(x, s.left); px < std::min(x + s.zoom, s.right + 1); ++px)
      if (on(px - s.ox, dashed)) row[px] = ink;
  };
  const auto down = [&](std::int64_t x, std::int64_t y, bool dashed) {
    if (x < s.left || x > s.right) return;
    for (std::int64_t py = std::max(y, s.top); py < std::min(y + s.zoom, s.bottom + 1); ++py)
      if (on(py - s.oy, dashed)) s.target.row(py)[x] = ink;
  };
  const block_outlines& outlines = *s.look.outlines;
  for (std::int64_t by = s.blocks.y1; by < s.blocks.y2; ++by) {
    const std::int64_t sy = s.oy + by * s.zoom;
    for (std::int64_t bx = s.blocks.x1; bx < s.blocks.x2; ++bx) {
      if (!outlines.any(bx, by)) continue;
      const std::int64_t sx = s.ox + bx * s.zoom;
      for (const bool dashed : {false, true}) {
        const std::uint8_t e = dashed ? outlines.dashed(bx, by) : outlines.solid(bx, by);
        if (e & edge_top) across(sx, sy, dashed);
        // The last row inside the block, so neighbouring areas get separate lines; at zoom 1 it is
        // the same row as the top.
        if (e & edge_bottom) across(sx, sy + s.zoom - 1, dashed);
        if (e & edge_left) down(sx, sy, dashed);
        if (e & edge_right) down(sx + s.zoom - 1, sy, dashed);
      }
    }
  }
}

}  // namespace

grid_box grid_box_of(const rect_values& r, bool dashed) {
  const block_rect b = covered_blocks(r.left, r.top, r.width, r.height);
  // Every rectangle that covers no block gives the same zero box, whatever dashed says, so such
  // boxes compare equal.
  if (b.empty()) return {};
  return {static_cast<std::uint16_t>(b.x_first), static_cast<std::uint16_t>(b.y_first),
          static_cast<std::uint16_t>(b.x_end), static_cast<std::uint16_t>(b.y_end), dashed};
}

std::vector<argb> coverage_wash(const coverage& cover) {
  std::vector<argb> wash(std::size_t{grid_size} * grid_size, 0);
  for (const block_run& run : uncovered_runs(cover)) {
    argb* line = wash.data() + static_cast<std::size_t>(run.y) * grid_size;
    std::fill(line + run.x_first, line + run.x_end, wash_colour);
  }
  return wash;
}

void draw_blocks(const pixel_rows& target, const zoom_view& view, const screen_rect& box,
                 const block_range& blocks, const block_look& look) {
  const std::int64_t left = std::max<std::int64_t>(box.x, 0), top = std::max<std::int64_t>(box.y, 0);
  // Inclusive ends: a box at x = -10, 50 wide, on a target 30 wide gives left 0 and right 29.
  const std::int64_t right = std::min<std::int64_t>(box.x + box.w, target.width) - 1;
  const std::int64_t bottom = std::min<std::int64_t>(box.y + box.h, target.height) - 1;
  if (left > right || top > bottom) return;
  // Only the blocks that reach into the box.
  const block_point a = block_at(view, left, top), b = block_at(view, right, bottom);
  const auto on_grid = [](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, grid_size); };
  // b holds the last visible pixel's block, so one is added for the exclusive end. The clamp also
  // keeps the indexes into the colours and the wash within the grid.
  const block_range reach{std::max(blocks.x1, on_grid(a.x)), std::max(blocks.y1, on_grid(a.y)),
                          std::min(blocks.x2, on_grid(b.x + 1)), std::min(blocks.y2, on_grid(b.y + 1))};
  const pass s{target, look,  view.zoom, view.origin_x(), view.origin_y(),           left,
               top,    right, bottom,    reach,           view.zoom >= grid_min_zoom};
  fill_background(s);
  draw_block_rows(s);
  if (s.grid) draw_edge_lines(s);
  if (look.outlines) draw_outlines(s);
}

}  // namespace navareo
