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

// The places taken, by horizontal strips of the picture, so that a check
// costs what the strips it crosses hold, not every label placed so far.
class label_spots {
 public:
  // A picture whose rows run from top for height pixels.
  label_spots(std::int64_t top, std::int64_t height);
  // Takes the place when no label taken before covers any of its pixels.
  bool take(const label_box& box);
  // Whether the pixel is under a label taken.
  bool taken_at(std::int64_t x, std::int64_t y) const;

 private:
  static constexpr std::int64_t strip = 16;
  std::int64_t top_;
  std::vector<std::vector<label_box>> strips_;
};

}  // namespace navareo
