#include "mapview/label_spots.h"

#include <algorithm>

namespace navareo {

label_spots::label_spots(std::int64_t top, std::int64_t height)
    : top_(top), strips_(static_cast<std::size_t>(std::max<std::int64_t>(height, 0) / strip + 1)) {}

bool label_spots::take(const label_box& box) {
  if (box.w <= 0 || box.h <= 0) return false;
  const std::int64_t last_strip = static_cast<std::int64_t>(strips_.size()) - 1;
  const std::int64_t first = std::clamp<std::int64_t>((box.y - top_) / strip, 0, last_strip);
  const std::int64_t last = std::min(last_strip, (box.y + box.h - 1 - top_) / strip);
  for (std::int64_t i = first; i <= last; ++i)
    for (const label_box& t : strips_[static_cast<std::size_t>(i)])
      if (t.intersects(box)) return false;
  for (std::int64_t i = first; i <= last; ++i) strips_[static_cast<std::size_t>(i)].push_back(box);
  return true;
}

bool label_spots::taken_at(std::int64_t x, std::int64_t y) const {
  const std::int64_t i = (y - top_) / strip;
  if (y < top_ || i >= static_cast<std::int64_t>(strips_.size())) return false;
  const label_box pixel{x, y, 1, 1};
  const auto& held = strips_[static_cast<std::size_t>(i)];
  return std::any_of(held.begin(), held.end(), [&](const label_box& t) { return t.intersects(pixel); });
}

}  // namespace navareo
