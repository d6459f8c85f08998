#include "mapview/label_spots.h"

#include <algorithm>

namespace navareo {
namespace {

// A bitmap of more than this many rows or columns keeps the rest in the list.
constexpr std::int64_t bitmap_limit = 1 << 14;

}  // namespace

label_spots::label_spots(std::int64_t top, std::int64_t height, std::int64_t width)
    : top_(top),
      rows_(std::clamp<std::int64_t>(height, 0, bitmap_limit)),
      words_((std::clamp<std::int64_t>(width, 0, bitmap_limit) + 63) / 64),
      bits_(static_cast<std::size_t>(rows_ * words_), 0) {}

label_spots::on_bitmap label_spots::clipped(const label_box& box) const {
  return {std::max<std::int64_t>(box.x, 0), std::max<std::int64_t>(box.y - top_, 0),
          std::min<std::int64_t>(box.x + box.w, words_ * 64),
          std::min<std::int64_t>(box.y + box.h - top_, rows_)};
}

bool label_spots::inside(const label_box& box) const {
  return box.x >= 0 && box.y >= top_ && box.x + box.w <= words_ * 64 && box.y + box.h - top_ <= rows_;
}

namespace {

// The bits of columns [x1, x2) that fall in word w.
std::uint64_t word_mask(std::int64_t x1, std::int64_t x2, std::int64_t w) {
  const std::int64_t lo = std::max<std::int64_t>(x1 - 64 * w, 0),
                     hi = std::min<std::int64_t>(x2 - 64 * w, 64);
  const std::uint64_t upto = hi == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << hi) - 1;
  return upto & ~((std::uint64_t{1} << lo) - 1);
}

}  // namespace

bool label_spots::any_bit(const on_bitmap& part) const {
  const std::int64_t w1 = part.x1 / 64, w2 = (part.x2 - 1) / 64;
  for (std::int64_t y = part.y1; y < part.y2; ++y) {
    const std::uint64_t* row = bits_.data() + y * words_;
    for (std::int64_t w = w1; w <= w2; ++w)
      if (row[w] & word_mask(part.x1, part.x2, w)) return true;
  }
  return false;
}

void label_spots::set_bits(const on_bitmap& part) {
  const std::int64_t w1 = part.x1 / 64, w2 = (part.x2 - 1) / 64;
  for (std::int64_t y = part.y1; y < part.y2; ++y) {
    std::uint64_t* row = bits_.data() + y * words_;
    for (std::int64_t w = w1; w <= w2; ++w) row[w] |= word_mask(part.x1, part.x2, w);
  }
}

bool label_spots::take(const label_box& box) {
  if (box.w <= 0 || box.h <= 0) return false;
  // A label taken before lies on the bitmap where it meets it, and in the
  // list when it reaches past it: between them, every pixel is known.
  const on_bitmap part = clipped(box);
  if (!part.empty() && any_bit(part)) return false;
  if (std::any_of(outside_.begin(), outside_.end(), [&](const label_box& t) { return t.intersects(box); }))
    return false;
  if (!part.empty()) set_bits(part);
  if (!inside(box)) outside_.push_back(box);
  return true;
}

bool label_spots::taken_at(std::int64_t x, std::int64_t y) const {
  const label_box pixel{x, y, 1, 1};
  if (inside(pixel)) return bits_[static_cast<std::size_t>((y - top_) * words_ + x / 64)] >> (x % 64) & 1;
  return std::any_of(outside_.begin(), outside_.end(),
                     [&](const label_box& t) { return t.intersects(pixel); });
}

}  // namespace navareo
