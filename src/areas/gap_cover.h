// Covering the blocks in no area with new areas ("gaps"): rectangles that
// cover exactly those blocks, none overlapping another or any block an area
// already covers, as few as can be found.
//
// The algorithm (cover_blocks) is the exact minimum partition of a
// rectilinear region into rectangles:
//   1. The region's reflex corners are the grid points where exactly three of
//      the four blocks around them are in the region. A point where only two
//      diagonal blocks are (two blocks that touch at a corner) is two convex
//      corners: no rectangle can pass through it, so the region is treated as
//      connected through block sides only.
//   2. A chord joins two reflex corners along a grid line through the inside
//      of the region. Cutting along a chord removes two reflex corners at
//      once; chords that cross or share an end cannot both be cut. The most
//      chords that can be cut together form a maximum independent set of the
//      bipartite crossing graph of horizontal and vertical chords, found from a
//      maximum matching (Hopcroft-Karp) by Kőnig's theorem.
//   3. Those chords are cut; from every reflex corner still left a cut runs
//      horizontally into the region until it meets the border or another cut.
//      Every piece is then a rectangle, and their number is the minimum:
//      reflex corners - chords cut + (components - holes).
// An area's width and height are bytes, so a rectangle may not span all 256
// blocks of a grid line: a piece that does is split in two halves (in both
// directions for the whole grid). Only then can the result exceed the
// minimum of the region, by one rectangle for each piece that spans the grid
// from edge to edge; fewest_rectangles gives the minimum without that limit,
// which is a lower bound of what any cover needs.
//
// Cost: a few passes over the grid's points and the chords (at most one of
// each direction per reflex corner, crossing at most once per grid point),
// and the matching, O(E sqrt(V)) on that graph: well under a frame for any
// 256 x 256 grid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/zone_analysis.h"

namespace navareo {

// A set of blocks on a grid of width x height blocks: block (x, y) is in it
// when cells[y * width + x] is not 0.
struct block_set {
  int width = 0, height = 0;
  std::vector<std::uint8_t> cells;

  block_set() = default;
  block_set(int w, int h)
      : width(w), height(h), cells(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
  bool has(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)] != 0;
  }
  std::size_t count() const;
};

// Blocks left <= x < left + width, top <= y < top + height.
struct gap_rect {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const gap_rect&, const gap_rect&) = default;
};

// The longest side a rectangle of cover_blocks may have: an area's width and
// height are bytes.
inline constexpr int longest_side = 255;

// Rectangles that cover exactly the blocks of the set, none overlapping, each
// side at most longest_side, in order of their top row, then their left
// column. The same set always gives the same rectangles.
std::vector<gap_rect> cover_blocks(const block_set& blocks);

// The fewest rectangles that can cover exactly the blocks of the set, sides
// not limited: reflex corners - most chords cut together + components -
// holes, the components joined through block sides.
std::size_t fewest_rectangles(const block_set& blocks);
// A weaker bound that needs no matching: each convex corner of the set is a
// corner of some rectangle, and a rectangle has four.
std::size_t corner_bound(const block_set& blocks);

// The blocks of the map's grid that no area covers.
block_set uncovered_blocks(const coverage& cover);

// ---- Gap areas ----

// The name of every area added to cover the gaps.
inline constexpr const char* gap_name = "gap";

inline constexpr const char* no_free_fxt_text =
    "every fxt number from 0 to 255 is in use; no gap area can be added";
inline constexpr const char* nothing_to_cover_text = "every block is in an area; there are no gaps to cover";
// "Added 1 gap area", "Added 12 gap areas".
std::string added_gaps_text(std::size_t count);

// The fxt numbers the areas of a map use, as a file stores them (the low 8
// bits of what a row holds).
class fxt_use {
 public:
  void add(std::int32_t fxt) { used_[static_cast<std::uint8_t>(fxt & 0xFF)] = true; }
  // The lowest number from 0 to 255 that no area uses; none when all are.
  std::optional<std::uint8_t> lowest_free() const;

 private:
  std::array<bool, 256> used_{};
};

// What covering the gaps of a map comes to: the rectangles and the fxt
// number they share, or why nothing is added.
struct gap_plan {
  enum class outcome { add, nothing_to_cover, no_free_fxt };
  outcome result = outcome::nothing_to_cover;
  std::vector<gap_rect> rects;  // in cover_blocks order; only for add
  std::uint8_t fxt = 0;
  // nothing_to_cover_text, no_free_fxt_text or added_gaps_text.
  std::string message() const;
};
gap_plan plan_gaps(const coverage& cover, const fxt_use& used);

}  // namespace navareo
