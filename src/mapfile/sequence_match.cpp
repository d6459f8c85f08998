#include "mapfile/sequence_match.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace navareo {
namespace {

class matcher {
 public:
  matcher(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) : a_(a), b_(b) {}

  std::vector<matched_pair> run() {
    match(0, a_.size(), 0, b_.size(), 0);
    return std::move(out_);
  }

 private:
  // Matches a[alo, ahi) with b[blo, bhi), appending the pairs in order:
  // exactly while the work stays within a bound that follows the length of
  // the ranges, else between the elements that occur once in each.
  void match(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi, int depth) {
    while (alo < ahi && blo < bhi && a_[alo] == b_[blo]) out_.emplace_back(alo++, blo++);
    std::size_t same_end = 0;
    while (alo < ahi - same_end && blo < bhi - same_end && a_[ahi - 1 - same_end] == b_[bhi - 1 - same_end])
      ++same_end;
    ahi -= same_end;
    bhi -= same_end;
    if (alo < ahi && blo < bhi) {
      const std::size_t mark = out_.size();
      work_left_ = steps_per_element * ((ahi - alo) + (bhi - blo)) + steps_at_least;
      if (!shortest(alo, ahi, blo, bhi)) {
        out_.resize(mark);
        if (depth < most_anchor_rounds) anchored(alo, ahi, blo, bhi, depth);
      }
    }
    for (std::size_t k = 0; k < same_end; ++k) out_.emplace_back(ahi + k, bhi + k);
  }

  // Myers' linear-space recursion; false when the work bound is spent.
  bool shortest(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
    while (alo < ahi && blo < bhi && a_[alo] == b_[blo]) out_.emplace_back(alo++, blo++);
    std::size_t same_end = 0;
    while (alo < ahi - same_end && blo < bhi - same_end && a_[ahi - 1 - same_end] == b_[bhi - 1 - same_end])
      ++same_end;
    ahi -= same_end;
    bhi -= same_end;
    if (alo < ahi && blo < bhi) {
      std::size_t x = 0, y = 0;
      const split_found found = split(alo, ahi, blo, bhi, x, y);
      if (found == split_found::out_of_work) return false;
      if (found == split_found::yes) {
        if (!shortest(alo, alo + x, blo, blo + y)) return false;
        if (!shortest(alo + x, ahi, blo + y, bhi)) return false;
      }
    }
    for (std::size_t k = 0; k < same_end; ++k) out_.emplace_back(ahi + k, bhi + k);
    return true;
  }

  // The elements that occur exactly once in each range, matched in the
  // longest order they share (patience sorting), and the stretches between
  // them matched again.
  void anchored(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi, int depth) {
    struct seen {
      std::uint32_t in_a = 0, in_b = 0;
      std::size_t at_a = 0, at_b = 0;
    };
    std::unordered_map<std::uint32_t, seen> count;
    for (std::size_t i = alo; i < ahi; ++i) {
      seen& s = count[a_[i]];
      ++s.in_a;
      s.at_a = i;
    }
    for (std::size_t j = blo; j < bhi; ++j) {
      const auto found = count.find(b_[j]);
      if (found == count.end()) continue;
      ++found->second.in_b;
      found->second.at_b = j;
    }
    std::vector<matched_pair> unique;
    for (std::size_t i = alo; i < ahi; ++i) {
      const seen& s = count[a_[i]];
      if (s.in_a == 1 && s.in_b == 1) unique.emplace_back(i, s.at_b);
    }
    // The longest run of them increasing in b, with links back.
    std::vector<std::size_t> tops, before(unique.size());
    for (std::size_t k = 0; k < unique.size(); ++k) {
      const auto pile = std::lower_bound(tops.begin(), tops.end(), unique[k].second,
                                         [&](std::size_t t, std::size_t b) { return unique[t].second < b; });
      before[k] = pile == tops.begin() ? unique.size() : *(pile - 1);
      if (pile == tops.end())
        tops.push_back(k);
      else
        *pile = k;
    }
    std::vector<matched_pair> anchors;
    for (std::size_t k = tops.empty() ? unique.size() : tops.back(); k < unique.size(); k = before[k])
      anchors.push_back(unique[k]);
    std::reverse(anchors.begin(), anchors.end());
    if (anchors.empty()) return;
    for (const auto& [i, j] : anchors) {
      match(alo, i, blo, j, depth + 1);
      out_.emplace_back(i, j);
      alo = i + 1;
      blo = j + 1;
    }
    match(alo, ahi, blo, bhi, depth + 1);
  }

  enum class split_found { yes, no, out_of_work };

  // Finds a point (x, y) on a shortest edit path of the two ranges, searching
  // from both ends at once until the paths meet (Myers' middle snake). False
  // when the ranges share nothing or the work bound is spent.
  split_found split(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi, std::size_t& split_x,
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
      if (!spend(2 * d + 2)) return split_found::out_of_work;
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
        if (!spend(x1 - snake_from)) return split_found::out_of_work;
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
            return split_found::yes;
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
        if (!spend(x2 - snake_from)) return split_found::out_of_work;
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
              return split_found::yes;
            }
          }
        }
      }
    }
    return split_found::no;
  }

  // Takes steps from what is left of the work bound; false when it is spent.
  bool spend(std::int64_t steps) {
    const auto s = static_cast<std::uint64_t>(steps);
    if (work_left_ < s) return false;
    work_left_ -= s;
    return true;
  }

  // The exact search may take this many steps per element of the two ranges
  // (and a few more for short ones): enough for a few dozen differences per
  // thousand elements.
  static constexpr std::uint64_t steps_per_element = 64;
  static constexpr std::uint64_t steps_at_least = std::uint64_t{1} << 16;
  // Rounds of matching between unique elements within unique elements.
  static constexpr int most_anchor_rounds = 8;

  std::span<const std::uint32_t> a_, b_;
  std::uint64_t work_left_ = 0;
  std::vector<matched_pair> out_;
};

}  // namespace

std::vector<matched_pair> common_subsequence(std::span<const std::uint32_t> a,
                                             std::span<const std::uint32_t> b) {
  return matcher(a, b).run();
}

}  // namespace navareo
