// Where names already stand on a picture of the map, so that a name is
// written only where it covers no other. The map window's canvas and
// navareo-cli render place names by it, in table order: the first area to
// claim a place keeps it, as the first area wins the blocks it shares.
#pragma once

#include <cstdint>
#include <vector>

namespace navareo {

// A label's pixels: x and y its top-left pixel, w and h at least 1.
struct label_box {
  std::int64_t x, y, w, h;
  bool intersects(const label_box& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

// The places taken, as a bitmap of the picture's pixels, so that a check
// costs the rows and words of the label asked about, not the labels placed
// so far: a full view of a large map offers every one of its areas' names,
// and almost all of them are refused. Labels that reach past the bitmap are
// also kept in a list, checked by their rectangles.
class label_spots {
 public:
  // A picture whose rows run from top for height pixels, and whose columns
  // run from 0 for width pixels.
  label_spots(std::int64_t top, std::int64_t height, std::int64_t width = 4096);
  // Takes the place when no label taken before covers any of its pixels.
  bool take(const label_box& box);
  // Whether the pixel is under a label taken.
  bool taken_at(std::int64_t x, std::int64_t y) const;

 private:
  // The part of the box on the bitmap: rows and columns, ends excluded;
  // empty when none.
  struct on_bitmap {
    std::int64_t x1, y1, x2, y2;
    bool empty() const { return x1 >= x2 || y1 >= y2; }
  };
  on_bitmap clipped(const label_box& box) const;
  bool any_bit(const on_bitmap& part) const;
  void set_bits(const on_bitmap& part);
  bool inside(const label_box& box) const;

  std::int64_t top_, rows_, words_;
  std::vector<std::uint64_t> bits_;  // rows_ rows of words_ words
  std::vector<label_box> outside_;   // the labels that reach past the bitmap
};

}  // namespace navareo
