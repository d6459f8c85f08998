#include "mapfile/sequence_match.h"

#include <vector>

namespace navareo {
namespace {

class matcher {
 public:
  matcher(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::uint64_t work_left)
      : a_(a), b_(b), work_left_(work_left) {}

  std::vector<matched_pair> run() {
    match(0, a_.size(), 0, b_.size());
    return std::move(out_);
  }

 private:
  // Matches a[alo, ahi) with b[blo, bhi), appending the pairs in order.
  void match(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
    while (alo < ahi && blo < bhi && a_[alo] == b_[blo]) out_.emplace_back(alo++, blo++);
    std::size_t same_end = 0;
    while (alo < ahi - same_end && blo < bhi - same_end && a_[ahi - 1 - same_end] == b_[bhi - 1 - same_end])
      ++same_end;
    ahi -= same_end;
    bhi -= same_end;
    if (alo < ahi && blo < bhi) {
      std::size_t x = 0, y = 0;
      if (split(alo, ahi, blo, bhi, x, y)) {
        match(alo, alo + x, blo, blo + y);
        match(alo + x, ahi, blo + y, bhi);
      }
    }
    for (std::size_t k = 0; k < same_end; ++k) out_.emplace_back(ahi + k, bhi + k);
  }

  // Finds a point (x, y) on a shortest edit path of the two ranges, searching
  // from both ends at once until the paths meet (Myers' middle snake). False
  // when the ranges share nothing or the work bound is spent.
  bool split(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi, std::size_t& split_x,
             std::size_t& split_y) {
    const auto n = static_cast<std::int64_t>(ahi - alo);
    const auto m = static_cast<std::int64_t>(bhi - blo);
    const std::int64_t max_d = (n + m + 1) / 2;
    // The search of each end keeps one row of diagonals: memory is linear.
    const std::int64_t offset = max_d;
    const std::int64_t length = 2 * max_d + 2;
    std::vector<std::int64_t> forward(static_cast<std::size_t>(length), -1);
    std::vector<std::int64_t> backward(static_cast<std::size_t>(length), -1);
    forward[static_cast<std::size_t>(offset + 1)] = 0;
    backward[static_cast<std::size_t>(offset + 1)] = 0;
    const std::int64_t delta = n - m;
    const bool front = (delta % 2) != 0;
    std::int64_t k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    const auto at = [](std::vector<std::int64_t>& v, std::int64_t i) -> std::int64_t& {
      return v[static_cast<std::size_t>(i)];
    };
    const auto a = [&](std::int64_t i) { return a_[alo + static_cast<std::size_t>(i)]; };
    const auto b = [&](std::int64_t i) { return b_[blo + static_cast<std::size_t>(i)]; };
    for (std::int64_t d = 0; d < max_d; ++d) {
      if (!spend(2 * d + 2)) return false;
      for (std::int64_t k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        const std::int64_t k1_at = offset + k1;
        std::int64_t x1 = (k1 == -d || (k1 != d && at(forward, k1_at - 1) < at(forward, k1_at + 1)))
                              ? at(forward, k1_at + 1)
                              : at(forward, k1_at - 1) + 1;
        std::int64_t y1 = x1 - k1;
        const std::int64_t snake_from = x1;
        while (x1 < n && y1 < m && a(x1) == b(y1)) {
          ++x1;
          ++y1;
        }
        if (!spend(x1 - snake_from)) return false;
        at(forward, k1_at) = x1;
        if (x1 > n) {
          k1_end += 2;
        } else if (y1 > m) {
          k1_start += 2;
        } else if (front) {
          const std::int64_t k2_at = offset + delta - k1;
          if (k2_at >= 0 && k2_at < length && at(backward, k2_at) != -1 && x1 >= n - at(backward, k2_at)) {
            split_x = static_cast<std::size_t>(x1);
            split_y = static_cast<std::size_t>(y1);
            return true;
          }
        }
      }
      for (std::int64_t k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        const std::int64_t k2_at = offset + k2;
        std::int64_t x2 = (k2 == -d || (k2 != d && at(backward, k2_at - 1) < at(backward, k2_at + 1)))
                              ? at(backward, k2_at + 1)
                              : at(backward, k2_at - 1) + 1;
        std::int64_t y2 = x2 - k2;
        const std::int64_t snake_from = x2;
        while (x2 < n && y2 < m && a(n - x2 - 1) == b(m - y2 - 1)) {
          ++x2;
          ++y2;
        }
        if (!spend(x2 - snake_from)) return false;
        at(backward, k2_at) = x2;
        if (x2 > n) {
          k2_end += 2;
        } else if (y2 > m) {
          k2_start += 2;
        } else if (!front) {
          const std::int64_t k1_at = offset + delta - k2;
          if (k1_at >= 0 && k1_at < length && at(forward, k1_at) != -1) {
            const std::int64_t x1 = at(forward, k1_at);
            const std::int64_t y1 = offset + x1 - k1_at;
            if (x1 >= n - x2) {
              split_x = static_cast<std::size_t>(x1);
              split_y = static_cast<std::size_t>(y1);
              return true;
            }
          }
        }
      }
    }
    return false;
  }

  // Takes steps from what is left of the work bound; false when it is spent.
  bool spend(std::int64_t steps) {
    const auto s = static_cast<std::uint64_t>(steps);
    if (work_left_ < s) return false;
    work_left_ -= s;
    return true;
  }

  std::span<const std::uint32_t> a_, b_;
  std::uint64_t work_left_;
  std::vector<matched_pair> out_;
};

}  // namespace

std::vector<matched_pair> common_subsequence(std::span<const std::uint32_t> a,
                                             std::span<const std::uint32_t> b, std::uint64_t work_bound) {
  return matcher(a, b, work_bound).run();
}

}  // namespace navareo
